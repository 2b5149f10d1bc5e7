// A surname that repeats the person's own given name: the rule, and the built
// file without such a row.

#include "RepeatedNames.h"

#include "Support.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::Lines;

struct Pair {
    std::string given;
    std::string surname;
    std::string why;
};

TEST(RepeatedNames, RefusesASurnameThatIsTheGivenNameOrIsFormedFromIt) {
    const std::vector<Pair> refused{
        {"Li", "Li", "the same name"},
        {"Thomas", "Thomas", "the same name"},
        {"Jan", "John", "another language's form"},
        {"Pavel", "Paul", "another language's form"},
        {"Walter", "Walther", "another spelling of the same name"},
        {"Kryštof", "Krištof", "y and i, accents aside"},
        {"Gabriela", "Gabriel", "the other gender's form"},
        {"Marina", "Marino", "the other gender's form"},
        {"Ivan", "Ivanov", "-ov"},
        {"Ivana", "Ivanova", "-ova after the stem"},
        {"Islam", "Islamov", "-ov"},
        {"Yegor", "Yegorov", "y read as i on both sides"},
        {"Pavel", "Pavlov", "the vowel before the last consonant dropped"},
        {"Jana", "Janová", "the woman's form of the surname Jan"},
        {"Jan", "Janů", "-ů"},
        {"Jan", "Jánský", "-ský"},
        {"Martin", "Martinek", "-ek"},
        {"Piotr", "Piotrowski", "-owski"},
        {"Michał", "Michalska", "-ska, ł as l"},
        {"Petar", "Petrović", "-ović after the dropped vowel"},
        {"Ivo", "Ivić", "-ić after a stem of two letters"},
        {"Hans", "Hansen", "-sen, the s written once"},
        {"Jan", "Jansen", "-sen"},
        {"Jan", "Janssen", "-ssen, a doubled letter"},
        {"Jan", "Janssens", "-sens"},
        {"Søren", "Sørensen", "-sen, ø as o"},
        {"Lars", "Larsson", "-son"},
        {"Jón", "Jónsson", "-sson"},
        {"Helga", "Helgadóttir", "-dóttir"},
        {"Peter", "Peters", "-s"},
        {"Dave", "Davies", "-ies after the stem"},
        {"Heikki", "Heikkinen", "-nen"},
        {"Matti", "Mattila", "-la"},
        {"Fernando", "Fernández", "-ez after the stem"},
        {"Martino", "Martini", "-i"},
        {"Hossein", "Hosseini", "-i"},
        {"Ali", "Alizadeh", "-zadeh"},
        {"Hassan", "al-Hassan", "the article aside"},
        {"Donald", "MacDonald", "the patronymic prefix aside"},
        {"Neil", "McNeil", "the patronymic prefix Mc aside"},
        {"Gerald", "FitzGerald", "the patronymic prefix Fitz aside"},
        {"Neill", "O'Neill", "the patronymic prefix O' aside"},
        {"Patrick", "FitzPatrick", "the patronymic prefix Fitz aside"},
        {"Mohammad-Reza", "Rezaei", "one part of a compound given name"},
        {"Jean-Pierre", "Pierre", "one part of a compound given name"},
        {"Johann", "John", "another language's form, the doubled letter aside"},
        // One form of each name that travels, against another.
        {"Jan", "Hans", "another language's form"},
        {"Petr", "Pierre", "another language's form"},
        {"Štěpán", "Stephen", "another language's form"},
        {"František", "Frank", "another language's form"},
        {"Jakub", "James", "another language's form"},
        {"Josef", "Giuseppe", "another language's form"},
        {"Michal", "Miguel", "another language's form"},
        {"Tomáš", "Thomas", "another language's form"},
        {"Mikuláš", "Nicholas", "another language's form"},
        {"Vilém", "William", "another language's form"},
        {"Jindřich", "Henry", "another language's form"},
        {"Karel", "Charles", "another language's form"},
        {"Ondřej", "Andrew", "another language's form"},
        {"Jiří", "George", "another language's form"},
        {"Ludvík", "Louis", "another language's form"},
        {"Marie", "Maija", "another language's form"},
        {"Kateřina", "Catherine", "another language's form"},
        {"Alžběta", "Elizabeth", "another language's form"},
        {"Walter", "Gauthier", "another language's form"},
    };
    std::vector<std::string> problems;
    for (const auto& pair : refused) {
        if (!SurnameRepeatsGivenName(pair.given, pair.surname)) {
            problems.push_back(pair.given + " " + pair.surname + " (" + pair.why + ")");
        }
    }
    EXPECT_TRUE(problems.empty()) << "accepted, but the surname repeats the given name:"
                                  << Lines(problems);
}

