#pragma once

// What the tests of names files made to hurt the connection share.

#include "Fixtures.h"
#include "names/Errors.h"

#include <gtest/gtest.h>
#include <string>

namespace quillbrook::testing {

inline const std::string kSchema = kNamesSchema;
inline const std::string kEitherAll = "SELECT * FROM RNames  ORDER BY RANDOM() LIMIT 1";

// Names files made in a fresh folder of their own.
class HostileFileTest : public ::testing::Test {
protected:
    std::string MakeFile(const std::string& sql, const std::string& name = "names.sqlite") {
        const std::string file = dir.file(name);
        RunSql(file, sql);
        return file;
    }

    TempDir dir;
};

} // namespace quillbrook::testing
