// Clue tables, the satisfaction walks and the layout of clue glyphs.
#include "puzzle/TileClues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvora;

namespace {

std::vector<int> Lengths(const ClueLine& line)
{
    std::vector<int> lengths;
    for (const ClueRun& run : line)
        lengths.push_back(run.length);
    return lengths;
}

std::string Flags(const ClueLine& line)
{
    std::string flags;
    for (const ClueRun& run : line)
        flags += run.satisfied ? '1' : '0';
    return flags;
}

}  // namespace

TEST(TileClues, RunsOfColumnsReadDownAndRowsAcross)
{
    // Rows top to bottom; stored column by column.
    const std::vector<std::string> rows = {"10100", "10000", "00110", "11110", "00000"};
    std::vector<int> solution(25);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            solution[x * 5 + y] = rows[y][x] == '1';
    const ClueTables clues = ComputeClueTables(solution, 5);
    EXPECT_EQ(Lengths(clues.columns[0]), (std::vector<int>{2, 1}));  // 1 1 0 1 0
    EXPECT_EQ(Lengths(clues.columns[2]), (std::vector<int>{1, 2}));
    EXPECT_EQ(Lengths(clues.columns[4]), (std::vector<int>{}));
    EXPECT_EQ(Lengths(clues.rows[0]), (std::vector<int>{1, 1}));
    EXPECT_EQ(Lengths(clues.rows[3]), (std::vector<int>{4}));
    EXPECT_EQ(Lengths(clues.rows[4]), (std::vector<int>{}));
}

// One line: '#' opened tile, '+' unopened tile, '.' opened hole, '_' unopened hole.
TEST(TileClues, SatisfactionWalksFromBothEnds)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"##.#+", "10"},       // 1 1 0 1 1: the forward walk stops at the unopened cell
        {"##.##", "11"},       // every tile opened
        {"##_##", "11"},       // every tile opened, a hole still closed
        {"+#.##", "01"},       // only the backward walk finds the last run
        {"#+.__", "0"},        // an unfinished run satisfies nothing
        {"+_.#.", "01"},       // a run closed by opened holes on both sides
        {"_#.#+.#", "001"},    // forward stops at once; backward stops inside the middle run
        {"#.#._#+#", "110"},   // the last run is cut by an unopened tile
        {"#.#_+", "100"},      // a run next to an unopened hole is not closed
        {"__.__", ""},         // a line without clues
    };
    for (const Case& c : cases) {
        const std::string text = c.line;
        std::vector<int> solution;
        std::vector<unsigned char> opened;
        for (char ch : text) {
            solution.push_back(ch == '#' || ch == '+');
            opened.push_back(ch == '#' || ch == '.');
        }
        ClueLine clues;
        int run = 0;
        for (int v : solution) {
            if (v)
                ++run;
            else if (run > 0)
                clues.push_back({run, false}), run = 0;
        }
        if (run > 0)
            clues.push_back({run, false});
        for (ClueRun& clue : clues)
            clue.satisfied = true;  // the walk must clear stale flags
        UpdateClueSatisfaction(clues, BoardLine{solution.data(), opened.data(), static_cast<int>(text.size()), 1});
        EXPECT_EQ(Flags(clues), c.expected) << text;
    }
}

TEST(TileClues, RowLinesStepAcrossColumns)
{
    // 2 x 2: (0,0) tile, (1,0) tile, (0,1) hole, (1,1) tile; row 0 is "##".
    const std::vector<int> solution = {1, 0, 1, 1};
    const std::vector<unsigned char> opened = {1, 0, 1, 0};
    ClueLine row0 = {{2, false}};
    UpdateClueSatisfaction(row0, RowLine(solution, opened, 2, 0));
    EXPECT_TRUE(row0[0].satisfied);
    ClueLine column1 = {{2, false}};
    UpdateClueSatisfaction(column1, ColumnLine(solution, opened, 2, 1));
    EXPECT_FALSE(column1[0].satisfied);
}

TEST(TileClues, GlyphCelsAndNumberCells)
{
    EXPECT_EQ(ClueGlyphCel(ClueGlyphRow::highlighted, 1, 15), 0);
    EXPECT_EQ(ClueGlyphCel(ClueGlyphRow::strokeLength, 25, 15), 3 * 25 + 24);
    EXPECT_EQ(ClueGlyphCel(ClueGlyphRow::satisfied, 7, 20), 6 * 25 + 6);

    // N = 5: at most 3 runs a line, so the panels are divided by 3.
    NumberCellSize cell = ComputeNumberCellSize(5, 40, 90, 60, 10);
    EXPECT_EQ(cell.width, 30);
    EXPECT_EQ(cell.height, 20);
    cell = ComputeNumberCellSize(5, 16, 90, 60, 10);  // never larger than a tile
    EXPECT_EQ(cell.width, 16);
    cell = ComputeNumberCellSize(20, 24, 0, 240, 4);  // no room: every row clue at one anchor
    EXPECT_EQ(cell.width, 0);
    EXPECT_EQ(cell.height, 24);
    cell = ComputeNumberCellSize(10, 30, 100, 100, 0);  // a zero constant must not divide by zero
    EXPECT_EQ(cell.width, 30);
}

TEST(TileClues, GlyphPositionsStackAwayFromTheBoard)
{
    const ClueAnchors anchors{-4, -6, 2, 3};
    const NumberCellSize cell{20, 18};
    // Column 2, the last of 3 clues: one number cell above the anchor.
    PixelPoint p = ColumnCluePosition(2, 2, 3, 30, anchors, cell, 14, 12);
    EXPECT_EQ(p.x, 60 + 2 + 8);
    EXPECT_EQ(p.y, -6 + 3 - 18);
    p = ColumnCluePosition(2, 0, 3, 30, anchors, cell, 14, 12);
    EXPECT_EQ(p.y, -6 + 3 - 54);
    p = RowCluePosition(1, 0, 2, 30, anchors, cell, 14, 12);
    EXPECT_EQ(p.x, -4 + 3 - 40);
    EXPECT_EQ(p.y, 30 + 3 + 9);
}

TEST(TileClues, BoardIsCentredBelowTheTop)
{
    const PixelPoint p = BoardPosition(480, 10, 30, 120, 100);
    EXPECT_EQ(p.x, 160);
    EXPECT_EQ(p.y, 140);
}