// Every ending the rule forms surnames with, each with a surname that only
// that ending makes of the given name, so that an ending dropped from the
// list lets its surname through.
TEST(RepeatedNames, EachSurnameEndingMakesItsSurnameARepetition) {
    struct Formed {
        std::string ending;
        std::string given;
        std::string surname;
    };
    const std::vector<Formed> formed{
        {"s", "Peter", "Peters"},
        {"es", "Fernando", "Fernandes"},
        {"is", "Jan", "Janis"},
        {"ies", "Dave", "Davies"},
        {"ens", "Jan", "Janens"},
        {"sen", "Jan", "Jansen"},
        {"sens", "Jan", "Janssens"},
        {"son", "Lars", "Larsson"},
        {"sz", "Jan", "Jansz"},
        {"dottir", "Helga", "Helgadóttir"},
        {"sdottir", "Jón", "Jónsdóttir"},
        {"ov", "Ivan", "Ivanov"},
        {"ova", "Ivana", "Ivanova"},
        {"ev", "Sergei", "Sergeev"},
        {"eva", "Sergei", "Sergeeva"},
        {"in", "Ilya", "Ilyin"},
        {"ina", "Ilya", "Ilyina"},
        {"ski", "Jan", "Jánský"},
        {"ska", "Michał", "Michalska"},
        {"skaia", "Jan", "Janskaya"},
        {"cki", "Jan", "Jancki"},
        {"cka", "Jan", "Jancka"},
        {"ovski", "Petar", "Petrovski"},
        {"ovska", "Petar", "Petrovska"},
        {"owski", "Piotr", "Piotrowski"},
        {"owska", "Piotr", "Piotrowska"},
        {"ewski", "Paweł", "Pawlewski"},
        {"ewska", "Paweł", "Pawlewska"},
        {"ic", "Ivo", "Ivić"},
        {"ovic", "Ivan", "Ivanović"},
        {"evic", "Nikola", "Nikolević"},
        {"ek", "Martin", "Martinek"},
        {"ik", "Pavel", "Pavlík"},
        {"ak", "Jan", "Janák"},
        {"u", "Jan", "Janů"},
        {"enko", "Petro", "Petrenko"},
        {"uk", "Petro", "Petruk"},
        {"nen", "Pekka", "Pekkanen"},
        {"inen", "Pekka", "Pekkinen"},
        {"la", "Kalle", "Kallela"},
        {"ila", "Jaakko", "Jaakkila"},
        {"ala", "Antti", "Anttala"},
        {"ola", "Antti", "Anttola"},
        {"ez", "Fernando", "Fernández"},
        {"i", "Paolo", "Paoli"},
        {"ei", "Reza", "Rezaei"},
        {"ian", "Karim", "Karimian"},
        {"zadeh", "Ali", "Alizadeh"},
        {"pour", "Ali", "Alipour"},
    };
    std::vector<std::string> problems;
    std::set<std::string> endings;
    for (const auto& f : formed) {
        endings.insert(f.ending);
        if (!SurnameRepeatsGivenName(f.given, f.surname)) {
            problems.push_back(f.given + " " + f.surname + " (-" + f.ending + ")");
        }
    }
    EXPECT_TRUE(problems.empty()) << "accepted, but the surname is formed from the given name:"
                                  << Lines(problems);
    EXPECT_EQ(endings, std::set<std::string>(SurnameEndings().begin(), SurnameEndings().end()))
        << "an ending without its example here, or an example of an ending the rule lacks";
}

