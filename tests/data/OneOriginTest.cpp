// Checks that each category writes its names in one origin's forms: forms of
// a neighbouring culture or of an older spelling that a reader took for a slip
// stay out of the sources, Greenlandic names follow the orthography of 1973,
// and the Chinese and Arabic sets follow their one romanization, for the rules
// of each that can be read off the written name. The famous-people lists are
// held to the same schemes, since a famous name is refused only as the names
// file would write it.

#include "FamousPeople.h"
#include "Sources.h"
#include "Support.h"
#include "Text.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::Lines;

// A form that belongs to another culture or to an older spelling, and the
// category's own form where it has one.
struct ForeignForm {
    std::string category;
    std::string name;
    std::string why;
};

const std::vector<ForeignForm>& ForeignForms() {
    static const std::vector<ForeignForm> forms{
        {"Eritrean", "Mengistu", "Amharic; Eritreans write Mengisteab"},
        {"Eritrean", "Tewodros", "Amharic; Eritreans write Tewolde"},
        {"Eritrean", "Hailu", "Amharic; Eritreans write Haile"},
        {"Eritrean", "Netsanet", "Amharic; Eritreans write Natsnet"},
        {"Eritrean", "Abubakar", "the Nigerian spelling; Eritreans write Abubeker"},
        {"Danish", "Müller", "German; the Danish name is Møller"},
        {"Danish", "Andersson", "Swedish; the Danish name is Andersen"},
        {"Danish", "Johansson", "Swedish; the Danish name is Johansen"},
        {"Danish", "Nilsson", "Swedish; the Danish name is Nielsen"},
        {"Greenlandish", "Kúko", "the spelling given up in 1973"},
        {"Greenlandish", "Múte", "the spelling given up in 1973"},
        {"Slovenian", "Stjepan", "Croatian; Slovenes write Štefan"},
        {"Slovenian", "Gordana", "Serbian and Croatian"},
    };
    return forms;
}

std::map<std::string, CategorySource> SourcesByCategory() {
    std::vector<std::string> errors;
    std::map<std::string, CategorySource> sources;
    for (auto& source : testing::RepositorySources(errors)) {
        sources[source.category] = std::move(source);
    }
    return sources;
}

// Every name of a category: its source's entries and its famous people, each
// with where it stands.
std::vector<std::pair<std::string, std::string>> NamesOf(const std::string& category) {
    std::vector<std::pair<std::string, std::string>> names; // name, where
    const auto sources = SourcesByCategory();
    const auto source = sources.find(category);
    if (source != sources.end()) {
        for (const auto& entry : source->second.entries) {
            names.emplace_back(entry.name, source->second.path + ":" + std::to_string(entry.line));
        }
    }
    std::vector<std::string> errors;
    for (const auto& list : ReadFamousDirectory(
             std::filesystem::path(QB_NAMES_SOURCES) / std::string(kFamousFolder), errors)) {
        if (list.category != category) {
            continue;
        }
        for (const auto& person : list.people) {
            const std::string where = list.path + ":" + std::to_string(person.line);
            names.emplace_back(person.given, where);
            names.emplace_back(person.surname, where);
        }
    }
    return names;
}

