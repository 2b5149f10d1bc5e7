#include "TsvFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace quillbrook::names_data {

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

std::vector<std::pair<std::filesystem::path, std::string>>
ReadTsvFiles(const std::filesystem::path& directory, std::vector<std::string>& errors) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        if (item.is_regular_file() && item.path().extension() == ".tsv") {
            files.push_back(item.path());
        }
    }
    if (error) {
        errors.push_back(directory.string() + ": " + error.message());
        return {};
    }
    std::sort(files.begin(), files.end());

    std::vector<std::pair<std::filesystem::path, std::string>> texts;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            errors.push_back(file.string() + ":0: cannot be read");
            continue;
        }
        texts.emplace_back(file, std::move(text));
    }
    return texts;
}

} // namespace quillbrook::names_data
