#include "Sources.h"

#include "Text.h"
#include "names/Categories.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

namespace quillbrook::names_data {

std::string_view KindWord(Kind kind) {
    switch (kind) {
    case Kind::Given:
        return "given";
    case Kind::Middle:
        return "middle";
    case Kind::Surname:
        return "surname";
    }
    return "";
}

std::string_view GenderWord(Gender gender) {
    switch (gender) {
    case Gender::Male:
        return "male";
    case Gender::Female:
        return "female";
    case Gender::Unisex:
        return "unisex";
    case Gender::Any:
        return "any";
    }
    return "";
}

const std::vector<std::string>& KnownCategories() {
    static const std::vector<std::string> categories = [] {
        std::set<std::string> values;
        for (const auto caption : kCategoryCaptions) {
            values.insert(ValueSentFor(caption));
        }
        return std::vector<std::string>(values.begin(), values.end());
    }();
    return categories;
}

namespace {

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

std::optional<Kind> ParseKind(std::string_view word) {
    if (word == "given") {
        return Kind::Given;
    }
    if (word == "middle") {
        return Kind::Middle;
    }
    if (word == "surname") {
        return Kind::Surname;
    }
    return std::nullopt;
}

std::optional<Gender> ParseGender(Kind kind, std::string_view word) {
    if (word == "male") {
        return Gender::Male;
    }
    if (word == "female") {
        return Gender::Female;
    }
    if (word == "unisex" && kind != Kind::Surname) {
        return Gender::Unisex;
    }
    if (word == "any" && kind == Kind::Surname) {
        return Gender::Any;
    }
    return std::nullopt;
}

// A weight is a positive decimal integer without sign or leading zero, small
// enough that the sum of a whole group stays exact.
std::optional<std::uint64_t> ParseWeight(std::string_view text) {
    if (text.empty() || text.size() > 12 || text.front() == '0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

bool IsSourceTag(std::string_view tag) {
    return !tag.empty() && tag.size() <= 40 && tag.front() != '-' && tag.back() != '-' &&
           std::all_of(tag.begin(), tag.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// A group's share: a percentage above 0 and at most 100, with at most one
// decimal ("19", "18.7", "0.5"), in tenths of a percent.
std::optional<int> ParseShare(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    if (whole.empty() || whole.size() > 3 || (whole.size() > 1 && whole.front() == '0')) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    value *= 10;
    if (dot != std::string_view::npos) {
        const std::string_view tenth = text.substr(dot + 1);
        if (tenth.size() != 1 || tenth[0] < '0' || tenth[0] > '9') {
            return std::nullopt;
        }
        value += tenth[0] - '0';
    }
    if (value <= 0 || value > 1000) {
        return std::nullopt;
    }
    return value;
}

std::string Percent(int perMille) {
    return std::to_string(perMille / 10) +
           (perMille % 10 ? "." + std::to_string(perMille % 10) : "");
}

std::string Located(const std::string& path, int line, const std::string& problem) {
    return path + ":" + std::to_string(line) + ": " + problem;
}

// Whether a whole line is blank (empty or only blanks and tabs).
bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

CategorySource ParseSource(const std::string& path, std::string_view text,
                           std::vector<std::string>& errors) {
    CategorySource result;
    result.path = path;
    result.category = std::filesystem::path(path).stem().string();
    const auto fail = [&](int line, const std::string& problem) {
        errors.push_back(Located(path, line, problem));
    };

    const auto& known = KnownCategories();
    if (!std::binary_search(known.begin(), known.end(), result.category)) {
        fail(0, "\"" + result.category + "\" is not a NAME_SET value the program asks for");
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        fail(1, "byte order mark at the start of the file");
        return result;
    }
    if (!text.empty() && text.back() != '\n') {
        fail(0, "the last line does not end with a line feed");
    }

    // (kind, gender, name, group) -> first line, for the duplicate check.
    std::map<std::tuple<Kind, Gender, std::string, std::string>, int> seen;
    // (kind, gender, name) -> the line of an entry without a group and of one
    // with a group: an entry without a group serves every group, so the same
    // name may not be listed for a group as well.
    std::map<std::tuple<Kind, Gender, std::string>, std::pair<int, int>> ungroupedAndGrouped;
    // (kind, gender, group) -> whether the subgroup's first entry had a weight.
    std::map<std::tuple<Kind, Gender, std::string>, bool> groupWeighted;
    std::map<std::string, int> declared; // group name -> line
    bool headerSeen = false;
    bool groupColumn = false;
    int initialsLine = 0; // where the "initials" line stands, 0 before it
    int capLine = 0;      // where the surname cap is declared
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        if (line.find('\r') != std::string_view::npos) {
            fail(lineNumber, "carriage return (line endings must be LF only)");
            continue;
        }
        if (!DecodeUtf8(line)) {
            fail(lineNumber, "not valid UTF-8");
            continue;
        }
        if (IsBlank(line) || line.front() == '#') {
            continue;
        }
        const auto fields = SplitTabs(line);
        if (fields[0] == "initials" || fields[0] == "cap") {
            if (headerSeen) {
                fail(lineNumber, std::string(fields[0]) + " lines must come before the header");
                continue;
            }
            if (fields[0] == "initials") {
                if (fields.size() != 2) {
                    fail(lineNumber, "initials line has " + std::to_string(fields.size()) +
                                         " fields, 2 expected (initials<TAB>fathers or middle)");
                } else if (fields[1] != "fathers" && fields[1] != "middle") {
                    fail(lineNumber, "initials \"" + std::string(fields[1]) +
                                         "\" is neither \"fathers\" nor \"middle\"");
                } else if (initialsLine != 0) {
                    fail(lineNumber,
                         "initials are already declared on line " + std::to_string(initialsLine));
                } else {
                    initialsLine = lineNumber;
                    result.initials =
                        fields[1] == "fathers" ? InitialsRule::Fathers : InitialsRule::MiddleNames;
                }
                continue;
            }
            if (fields.size() != 3) {
                fail(lineNumber, "cap line has " + std::to_string(fields.size()) +
                                     " fields, 3 expected (cap<TAB>surname<TAB>per-mille)");
            } else if (fields[1] != "surname") {
                fail(lineNumber, "cap for \"" + std::string(fields[1]) +
                                     "\": only surnames take a cap of their own");
            } else if (const auto cap = ParseWeight(fields[2]); !cap || *cap > 1000) {
                fail(lineNumber, "cap \"" + std::string(fields[2]) +
                                     "\" is not a whole number of rows per thousand, "
                                     "from 1 to 1000");
            } else if (capLine != 0) {
                fail(lineNumber,
                     "the surname cap is already declared on line " + std::to_string(capLine));
            } else {
                capLine = lineNumber;
                result.surnameCapPerMille = static_cast<int>(*cap);
            }
            continue;
        }
        if (fields[0] == "group") {
            if (headerSeen) {
                fail(lineNumber, "group lines must come before the header");
                continue;
            }
            if (fields.size() != 3) {
                fail(lineNumber, "group line has " + std::to_string(fields.size()) +
                                     " fields, 3 expected (group<TAB>name<TAB>share)");
                continue;
            }
            const std::string name(fields[1]);
            if (!IsSourceTag(name)) {
                fail(lineNumber,
                     "group name \"" + name + "\" must be lower-case letters, digits and hyphens");
                continue;
            }
            const auto share = ParseShare(fields[2]);
            if (!share) {
                fail(lineNumber, "share \"" + std::string(fields[2]) + "\" of group \"" + name +
                                     "\" is not a percentage above 0 and at most 100, "
                                     "with at most one decimal");
                continue;
            }
            const auto [it, first] = declared.emplace(name, lineNumber);
            if (!first) {
                fail(lineNumber, "group \"" + name + "\" is already declared on line " +
                                     std::to_string(it->second));
                continue;
            }
            result.groups.push_back({name, *share, lineNumber});
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            groupColumn = line == kGroupHeader;
            if (line != kHeader && line != kGroupHeader) {
                fail(lineNumber,
                     "the first line that is not a comment or a declaration must be the header "
                     "\"kind<TAB>gender<TAB>name<TAB>weight<TAB>source\", followed by "
                     "\"<TAB>group\" in a file that declares groups");
            } else if (groupColumn && declared.empty()) {
                fail(lineNumber, "the header has a group column but no group is declared");
            } else if (!groupColumn && !declared.empty()) {
                fail(lineNumber, "groups are declared but the header has no group column");
            }
            continue;
        }

        const std::size_t expected = groupColumn ? 6 : 5;
        if (fields.size() != expected) {
            fail(lineNumber, std::to_string(fields.size()) + " fields, " +
                                 std::to_string(expected) + " expected");
            continue;
        }
        Entry entry;
        entry.line = lineNumber;
        const auto kind = ParseKind(fields[0]);
        if (!kind) {
            fail(lineNumber,
                 "kind \"" + std::string(fields[0]) + "\" is none of given, middle, surname");
            continue;
        }
        entry.kind = *kind;
        const auto gender = ParseGender(entry.kind, fields[1]);
        if (!gender) {
            fail(lineNumber, "gender \"" + std::string(fields[1]) + "\" is not allowed for " +
                                 std::string(KindWord(entry.kind)) +
                                 (entry.kind == Kind::Surname ? " (male, female or any)"
                                                              : " (male, female or unisex)"));
            continue;
        }
        entry.gender = *gender;
        entry.name = std::string(fields[2]);
        if (const auto problem = NameTextProblem(entry.name)) {
            fail(lineNumber, "name \"" + entry.name + "\": " + *problem);
            continue;
        }
        if (!fields[3].empty()) {
            entry.weight = ParseWeight(fields[3]);
            if (!entry.weight) {
                fail(lineNumber, "weight \"" + std::string(fields[3]) +
                                     "\" is not a positive whole number (or empty)");
                continue;
            }
        }
        entry.source = std::string(fields[4]);
        if (!IsSourceTag(entry.source)) {
            fail(lineNumber, "source tag \"" + entry.source +
                                 "\" must be lower-case letters, digits and hyphens");
            continue;
        }
        if (groupColumn) {
            entry.group = std::string(fields[5]);
            if (!entry.group.empty() && declared.count(entry.group) == 0) {
                fail(lineNumber, "group \"" + entry.group + "\" is not declared before the header");
                continue;
            }
        }
        const std::string groupWords =
            entry.group.empty() ? "" : " of group \"" + entry.group + "\"";
        const auto subgroup = std::make_tuple(entry.kind, entry.gender, entry.group);
        const auto [groupIt, firstOfGroup] =
            groupWeighted.emplace(subgroup, entry.weight.has_value());
        if (!firstOfGroup && groupIt->second != entry.weight.has_value()) {
            fail(lineNumber, "the " + std::string(KindWord(entry.kind)) + " " +
                                 std::string(GenderWord(entry.gender)) + " names" + groupWords +
                                 " mix given weights and empty ones");
            continue;
        }
        const auto [seenIt, firstTime] = seen.emplace(
            std::make_tuple(entry.kind, entry.gender, entry.name, entry.group), lineNumber);
        if (!firstTime) {
            fail(lineNumber, "\"" + entry.name + "\" is already listed as " +
                                 std::string(KindWord(entry.kind)) + " " +
                                 std::string(GenderWord(entry.gender)) + groupWords + " on line " +
                                 std::to_string(seenIt->second));
            continue;
        }
        auto& lines = ungroupedAndGrouped[std::make_tuple(entry.kind, entry.gender, entry.name)];
        (entry.group.empty() ? lines.first : lines.second) = lineNumber;
        if (lines.first != 0 && lines.second != 0) {
            const int other = entry.group.empty() ? lines.second : lines.first;
            fail(lineNumber, "\"" + entry.name + "\" is listed both without a group, for every " +
                                 "group, and for a group (lines " +
                                 std::to_string(std::min(other, lineNumber)) + " and " +
                                 std::to_string(std::max(other, lineNumber)) + ")");
            continue;
        }
        result.entries.push_back(std::move(entry));
    }
    if (!headerSeen) {
        fail(lineNumber, "no header line");
        return result;
    }
    if (!result.groups.empty()) {
        int total = 0;
        for (const auto& group : result.groups) {
            total += group.sharePerMille;
        }
        if (total != 1000) {
            fail(result.groups.front().line,
                 "the group shares add up to " + Percent(total) + " %, not 100 %");
        }
    }

    // Whole-file rules: what the builder needs to make a person of each gender.
    // (kind, name) -> the groups its unisex entries serve ("" for every group).
    std::map<std::pair<Kind, std::string>, std::set<std::string>> unisex;
    for (const auto& entry : result.entries) {
        if (entry.kind != Kind::Surname && entry.gender == Gender::Unisex) {
            unisex[{entry.kind, entry.name}].insert(entry.group);
        }
    }
    bool anySurname = false;
    bool gendered[2] = {false, false};
    bool given[2] = {false, false};
    for (const auto& entry : result.entries) {
        if (entry.kind == Kind::Surname) {
            if (entry.gender == Gender::Any) {
                anySurname = true;
            } else {
                gendered[entry.gender == Gender::Female ? 1 : 0] = true;
            }
            continue;
        }
        if (entry.kind == Kind::Given) {
            if (entry.gender == Gender::Unisex) {
                given[0] = given[1] = true;
            } else {
                given[entry.gender == Gender::Female ? 1 : 0] = true;
            }
        }
        if (entry.gender == Gender::Unisex) {
            continue;
        }
        // A unisex entry and a gendered one clash where they serve a group in
        // common: the same group, or any group when either has none.
        const auto it = unisex.find({entry.kind, entry.name});
        if (it != unisex.end() && (entry.group.empty() || it->second.count("") > 0 ||
                                   it->second.count(entry.group) > 0)) {
            fail(entry.line, "\"" + entry.name + "\" is listed both as unisex and as " +
                                 std::string(GenderWord(entry.gender)) +
                                 (entry.kind == Kind::Middle ? " middle name" : ""));
        }
    }
    result.gendersSurnames = gendered[0] || gendered[1];
    if (anySurname && result.gendersSurnames) {
        fail(0, "surnames are listed both as \"any\" and by gender; use one or the other");
    } else if (!anySurname && !(gendered[0] && gendered[1])) {
        fail(0, "surnames are missing for a gender (list \"any\", or both male and female)");
    }
    if (!given[0] || !given[1]) {
        fail(0, std::string("no given names for ") + (!given[0] ? "men" : "women"));
    }
    // Each group must be able to make a person of each gender from its own
    // entries and those without a group.
    for (const auto& group : result.groups) {
        for (const auto gender : {Gender::Male, Gender::Female}) {
            bool hasGiven = false;
            bool hasSurname = false;
            for (const auto& entry : result.entries) {
                if (!entry.group.empty() && entry.group != group.name) {
                    continue;
                }
                if (entry.kind == Kind::Given &&
                    (entry.gender == gender || entry.gender == Gender::Unisex)) {
                    hasGiven = true;
                }
                if (entry.kind == Kind::Surname &&
                    (entry.gender == gender || entry.gender == Gender::Any)) {
                    hasSurname = true;
                }
            }
            const std::string whom = gender == Gender::Male ? "men" : "women";
            if (!hasGiven) {
                fail(group.line, "group \"" + group.name + "\" has no given names for " + whom);
            }
            if (!hasSurname) {
                fail(group.line, "group \"" + group.name + "\" has no surnames for " + whom);
            }
        }
    }
    return result;
}

std::vector<CategorySource> ReadSourceDirectory(const std::filesystem::path& directory,
                                                std::vector<std::string>& errors) {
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

    std::vector<CategorySource> sources;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            errors.push_back(file.string() + ":0: cannot be read");
            continue;
        }
        const std::size_t before = errors.size();
        auto source = ParseSource(file.string(), text, errors);
        if (errors.size() == before) {
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

} // namespace quillbrook::names_data
