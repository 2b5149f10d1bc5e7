#pragma once

#include "common/NamesFiles.h"
#include "common/TempDir.h"
#include "names/Errors.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace quillbrook::testing {

// The names file has no directory: it is looked up where the program runs.
// Moves the process there for the object's lifetime.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& path)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Every entry of a folder and what it is: a regular file's bytes, or what
// else it is. A link is taken for what it points to.
inline std::map<std::filesystem::path, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::filesystem::path, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto name = std::filesystem::relative(entry.path(), folder);
        entries[name] = entry.is_regular_file() ? ReadBytes(entry.path())
                        : entry.is_directory()  ? std::string("<folder>")
                                                : std::string("<other>");
    }
    return entries;
}

// Expects `action` to throw DatabaseError with exactly this message and code.
template <typename Action>
void ExpectDatabaseError(Action action, const std::string& message, int primaryCode) {
    try {
        action();
        ADD_FAILURE() << "expected DatabaseError: " << message;
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.what(), message);
        EXPECT_EQ(e.primaryCode(), primaryCode);
    }
}

} // namespace quillbrook::testing
