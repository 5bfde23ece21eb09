// Line logic for picture-logic grids: what the clues of one row or column
// force, and a whole grid solved by repeating that over every line. Used by
// the content tools to prove that a puzzle has one solution that a player
// can reach without guessing.
#pragma once

#include <cstdint>
#include <vector>

namespace tilvora {

// What is known of one cell while solving.
enum class CellState : std::int8_t { unknown = -1, hole = 0, tile = 1 };

using LineClue = std::vector<int>;  // run lengths in line order; empty for a line of holes

// The runs of consecutive tiles of a line of 0/1 cells (any non-zero is a tile).
LineClue RunLengths(const std::vector<int>& cells);

// Narrows one line: every unknown cell that is a tile in every arrangement of
// the clue that agrees with the known cells becomes a tile, and likewise for
// holes. Answers false when no arrangement agrees (the line is contradictory);
// the cells are then left as they were.
bool SolveLine(const LineClue& clue, std::vector<CellState>& cells);

// A grid of width x height cells stored column by column: cell (x, y) is
// cells[x * height + y], the same order as the puzzle catalogue's grids.
struct LineSolveResult {
    bool consistent = true;   // no line became contradictory
    bool complete = false;    // every cell is known
    int sweeps = 0;           // passes over all lines until nothing changed
    int lineSolves = 0;       // lines narrowed in total (difficulty figure)
    std::vector<CellState> cells;
};

// Applies SolveLine to the rows and columns until no line changes any more.
// Only lines that changed since their last pass are narrowed again.
LineSolveResult SolveByLines(const std::vector<LineClue>& columnClues,
                             const std::vector<LineClue>& rowClues);

// Column and row clues of a solution grid given column-major as in the
// catalogue (solution[x][y]).
void CluesOfSolution(const std::vector<std::vector<int>>& solution,
                     std::vector<LineClue>& columnClues, std::vector<LineClue>& rowClues);

}  // namespace tilvora
