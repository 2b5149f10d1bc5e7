#include "TsvFiles.h"

#include "Sources.h"
#include "Text.h"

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

std::string Located(const std::string& path, int line, const std::string& problem) {
    return path + ":" + std::to_string(line) + ": " + problem;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::optional<int> ReadCheckedLines(const std::string& path, std::string_view text,
                                    std::vector<std::string>& errors,
                                    const std::function<void(int, std::string_view)>& readLine,
                                    bool namedByCategory) {
    const std::string category = std::filesystem::path(path).stem().string();
    const auto& known = KnownCategories();
    if (namedByCategory && !std::binary_search(known.begin(), known.end(), category)) {
        errors.push_back(
            Located(path, 0, "\"" + category + "\" is not a NAME_SET value the program asks for"));
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        errors.push_back(Located(path, 1, "byte order mark at the start of the file"));
        return std::nullopt;
    }
    if (!text.empty() && text.back() != '\n') {
        errors.push_back(Located(path, 0, "the last line does not end with a line feed"));
    }
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.find('\r') != std::string_view::npos) {
            errors.push_back(
                Located(path, lineNumber, "carriage return (line endings must be LF only)"));
        } else if (!DecodeUtf8(line)) {
            errors.push_back(Located(path, lineNumber, "not valid UTF-8"));
        } else {
            readLine(lineNumber, line);
        }
    }
    return lineNumber;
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
