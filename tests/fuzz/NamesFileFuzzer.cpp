// libFuzzer target: one input is the whole content of a names file. It is
// written to DurizeDodur.sqlite in a private temporary folder, and the names
// code does with it what the window does: open it, run every kind of
// statement the window composes, and assemble the row in every name shape.
//
// A failure thrown as one of our own error types is the expected answer to a
// broken file. Anything else (another exception, a crash, a sanitizer report,
// a leak, an input that runs far past the statements' time bound) is a
// finding.

#include "common/Selections.h"
#include "names/AssembleName.h"
#include "names/ComposeQuery.h"
#include "names/Errors.h"
#include "names/SQLConnection.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdlib.h>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quillbrook;

// The program's own bounds, set through the same constructor: its value
// length bound as it is, and a shorter time bound, so that an input whose
// statements never end costs a fraction of a second instead of ten seconds
// each. libFuzzer's -timeout catches anything that runs past it all the same.
constexpr std::chrono::milliseconds kFuzzStatementTimeLimit{100};

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

// A finding that is not a crash by itself: stop the way a sanitizer would.
[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "names fuzzer finding: %s\n", what);
    std::abort();
}

// Builds the name in every shape and checks that the shapes agree with each
// other: they read the same row, so the joined forms are fixed by the parts.
void AssembleEveryShape(const ResultSet& result) {
    const std::string given = AssembleName(result, NameShape::FirstName);
    const std::string surname = AssembleName(result, NameShape::LastName);
    const std::string both = AssembleName(result, NameShape::FirstAndLastName);
    if (both != given + " " + surname) {
        Finding("the first-and-last shape differs from its parts");
    }
    const std::string full = AssembleName(result, NameShape::FirstMiddleAndLastName);
    const std::string& middle = result.FieldByName("MiddleInitial").AsString();
    if (full != given + " " + middle + " " + surname) {
        Finding("the full shape differs from its parts");
    }
    if (!result.HasRow() && !full.empty() && full != "  ") {
        Finding("a result without a row gave a name");
    }
}

void RunStatement(SQLConnection& connection, const Selection& selection) {
    std::string gender;
    const std::optional<std::string> statement = ComposeQuery(selection, gender);
    if (!statement) {
        Finding("a selection with checked boxes composed no statement");
    }
    try {
        AssembleEveryShape(connection.Execute(*statement));
    } catch (const DatabaseError&) {
    } catch (const FieldNotFound&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillbrook-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) { // mode 0700: private to this user
        Finding("cannot create the private temporary folder");
    }
    Folder() = pattern;
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Selection> selections = testing::EveryKindOfSelection(true);
    const std::filesystem::path file = Folder() / kNamesFileName;

    // Files the engine may have left beside the last input belong to it, not
    // to this one.
    std::error_code ignored;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::remove(file.string() + suffix, ignored);
    }
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            Finding("cannot write the input file");
        }
    }

    SQLConnection connection(file.string(), DefaultSqliteLibraryName(), kFuzzStatementTimeLimit);
    try {
        connection.SetConnected(true);
    } catch (const DatabaseError&) {
        if (connection.Connected()) {
            Finding("a failed open left the connection open");
        }
        return 0;
    }
    for (const Selection& selection : selections) {
        RunStatement(connection, selection);
    }
    return 0;
}
