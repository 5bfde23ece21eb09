// Line logic: single lines against hand-worked answers, whole grids that line
// logic does and does not solve.
#include "puzzle/LineSolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvora;

namespace {

// '?' unknown, '#' tile, '.' hole.
std::vector<CellState> Cells(const std::string& text)
{
    std::vector<CellState> cells;
    for (char ch : text)
        cells.push_back(ch == '#' ? CellState::tile : ch == '.' ? CellState::hole : CellState::unknown);
    return cells;
}

std::string Text(const std::vector<CellState>& cells)
{
    std::string text;
    for (CellState cell : cells)
        text += cell == CellState::tile ? '#' : cell == CellState::hole ? '.' : '?';
    return text;
}

// Rows of '0'/'1' into columns (solution[x][y]).
std::vector<std::vector<int>> Grid(const std::vector<std::string>& rows)
{
    std::vector<std::vector<int>> columns(rows[0].size(), std::vector<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            columns[x][y] = rows[y][x] == '1';
    return columns;
}

}  // namespace

TEST(LineSolver, runLengthsOfOneLine)
{
    const struct { std::vector<int> line; LineClue runs; } cases[] = {
        {{1, 1, 0, 1, 0}, {2, 1}},
        {{0, 0, 0, 0, 0}, {}},
        {{1, 1, 1, 1, 1}, {5}},
        {{0, 1, 0, 1, 0, 1}, {1, 1, 1}},
        {{2, 3, 0, 1}, {2, 1}},  // any non-zero cell is a tile
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunLengths(c.line), c.runs);
}

TEST(LineSolver, narrowsOneLine)
{
    const struct { LineClue clue; const char* before; const char* after; } cases[] = {
        {{5}, "?????", "#####"},
        {{3}, "?????", "??#??"},                 // overlap of the leftmost and rightmost places
        {{}, "?????", "....."},
        {{1, 1}, "???", "#.#"},
        {{2, 2}, "??????", "?#??#?"},
        {{1}, "?#???", ".#..."},                 // the one tile is known: the rest are holes
        {{2}, "??.??", "??.??"},                 // either side of the hole
        {{3}, "??.????", "...?##?"},             // too little room left of the hole
        {{1, 3}, "#??????", "#.??#??"},
        {{2, 1}, "???????#", "??????.#"},       // the last tile is the 1; a hole before it
        {{4}, "?#??????", "?###?..."},
    };
    for (const auto& c : cases) {
        std::vector<CellState> cells = Cells(c.before);
        ASSERT_TRUE(SolveLine(c.clue, cells)) << c.before;
        EXPECT_EQ(Text(cells), c.after) << c.before;
    }
}

TEST(LineSolver, reportsContradictionsAndLeavesTheLine)
{
    const struct { LineClue clue; const char* cells; } cases[] = {
        {{3}, "?.?.?"},     // no room for three in a row
        {{1}, "#.#"},       // two tiles, one run
        {{}, "?#?"},        // a tile in an empty line
        {{3, 3}, "??????"}, // clue longer than the line
        {{0}, "???"},       // a run of length zero is no clue
    };
    for (const auto& c : cases) {
        std::vector<CellState> cells = Cells(c.cells);
        EXPECT_FALSE(SolveLine(c.clue, cells)) << c.cells;
        EXPECT_EQ(Text(cells), c.cells);
    }
}

TEST(LineSolver, solvesGridsThatLineLogicReaches)
{
    const std::vector<std::vector<std::string>> grids = {
        {"01010", "11111", "11111", "01110", "00100"},   // heart
        {"11111", "10001", "10101", "10001", "11111"},
        {"1"},
        {"0000000000", "0111111110", "0100000010", "0101111010", "0101001010",
         "0101001010", "0101111010", "0100000010", "0111111110", "0000000000"},
    };
    for (const auto& rows : grids) {
        const auto solution = Grid(rows);
        std::vector<LineClue> columns, rowClues;
        CluesOfSolution(solution, columns, rowClues);
        const LineSolveResult result = SolveByLines(columns, rowClues);
        ASSERT_TRUE(result.complete) << rows[0];
        EXPECT_TRUE(result.consistent);
        EXPECT_GE(result.sweeps, 1);
        for (std::size_t x = 0; x < solution.size(); ++x)
            for (std::size_t y = 0; y < solution[x].size(); ++y)
                EXPECT_EQ(static_cast<int>(result.cells[x * rows.size() + y]), solution[x][y]);
    }
}

TEST(LineSolver, stopsWhereOnlyGuessingHelps)
{
    // Two diagonal tiles: the other diagonal has the same clues.
    const auto solution = Grid({"10", "01"});
    std::vector<LineClue> columns, rows;
    CluesOfSolution(solution, columns, rows);
    const LineSolveResult result = SolveByLines(columns, rows);
    EXPECT_TRUE(result.consistent);
    EXPECT_FALSE(result.complete);
    for (CellState cell : result.cells)
        EXPECT_EQ(cell, CellState::unknown);

    // A 5 x 5 picture whose lower part line logic cannot settle.
    const auto boat = Grid({"00100", "00110", "00111", "11111", "01110"});
    CluesOfSolution(boat, columns, rows);
    const LineSolveResult stuck = SolveByLines(columns, rows);
    EXPECT_FALSE(stuck.complete);
    int unknown = 0;
    for (CellState cell : stuck.cells)
        unknown += cell == CellState::unknown;
    EXPECT_EQ(unknown, 4);
}

TEST(LineSolver, contradictoryCluesAreReported)
{
    // Full columns, but rows of a single tile.
    const std::vector<LineClue> columns = {{2}, {2}};
    const std::vector<LineClue> rows = {{1}, {1}};
    const LineSolveResult result = SolveByLines(columns, rows);
    EXPECT_FALSE(result.consistent);
    EXPECT_FALSE(result.complete);
}
