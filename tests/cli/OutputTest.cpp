// Where the bulk command's output goes: blocks of whole writes, and the bytes
// as they are to a file. (What a Windows console shows is checked under Wine,
// on a terminal: windows/console_under_wine.py.)
#include "Output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace quillbrook::bulk {
namespace {

// Keeps each block it is handed.
class Recorder final : public Sink {
public:
    void Put(std::string_view block) override { blocks.emplace_back(block); }
    std::vector<std::string> blocks;
};

// A console is written a block at a time, each converted on its own: a
// block that ended inside a letter would show it broken. Blocks are of
// 64 KiB or more, each of whole writes, the last whatever is left.
TEST(OutputBlocks, HoldWholeWritesOfAtLeast64KiBButTheLast) {
    Recorder recorder;
    Output output(recorder);
    std::string all;
    for (int i = 0; i < 20'000; ++i) {
        const std::string line = i % 2 == 0 ? "Hjálmar Arnarson\n" : "Nguyễn Thị Ánh\n";
        output.Write(line);
        all += line;
    }
    output.Flush();
    output.Flush(); // nothing more to hand over
    ASSERT_GE(recorder.blocks.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < recorder.blocks.size(); ++i) {
        const std::string& block = recorder.blocks[i];
        if (i + 1 < recorder.blocks.size()) {
            EXPECT_GE(block.size(), 65'536u) << i;
            EXPECT_LT(block.size(), 65'536u + 20) << i;
        }
        EXPECT_EQ(block.back(), '\n') << i;
        joined += block;
    }
    EXPECT_EQ(joined, all);
}

// A file, like a pipe, gets UTF-8 exactly as written, on every platform.
TEST(OutputToAFile, GetsTheUtf8BytesAsTheyAre) {
    const auto path = std::filesystem::temp_directory_path() / "quillbrook-output-test.txt";
    const std::string text = "Hjálmar Arnarson\nNguyễn Thị Ánh\n\xF0\x9F\x98\x80 Þórunn\n";
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        Output output(file);
        output.Write(text);
        output.Flush();
    }
    PutLine(file, "a message");
    std::fclose(file);
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::filesystem::remove(path);
    EXPECT_EQ(written, text + "a message\n");
}

} // namespace
} // namespace quillbrook::bulk
