// Line logic: the arrangements of a clue in a line are counted with two
// passes of dynamic programming (prefixes and suffixes), so each line costs
// O(length x runs x run length) instead of listing every arrangement.
#include "puzzle/LineSolver.h"

#include <algorithm>
#include <cstddef>

namespace tilvora {

// Works out which cells of a picture-logic grid are decided by its clues alone. SolveLine narrows
// one line: it tabulates which prefixes and suffixes can hold which runs, joins the two tables
// around each cell and run position, and fixes the cells that can be of one kind only.
// SolveByLines owns the grid, copies lines out, narrows them and writes changes back, marking the
// crossing line for another pass. CluesOfSolution goes the other way and derives both clue lists
// from a finished grid, ready to be handed to SolveByLines.
LineClue RunLengths(const std::vector<int>& cells)
{
    LineClue runs;
    int current = 0;
    for (int cell : cells) {
        if (cell != 0) {
            ++current;
        } else if (current > 0) {
            runs.push_back(current);
            current = 0;
        }
    }
    if (current > 0)
        runs.push_back(current);
    return runs;
}

namespace {

// A run may cover cells first..first+length-1 when none of them is a known hole.
class RunFit {
public:
    explicit RunFit(const std::vector<CellState>& cells) : holesBefore_(cells.size() + 1, 0)
    {
        // Entry i counts the holes in cells [0, i), so a span is free of holes when the counts at
        // its two ends agree. The extra entry lets a span reach the end of the line.
        for (std::size_t i = 0; i < cells.size(); ++i)
            holesBefore_[i + 1] = holesBefore_[i] + (cells[i] == CellState::hole ? 1 : 0);
    }
    bool fits(int first, int length) const
    {
        return holesBefore_[first + length] == holesBefore_[first];
    }

private:
    std::vector<int> holesBefore_;
};

using Table = std::vector<std::vector<char>>;  // [cell boundary][runs] -> possible

// prefix[i][j]: cells [0, i) hold exactly runs 0..j-1, and cell i-1 is a hole
// or the last cell of run j-1.
Table PrefixTable(const LineClue& clue, const std::vector<CellState>& cells, const RunFit& fit)
{
    const int n = static_cast<int>(cells.size());
    const int k = static_cast<int>(clue.size());
    Table prefix(n + 1, std::vector<char>(k + 1, 0));
    prefix[0][0] = 1;
    for (int i = 1; i <= n; ++i) {
        for (int j = 0; j <= k; ++j) {
            bool possible = cells[i - 1] != CellState::tile && prefix[i - 1][j];
            if (!possible && j > 0) {
                const int start = i - clue[j - 1];
                if (start >= 0 && fit.fits(start, clue[j - 1])) {
                    // A run that starts at cell 0 has nothing before it, so it must be the first
                    // run. Otherwise the cell before it is the separating hole, which must not be
                    // a known tile, and the earlier runs must fit in front of that.
                    if (start == 0)
                        possible = j == 1;
                    else
                        possible = cells[start - 1] != CellState::tile && prefix[start - 1][j - 1];
                }
            }
            prefix[i][j] = possible;
        }
    }
    return prefix;
}

// suffix[i][j]: cells [i, n) hold exactly runs j..k-1, and cell i is a hole or
// the first cell of run j.
Table SuffixTable(const LineClue& clue, const std::vector<CellState>& cells, const RunFit& fit)
{
    const int n = static_cast<int>(cells.size());
    const int k = static_cast<int>(clue.size());
    Table suffix(n + 1, std::vector<char>(k + 1, 0));
    suffix[n][k] = 1;
    // Goes right to left because each entry reads boundaries further right, the mirror image of
    // the prefix pass.
    for (int i = n - 1; i >= 0; --i) {
        for (int j = k; j >= 0; --j) {
            bool possible = cells[i] != CellState::tile && suffix[i + 1][j];
            if (!possible && j < k) {
                const int end = i + clue[j];
                if (end <= n && fit.fits(i, clue[j])) {
                    if (end == n)
                        possible = j == k - 1;
                    else
                        possible = cells[end] != CellState::tile && suffix[end + 1][j + 1];
                }
            }
            suffix[i][j] = possible;
        }
    }
    return suffix;
}

bool ValidClue(const LineClue& clue, int length)
{
    int needed = 0;
    for (int run : clue) {
        if (run <= 0)
            return false;
        // Each run is charged one gap and the last gap is taken off again below: runs 3 and 2 need
        // 4 + 3 - 1 = 6 cells.
        needed += run + 1;
    }
    return clue.empty() || needed - 1 <= length;
}

}  // namespace

bool SolveLine(const LineClue& clue, std::vector<CellState>& cells)
{
    const int n = static_cast<int>(cells.size());
    const int k = static_cast<int>(clue.size());
    if (!ValidClue(clue, n))
        return false;
    const RunFit fit(cells);
    const Table prefix = PrefixTable(clue, cells, fit);
    // This entry covers the whole line with all runs, so it alone tells whether an arrangement
    // exists. Leaving here keeps the cells untouched.
    if (!prefix[n][k])
        return false;
    const Table suffix = SuffixTable(clue, cells, fit);

    std::vector<char> canBeHole(n, 0);
    std::vector<int> tileCover(n + 1, 0);  // difference array of cells some run can cover
    for (int i = 0; i < n; ++i) {
        if (cells[i] == CellState::tile)
            continue;
        // Cell i can be a hole if, for some j, the first j runs fit before it and the remaining
        // runs fit after it.
        for (int j = 0; j <= k && !canBeHole[i]; ++j)
            canBeHole[i] = prefix[i][j] && suffix[i + 1][j];
    }
    for (int j = 0; j < k; ++j) {
        const int length = clue[j];
        for (int start = 0; start + length <= n; ++start) {
            if (!fit.fits(start, length))
                continue;
            const bool leftOk = start == 0 ? j == 0
                                           : cells[start - 1] != CellState::tile && prefix[start - 1][j];
            const int end = start + length;
            const bool rightOk = end == n ? j == k - 1
                                          : cells[end] != CellState::tile && suffix[end + 1][j + 1];
            if (leftOk && rightOk) {
                // Marks the whole run in constant time: the running sum below rises at its first
                // cell and drops just past its last. The array has n + 1 entries because a run may
                // end at n.
                ++tileCover[start];
                --tileCover[end];
            }
        }
    }
    int cover = 0;
    for (int i = 0; i < n; ++i) {
        cover += tileCover[i];
        const bool canBeTile = cover > 0;
        // Clue 3 in five unknown cells can start at 0, 1 or 2, so the covers are 1, 2, 3, 2, 1.
        // Only the middle cell cannot be a hole, so it becomes a tile and the others stay unknown.
        if (canBeTile && !canBeHole[i])
            cells[i] = CellState::tile;
        else if (canBeHole[i] && !canBeTile)
            cells[i] = CellState::hole;
    }
    return true;
}

namespace {

struct GridLines {
    int width;
    int height;
    std::vector<CellState>& cells;

