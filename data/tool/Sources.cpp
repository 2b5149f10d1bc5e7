#include "Sources.h"

#include "Text.h"
#include "TsvFiles.h"
#include "names/Categories.h"

#include <algorithm>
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

// What the parser knows part-way through one file. It reads the file line by
// line: declarations (initials, names, cap, group) until the header, then entries;
// each line's faults are reported where they are found, the whole file's
// after its last line.
class SourceParser {
public:
    SourceParser(const std::string& path, std::vector<std::string>& errors)
        : path_(path), errors_(errors) {
        result_.path = path;
        result_.category = std::filesystem::path(path).stem().string();
    }

    CategorySource Parse(std::string_view text) {
        const auto lines =
            ReadCheckedLines(path_, text, errors_, [this](int n, std::string_view line) {
                lineNumber_ = n;
                ReadLine(line);
            });
        if (!lines) {
            return std::move(result_);
        }
        lineNumber_ = *lines;
        if (!headerSeen_) {
            Fail(lineNumber_, "no header line");
            return std::move(result_);
        }
        CheckShares();
        CheckUnisexClashes();
        CheckEachGenderCanBeMade();
        CheckEachGroupCanMakeEveryone();
        return std::move(result_);
    }

private:
    void Fail(int line, const std::string& problem) {
        errors_.push_back(Located(path_, line, problem));
    }

    void ReadLine(std::string_view line) {
        if (IsBlank(line) || line.front() == '#') {
            return;
        }
        const auto fields = SplitTabs(line);
        if (fields[0] == "initials" || fields[0] == "cap" || fields[0] == "group" ||
            fields[0] == "names" || fields[0] == "surnames") {
            if (headerSeen_) {
                Fail(lineNumber_, std::string(fields[0]) + " lines must come before the header");
            } else if (fields[0] == "initials") {
                ReadInitials(fields);
            } else if (fields[0] == "names") {
                ReadNames(fields);
            } else if (fields[0] == "surnames") {
                ReadSurnames(fields);
            } else if (fields[0] == "cap") {
                ReadCap(fields);
            } else {
                ReadGroup(fields);
            }
        } else if (!headerSeen_) {
            ReadHeader(line);
        } else if (auto entry = ReadEntry(fields)) {
            if (CheckAgainstEarlierEntries(*entry)) {
                result_.entries.push_back(std::move(*entry));
            }
        }
    }

    // Declarations

    void ReadInitials(const std::vector<std::string_view>& fields) {
        if (fields.size() != 2) {
            Fail(lineNumber_, "initials line has " + std::to_string(fields.size()) +
                                  " fields, 2 expected (initials<TAB>fathers or middle)");
        } else if (fields[1] != "fathers" && fields[1] != "middle") {
            Fail(lineNumber_, "initials \"" + std::string(fields[1]) +
                                  "\" is neither \"fathers\" nor \"middle\"");
        } else if (initialsLine_ != 0) {
            Fail(lineNumber_,
                 "initials are already declared on line " + std::to_string(initialsLine_));
        } else {
            initialsLine_ = lineNumber_;
            result_.initials =
                fields[1] == "fathers" ? InitialsRule::Fathers : InitialsRule::MiddleNames;
        }
    }

    void ReadNames(const std::vector<std::string_view>& fields) {
        if (fields.size() != 2) {
            Fail(lineNumber_, "names line has " + std::to_string(fields.size()) +
                                  " fields, 2 expected (names<TAB>syllables)");
        } else if (fields[1] != "syllables") {
            Fail(lineNumber_, "names \"" + std::string(fields[1]) + "\" is not \"syllables\"");
        } else if (namesLine_ != 0) {
            Fail(lineNumber_, "names are already declared on line " + std::to_string(namesLine_));
        } else {
            namesLine_ = lineNumber_;
            result_.syllableNames = true;
        }
    }

    void ReadSurnames(const std::vector<std::string_view>& fields) {
        if (fields.size() != 2) {
            Fail(lineNumber_, "surnames line has " + std::to_string(fields.size()) +
                                  " fields, 2 expected (surnames<TAB>by-share)");
        } else if (fields[1] != "by-share") {
            Fail(lineNumber_, "surnames \"" + std::string(fields[1]) + "\" is not \"by-share\"");
        } else if (surnamesLine_ != 0) {
            Fail(lineNumber_,
                 "surnames are already declared on line " + std::to_string(surnamesLine_));
        } else {
            surnamesLine_ = lineNumber_;
            result_.surnamesByShare = true;
        }
    }

