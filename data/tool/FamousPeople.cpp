#include "FamousPeople.h"

#include "Sources.h"
#include "Text.h"
#include "TsvFiles.h"

#include <algorithm>
#include <map>
#include <optional>

namespace quillbrook::names_data {

namespace {

// Why a description cannot stand in the list, or nullopt when it can: free
// text, but on one line, trimmed, and with no character that would make it
// read differently from how it is stored.
std::optional<std::string> WhoProblem(std::string_view who) {
    if (who.find_first_not_of(' ') == std::string_view::npos) {
        return "no description of who the person is";
    }
    if (who.front() == ' ' || who.back() == ' ') {
        return "blank at the start or end of the description";
    }
    const auto text = DecodeUtf8(who); // the line it stands on decoded already
    for (const char32_t c : text.value_or(std::vector<char32_t>{})) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x200B || c == 0xFEFF ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
            return "a control, zero-width or bidi character in the description";
        }
        if (IsCombiningMark(c)) {
            return "a combining mark in the description (write precomposed letters)";
        }
    }
    return std::nullopt;
}

} // namespace

FamousList ParseFamousList(const std::string& path, std::string_view text,
                           std::vector<std::string>& errors) {
    FamousList result;
    result.path = path;
    result.category = std::filesystem::path(path).stem().string();
    const std::size_t faultsBefore = errors.size();
    const auto fail = [&](int line, const std::string& problem) {
        errors.push_back(Located(path, line, problem));
    };

    std::map<std::pair<std::string, std::string>, int> seen; // full name -> first line
    bool commentSeen = false;
    bool headerSeen = false;
    const auto readLine = [&](int lineNumber, std::string_view line) {
        if (IsBlank(line)) {
            return;
        }
        if (line.front() == '#') {
            commentSeen = commentSeen || !headerSeen;
            return;
        }
        if (!headerSeen) {
            headerSeen = true;
            if (!commentSeen) {
                fail(lineNumber, "the list must open with comment lines that say where it "
                                 "came from");
            }
            if (line != kFamousHeader) {
                fail(lineNumber, "the first line that is not a comment must be the header "
                                 "\"given<TAB>surname<TAB>who\"");
            }
            return;
        }
        const auto fields = SplitTabs(line);
        if (fields.size() != 3) {
            fail(lineNumber,
                 std::to_string(fields.size()) + " fields, 3 expected (given<TAB>surname<TAB>who)");
            return;
        }
        FamousPerson person{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                            lineNumber};
        bool good = true;
        for (const auto& [what, name] :
             {std::pair<std::string, const std::string*>{"given name", &person.given},
              {"surname", &person.surname}}) {
            if (const auto problem = NameTextProblem(*name)) {
                fail(lineNumber, what + " \"" + *name + "\": " + *problem);
                good = false;
            }
        }
        if (const auto problem = WhoProblem(person.who)) {
            fail(lineNumber, *problem);
            good = false;
        }
        if (!good) {
            return;
        }
        const auto [it, first] =
            seen.emplace(std::make_pair(person.given, person.surname), lineNumber);
        if (!first) {
            fail(lineNumber, "\"" + person.given + " " + person.surname +
                                 "\" is already listed on line " + std::to_string(it->second));
            return;
        }
        result.people.push_back(std::move(person));
    };
    const auto lines = ReadCheckedLines(path, text, errors, readLine);
    if (!lines) {
        return result;
    }
    if (!headerSeen) {
        fail(*lines, "no header line");
    } else if (result.people.empty() && errors.size() == faultsBefore) {
        fail(*lines, "no person is listed");
    }
    return result;
}

std::vector<FamousList> ReadFamousDirectory(const std::filesystem::path& directory,
                                            std::vector<std::string>& errors) {
    std::error_code error;
    if (!std::filesystem::exists(directory, error)) {
        return {};
    }
    std::vector<FamousList> lists;
    for (const auto& [file, text] : ReadTsvFiles(directory, errors)) {
        const std::size_t before = errors.size();
        auto list = ParseFamousList(file.string(), text, errors);
        if (errors.size() == before) {
            lists.push_back(std::move(list));
        }
    }
    return lists;
}

FullNames FullNamesOf(const std::vector<FamousList>& lists) {
    FullNames names;
    for (const auto& list : lists) {
        for (const auto& person : list.people) {
            names.emplace(person.given, person.surname);
        }
    }
    return names;
}

} // namespace quillbrook::names_data