TEST(RepeatedNames, AcceptsSurnamesThatOnlyLookAlikeOrComeFromAnotherName) {
    const std::vector<Pair> accepted{
        {"Piotr", "Nowak", "unrelated"},
        {"Jan", "Novák", "unrelated"},
        {"Ivan", "Petrov", "another man's name"},
        {"Anna", "Ivanova", "another man's name"},
        {"Jens", "Hansen", "Hans is a form of Jens's name, but not to the eye"},
        {"Johan", "Jansen", "the same: no reader sees Jan in Johan"},
        {"Li", "Liu", "a one-letter ending on a two-letter name"},
        {"Li", "Lin", "the same"},
        {"Mohammed", "Mahmoud", "one root, two names"},
        {"Tyler", "Taylor", "look alike, other names"},
        {"Mary", "Murray", "look alike, other names"},
        {"Hương", "Hoàng", "other names"},
        {"Jan", "van der Jagt", "the particle aside, another name"},
        {"Kenneth", "MacDonald", "another father's name"},
        {"Kenneth", "FitzGerald", "another father's name"},
        {"Gerald", "FitzPatrick", "another father's name"},
        {"Edo", "Macedo", "Mac of the name itself: no capital follows it"},
        {"Nils", "Olsson", "another father's name"},
        {"Lena", "Lindqvist", "a common beginning only"},
        {"Nasir", "Nasr", "one root, two names: only a or e before the last consonant drops"},
        {"Li", "Lova", "a two-letter name keeps its vowel"},
    };
    std::vector<std::string> problems;
    for (const auto& pair : accepted) {
        if (SurnameRepeatsGivenName(pair.given, pair.surname)) {
            problems.push_back(pair.given + " " + pair.surname + " (" + pair.why + ")");
        }
    }
    EXPECT_TRUE(problems.empty()) << "refused, though the surname does not repeat the given name:"
                                  << Lines(problems);
}

TEST(RepeatedNames, WrittenSyllablesRepeatOnlyAsTheSameSyllable) {
    struct Case {
        std::string given;
        std::string surname;
        bool repeats;
    };
    const std::vector<Case> cases{
        {"Li", "Li", true},   {"Yang", "Yang", true},  {"Hồng Nhung", "Hồng", true},
        {"Li", "Lin", false}, {"Hải", "Hà", false},    {"Nguyên", "Nguyễn", false},
        {"Lu", "Lü", false},  {"Xiaoli", "Li", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SurnameRepeatsGivenName(c.given, c.surname, NameWriting::Syllables), c.repeats)
            << c.given << " " << c.surname;
    }
    // Read as words, the same pairs would be taken for a stem and its ending.
    EXPECT_TRUE(SurnameRepeatsGivenName("Hải", "Hà"));
    EXPECT_TRUE(SurnameRepeatsGivenName("Nguyên", "Nguyễn"));
}

TEST(RepeatedNames, ComparesWithoutCaseAccentsOrDoubledLetters) {
    struct Case {
        std::string name;
        std::string key;
    };
    const std::vector<Case> cases{
        {"Janssen", "jansen"},
        {"Jánský", "janski"},
        {"Sørensen", "sorensen"},
        {"Þórður", "thordur"},
        {"Ærøe", "aeroe"},
        {"Nguyễn", "nguien"},
        {"Đặng", "dang"},
        {"Straße", "strase"},
        {"O'Brien", "obrien"},
        {"van der Berg", "vanderberg"},
        {"Jean-Pierre", "jeanpiere"},
        {"Łukasz", "lukasz"},
        {"Ĳsbrand", "ijsbrand"},
        {"Cœur", "coeur"},
        {"Ŋama", "Ŋama"}, // a letter that is no accented Latin letter compares as itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComparisonKey(c.name), c.key) << c.name;
    }
}

