#include "CommandLine.h"

#include <algorithm>
#include <getopt.h>

namespace quillbrook {
namespace {

// getopt_long hands back a long option as its place in the table past this,
// so that no long option is taken for a letter.
constexpr int kFirstLongCode = 256;

// getopt_long's code for an argument that is no option, when the short
// options begin with '-': every argument comes back in its order.
constexpr int kNotAnOption = 1;

// The options a long option as typed names: the one spelt so exactly, or
// else every one it begins.
std::vector<const CommandOption*> Named(std::span<const CommandOption> options,
                                        std::string_view typed) {
    std::vector<const CommandOption*> named;
    for (const CommandOption& option : options) {
        if (option.longName == typed) {
            return {&option};
        }
        if (option.longName.starts_with(typed)) {
            named.push_back(&option);
        }
    }
    return named;
}

std::string LongName(const CommandOption& option) {
    return "--" + std::string(option.longName);
}

// "--a or --b", "--a, --b or --c".
std::string Alternatives(const std::vector<const CommandOption*>& options) {
    std::string text;
    for (size_t i = 0; i < options.size(); ++i) {
        if (i > 0) {
            text += i + 1 == options.size() ? " or " : ", ";
        }
        text += LongName(*options[i]);
    }
    return text;
}

// What is wrong with a long option getopt_long refused, found from its text
// alone: the two runtimes tell the faults apart by different codes.
[[noreturn]] void RefuseLongOption(std::span<const CommandOption> options,
                                   std::string_view argument) {
    const std::string_view body = argument.substr(2);
    const std::string_view typed = body.substr(0, body.find('='));
    const auto named = typed.empty() ? std::vector<const CommandOption*>{} : Named(options, typed);
    if (named.empty()) {
        // "--=x" names no option at all: it is quoted whole.
        throw UsageError("unknown option " +
                         Quoted(typed.empty() ? argument : argument.substr(0, 2 + typed.size())));
    }
    if (named.size() > 1) {
        throw UsageError("ambiguous option " + Quoted("--" + std::string(typed)) + ": " +
                         Alternatives(named));
    }
    if (named.front()->takesValue) {
        throw UsageError("option " + Quoted(LongName(*named.front())) + " needs a value");
    }
    throw UsageError("option " + Quoted(LongName(*named.front())) + " takes no value");
}

// The character `text` begins with, all its bytes, so that a letter beyond
// ASCII is quoted whole rather than as its first byte.
std::string_view FirstCharacter(std::string_view text) {
    size_t length = 1;
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0xC0) {
        while (length < text.size() && length < 4 &&
               (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            ++length;
        }
    }
    return text.substr(0, std::min(length, text.size()));
}

const CommandOption* WithLetter(std::span<const CommandOption> options, std::string_view letter) {
    const auto found = std::find_if(options.begin(), options.end(), [&](const CommandOption& o) {
        return o.shortName != '\0' && letter == std::string_view(&o.shortName, 1);
    });
    return found == options.end() ? nullptr : &*found;
}

} // namespace

void ReadOptions(std::span<const CommandOption> options, const std::vector<std::string>& arguments,
                 const std::function<void(int id, std::string_view value)>& take) {
    // '-': every argument in its order; ':': a missing value is told from an
    // unknown letter (the messages are composed below either way).
    std::string letters = "-:";
    std::vector<std::string> names;
    names.reserve(options.size());
    std::vector<option> longOptions;
    for (size_t i = 0; i < options.size(); ++i) {
        const CommandOption& entry = options[i];
        if (entry.shortName != '\0') {
            letters += entry.shortName;
            if (entry.takesValue) {
                letters += ':';
            }
        }
        names.emplace_back(entry.longName);
    }
    for (size_t i = 0; i < options.size(); ++i) {
        longOptions.push_back({names[i].c_str(),
                               options[i].takesValue ? required_argument : no_argument, nullptr,
                               kFirstLongCode + static_cast<int>(i)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long may reorder what it is given: it gets copies.
    std::vector<std::string> copies{""};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& copy : copies) {
        argv.push_back(copy.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    opterr = 0; // its messages are in its own words, and differ between runtimes
    optind = 0; // 0, not 1: both runtimes start afresh, forgetting any earlier line
    // Where in its argument the next letter of a group is: both runtimes
    // leave optind on an argument until its last letter is read.
    int argument = 1;
    size_t letter = 1;
    for (;;) {
        const int current = std::max(optind, 1);
        if (current != argument) {
            argument = current;
            letter = 1;
        }
        const int code =
            getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
        if (code == -1) {
            break;
        }
        const std::string_view text = argv[static_cast<size_t>(argument)];
        if (code == kNotAnOption) {
            throw UsageError("unexpected argument " + Quoted(optarg));
        }
        if (code == '?' || code == ':') {
            if (text.starts_with("--")) {
                RefuseLongOption(options, text);
            }
            const std::string_view typed =
                FirstCharacter(text.substr(std::min(letter, text.size())));
            const CommandOption* entry = WithLetter(options, typed);
            if (entry != nullptr && entry->takesValue) {
                throw UsageError("option " + Quoted("-" + std::string(typed)) + " needs a value");
            }
            throw UsageError("unknown option " + Quoted("-" + std::string(typed)));
        }
        const CommandOption* entry =
            code >= kFirstLongCode ? &options[static_cast<size_t>(code - kFirstLongCode)]
                                   : WithLetter(options, std::string(1, static_cast<char>(code)));
        if (optind == argument) {
            ++letter; // another letter of the same group follows
        }
        take(entry->id, entry->takesValue && optarg != nullptr ? std::string_view(optarg)
                                                               : std::string_view());
    }
    // What follows "--".
    if (optind < argc) {
        throw UsageError("unexpected argument " + Quoted(argv[static_cast<size_t>(optind)]));
    }
}

std::string TryHelpLine(std::string_view program) {
    return "Try '" + std::string(program) + " --help' for more information.";
}

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t maximum) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (maximum - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

} // namespace quillbrook
