#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbrook::names_data {

// The tab-separated fields of one line; a line without a tab is one field.
std::vector<std::string_view> SplitTabs(std::string_view line);

// The bytes of every *.tsv directly in `directory`, sorted by file name. A
// folder that cannot be listed, or a file that cannot be read, adds a
// "<path>:0: ..." fault to `errors` and gives nothing.
std::vector<std::pair<std::filesystem::path, std::string>>
ReadTsvFiles(const std::filesystem::path& directory, std::vector<std::string>& errors);

} // namespace quillbrook::names_data
