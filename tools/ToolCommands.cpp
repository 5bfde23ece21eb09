// The command table of tilvora-tool.
#include "ToolCommands.h"

namespace tilvora::tool {

static std::vector<Command>& table()
{
    static std::vector<Command> entries;
    return entries;
}

CommandRegistration::CommandRegistration(Command command)
{
    table().push_back(command);
}

const std::vector<Command>& commands()
{
    return table();
}

}  // namespace tilvora::tool
