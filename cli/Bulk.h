#pragma once

#include "Options.h"
#include "Output.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillbrook::bulk {

// The names file cannot supply what was asked for: no name matches, or too
// few different ones for --unique.
class NotEnoughNames : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the rows the options match in one statement and writes `count` names
// drawn from them, each row equally likely at every draw (and, with
// `unique`, a name once drawn never again). Throws the engine's and the
// names' failures before writing anything; OutputClosed and OutputFailed
// while writing.
void GenerateNames(const Options& options, std::uint64_t seed, Output& output, bool forTerminal);

// The whole program: arguments after its name in, exit status out.
int RunProgram(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
               bool outIsTerminal, bool errIsTerminal);

} // namespace quillbrook::bulk
