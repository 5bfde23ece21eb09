// Splitting the command line into option names and values.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tilvora {

using CommandLineOption = std::pair<std::string, std::string>;  // name, value

// The text after the program path. ":" or "=" ends the name and starts the
// value; a double quote toggles quoting (the quote is not kept); an unquoted
// blank ends the option. In screen-saver mode a blank right after the name
// "/p" (any case) starts the value instead. Options with an empty name are
// left out.
std::vector<CommandLineOption> SplitCommandLine(const std::string& text, bool screenSaverMode);

// The whole command line without the program path: the path is either
// quoted or ends at the first blank; an unclosed quote leaves nothing.
std::string SkipProgramPath(const std::string& commandLine);

// Rebuilds one command line from an argument vector, quoting every argument
// that holds a blank or is empty.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace tilvora
