// Small catalogues for the progress and profile tests, built in code.
#pragma once

#include "puzzle/PuzzleCatalogue.h"

#include <array>
#include <string>
#include <vector>

namespace tilvora::testing {

// puzzleCounts[mode] lists the puzzles of each set of "puzzles.xml";
// listedSets[mode] is how many of them "sets.xml" lists.
inline PuzzleCatalogue MakeCatalogue(const std::array<std::vector<int>, 2>& puzzleCounts,
                                     const std::array<int, 2>& listedSets)
{
    PuzzleCatalogue catalogue;
    for (int mode = 0; mode < 2; ++mode) {
        for (std::size_t set = 0; set < puzzleCounts[mode].size(); ++set) {
            std::vector<PuzzleInfo> puzzles(static_cast<std::size_t>(puzzleCounts[mode][set]));
            for (std::size_t i = 0; i < puzzles.size(); ++i)
                puzzles[i].name = "m" + std::to_string(mode) + "s" + std::to_string(set) + "p" +
                                  std::to_string(i);
            catalogue.puzzleSets[mode].push_back(std::move(puzzles));
        }
        for (int set = 0; set < listedSets[mode]; ++set) {
            SetInfo info;
            info.name = "set" + std::to_string(mode) + std::to_string(set);
            catalogue.sets[mode].push_back(info);
        }
    }
    return catalogue;
}

// Mode 0: an introductory set of 3 puzzles, then sets of 2, 2 and 4 puzzles,
// "sets.xml" listing the first 3. Mode 1: two bonus sets of 2, one listed.
inline PuzzleCatalogue StandardCatalogue()
{
    return MakeCatalogue({std::vector<int>{3, 2, 2, 4}, std::vector<int>{2, 2}}, {3, 1});
}

}  // namespace tilvora::testing
