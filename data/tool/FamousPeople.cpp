#include "FamousPeople.h"

#include "RepeatedNames.h"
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

static FamousList ParsePeopleList(const std::string& path, std::string_view text,
                                  std::vector<std::string>& errors, bool namedByCategory) {
    FamousList result;
    result.path = path;
    result.category = std::filesystem::path(path).stem().string();
    const std::filesystem::path where(path);
    result.label = (where.parent_path().filename() / where.filename()).generic_string();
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
    const auto lines = ReadCheckedLines(path, text, errors, readLine, namedByCategory);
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

static std::vector<FamousList> ReadPeopleDirectory(const std::filesystem::path& directory,
                                                   std::vector<std::string>& errors,
                                                   bool namedByCategory) {
    std::error_code error;
    if (!std::filesystem::exists(directory, error)) {
        return {};
    }
    std::vector<FamousList> lists;
    for (const auto& [file, text] : ReadTsvFiles(directory, errors)) {
        const std::size_t before = errors.size();
        auto list = ParsePeopleList(file.string(), text, errors, namedByCategory);
        if (errors.size() == before) {
            lists.push_back(std::move(list));
        }
    }
    return lists;
}

FamousList ParseFamousList(const std::string& path, std::string_view text,
                           std::vector<std::string>& errors) {
    return ParsePeopleList(path, text, errors, true);
}

FamousList ParseOutsideList(const std::string& path, std::string_view text,
                            std::vector<std::string>& errors) {
    return ParsePeopleList(path, text, errors, false);
}

std::vector<FamousList> ReadFamousDirectory(const std::filesystem::path& directory,
                                            std::vector<std::string>& errors) {
    return ReadPeopleDirectory(directory, errors, true);
}

std::vector<FamousList> ReadOutsideDirectory(const std::filesystem::path& directory,
                                             std::vector<std::string>& errors) {
    return ReadPeopleDirectory(directory, errors, false);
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

const std::vector<std::pair<std::string_view, std::string_view>>& TransliterationTable() {
    // Arabic names, which English, French and German writing spell each its
    // own way; the forms that differ only by a doubled letter, "y" for "i" or
    // "ee" for "i" (Mohammed and Mohamed, Husayn and Husain, Waleed and Walid)
    // meet without a row here.
    static const std::vector<std::pair<std::string_view, std::string_view>> table{
        {"mohamed", "muhamad"}, {"mohamad", "muhamad"}, {"muhamed", "muhamad"},
        {"ahmed", "ahmad"},     {"husain", "husein"},   {"omar", "umar"},
        {"osama", "usama"},     {"khaled", "khalid"},   {"iousef", "iusuf"},
        {"iusef", "iusuf"},     {"abdalah", "abdulah"}, {"shehri", "shahri"},
    };
    return table;
}

namespace {

std::string WordKey(std::string_view word) {
    // ComparisonKey writes each run of one letter once, so "ee" must be read
    // as "i" before it: on the small letters of the word.
    std::string lower(word);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (std::size_t at = lower.find("ee"); at != std::string::npos; at = lower.find("ee", at)) {
        lower.replace(at, 2, "i");
    }
    auto key = ComparisonKey(lower);
    for (const auto& [spelling, form] : TransliterationTable()) {
        if (key == spelling) {
            return std::string(form);
        }
    }
    return key;
}

std::string_view WithoutArticle(std::string_view surname) {
    for (const std::string_view article : {"al-", "al ", "el-", "el "}) {
        if (surname.size() > article.size()) {
            std::string front(surname.substr(0, article.size()));
            front[0] = static_cast<char>(front[0] | 0x20);
            if (front == article) {
                return surname.substr(article.size());
            }
        }
    }
    return surname;
}

} // namespace

std::string RecognitionKey(std::string_view given, std::string_view surname) {
    return WordKey(given) + '\t' + WordKey(WithoutArticle(surname));
}

RefusedNames::RefusedNames(const FullNames& names) {
    for (const auto& [given, surname] : names) {
        Add(given, surname, "");
    }
}

void RefusedNames::Add(std::string_view given, std::string_view surname, const std::string& label) {
    auto& labels = holders_[RecognitionKey(given, surname)];
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
        labels.push_back(label);
    }
}

void RefusedNames::AddLists(const std::vector<FamousList>& lists) {
    for (const auto& list : lists) {
        for (const auto& person : list.people) {
            Add(person.given, person.surname, list.label);
        }
    }
}

const std::vector<std::string>* RefusedNames::Holders(std::string_view given,
                                                      std::string_view surname) const {
    const auto it = holders_.find(RecognitionKey(given, surname));
    return it == holders_.end() ? nullptr : &it->second;
}

} // namespace quillbrook::names_data
