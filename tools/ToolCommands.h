// The command table of tilvora-tool: each command file registers one entry.
#pragma once

#include <string>
#include <vector>

namespace tilvora::tool {

using CommandFunction = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;     // first word on the command line
    const char* usage;    // one line, shown by "tilvora-tool help"
    CommandFunction run;  // gets the words after the name; returns the exit code
};

// Registers a command at static initialisation time.
struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

const std::vector<Command>& commands();

}  // namespace tilvora::tool