    void ReadCap(const std::vector<std::string_view>& fields) {
        if (fields.size() != 3) {
            Fail(lineNumber_, "cap line has " + std::to_string(fields.size()) +
                                  " fields, 3 expected (cap<TAB>given or surname<TAB>per-mille)");
            return;
        }
        const bool given = fields[1] == "given";
        if (!given && fields[1] != "surname") {
            Fail(lineNumber_, "cap for \"" + std::string(fields[1]) +
                                  "\": only given names and surnames take a cap of their own");
        } else if (const auto cap = ParseWeight(fields[2]); !cap || *cap > 1000) {
            Fail(lineNumber_, "cap \"" + std::string(fields[2]) +
                                  "\" is not a whole number of rows per thousand, from 1 to 1000");
        } else if (int& line = given ? givenCapLine_ : capLine_; line != 0) {
            Fail(lineNumber_, std::string(given ? "the given-name cap" : "the surname cap") +
                                  " is already declared on line " + std::to_string(line));
        } else {
            line = lineNumber_;
            (given ? result_.givenCapPerMille : result_.surnameCapPerMille) =
                static_cast<int>(*cap);
        }
    }

    void ReadGroup(const std::vector<std::string_view>& fields) {
        if (fields.size() != 3) {
            Fail(lineNumber_, "group line has " + std::to_string(fields.size()) +
                                  " fields, 3 expected (group<TAB>name<TAB>share)");
            return;
        }
        const std::string name(fields[1]);
        if (!IsSourceTag(name)) {
            Fail(lineNumber_,
                 "group name \"" + name + "\" must be lower-case letters, digits and hyphens");
            return;
        }
        const auto share = ParseShare(fields[2]);
        if (!share) {
            Fail(lineNumber_, "share \"" + std::string(fields[2]) + "\" of group \"" + name +
                                  "\" is not a percentage above 0 and at most 100, "
                                  "with at most one decimal");
            return;
        }
        const auto [it, first] = declaredGroups_.emplace(name, lineNumber_);
        if (!first) {
            Fail(lineNumber_, "group \"" + name + "\" is already declared on line " +
                                  std::to_string(it->second));
            return;
        }
        result_.groups.push_back({name, *share, lineNumber_});
    }

    // Header: the first line that is neither a comment nor a declaration,
    // whatever it holds; the entries follow it.
    void ReadHeader(std::string_view line) {
        headerSeen_ = true;
        groupColumn_ = line == kGroupHeader;
        if (line != kHeader && line != kGroupHeader) {
            Fail(lineNumber_,
                 "the first line that is not a comment or a declaration must be the header "
                 "\"kind<TAB>gender<TAB>name<TAB>weight<TAB>source\", followed by "
                 "\"<TAB>group\" in a file that declares groups");
        } else if (groupColumn_ && declaredGroups_.empty()) {
            Fail(lineNumber_, "the header has a group column but no group is declared");
        } else if (!groupColumn_ && !declaredGroups_.empty()) {
            Fail(lineNumber_, "groups are declared but the header has no group column");
        }
    }

    // Entries

