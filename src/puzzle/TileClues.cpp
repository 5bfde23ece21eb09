// Clue tables, clue satisfaction and the layout of clue glyphs.
#include "puzzle/TileClues.h"

#include <algorithm>

namespace tilvora {

namespace {

// Appends the run that ends before the current cell, if there is one.
void CloseRun(ClueLine& line, int& run)
{
    if (run > 0)
        line.push_back({run, false});
    run = 0;
}

bool RunMatches(const ClueLine& clues, int index, int run)
{
    return index >= 0 && index < static_cast<int>(clues.size()) && clues[index].length == run;
}

// Walks in from the start; answers where it stopped (the line length when it
// reached the end), the start of a run that did not match its clue being a stop.
int SatisfyFromStart(ClueLine& clues, const BoardLine& line)
{
    int clue = -1;
    int run = 0;
    for (int i = 0; i < line.length; ++i) {
        if (!line.IsOpened(i))
            return i;
        if (line.IsTile(i)) {
            if (i == 0 || !line.IsTile(i - 1))
                ++clue;
            ++run;
        } else if (run > 0) {
            if (!RunMatches(clues, clue, run))
                return i - run;
            clues[clue].satisfied = true;
            run = 0;
        }
    }
    if (run > 0 && RunMatches(clues, clue, run))
        clues[clue].satisfied = true;
    return line.length;
}

// The mirrored walk from the end, down to cell `stop` inclusive.
void SatisfyFromEnd(ClueLine& clues, const BoardLine& line, int stop)
{
    int clue = static_cast<int>(clues.size());
    int run = 0;
    for (int i = line.length - 1; i >= stop; --i) {
        if (!line.IsOpened(i))
            return;
        if (line.IsTile(i)) {
            if (i == line.length - 1 || !line.IsTile(i + 1))
                --clue;
            ++run;
        } else if (run > 0) {
            if (!RunMatches(clues, clue, run))
                return;
            clues[clue].satisfied = true;
            run = 0;
        }
    }
    if (run > 0 && RunMatches(clues, clue, run))
        clues[clue].satisfied = true;
}

}  // namespace

ClueTables ComputeClueTables(const std::vector<int>& solution, int size)
{
    ClueTables tables;
    tables.columns.resize(size);
    tables.rows.resize(size);
    for (int i = 0; i < size; ++i) {
        int columnRun = 0;
        int rowRun = 0;
        for (int k = 0; k < size; ++k) {
            if (solution[i * size + k] != 0)
                ++columnRun;
            else
                CloseRun(tables.columns[i], columnRun);
            if (solution[k * size + i] != 0)
                ++rowRun;
            else
                CloseRun(tables.rows[i], rowRun);
        }
        CloseRun(tables.columns[i], columnRun);
        CloseRun(tables.rows[i], rowRun);
    }
    return tables;
}

BoardLine ColumnLine(const std::vector<int>& solution, const std::vector<unsigned char>& opened, int size, int x)
{
    return {solution.data() + x * size, opened.data() + x * size, size, 1};
}

BoardLine RowLine(const std::vector<int>& solution, const std::vector<unsigned char>& opened, int size, int y)
{
    return {solution.data() + y, opened.data() + y, size, size};
}

void UpdateClueSatisfaction(ClueLine& clues, const BoardLine& line)
{
    bool allTilesOpened = true;
    for (int i = 0; i < line.length && allTilesOpened; ++i)
        allTilesOpened = !line.IsTile(i) || line.IsOpened(i);
    for (ClueRun& clue : clues)
        clue.satisfied = allTilesOpened;
    if (allTilesOpened)
        return;
    // The walks only look at opened cells, so an opened tile is a tile of the
    // solution and its neighbour test needs no opened check of its own.
    const int stop = SatisfyFromStart(clues, line);
    if (stop < line.length)
        SatisfyFromEnd(clues, line, stop);
}

int ClueGlyphCel(ClueGlyphRow row, int value, int boardSize)
{
    const int sheetRow = static_cast<int>(row) + (boardSize > 15 ? 4 : 0);
    return sheetRow * 25 + value - 1;
}

NumberCellSize ComputeNumberCellSize(int boardSize, int tileSize, int offsetX, int offsetY, int maxNumberCount)
{
    // A constant of 0 (or a board of nothing) would divide by zero; one
    // number a panel is the least that can be laid out.
    const int k = std::max(1, std::min(maxNumberCount, (boardSize + 1) / 2));
    return {std::min(tileSize, offsetX / k), std::min(tileSize, offsetY / k)};
}

PixelPoint ColumnCluePosition(int x, int j, int c, int tileSize, const ClueAnchors& anchors,
                              NumberCellSize cell, int gw, int gh)
{
    return {tileSize * x + anchors.rowOffsetX + (tileSize - gw) / 2,
            anchors.colOffsetY + (cell.height - gh) / 2 - (c - j) * cell.height};
}

PixelPoint RowCluePosition(int y, int j, int c, int tileSize, const ClueAnchors& anchors,
                           NumberCellSize cell, int gw, int gh)
{
    return {anchors.colOffsetX + (cell.width - gw) / 2 - (c - j) * cell.width,
            tileSize * y + anchors.rowOffsetY + (tileSize - gh) / 2};
}

PixelPoint BoardPosition(int screenHeight, int boardSize, int tileSize, int offsetX, int offsetY)
{
    const int margin = (screenHeight - boardSize * tileSize - offsetY) / 2;
    return {offsetX + margin, offsetY + margin};
}

}  // namespace tilvora
