#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbrook::names_data {

// One well-known person of a category, written as the category's own names
// list writes the names (same romanization, same capitalisation).
struct FamousPerson {
    std::string given;
    std::string surname;
    std::string who; // a few words: "President of Croatia 1990–1999", "footballer"
    int line = 0;
};

// One category's list of well-known people, famous/<NAME_SET>.tsv, or a list
// from outside that serves every category, outside/<Source>.tsv.
struct FamousList {
    std::string category; // the file name without ".tsv"
    std::string path;
    std::string label; // the folder and file name, "famous/Croatian.tsv", for messages
    std::vector<FamousPerson> people; // in file order
};

// The header every famous-people list has after its opening comments.
inline constexpr std::string_view kFamousHeader = "given\tsurname\twho";

// The folder of the famous-people lists inside a names sources folder.
inline constexpr std::string_view kFamousFolder = "famous";

// The folder of the lists of well-known people that no one here wrote (derived
// from reviewed outside sources), in the same format, named after their source.
inline constexpr std::string_view kOutsideFolder = "outside";

// Reads and checks one famous-people list; `path` names it in messages and
// its stem is the category. Each fault adds "<path>:<line>: <problem>" to
// `errors` (line 0 for the file as a whole); the result is only usable when
// none was added.
FamousList ParseFamousList(const std::string& path, std::string_view text,
                           std::vector<std::string>& errors);

// The same for a list from outside: its stem names its source, not a category.
FamousList ParseOutsideList(const std::string& path, std::string_view text,
                            std::vector<std::string>& errors);

// Every *.tsv directly in `directory`, sorted by file name; no lists when the
// folder does not exist. A file with faults adds them to `errors` and is left out.
std::vector<FamousList> ReadFamousDirectory(const std::filesystem::path& directory,
                                            std::vector<std::string>& errors);

// The same for the folder of outside lists.
std::vector<FamousList> ReadOutsideDirectory(const std::filesystem::path& directory,
                                             std::vector<std::string>& errors);

// (given name, surname) pairs that no drawn person may carry.
using FullNames = std::set<std::pair<std::string, std::string>>;

// The full names of every list. A reader who knows a famous name knows it
// whatever the category the program was asked for, so the union serves every
// category.
FullNames FullNamesOf(const std::vector<FamousList>& lists);

// The key by which a reader recognises a full name: the given name's and the
// surname's comparison keys (small letters without accents, "y" as "i", each
// run of one letter written once, no blanks, hyphens or apostrophes: Chávez as
// Chavez, Mohammed as Mohamed), joined by a tab, after
// - the Arabic article dropped from the front of the surname (al-Shahri,
//   El Shahri and Shahri alike),
// - "ee" read as "i" (Waleed as Walid, Saeed as Said),
// - a word with a common other transliteration taken as one form of it
//   (TransliterationTable()).
// The rest of a name counts: Thomas Wilson is not Woodrow Wilson.
std::string RecognitionKey(std::string_view given, std::string_view surname);

// The words that take another word's place in RecognitionKey, as keys: each
// pair is (a spelling, the spelling it stands for). Kept to the names a
// reader meets in several spellings of the same person.
const std::vector<std::pair<std::string_view, std::string_view>>& TransliterationTable();

// The full names no drawn person may carry, by RecognitionKey, each with the
// lists that hold it.
class RefusedNames {
public:
    RefusedNames() = default;
    // Exact names of no list: the same refusal, unlabelled.
    RefusedNames(const FullNames& names); // NOLINT(google-explicit-constructor)

    void Add(std::string_view given, std::string_view surname, const std::string& label);
    void AddLists(const std::vector<FamousList>& lists);

    // The labels of the lists that hold the full name, in the order they were
    // added; nullptr when it is free.
    const std::vector<std::string>* Holders(std::string_view given, std::string_view surname) const;
    std::size_t Size() const { return holders_.size(); }

private:
    std::map<std::string, std::vector<std::string>> holders_;
};

} // namespace quillbrook::names_data
