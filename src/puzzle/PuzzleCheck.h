// Content checks of the puzzle catalogue: the rules every shipped puzzle
// keeps (square grids, known grid sizes, drawable pictures, clue panels that
// fit) and the proof that line logic alone reaches its one solution.
#pragma once

#include "puzzle/PuzzleCatalogue.h"

#include <set>
#include <string>
#include <vector>

namespace tilvora {

struct PuzzleCheckLimits {
    int maxNumberCount = 0;  // most clues a line may have ("max_number_count"); 0 = any
    int shades = 1;          // shades per ArtTiles cel ("shades")
    int artTileCels = 0;     // cels of the ArtTiles image; 0 = unknown, only the two-letter range is checked
    // Names declared in assets.xml (images, pieces, sounds, aliases) and in
    // constants.xml; nullptr when that file is not checked. Every grid size
    // needs its board images, its reveal sound and its clue-layout constants.
    const std::set<std::string>* assetNames = nullptr;
    const std::set<std::string>* constantNames = nullptr;
};

// The asset and constant names a board of size N looks up.
std::vector<std::string> GridAssetNames(int size);
std::vector<std::string> GridConstantNames(int size);

struct PuzzleCheckResult {
    int mode = 0;
    int set = 0;
    int puzzle = 0;
    std::string name;
    int size = 0;          // N of an N x N board
    int sweeps = 0;        // line-solver passes over the whole grid
    int lineSolves = 0;    // lines narrowed in total: the difficulty figure (see DifficultyFigure)
    int difficulty = 0;    // the authored "difficulty" rating
    std::vector<std::string> problems;  // empty when the puzzle passes

    bool passed() const { return problems.empty(); }
};

// The largest board the clue glyphs and the data model allow.
constexpr int kMaxPuzzleSize = 25;
// A mode may hold at most this many sets (a saved current set above 12 reads as 12).
constexpr int kMaxSetsPerMode = 13;

// Rules on the catalogue as a whole: two modes, fewer listed sets than
// puzzle sets in each mode, no more sets than a profile can point at.
std::vector<std::string> CheckCatalogueShape(const PuzzleCatalogue& catalogue);

// Every puzzle of both modes, in file order. Names must be unique, and no
// solution may be a copy of an earlier one (turned or mirrored included) or
// more than kMaxLikeness alike it.
std::vector<PuzzleCheckResult> CheckPuzzles(const PuzzleCatalogue& catalogue,
                                            const PuzzleCheckLimits& limits);

// How alike two solutions look: both are scaled (nearest cell) to the larger
// size, and the largest share of equal cells over the eight turns and mirror
// images of b is returned (0 to 1). copy is set when one of them is exactly a.
double SolutionLikeness(const GridColumns& a, const GridColumns& b, bool* copy = nullptr);
constexpr double kMaxLikeness = 0.85;

// What the difficulty of a puzzle is measured by: the lines line logic has to
// narrow until the grid is solved. It grows with the board and with every
// pass that a line has to be looked at again.
inline int DifficultyFigure(const PuzzleCheckResult& result) { return result.lineSolves; }

// The difficulty curve of the listed sets, from the results of CheckPuzzles:
// within a set the puzzles come in rising difficulty figure; the easiest
// puzzle of a set is harder than the median of the set before it in the same
// mode; boards of different sizes never share a "difficulty" rating.
std::vector<std::string> CheckDifficultyCurve(const PuzzleCatalogue& catalogue,
                                              const std::vector<PuzzleCheckResult>& results);

// One puzzle's own rules and its line-logic proof (no name uniqueness).
PuzzleCheckResult CheckPuzzle(const PuzzleCatalogue& catalogue, int mode, int set, int puzzle,
                              const PuzzleCheckLimits& limits);

}  // namespace tilvora
