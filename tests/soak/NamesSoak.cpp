// Runs many generations in one process through the names code, as a window
// left open for a long time does, and checks what must not drift:
//   - every generation on the shipped names file shows a name;
//   - resident memory after the first hundred generations stays where it was
//     (not checked under AddressSanitizer, whose quarantine keeps freed memory
//     resident on purpose; LeakSanitizer checks that build at exit instead);
//   - the names file is byte for byte what it was before.
//
//   names_soak DATABASE [GENERATIONS [MAX_GROWTH_KB]]
// GENERATIONS defaults to $QUILLBROOK_SOAK_GENERATIONS, or 1000; the growth
// allowed to 256 kB.

#include "common/Selections.h"
#include "common/TempDir.h"
#include "names/AssembleName.h"
#include "names/ComposeQuery.h"
#include "names/SQLConnection.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QB_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_UNDER_ASAN 1
#endif
#endif

namespace {

using namespace quillbrook;

// The process's resident set in KiB, as the kernel reports it.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

int Soak(const std::string& database, long generations, long maxGrowthKiB) {
    const std::string before = testing::ReadBytes(database);
    if (before.empty()) {
        std::fprintf(stderr, "FAIL: cannot read %s\n", database.c_str());
        return 1;
    }
    const std::vector<Selection> selections = testing::EveryKindOfSelection(false);
    const NameShape shapes[] = {NameShape::FirstName, NameShape::LastName,
                                NameShape::FirstAndLastName, NameShape::FirstMiddleAndLastName};

    long rssAfterHundred = -1;
    {
        SQLConnection connection(database);
        connection.SetConnected(true);
        std::string gender;
        for (long i = 0; i < generations; ++i) {
            const Selection& selection = selections[static_cast<size_t>(i) % selections.size()];
            const NameShape shape = shapes[static_cast<size_t>(i / 7) % 4];
            const std::optional<std::string> statement = ComposeQuery(selection, gender);
            const std::string name = AssembleName(connection.Execute(*statement), shape);
            if (name.find_first_not_of(' ') == std::string::npos) {
                std::fprintf(stderr, "FAIL: generation %ld showed no name for: %s\n", i + 1,
                             statement->c_str());
                return 1;
            }
            if (i + 1 == 100) {
                rssAfterHundred = ResidentKiB();
            }
        }
    }
    const long rssAtEnd = ResidentKiB();
    std::printf("%ld generations; VmRSS after 100: %ld kB, after %ld: %ld kB (%+ld kB)\n",
                generations, rssAfterHundred, generations, rssAtEnd, rssAtEnd - rssAfterHundred);

    int status = 0;
#ifdef QB_UNDER_ASAN
    std::printf("resident memory not checked under AddressSanitizer\n");
    (void)maxGrowthKiB;
#else
    if (generations >= 100 && rssAtEnd - rssAfterHundred > maxGrowthKiB) {
        std::fprintf(stderr, "FAIL: resident memory grew by %ld kB (at most %ld allowed)\n",
                     rssAtEnd - rssAfterHundred, maxGrowthKiB);
        status = 1;
    }
#endif
    if (testing::ReadBytes(database) != before) {
        std::fprintf(stderr, "FAIL: %s changed\n", database.c_str());
        status = 1;
    } else {
        std::printf("%s unchanged (%zu bytes compared)\n", database.c_str(), before.size());
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s DATABASE [GENERATIONS [MAX_GROWTH_KB]]\n", argv[0]);
        return 2;
    }
    const char* fromEnvironment = std::getenv("QUILLBROOK_SOAK_GENERATIONS");
    const std::string generations =
        argc >= 3 ? argv[2] : (fromEnvironment != nullptr ? fromEnvironment : "1000");
    try {
        return Soak(argv[1], std::stol(generations), argc == 4 ? std::stol(argv[3]) : 256);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "FAIL: %s\n", failure.what());
        return 1;
    }
}
