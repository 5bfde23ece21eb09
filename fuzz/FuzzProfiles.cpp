// Feeds arbitrary bytes to the profile reader as "profiles.xml", then checks
// that whatever it kept is written and read back to the very same text.
#include "files/FatalMessage.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Mode 0: sets of 3, 2 and 4 puzzles; mode 1: two sets of 2.
tilvora::PuzzleCatalogue makeCatalogue()
{
    tilvora::PuzzleCatalogue catalogue;
    const int counts[2][3] = {{3, 2, 4}, {2, 2, 0}};
    for (int mode = 0; mode < 2; ++mode) {
        for (int set = 0; set < 3; ++set) {
            if (counts[mode][set] > 0)
                catalogue.puzzleSets[mode].emplace_back(counts[mode][set]);
        }
    }
    catalogue.sets[0].resize(2);
    catalogue.sets[1].resize(1);
    return catalogue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (tilvora::SetFatalMessageHandler([](const std::string&) {}), true);
    (void)quiet;
    static const tilvora::PuzzleCatalogue catalogue = makeCatalogue();

    tilvora::ProfileManager profiles(catalogue, "/nonexistent", nullptr,
                                     std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = profiles.WriteProfilesText();
    tilvora::ProfileManager reread(catalogue, "/nonexistent", nullptr, written);
    if (reread.WasDamagedOnLoad() || reread.WriteProfilesText() != written)
        std::abort();
    return 0;
}
