#pragma once

// The command lines of the bulk command and of the names database's build
// tool, read by one set of rules on the C library's getopt_long (glibc on
// Linux, the MinGW-w64 runtime on Windows): "--" ends the options, a long
// option may be shortened to any prefix that names it alone, short options
// may be grouped ("-hn 5"), and a value follows "=", its option's letter or
// the next argument. Every message is composed here, never by the library,
// so that both runtimes say the same.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook {

// One option a program offers. `id` is what the program is handed back.
struct CommandOption {
    std::string_view longName; // without the leading "--"
    char shortName;            // '\0' for none
    bool takesValue;
    int id;
};

// A command line that asks for something the program does not offer. what()
// is the whole message for the user, without the program's name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Hands each option of `arguments` (those after the program's name) to
// `take` in the order given, with its value ("" for an option without one).
// Throws UsageError for the first argument that is no option the table
// offers, an ambiguous abbreviation, a value missing or given to an option
// that takes none, or any argument that is no option (neither program takes
// any); whatever `take` throws passes through. Not reentrant: getopt_long
// keeps its place in globals.
void ReadOptions(std::span<const CommandOption> options, const std::vector<std::string>& arguments,
                 const std::function<void(int id, std::string_view value)>& take);

// The line a usage error's message is followed by, as GNU programs follow
// it, without its line feed: where to read what the program offers.
std::string TryHelpLine(std::string_view program);

// Digits only: no sign, no blanks, no base prefix. Empty when the text is no
// such number or it exceeds `maximum`.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t maximum);

// The text in single quotes, as the messages quote what the user typed.
std::string Quoted(std::string_view text);

} // namespace quillbrook
