// Opens a names file the way the window's first tick does, runs one statement
// and prints the given name it read, or the message of the failure. The tests
// start it from folders of their own making, with environments of their own,
// to see which engine it loads and what it does to the folder; it links no
// engine of its own, so the engine it uses is the one the code under test
// loads.
//
//   names_probe                  the working directory's names file, with the
//                                platform's engine; exit status 0 on a name
//   names_probe LIBRARY FILE...  (Linux) each FILE in turn with the engine
//                                LIBRARY: one line each, the result, then
//                                whether LIBRARY is loaded with the connection
//                                open and once it is closed
#include "names/SQLConnection.h"

#include <cstdio>
#include <exception>
#include <string>
#ifdef __linux__
#include <fstream>
#endif

namespace {

// The given name read, or the failure's message; `failed` says which.
std::string GivenNameOrFailure(quillbrook::SQLConnection& connection, bool& failed) {
    failed = true;
    try {
        connection.SetConnected(true);
        const quillbrook::ResultSet result =
            connection.Execute("SELECT * FROM RNames ORDER BY RANDOM() LIMIT 1");
        std::string givenName = result.FieldByName("GivenName").AsString();
        failed = false;
        return givenName;
    } catch (const std::exception& e) {
        return e.what();
    }
}

#ifdef __linux__
const char* Loaded(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(library) != std::string::npos) {
            return "loaded";
        }
    }
    return "unloaded";
}
#endif

} // namespace

int main(int argc, [[maybe_unused]] char* argv[]) {
    if (argc == 1) {
        quillbrook::SQLConnection connection;
        bool failed = true;
        const std::string output = GivenNameOrFailure(connection, failed);
        std::fputs(output.c_str(), stdout);
        return failed ? 1 : 0;
    }
#ifdef __linux__
    const std::string library = argv[1];
    for (int i = 2; i < argc; ++i) {
        quillbrook::SQLConnection connection(argv[i], library);
        bool failed = true;
        const std::string output = GivenNameOrFailure(connection, failed);
        const char* whileOpen = Loaded(library);
        connection.SetConnected(false);
        std::printf("%s %s %s\n", output.c_str(), whileOpen, Loaded(library));
    }
    return 0;
#else
    return 2;
#endif
}
