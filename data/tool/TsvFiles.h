#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbrook::names_data {

// The tab-separated fields of one line; a line without a tab is one field.
std::vector<std::string_view> SplitTabs(std::string_view line);

// "<path>:<line>: <problem>", the form every fault of a names folder's file takes.
std::string Located(const std::string& path, int line, const std::string& problem);

// Whether a whole line is blank (empty or only blanks and tabs).
bool IsBlank(std::string_view line);

// Reads a file of a names folder line by line, with the checks every such
// file shares: its stem is a NAME_SET value (unless `namedByCategory` is
// false, for a list that serves no one category), it has no byte order mark, its
// last line ends with a line feed, and no line holds a carriage return or
// bytes that are not UTF-8. Each fault adds "<path>:<line>: <problem>" to
// `errors`. `readLine` gets each line that passes, with its number (from 1).
// Returns the number of lines, or nullopt where no line can be read (a byte
// order mark: the file is of another kind of editor's making).
std::optional<int> ReadCheckedLines(const std::string& path, std::string_view text,
                                    std::vector<std::string>& errors,
                                    const std::function<void(int, std::string_view)>& readLine,
                                    bool namedByCategory = true);

// The bytes of every *.tsv directly in `directory`, sorted by file name. A
// folder that cannot be listed, or a file that cannot be read, adds a
// "<path>:0: ..." fault to `errors` and gives nothing.
std::vector<std::pair<std::filesystem::path, std::string>>
ReadTsvFiles(const std::filesystem::path& directory, std::vector<std::string>& errors);

} // namespace quillbrook::names_data