TEST(OneOrigin, FormsOfNeighboursAndOlderSpellingsStayOutOfTheSources) {
    const auto sources = SourcesByCategory();
    std::vector<std::string> problems;
    for (const auto& form : ForeignForms()) {
        ASSERT_EQ(sources.count(form.category), 1u) << form.category;
        for (const auto& entry : sources.at(form.category).entries) {
            if (entry.name == form.name) {
                problems.push_back(sources.at(form.category).path + ":" +
                                   std::to_string(entry.line) + ": " + form.name + " (" + form.why +
                                   ")");
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

// The orthography of 1973 dropped the kra (ĸ) and the accents that marked long
// vowels and doubled consonants (Kúko is now Kuukku). Danish names borne in
// Greenland keep their own letters (René, Søren), and a famous person keeps
// the spelling he is known by, so the famous list is not held to it.
TEST(OneOrigin, GreenlandicNamesFollowTheOrthographyOf1973) {
    const std::u32string old = U"ĸâêîôûáíúãĩũÂÊÎÔÛÁÍÚ";
    const auto sources = SourcesByCategory();
    ASSERT_EQ(sources.count("Greenlandish"), 1u);
    std::vector<std::string> problems;
    for (const auto& entry : sources.at("Greenlandish").entries) {
        for (const char32_t c : DecodeUtf8(entry.name).value_or(std::vector<char32_t>{})) {
            if (old.find(c) != std::u32string::npos) {
                problems.push_back(std::to_string(entry.line) + ": " + entry.name);
                break;
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << "letters of the orthography given up in 1973:"
                                  << Lines(problems);
}

// Hanyu Pinyin without tone marks: every name is a run of Pinyin syllables
// (Xiuying is xiu-ying), so a Wade–Giles or Cantonese form (Hsu, Tsai, Cheung,
// Wong) cannot pass. A syllable that starts with a, o or e stands only first:
// Pinyin would set an apostrophe before it (Chi'ang), which no name here has.
const std::set<std::string>& PinyinSyllables() {
    static const std::set<std::string> syllables = [] {
        std::set<std::string> all;
        std::stringstream in(
            "a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca "
            "cai "
            "can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu "
            "chua chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan "
            "dang "
            "dao de dei den deng di dia dian diao die ding diu dong dou du duan dui dun duo e ei "
            "en "
            "eng er fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen geng gong "
            "gou "
            "gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu "
            "hua "
            "huai huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue "
            "jun ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo "
            "la "
            "lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu "
            "luan lun luo lü lüe ma mai man mang mao me mei men meng mi mian miao mie min ming miu "
            "mo mou mu na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu "
            "nong "
            "nou nu nuan nuo nü nüe o ou pa pai pan pang pao pei pen peng pi pian piao pie pin "
            "ping "
            "po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao "
            "re "
            "ren reng ri rong rou ru rua ruan rui run ruo sa sai san sang sao se sen seng sha shai "
            "shan shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun "
            "shuo "
            "si song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting "
            "tong "
            "tou tu tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie "
            "xin xing xiong xiu xu xuan xue xun ya yan yang yao ye yi yin ying yo yong you yu yuan "
            "yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen "
            "zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan "
            "zui "
            "zun zuo ");
        for (std::string syllable; in >> syllable;) {
            all.insert(syllable);
        }
        return all;
    }();
    return syllables;
}

std::string PinyinProblem(const std::string& name) {
    if (name.empty() || name[0] < 'A' || name[0] > 'Z') {
        return "does not start with a capital";
    }
    std::string lower = name;
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    if (lower == "lü") {
        return "";
    }
    // Whether the text from each position on splits into syllables.
    std::vector<bool> splits(lower.size() + 1, false);
    splits[lower.size()] = true;
    for (std::size_t i = lower.size(); i-- > 0;) {
        for (std::size_t length = 1; length <= 6 && i + length <= lower.size(); ++length) {
            const bool vowelFirst = std::string("aoe").find(lower[i]) != std::string::npos;
            if (splits[i + length] && (i == 0 || !vowelFirst) &&
                PinyinSyllables().count(lower.substr(i, length)) > 0) {
                splits[i] = true;
                break;
            }
        }
    }
    return splits[0] ? "" : "is no run of Pinyin syllables";
}

// The Arabic set's simplified ALA-LC: vowels a, i, u only (so no e or o), no
// c, p, v or x, the article al- in lower case before a capital, and "bin"
// ("son of") in lower case inside a famous person's name.
std::string ArabicProblem(const std::string& name) {
    std::stringstream words(name);
    for (std::string word; words >> word;) {
        if (word == "bin") {
            continue;
        }
        if (word.rfind("al-", 0) == 0) {
            word = word.substr(3);
        }
        if (word.empty() || word[0] < 'A' || word[0] > 'Z') {
            return "a word that does not start with a capital (or with al-)";
        }
        for (const char c : word.substr(1)) {
            if (c < 'a' || c > 'z') {
                return "a letter the scheme does not write";
            }
            if (c == 'e' || c == 'o' || c == 'c' || c == 'p' || c == 'v' || c == 'x') {
                return std::string("\"") + c + "\", which the scheme never writes";
            }
        }
        if (word[0] == 'E' || word[0] == 'O' || word[0] == 'C' || word[0] == 'P' ||
            word[0] == 'V' || word[0] == 'X') {
            return std::string("\"") + word[0] + "\", which the scheme never writes";
        }
    }
    return "";
}

TEST(OneOrigin, TheSchemeChecksAcceptTheirFormsAndRefuseOthers) {
    const std::map<std::string, bool> pinyin{
        {"Xiuying", true}, {"Zhang", true}, {"Lü", true},       {"Ouyang", true},
        {"Zhuge", true},   {"Hsu", false},  {"Tsai", false},    {"Cheung", false},
        {"Wong", false},   {"Lee", false},  {"xiuying", false}, {"Chiang", false}};
    for (const auto& [name, good] : pinyin) {
        EXPECT_EQ(PinyinProblem(name).empty(), good) << name;
    }
    const std::map<std::string, bool> arabic{
        {"Muhammad", true},      {"al-Masri", true},  {"Abu Zayd", true},  {"bin Ladin", true},
        {"Mohammed", false},     {"El-Masri", false}, {"al-masri", false}, {"Youssef", false},
        {"Abdel Nasser", false}, {"Nancy", false}};
    for (const auto& [name, good] : arabic) {
        EXPECT_EQ(ArabicProblem(name).empty(), good) << name;
    }
}

TEST(OneOrigin, ChineseAndArabicNamesFollowTheirCategorysOneRomanization) {
    const std::map<std::string, std::function<std::string(const std::string&)>> schemes{
        {"Chinese", PinyinProblem}, {"Arabic", ArabicProblem}};
    std::vector<std::string> problems;
    for (const auto& [category, problemOf] : schemes) {
        const auto names = NamesOf(category);
        EXPECT_GT(names.size(), 300u) << category;
        for (const auto& [name, where] : names) {
            if (const auto problem = problemOf(name); !problem.empty()) {
                problems.push_back(where + ": " + name + ": " + problem);
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

} // namespace
} // namespace quillbrook::names_data
