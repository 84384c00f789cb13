// The redactor's command line and argument files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace redactor {

struct ParsedArguments {
  GlobalOption gopts;
  std::vector<MatchOption> mopts;  // sorted by order (precedence)
  std::vector<std::string> names;  // input names, each ending in .qvr
  // A named input was dropped because it cannot be redacted (it does not
  // exist, is a folder, or cannot be read); the run still goes on.
  bool skippedInputs = false;
};

// Gives the whole text of the argument file of that name, or none when it
// cannot be read.
using ArgumentFileReader =
    std::function<std::optional<std::string>(const std::string& name)>;

// Reads an argument file from the file system.
std::optional<std::string> readArgumentFileText(const std::string& name);

// Reads the command line (argv[1..argc-1]) and the argument files it names,
// merges them and validates them.  Ends the program itself (through error()
// or, for -h, with status 0) when the arguments are invalid.  `read` gives
// the texts of the argument files (the file system unless a caller, such as
// a test working in memory, hands in its own).
ParsedArguments parse(int argc, const char* const* argv);
ParsedArguments parse(const std::vector<std::string>& args,
                      const ArgumentFileReader& read = readArgumentFileText);

// Cuts one line of an argument file into arguments by shell-like rules.
// Returns false when the line cannot be cut (an unclosed quote, a lone
// trailing backslash); `problem` then says why.
bool cutLine(const std::string& line, std::vector<std::string>& out,
             std::string& problem);

}  // namespace redactor
