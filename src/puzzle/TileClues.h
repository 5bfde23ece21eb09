// Clue numbers of a tile board: the runs of every row and column, which of
// them the opened cells satisfy, and where their glyphs sit around the board.
#pragma once

#include <vector>

namespace tilvora {

struct ClueRun {
    int length = 0;
    bool satisfied = false;
};

using ClueLine = std::vector<ClueRun>;  // runs in line order; empty for a line of holes

// Column runs read top to bottom, row runs left to right.
struct ClueTables {
    std::vector<ClueLine> columns;
    std::vector<ClueLine> rows;
};

// Cells of an N x N board stored column by column: cell (x, y) is [x * N + y].
// Any non-zero solution value is a tile.
ClueTables ComputeClueTables(const std::vector<int>& solution, int size);

// One row or column of such a board, read from its start (top or left).
struct BoardLine {
    const int* solution;            // first cell of the line
    const unsigned char* opened;    // first cell of the line, 0 or 1
    int length;
    int stride;                     // 1 for a column, N for a row

    bool IsTile(int i) const { return solution[i * stride] != 0; }
    bool IsOpened(int i) const { return opened[i * stride] != 0; }
};

BoardLine ColumnLine(const std::vector<int>& solution, const std::vector<unsigned char>& opened, int size, int x);
BoardLine RowLine(const std::vector<int>& solution, const std::vector<unsigned char>& opened, int size, int y);

// Recomputes which clues of one line the opened cells satisfy: all of them
// once every tile is opened; otherwise the runs closed by opened holes (or the
// line's ends) that can be matched walking in from either end without
// crossing an unopened cell.
void UpdateClueSatisfaction(ClueLine& clues, const BoardLine& line);

// Glyph rows of the "GridNumbers" sheet (25 cels a row, cel v - 1 shows v).
enum class ClueGlyphRow {
    highlighted = 0,  // unsatisfied clue of the line under the cursor
    normal = 1,       // any other unsatisfied clue, and numbers animating in
    satisfied = 2,
    strokeLength = 3, // the counter on the cells of a stroke
};

// Boards larger than 15 use the second set of four rows.
int ClueGlyphCel(ClueGlyphRow row, int value, int boardSize);

struct NumberCellSize {
    int width = 0;
    int height = 0;
};

// The room of one clue number: the tile size, or less when the clue panels
// cannot hold max(maxNumberCount, ceil(N / 2)) numbers of that size.
NumberCellSize ComputeNumberCellSize(int boardSize, int tileSize, int offsetX, int offsetY, int maxNumberCount);

// Layout constants of one board size ("grid_number_..._G%d").
struct ClueAnchors {
    int colOffsetX = 0;
    int colOffsetY = 0;
    int rowOffsetX = 0;
    int rowOffsetY = 0;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
};

// Top-left of the glyph of clue j of the c clues of column x, in board
// coordinates; gw and gh are the glyph cel's size.
PixelPoint ColumnCluePosition(int x, int j, int c, int tileSize, const ClueAnchors& anchors,
                              NumberCellSize cell, int gw, int gh);
// The same for clue j of the c clues of row y.
PixelPoint RowCluePosition(int y, int j, int c, int tileSize, const ClueAnchors& anchors,
                           NumberCellSize cell, int gw, int gh);

// Top-left of the board's cell (0, 0) on a screen of the given height: the
// clue panels and the cells are centred vertically, with the same margin left.
PixelPoint BoardPosition(int screenHeight, int boardSize, int tileSize, int offsetX, int offsetY);

}  // namespace tilvora