    std::vector<CellState> column(int x) const
    {
        return {cells.begin() + x * height, cells.begin() + (x + 1) * height};
    }
    std::vector<CellState> row(int y) const
    {
        std::vector<CellState> line(width);
        for (int x = 0; x < width; ++x)
            line[x] = cells[x * height + y];
        return line;
    }
};

}  // namespace

LineSolveResult SolveByLines(const std::vector<LineClue>& columnClues,
                             const std::vector<LineClue>& rowClues)
{
    LineSolveResult result;
    const int width = static_cast<int>(columnClues.size());
    const int height = static_cast<int>(rowClues.size());
    result.cells.assign(static_cast<std::size_t>(width) * height, CellState::unknown);
    GridLines grid{width, height, result.cells};
    std::vector<char> columnDirty(width, 1), rowDirty(height, 1);

    bool anyDirty = width > 0 || height > 0;
    // The loop ends because narrowing only turns unknown cells into known ones, so changes run
    // out.
    while (anyDirty && result.consistent) {
        anyDirty = false;
        ++result.sweeps;
        for (int y = 0; y < height && result.consistent; ++y) {
            if (!rowDirty[y])
                continue;
            rowDirty[y] = 0;
            std::vector<CellState> line = grid.row(y);
            ++result.lineSolves;
            if (!SolveLine(rowClues[y], line)) {
                result.consistent = false;
                break;
            }
            for (int x = 0; x < width; ++x) {
                if (line[x] != result.cells[x * height + y]) {
                    result.cells[x * height + y] = line[x];
                    // The column pass of this same sweep picks the change up, yet anyDirty still
                    // asks for another sweep. The last sweep may therefore narrow nothing and is
                    // counted all the same.
                    columnDirty[x] = 1;
                    anyDirty = true;
                }
            }
        }
        for (int x = 0; x < width && result.consistent; ++x) {
            if (!columnDirty[x])
                continue;
            columnDirty[x] = 0;
            std::vector<CellState> line = grid.column(x);
            ++result.lineSolves;
            if (!SolveLine(columnClues[x], line)) {
                result.consistent = false;
                break;
            }
            for (int y = 0; y < height; ++y) {
                if (line[y] != result.cells[x * height + y]) {
                    result.cells[x * height + y] = line[y];
                    rowDirty[y] = 1;
                    anyDirty = true;
                }
            }
        }
    }
    result.complete = result.consistent;
    for (CellState cell : result.cells)
        if (cell == CellState::unknown)
            result.complete = false;
    return result;
}

void CluesOfSolution(const std::vector<std::vector<int>>& solution,
                     std::vector<LineClue>& columnClues, std::vector<LineClue>& rowClues)
{
    columnClues.clear();
    rowClues.clear();
    // Columns may differ in length; the longest sets the number of rows, and shorter ones are
    // filled up with holes when the rows are read.
    std::size_t height = 0;
    for (const auto& column : solution)
        height = std::max(height, column.size());
    for (const auto& column : solution)
        columnClues.push_back(RunLengths(column));
    for (std::size_t y = 0; y < height; ++y) {
        std::vector<int> row;
        for (const auto& column : solution)
            row.push_back(y < column.size() ? column[y] : 0);
        rowClues.push_back(RunLengths(row));
    }
}

}  // namespace tilvora
