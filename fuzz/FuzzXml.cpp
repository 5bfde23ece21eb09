// Feeds arbitrary bytes to the XML reader and the reader base.
#include "files/FatalMessage.h"
#include "files/Parser.h"

#include <cstddef>
#include <cstdint>

namespace {

// Parses the raw bytes and asks for one text and one integer attribute at each element start, so
// that attribute lookup and number conversion run as well.
class AnyReader : public tilvora::Parser {
public:
    void OnElementStart(const std::string& name) override
    {
        // A negative number becomes a large unsigned one and the sum wraps, so it cannot overflow.
        count += name.size() + GetAttribute("a").size() + static_cast<std::size_t>(GetAttributeInt("b"));
    }
    std::size_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (tilvora::SetFatalMessageHandler([](const std::string&) {}), true);
    (void)quiet;
    AnyReader reader;
    reader.ParseBuffer(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    return 0;
}
