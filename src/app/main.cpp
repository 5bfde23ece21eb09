// tilvora6: the game's entry point. For now it opens its data and exits.
#include "files/Parser.h"
#include "files/PakInterface.h"

#include <cstdio>

namespace {

// Reads the configuration file to prove the data is reachable.
class DataCheck : public tilvora::Parser {
public:
    void OnElementStart(const std::string&) override { ++elements; }
    int elements = 0;
};

}  // namespace

int main()
{
    tilvora::PakInterface pak;
    bool packed = pak.AddPack("main.pak");
    DataCheck check;
    check.ParsePropertiesFile("config.xml");
    std::printf("Tilvora 6: data %s, %d configuration elements read\n",
                packed ? "from main.pak" : "from loose files", check.elements);
    return 0;
}
