// Opens the names file of the working directory the way the window's first
// tick does, runs one statement and prints the given name it read, or the
// message of the failure. The Windows tests start it from folders of their
// own making to see which engine it loads and what it does to the folder.
#include "names/SQLConnection.h"

#include <cstdio>
#include <exception>

int main() {
    try {
        quillbrook::SQLConnection connection;
        connection.SetConnected(true);
        const quillbrook::ResultSet result =
            connection.Execute("SELECT * FROM RNames ORDER BY RANDOM() LIMIT 1");
        std::fputs(result.FieldByName("GivenName").AsString().c_str(), stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fputs(e.what(), stdout);
        return 1;
    }
}