    // One entry line's fields, each checked on its own; empty after a fault.
    std::optional<Entry> ReadEntry(const std::vector<std::string_view>& fields) {
        const std::size_t expected = groupColumn_ ? 6 : 5;
        if (fields.size() != expected) {
            Fail(lineNumber_, std::to_string(fields.size()) + " fields, " +
                                  std::to_string(expected) + " expected");
            return std::nullopt;
        }
        Entry entry;
        entry.line = lineNumber_;
        const auto kind = ParseKind(fields[0]);
        if (!kind) {
            Fail(lineNumber_,
                 "kind \"" + std::string(fields[0]) + "\" is none of given, middle, surname");
            return std::nullopt;
        }
        entry.kind = *kind;
        const auto gender = ParseGender(entry.kind, fields[1]);
        if (!gender) {
            Fail(lineNumber_, "gender \"" + std::string(fields[1]) + "\" is not allowed for " +
                                  std::string(KindWord(entry.kind)) +
                                  (entry.kind == Kind::Surname ? " (male, female or any)"
                                                               : " (male, female or unisex)"));
            return std::nullopt;
        }
        entry.gender = *gender;
        entry.name = std::string(fields[2]);
        if (const auto problem = NameTextProblem(entry.name)) {
            Fail(lineNumber_, "name \"" + entry.name + "\": " + *problem);
            return std::nullopt;
        }
        if (!fields[3].empty()) {
            entry.weight = ParseWeight(fields[3]);
            if (!entry.weight) {
                Fail(lineNumber_, "weight \"" + std::string(fields[3]) +
                                      "\" is not a positive whole number (or empty)");
                return std::nullopt;
            }
        }
        entry.source = std::string(fields[4]);
        if (!IsSourceTag(entry.source)) {
            Fail(lineNumber_, "source tag \"" + entry.source +
                                  "\" must be lower-case letters, digits and hyphens");
            return std::nullopt;
        }
        if (groupColumn_) {
            entry.group = std::string(fields[5]);
            if (!entry.group.empty() && declaredGroups_.count(entry.group) == 0) {
                Fail(lineNumber_,
                     "group \"" + entry.group + "\" is not declared before the header");
                return std::nullopt;
            }
        }
        return entry;
    }

    // The rules an entry must keep with the entries before it; false after a fault.
    bool CheckAgainstEarlierEntries(const Entry& entry) {
        const std::string groupWords =
            entry.group.empty() ? "" : " of group \"" + entry.group + "\"";
        const auto subgroup = std::make_tuple(entry.kind, entry.gender, entry.group);
        const auto [groupIt, firstOfGroup] =
            subgroupWeighted_.emplace(subgroup, entry.weight.has_value());
        if (!firstOfGroup && groupIt->second != entry.weight.has_value()) {
            Fail(lineNumber_, "the " + std::string(KindWord(entry.kind)) + " " +
                                  std::string(GenderWord(entry.gender)) + " names" + groupWords +
                                  " mix given weights and empty ones");
            return false;
        }
        const auto [seenIt, firstTime] = firstLines_.emplace(
            std::make_tuple(entry.kind, entry.gender, entry.name, entry.group), lineNumber_);
        if (!firstTime) {
            Fail(lineNumber_, "\"" + entry.name + "\" is already listed as " +
                                  std::string(KindWord(entry.kind)) + " " +
                                  std::string(GenderWord(entry.gender)) + groupWords + " on line " +
                                  std::to_string(seenIt->second));
            return false;
        }
        auto& lines = ungroupedAndGrouped_[std::make_tuple(entry.kind, entry.gender, entry.name)];
        (entry.group.empty() ? lines.first : lines.second) = lineNumber_;
        if (lines.first != 0 && lines.second != 0) {
            const int other = entry.group.empty() ? lines.second : lines.first;
            Fail(lineNumber_, "\"" + entry.name + "\" is listed both without a group, for every " +
                                  "group, and for a group (lines " +
                                  std::to_string(std::min(other, lineNumber_)) + " and " +
                                  std::to_string(std::max(other, lineNumber_)) + ")");
            return false;
        }
        return true;
    }

    // Whole-file checks: what the builder needs to make a person of each gender.

    void CheckShares() {
        if (result_.groups.empty()) {
            return;
        }
        int total = 0;
        for (const auto& group : result_.groups) {
            total += group.sharePerMille;
        }
        if (total != 1000) {
            Fail(result_.groups.front().line,
                 "the group shares add up to " + Percent(total) + " %, not 100 %");
        }
    }

