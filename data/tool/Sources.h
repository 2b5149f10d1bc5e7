#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook::names_data {

enum class Kind { Given, Middle, Surname };
enum class Gender { Male, Female, Unisex, Any };

std::string_view KindWord(Kind kind);
std::string_view GenderWord(Gender gender);

struct Entry {
    Kind kind = Kind::Given;
    Gender gender = Gender::Any;
    std::string name;
    std::optional<std::uint64_t> weight; // empty: weighted by rank
    std::string source;
    int line = 0;
    std::string group; // origin group within the category; empty: serves every group
};

// One origin group of a category (Hispanic Americans, Christian Arabs, Greek
// Australians): the share of the category's people it stands for.
struct OriginGroup {
    std::string name;
    int sharePerMille = 0; // tenths of a percent; a file's shares add up to 1000
    int line = 0;
};

// What a person's middle initial stands for.
enum class InitialsRule {
    // Another given name of the person's gender, or one of the middle list.
    OwnNames,
    // "initials<TAB>fathers": the father's name, so a man's given or middle
    // name of the person's group, for women too.
    Fathers,
    // "initials<TAB>middle": only the middle list, where the culture's middle
    // names are a vocabulary of their own (Vietnamese Văn, Thị).
    MiddleNames,
};

// One category's names file, as read: entries in file order.
struct CategorySource {
    std::string category; // the file name without ".tsv"
    std::string path;
    std::vector<Entry> entries;
    std::vector<OriginGroup> groups; // in file order; empty: the category is one group
    bool gendersSurnames = false;    // surnames listed as male/female, not "any"
    // Where the middle initial comes from (an "initials" line, if any).
    InitialsRule initials = InitialsRule::OwnNames;
    // "cap<TAB>surname<TAB>C": the most rows per thousand one surname may take,
    // in place of the build's cap, where one surname is borne by far more than
    // that cap (or where the commonest are borne by far fewer); 0 where the file
    // declares none.
    int surnameCapPerMille = 0;
    // "cap<TAB>given<TAB>C": the same for given names.
    int givenCapPerMille = 0;
    // "names<TAB>syllables": the names are written syllables (pinyin,
    // Vietnamese), where a letter more or less makes another word: a surname
    // repeats a given name only as the same syllable.
    bool syllableNames = false;
    // "surnames<TAB>by-share": each surname takes as near its share of each
    // gender's people as whole rows allow, rather than what a free draw gives
    // it, where the notes hold the file to a published count of the people.
    bool surnamesByShare = false;
};

// The header every names file starts with, after its comments.
inline constexpr std::string_view kHeader = "kind\tgender\tname\tweight\tsource";
// The header of a file that declares origin groups: one column more.
inline constexpr std::string_view kGroupHeader = "kind\tgender\tname\tweight\tsource\tgroup";

// The NAME_SET values the program can ask for, sorted.
const std::vector<std::string>& KnownCategories();

// Reads and checks one names file's text; `path` names it in messages and
// its stem is the category. Each fault adds "<path>:<line>: <problem>" to
// `errors` (line 0 for the file as a whole); the result is only usable when
// none was added.
CategorySource ParseSource(const std::string& path, std::string_view text,
                           std::vector<std::string>& errors);

// Every *.tsv directly in `directory`, sorted by file name. A file with faults
// adds them to `errors` and is left out.
std::vector<CategorySource> ReadSourceDirectory(const std::filesystem::path& directory,
                                                std::vector<std::string>& errors);

} // namespace quillbrook::names_data
