#pragma once

#include "Builder.h"
#include "Sources.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillbrook::names_data {

// A license notice to ship inside the database beside the names it covers.
struct Notice {
    std::string file;
    std::string text;
};

// Writes the names database to `output`: table RNames and its statistics, a
// table of where each category's entries came from, and the notices. The file
// is built under a temporary name beside `output` and renamed into place only
// when complete, so a failure never leaves a partial database behind (an
// older complete one stays). Same input, same SQLite: same bytes. Throws
// std::runtime_error.
void WriteDatabase(const std::filesystem::path& output, const std::vector<Person>& people,
                   const std::vector<CategorySource>& sources, const std::vector<Notice>& notices);

} // namespace quillbrook::names_data
