// The puzzle catalogue: grid settings per size ("game.xml"), the puzzles of
// two modes ("puzzles.xml") and the sets shown on the map ("sets.xml").
// Filled once at start-up by the three readers below, read-only afterwards
// (except the run-time tested flag and the get-or-create grid settings).
#pragma once

#include "files/Parser.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace tilvora {

struct GridSettings {
    int offsetX = 0;     // layout offset of a grid of this size
    int offsetY = 0;
    int hints = 0;       // charges a hint icon needs, one per correct tile
    int hintReward = 0;  // tiles one used hint uncovers
    int mistakes = 0;    // the puzzle fails when the mistakes reach this
};

// Grids are stored column by column: solution[x][y], picture[x][y].
using GridColumns = std::vector<std::vector<int>>;

struct PuzzleInfo {
    std::string name;    // key of the puzzle's display texts
    int difficulty = 1;
    int steps = 0;
    bool tested = false;  // set at run time when the puzzle is completed; never saved
    GridColumns solution;  // 0 hole, 1 tile
    GridColumns picture;   // art tile index, -1 for no picture tile
};

struct SetInfo {
    std::string name;
    std::string wing;
    bool separate = false;
    int x = 0;  // map button position; (0, 0) means no map button
    int y = 0;
    int unlock = 0;          // shown while a bonus set is locked
    std::vector<int> music;  // music ids, in file order
};

class PuzzleCatalogue {
public:
    static constexpr int kModeCount = 2;

    // The settings of a grid size; a size without entry gets all zeros.
    GridSettings& GetGridSettings(int size);

    // Sets and puzzles of "puzzles.xml".
    int GetPuzzleSetCount(int mode) const;
    int GetPuzzleCount(int mode, int set) const;
    // nullptr when an index is outside the table.
    PuzzleInfo* GetPuzzleInfo(int mode, int set, int puzzle);
    const PuzzleInfo* GetPuzzleInfo(int mode, int set, int puzzle) const;

    // Sets of "sets.xml"; set i here is set i of "puzzles.xml".
    int GetSetCount(int mode) const;
    SetInfo* GetSetInfo(int mode, int set);
    const SetInfo* GetSetInfo(int mode, int set) const;

    void Clear();

    std::map<int, GridSettings> gridSettings;
    std::array<std::vector<std::vector<PuzzleInfo>>, kModeCount> puzzleSets;
    std::array<std::vector<SetInfo>, kModeCount> sets;
};

// The process-wide catalogue the game reads.
PuzzleCatalogue& GameCatalogue();

// Reader of "game.xml": one "grid" element per size.
class GameStats : public Parser {
public:
    explicit GameStats(PuzzleCatalogue& catalogue = GameCatalogue());
    GameStats(PuzzleCatalogue& catalogue, std::string bytes, const std::string& name);

    void OnElementStart(const std::string& name) override;

private:
    PuzzleCatalogue& catalogue_;
};

// Reader of "puzzles.xml": modes, sets, puzzles and their grid texts.
class PuzzleStats : public Parser {
public:
    explicit PuzzleStats(PuzzleCatalogue& catalogue = GameCatalogue());
    PuzzleStats(PuzzleCatalogue& catalogue, std::string bytes, const std::string& name);

    void OnElementStart(const std::string& name) override;
    void OnText(const std::string& text) override;

private:
    PuzzleInfo* currentPuzzle();

    PuzzleCatalogue& catalogue_;
    int modeIndex_ = -1;
    // The current set and puzzle as indices, so that growing tables never
    // leave them dangling; -1 for none.
    int setMode_ = -1;
    int setIndex_ = -1;
    int puzzleIndex_ = -1;
    std::string lastElement_;
};

// Reader of "sets.xml": modes, sets and their music.
class SetStats : public Parser {
public:
    explicit SetStats(PuzzleCatalogue& catalogue = GameCatalogue());
    SetStats(PuzzleCatalogue& catalogue, std::string bytes, const std::string& name);

    void OnElementStart(const std::string& name) override;

private:
    PuzzleCatalogue& catalogue_;
    int modeIndex_ = -1;
    int setMode_ = -1;  // the current set as indices; -1 for none
    int setIndex_ = -1;
};

// Decoding of grid texts: rows separated by single spaces, top row first;
// the k-th cell of a row goes to column k. Rows of different lengths are
// accepted. Solution cells are one digit; picture cells two letters
// ("AA" = 0 .. "ZZ" = 675), or '0' and any character for no tile (-1).
void AppendSolutionRows(GridColumns& columns, const std::string& text);
void AppendPictureRows(GridColumns& columns, const std::string& text);

}  // namespace tilvora