TEST(RepeatedNames, TheBuildDrawsAgainAPersonWhoseSurnameRepeatsTheGivenName) {
    // Left alone, Ivan and Ivanov would come out together in one row of nine
    // or so; of the sixteen people each gender can give, twelve are drawn.
    std::string text = "# fixture\n" + std::string(kHeader) + "\n";
    for (const std::string name : {"Ivan", "Pyotr", "Oleg"}) {
        text += "given\tmale\t" + name + "\t\tknowledge\n";
    }
    for (const std::string name : {"Ivana", "Darya", "Olga"}) {
        text += "given\tfemale\t" + name + "\t\tknowledge\n";
    }
    for (const std::string name : {"Ivanov", "Sokolov", "Popov"}) {
        text += "surname\tmale\t" + name + "\t\tknowledge\n";
        text += "surname\tfemale\t" + name + "a\t\tknowledge\n";
    }
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Russian.tsv", text, errors);
    ASSERT_TRUE(errors.empty()) << Lines(errors);
    BuildOptions options;
    options.rowsPerGender = 12;
    options.capPerMille = 1000;
    const auto people = BuildPeople(source, options);
    ASSERT_EQ(people.size(), 24u);
    int ivanov = 0;
    int ivan = 0;
    for (const auto& person : people) {
        EXPECT_FALSE(person.givenName.substr(0, 4) == "Ivan" &&
                     person.surname.substr(0, 6) == "Ivanov")
            << person.givenName << " " << person.middleInitial << " " << person.surname;
        ivanov += person.surname.substr(0, 6) == "Ivanov" ? 1 : 0;
        ivan += person.givenName.substr(0, 4) == "Ivan" ? 1 : 0;
    }
    EXPECT_GT(ivanov, 0) << "the surname goes on with other given names";
    EXPECT_GT(ivan, 0) << "the given name goes on with other surnames";
}

TEST(RepeatedNames, TheBuildReadsNamesAsSyllablesWhereTheFileSaysSo) {
    // Read as words, Hải would be the stem Ha with an ending, and Hà its
    // repetition. Three given names, three surnames and two initials for each
    // given name make eighteen men: all of them as syllables, and all but the
    // two called Hải Hà as words.
    const auto countHaiHa = [](const std::string& declaration, int men) {
        std::string text = "# fixture\n" + declaration + std::string(kHeader) + "\n";
        for (const std::string name : {"Hải", "Minh", "Tuấn"}) {
            text += "given\tmale\t" + name + "\t\tknowledge\n";
        }
        for (const std::string name : {"Lan", "Mai", "Hoa"}) {
            text += "given\tfemale\t" + name + "\t\tknowledge\n";
        }
        for (const std::string name : {"Hà", "Trần", "Lê"}) {
            text += "surname\tany\t" + name + "\t\tknowledge\n";
        }
        std::vector<std::string> errors;
        const auto source = ParseSource("/src/Vietnamese.tsv", text, errors);
        EXPECT_TRUE(errors.empty()) << Lines(errors);
        BuildOptions options;
        options.rowsPerGender = men;
        options.capPerMille = 1000;
        int count = 0;
        for (const auto& person : BuildPeople(source, options)) {
            count += person.givenName == "Hải" && person.surname == "Hà" ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(countHaiHa("names\tsyllables\n", 18), 2);
    EXPECT_EQ(countHaiHa("", 12), 0);
}

// The refusal holds for every row of every category as the build wrote it.
TEST(RepeatedNames, NoRowOfTheBuiltFileCarriesASurnameThatRepeatsItsGivenName) {
    std::vector<std::string> errors;
    std::map<std::string, NameWriting> writings;
    for (const auto& source : testing::RepositorySources(errors)) {
        writings[source.category] =
            source.syllableNames ? NameWriting::Syllables : NameWriting::Words;
    }
    ASSERT_TRUE(errors.empty()) << Lines(errors);
    const auto built = testing::ReadBuiltPeople(QB_NAMES_DATABASE);
    ASSERT_EQ(built.size(), KnownCategories().size()) << "cannot read " << QB_NAMES_DATABASE;
    std::vector<std::string> problems;
    for (const auto& [category, people] : built) {
        std::map<std::string, RepeatedGivenName> rules;
        for (const auto& person : people) {
            const auto rule =
                rules.try_emplace(person.given, person.given, writings.at(category)).first;
            if (rule->second.RepeatedBy(person.surname)) {
                problems.push_back(category + " " + person.gender + ": " + person.given + " " +
                                   person.initial + " " + person.surname);
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << "rows whose surname repeats the given name:"
                                  << Lines(problems);
}

} // namespace
} // namespace quillbrook::names_data