    // A unisex entry and a gendered one of the same name clash where they
    // serve a group in common: the same group, or any group when either has none.
    void CheckUnisexClashes() {
        // (kind, name) -> the groups its unisex entries serve ("" for every group).
        std::map<std::pair<Kind, std::string>, std::set<std::string>> unisex;
        for (const auto& entry : result_.entries) {
            if (entry.kind != Kind::Surname && entry.gender == Gender::Unisex) {
                unisex[{entry.kind, entry.name}].insert(entry.group);
            }
        }
        for (const auto& entry : result_.entries) {
            if (entry.kind == Kind::Surname || entry.gender == Gender::Unisex) {
                continue;
            }
            const auto it = unisex.find({entry.kind, entry.name});
            if (it != unisex.end() && (entry.group.empty() || it->second.count("") > 0 ||
                                       it->second.count(entry.group) > 0)) {
                Fail(entry.line, "\"" + entry.name + "\" is listed both as unisex and as " +
                                     std::string(GenderWord(entry.gender)) +
                                     (entry.kind == Kind::Middle ? " middle name" : ""));
            }
        }
    }

    // Surnames either for any gender or for each, and given names for both.
    void CheckEachGenderCanBeMade() {
        bool anySurname = false;
        bool gendered[2] = {false, false}; // men's, women's surnames
        bool given[2] = {false, false};
        for (const auto& entry : result_.entries) {
            const int woman = entry.gender == Gender::Female ? 1 : 0;
            if (entry.kind == Kind::Surname) {
                (entry.gender == Gender::Any ? anySurname : gendered[woman]) = true;
            } else if (entry.kind == Kind::Given) {
                if (entry.gender == Gender::Unisex) {
                    given[0] = given[1] = true;
                } else {
                    given[woman] = true;
                }
            }
        }
        result_.gendersSurnames = gendered[0] || gendered[1];
        if (anySurname && result_.gendersSurnames) {
            Fail(0, "surnames are listed both as \"any\" and by gender; use one or the other");
        } else if (!anySurname && !(gendered[0] && gendered[1])) {
            Fail(0, "surnames are missing for a gender (list \"any\", or both male and female)");
        }
        if (!given[0] || !given[1]) {
            Fail(0, std::string("no given names for ") + (!given[0] ? "men" : "women"));
        }
    }

    // Each group must be able to make a person of each gender from its own
    // entries and those without a group.
    void CheckEachGroupCanMakeEveryone() {
        for (const auto& group : result_.groups) {
            for (const auto gender : {Gender::Male, Gender::Female}) {
                bool hasGiven = false;
                bool hasSurname = false;
                for (const auto& entry : result_.entries) {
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
                    Fail(group.line, "group \"" + group.name + "\" has no given names for " + whom);
                }
                if (!hasSurname) {
                    Fail(group.line, "group \"" + group.name + "\" has no surnames for " + whom);
                }
            }
        }
    }

    const std::string& path_;
    std::vector<std::string>& errors_;
    CategorySource result_;
    int lineNumber_ = 0;

    // Declarations
    bool headerSeen_ = false;
    bool groupColumn_ = false;
    int initialsLine_ = 0;                      // where the initials are declared, 0 before
    int namesLine_ = 0;                         // where the names' writing is declared
    int surnamesLine_ = 0;                      // where the surnames' draw is declared
    int capLine_ = 0;                           // where the surname cap is declared, 0 before
    int givenCapLine_ = 0;                      // where the given-name cap is declared
    std::map<std::string, int> declaredGroups_; // group name -> line

    // Entries so far
    // (kind, gender, name, group) -> first line, for the duplicate check.
    std::map<std::tuple<Kind, Gender, std::string, std::string>, int> firstLines_;
    // (kind, gender, name) -> the line of an entry without a group and of one
    // with a group: an entry without a group serves every group, so the same
    // name may not be listed for a group as well.
    std::map<std::tuple<Kind, Gender, std::string>, std::pair<int, int>> ungroupedAndGrouped_;
    // (kind, gender, group) -> whether the subgroup's first entry had a weight.
    std::map<std::tuple<Kind, Gender, std::string>, bool> subgroupWeighted_;
};

} // namespace

CategorySource ParseSource(const std::string& path, std::string_view text,
                           std::vector<std::string>& errors) {
    return SourceParser(path, errors).Parse(text);
}

std::vector<CategorySource> ReadSourceDirectory(const std::filesystem::path& directory,
                                                std::vector<std::string>& errors) {
    std::vector<CategorySource> sources;
    for (const auto& [file, text] : ReadTsvFiles(directory, errors)) {
        const std::size_t before = errors.size();
        auto source = ParseSource(file.string(), text, errors);
        if (errors.size() == before) {
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

} // namespace quillbrook::names_data
