#pragma once

#include "Options.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbrook::bulk {

// The reader of the output went away (`| head`): the run ends quietly.
class OutputClosed : public std::exception {
public:
    const char* what() const noexcept override { return "the output was closed"; }
};

// Writing failed otherwise (a full disk, say). what() is the system's reason.
class OutputFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output, written in blocks as the names are made.
class Output {
public:
    explicit Output(std::FILE* stream) : stream_(stream) {}

    void Write(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kBlock) {
            const auto start = std::chrono::steady_clock::now();
            Flush();
            waited_ += std::chrono::steady_clock::now() - start;
        }
    }
    // How long the blocks written so far took to hand over: the time spent
    // waiting for the reader, which the run's time bound leaves out.
    std::chrono::steady_clock::duration Waited() const noexcept { return waited_; }
    // Hands everything written so far to the system. Throws OutputClosed or
    // OutputFailed.
    void Flush();

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::FILE* stream_;
    std::string buffer_;
    std::chrono::steady_clock::duration waited_{};
};

// One name with the row it came from, every text well-formed UTF-8.
struct Record {
    std::string_view givenName;
    std::string_view middleInitial;
    std::string_view surname;
    std::string_view gender;
    std::string_view category;
    std::string_view name;
};

// Writes records in one of the formats: text is the name alone, one a line;
// csv is RFC 4180 (a header row, fields quoted where they must be, quotes
// doubled, CRLF); tsv is the same with tabs and LF; json is one array of
// objects, jsonl one object a line. `forTerminal` keeps control characters
// from reaching a terminal (JSON escapes them anyway).
class RecordWriter {
public:
    RecordWriter(Output& output, Format format, bool forTerminal)
        : output_(output), format_(format), forTerminal_(forTerminal) {}

    void Begin();
    void Write(const Record& record);
    void End();

private:
    void AppendField(std::string_view value, char separator);

    Output& output_;
    Format format_;
    bool forTerminal_;
    bool first_ = true;
    std::string line_;
};

} // namespace quillbrook::bulk
