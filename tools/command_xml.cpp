// tilvora-tool xml: prints the event stream the XML reader produces.
#include "ToolCommands.h"

#include "files/PakInterface.h"
#include "files/XMLParser.h"

#include <cstdio>

using namespace tilvora;

namespace {

int run(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tilvora-tool xml FILE\n");
        return 2;
    }
    PakInterface pak;
    (void)pak.AddPack("main.pak");  // loose files work without a pack

    XMLParser reader;
    bool opened = reader.Open(args[0]);
    XMLEvent event;
    while (opened && reader.ReadEvent(event)) {
        std::printf("%s\n", DescribeEvent(event).c_str());
    }
    if (!reader.Failed())
        return 0;
    std::printf("error %s\n", FormatParseError(reader.ErrorText(), reader.LineNumber(), reader.FileName()).c_str());
    return 1;
}

tool::CommandRegistration registration({"xml", "xml FILE", run});

}  // namespace
