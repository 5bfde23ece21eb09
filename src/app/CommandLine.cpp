// The command-line splitter.
#include "app/CommandLine.h"

#include <cctype>

namespace tilvora {

namespace {

// Takes a command line apart and puts one together. JoinArguments builds a single line from an
// argument vector, SkipProgramPath drops the program from its front, and SplitCommandLine reads
// the rest character by character into name and value pairs, keeping its place in two flags,
// inValue and quoted.
bool IsPreviewName(const std::string& name)
{
    return name.size() == 2 && name[0] == '/' && std::tolower(static_cast<unsigned char>(name[1])) == 'p';
}

}  // namespace

std::vector<CommandLineOption> SplitCommandLine(const std::string& text, bool screenSaverMode)
{
    std::vector<CommandLineOption> options;
    std::string name;
    std::string value;
    bool inValue = false;
    bool quoted = false;
    auto finishOption = [&] {
        if (!name.empty())
            options.emplace_back(name, value);
        name.clear();
        value.clear();
        inValue = false;
    };
    for (char ch : text) {
        if (ch == '"') {
            quoted = !quoted;
        } else if (!inValue && (ch == ':' || ch == '=')) {
            inValue = true;
        } else if (ch == ' ' && !quoted) {
            // Lets "/p 1234" come out as the name /p with the value 1234 instead of as two
            // options.
            if (screenSaverMode && !inValue && IsPreviewName(name))
                inValue = true;
            else
                finishOption();
        } else {
            (inValue ? value : name) += ch;
        }
    }
    // The last option has no blank after it to end it.
    finishOption();
    return options;
}

std::string SkipProgramPath(const std::string& commandLine)
{
    std::size_t pos = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        std::size_t close = commandLine.find('"', 1);
        if (close == std::string::npos)
            return std::string();
        pos = close + 1;
    } else {
        pos = commandLine.find(' ');
        if (pos == std::string::npos)
            return std::string();
    }
    while (pos < commandLine.size() && commandLine[pos] == ' ')
        ++pos;
    return commandLine.substr(pos);
}

std::string JoinArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        if (i > 0)
            line += ' ';
        // An empty argument is written as a pair of quotes, so it keeps its place in the line.
        bool needsQuotes = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        line += needsQuotes ? "\"" + argument + "\"" : argument;
    }
    return line;
}

}  // namespace tilvora
