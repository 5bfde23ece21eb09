// Feeds arbitrary bytes to every catalogue and text reader: puzzles, sets,
// grid settings, localised texts and the configuration (whose data folder
// is left empty, so no wipe can happen).
#include "files/ConfigStats.h"
#include "files/FatalMessage.h"
#include "files/Localization.h"
#include "puzzle/PuzzleCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (tilvora::SetFatalMessageHandler([](const std::string&) {}), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    tilvora::PuzzleCatalogue catalogue;
    tilvora::PuzzleStats puzzles(catalogue, bytes, "puzzles.xml");
    tilvora::GameStats game(catalogue, bytes, "game.xml");
    tilvora::SetStats sets(catalogue, bytes, "sets.xml");
    std::size_t cells = 0;
    for (const auto& mode : catalogue.puzzleSets)
        for (const auto& set : mode)
            for (const auto& puzzle : set)
                for (const auto& column : puzzle.solution)
                    cells += column.size();

    tilvora::ClearTexts();
    tilvora::ClearSetTexts();
    tilvora::MyLocalization texts(bytes, "localization.xml");

    tilvora::ConfigFields fields;
    tilvora::ConfigStats config(fields, bytes, "config.xml");
    tilvora::ClearCursorHotSpots();
    volatile std::size_t touched = cells;  // every decoded cell is visited
    (void)touched;
    return 0;
}
