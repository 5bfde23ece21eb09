// tilvora-tool: packs, XML, images, puzzles and fonts for content authors.
#include "ToolCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace tilvora::tool;

// Looks up the first word in the registered commands, passes the remaining words to the match and
// returns its exit code. A call for help lists the commands on stdout with exit code 0; a missing
// or unknown name lists them on stderr with 2.
static int printUsage(std::FILE* out)
{
    // Sorts a copy, since entries from different files register in no fixed order.
    std::vector<Command> sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    std::fprintf(out, "usage: tilvora-tool COMMAND ...\n");
    for (const Command& command : sorted)
        std::fprintf(out, "  tilvora-tool %s\n", command.usage);
    return out == stdout ? 0 : 2;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return printUsage(stderr);
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h")
        return printUsage(stdout);
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& command : commands())
        if (name == command.name)
            return command.run(args);
    std::fprintf(stderr, "tilvora-tool: unknown command '%s'\n", name.c_str());
    return printUsage(stderr);
}
