// Writes a names file for the end-to-end test: makeNamesFile FILE SQL
#include "NamesFile.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE SQL\n", argv[0]);
        return 2;
    }
    try {
        quillbrook::testing::WriteNamesFile(QString::fromLocal8Bit(argv[1]),
                                            QString::fromUtf8(argv[2]));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
