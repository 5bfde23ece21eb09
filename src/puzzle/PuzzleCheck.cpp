// Content checks of the puzzle catalogue.
#include "puzzle/PuzzleCheck.h"

#include "puzzle/LineSolver.h"
#include "puzzle/PuzzleCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace tilvora {

namespace {

// Formats take up to three ints and may use fewer, as surplus arguments are ignored. Output longer
// than 159 characters is cut, and a literal percent sign must be written twice.
std::string Text(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// Bare words in script expressions may use letters, digits, '_' and '.'.
bool IsScriptName(const std::string& name)
{
    // The loop below would let an empty name through, so it is refused here.
    if (name.empty())
        return false;
    for (char ch : name) {
        // Explicit ranges keep the test independent of the locale, so accented letters are
        // refused.
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        const bool digit = ch >= '0' && ch <= '9';
        if (!letter && !digit && ch != '_' && ch != '.')
            return false;
    }
    return true;
}

// Square N x N with 1 <= N <= 25; false with a problem added otherwise.
bool CheckSquare(const GridColumns& grid, const char* what, int size, std::vector<std::string>& problems)
{
    // The size passed in is the solution's own column count, so for the solution only this range
    // and the column lengths can fail. A solution without columns stops here with size 0.
    if (size < 1 || size > kMaxPuzzleSize) {
        problems.push_back(std::string(what) + Text(" has %d columns (1 to %d allowed)", size, kMaxPuzzleSize));
        return false;
    }
    if (static_cast<int>(grid.size()) != size) {
        problems.push_back(std::string(what) + Text(" has %d columns, the solution %d", static_cast<int>(grid.size()), size));
        return false;
    }
    // Once this loop passes, every [x][y] below size can be read without a bounds check, which
    // CheckCells and the line proof rely on.
    for (int x = 0; x < size; ++x) {
        if (static_cast<int>(grid[x].size()) != size) {
            problems.push_back(std::string(what) + Text(" column %d has %d rows, not %d", x, static_cast<int>(grid[x].size()), size));
            return false;
        }
    }
    return true;
}

// Needs both grids to have passed CheckSquare with this size. It stops at the first bad cell, so a
// picture shifted by one column gives one problem instead of one for nearly every cell.
void CheckCells(const PuzzleInfo& info, int size, const PuzzleCheckLimits& limits,
                std::vector<std::string>& problems)
{
    const int shades = limits.shades > 0 ? limits.shades : 1;
    // With 40 cels and 4 shades the values 0 to 159 pass. With an unknown cel count the limit is
    // the two-letter range, 26 x 26 = 676 values.
    const int valueLimit = limits.artTileCels > 0 ? limits.artTileCels * shades : 676;
    int tiles = 0;
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            const int cell = info.solution[x][y];
            const int art = info.picture[x][y];
            if (cell != 0 && cell != 1) {
                problems.push_back(Text("solution cell (%d, %d) is %d, not 0 or 1", x, y, cell));
                return;
            }
            tiles += cell;
            if (art < -1 || art >= valueLimit) {
                problems.push_back(Text("picture cell (%d, %d) is %d: outside the ArtTiles cels x shades", x, y, art));
                return;
            }
            // The solution cell is known to be 0 or 1 by now, so this demands a picture value of 0
            // or more under each tile and exactly -1 under each hole.
            if ((art >= 0) != (cell == 1)) {
                problems.push_back(Text(cell ? "tile (%d, %d) has no picture colour" : "hole (%d, %d) has a picture colour", x, y));
                return;
            }
        }
    }
    if (tiles == 0)
        problems.push_back("the solution has no tile");
}

// Looks the size up with find because GetGridSettings creates a missing entry filled with zeros,
// which would hide that game.xml lacks the size.
void CheckGridSettings(const PuzzleCatalogue& catalogue, int size, std::vector<std::string>& problems)
{
    const auto found = catalogue.gridSettings.find(size);
    if (found == catalogue.gridSettings.end()) {
        problems.push_back(Text("game.xml has no grid of size %d", size));
        return;
    }
    const GridSettings& grid = found->second;
    if (grid.mistakes < 1 || grid.hints < 1 || grid.hintReward < 1)
        problems.push_back(Text("grid %d needs mistakes, hints and hint-reward of at least 1", size));
    // ComputeNumberCellSize divides these offsets among the clues of a line, so an offset of 0
    // would give number cells without width or height.
    if (grid.offsetX < 1 || grid.offsetY < 1)
        problems.push_back(Text("grid %d has no room for clue panels", size));
}

void CheckGridNames(int size, const PuzzleCheckLimits& limits, std::vector<std::string>& problems)
{
    // A null name set means that its file is not being checked, so its half is skipped.
    if (limits.assetNames)
        for (const std::string& name : GridAssetNames(size))
            if (!limits.assetNames->count(name))
                problems.push_back("assets.xml does not declare " + name);
    if (limits.constantNames)
        for (const std::string& name : GridConstantNames(size))
            if (!limits.constantNames->count(name))
                problems.push_back("constants.xml does not define " + name);
}

// A line of N cells has at most (N + 1) / 2 clues, reached when tiles and holes alternate: 1 0 1 0
// 1 gives three. Reported line numbers count from 0.
void CheckClueCounts(const std::vector<LineClue>& columns, const std::vector<LineClue>& rows,
                     const PuzzleCheckLimits& limits, std::vector<std::string>& problems)
{
    if (limits.maxNumberCount <= 0)
        return;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (static_cast<int>(columns[i].size()) > limits.maxNumberCount)
            problems.push_back(Text("column %d has %d clues, the panel room is %d", static_cast<int>(i),
                                    static_cast<int>(columns[i].size()), limits.maxNumberCount));
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<int>(rows[i].size()) > limits.maxNumberCount)
            problems.push_back(Text("row %d has %d clues, the panel room is %d", static_cast<int>(i),
                                    static_cast<int>(rows[i].size()), limits.maxNumberCount));
}

// The solver is given the clues alone, never the solution, so a full grid shows that the clues are
// enough. result.size must already be set. The sweep and line counts are stored even when the
// proof fails.
void CheckLineLogic(const PuzzleInfo& info, PuzzleCheckResult& result)
{
    std::vector<LineClue> columns, rows;
    CluesOfSolution(info.solution, columns, rows);
    const LineSolveResult solved = SolveByLines(columns, rows);
    result.sweeps = solved.sweeps;
    result.lineSolves = solved.lineSolves;
    if (solved.complete) {
        // Line logic only draws sound conclusions, so a full grid is the
        // solution; comparing guards the proof against a fault in the solver.
        const int size = result.size;
        // Solver cells lie column by column: with size 5, cell (2, 3) is at 2 * 5 + 3 = 13. The
        // comparison needs the numeric values of CellState for hole and tile to match the 0 and 1
        // of the solution.
        for (int x = 0; x < size; ++x)
            for (int y = 0; y < size; ++y)
                if (static_cast<int>(solved.cells[static_cast<std::size_t>(x) * size + y]) != info.solution[x][y]) {
                    result.problems.push_back(Text("line logic reached another grid than the solution at (%d, %d)", x, y));
                    return;
                }
        return;
    }
    int unknown = 0;
    for (CellState cell : solved.cells)
        unknown += cell == CellState::unknown;
    result.problems.push_back(Text("line logic leaves %d of %d cells undecided: not one solution "
                                   "without guessing", unknown, result.size * result.size));
}

// A square solution of 1 to 25 columns (anything else is reported by CheckPuzzle).
bool IsSquare(const GridColumns& grid)
{
    // SolutionLikeness needs its own test because CheckPuzzles also compares puzzles that failed
    // CheckSquare.
    const std::size_t size = grid.size();
    if (size < 1 || size > static_cast<std::size_t>(kMaxPuzzleSize))
        return false;
    for (const auto& column : grid)
        if (column.size() != size)
            return false;
    return true;
}

// Cell (x, y) of a square grid seen through one of the eight turns and
// mirror images (0 is the grid itself).
int Transformed(const GridColumns& grid, int transform, int x, int y)
{
    // The three bits combine to eight different views: 4 mirrors x, 2 swaps the axes and 1 adds a
    // half turn. In a 5 x 5 grid, transform 6 takes (0, 1) to (4, 1) and then to (1, 4), a quarter
    // turn.
    const int last = static_cast<int>(grid.size()) - 1;
    if (transform & 4)
        x = last - x;
    if (transform & 2)
        std::swap(x, y);
    if (transform & 1) {
        x = last - x;
        y = last - y;
    }
    return grid[x][y] != 0;
}

}  // namespace

// Every view of b is tried and the best match kept. Grids that are not square, or are empty or too
// large, give 0 and no copy, so a broken puzzle adds no likeness problem.
double SolutionLikeness(const GridColumns& a, const GridColumns& b, bool* copy)
{
    if (copy)
        *copy = false;
    if (!IsSquare(a) || !IsSquare(b))
        return 0.0;
    const int sizeA = static_cast<int>(a.size()), sizeB = static_cast<int>(b.size());
    const int size = std::max(sizeA, sizeB);
    int best = 0;
    for (int transform = 0; transform < 8; ++transform) {
        int equal = 0;
        for (int x = 0; x < size; ++x) {
            for (int y = 0; y < size; ++y) {
                // Integer scaling: for a grid of 5 compared at 10, x = 7 reads column 7 * 5 / 10 =
                // 3. A grid already at the larger size is read cell for cell.
                const int cellA = a[x * sizeA / size][y * sizeA / size] != 0;
                // b is turned at its own size, then scaled
                const int cellB = Transformed(b, transform, x * sizeB / size, y * sizeB / size);
                equal += cellA == cellB;
            }
        }
        best = std::max(best, equal);
        // Only grids of equal size count as copies. A 5 x 5 grid enlarged to match a 10 x 10 one
        // in every cell returns 1.0 but leaves copy false.
        if (copy && sizeA == sizeB && equal == size * size)
            *copy = true;
    }
    return static_cast<double>(best) / (size * size);
}

std::vector<std::string> CheckDifficultyCurve(const PuzzleCatalogue& catalogue,
                                              const std::vector<PuzzleCheckResult>& results)
{
    std::vector<std::string> problems;
    // The pointers lead into results, which must stay unchanged while this runs. Each list keeps
    // the order of results, so the check for rising figures depends on their being in file order.
    std::map<std::pair<int, int>, std::vector<const PuzzleCheckResult*>> bySet;
    std::map<int, std::set<int>> ratingsBySize;
    for (const PuzzleCheckResult& result : results) {
        if (!result.passed())
            continue;  // a broken puzzle has no figure; its own problems say why
        bySet[{result.mode, result.set}].push_back(&result);
        // Ratings are gathered from every passing puzzle, including those in sets that sets.xml
        // does not list. The order and median checks below cover listed sets only.
        ratingsBySize[result.size].insert(result.difficulty);
    }
    for (int mode = 0; mode < PuzzleCatalogue::kModeCount; ++mode) {
        // Starts anew for each mode; -1 means there is no earlier set to compare with.
        int previousMedian = -1;
        std::string previousName;
        for (int set = 0; set < catalogue.GetSetCount(mode); ++set) {
            const std::string name = catalogue.GetSetInfo(mode, set)->name;
            const auto found = bySet.find({mode, set});
            // A set without a passing puzzle is skipped, and the next one is compared with the
            // last set that had a median.
            if (found == bySet.end())
                continue;
            const auto& puzzles = found->second;
            std::vector<int> figures;
            for (std::size_t i = 0; i < puzzles.size(); ++i) {
                figures.push_back(DifficultyFigure(*puzzles[i]));
                // Equal figures in a row are accepted; only a drop is reported. This has to run
                // before the sort below, which loses the file order.
                if (i > 0 && figures[i] < figures[i - 1])
                    problems.push_back("set " + name + ": " + puzzles[i]->name +
                                       Text(" (difficulty %d) comes after a harder puzzle (%d): order the set by "
                                            "difficulty", figures[i], figures[i - 1]));
            }
            std::sort(figures.begin(), figures.end());
            // An easiest puzzle that only equals the previous median is reported too.
            if (previousMedian >= 0 && figures.front() <= previousMedian)
                problems.push_back("set " + name + Text(": its easiest puzzle (difficulty %d) is not harder than the "
                                                        "median of ", figures.front()) +
                                   previousName + Text(" (%d)", previousMedian));
            // For an even count this takes the upper of the two middle figures: 10, 20, 30, 40
            // gives 30.
            previousMedian = figures[figures.size() / 2];
            previousName = name;
        }
    }
    // Starting b after a visits each pair of sizes once, so a shared rating is reported once per
    // pair.
    for (auto a = ratingsBySize.begin(); a != ratingsBySize.end(); ++a)
        for (auto b = std::next(a); b != ratingsBySize.end(); ++b)
            for (int rating : a->second)
                if (b->second.count(rating))
                    problems.push_back(Text("boards of %d and %d share the difficulty rating %d", a->first, b->first,
                                            rating));
    return problems;
}

// For size 10 these start with "Grid10" and "G10TileHighlight". "SmallGrid10" is the image name
// that the SmallGrid constructor builds, so the two must change together.
std::vector<std::string> GridAssetNames(int size)
{
    const std::string n = std::to_string(size);
    return {"Grid" + n, "G" + n + "TileHighlight", "G" + n + "MarkHighlight", "G" + n + "CursorHighlight",
            "SmallGrid" + n, "reveal" + n};
}

std::vector<std::string> GridConstantNames(int size)
{
    const std::string n = std::to_string(size);
    return {"grid_number_col_offset_x_G" + n, "grid_number_col_offset_y_G" + n,
            "grid_number_row_offset_x_G" + n, "grid_number_row_offset_y_G" + n};
}

std::vector<std::string> CheckCatalogueShape(const PuzzleCatalogue& catalogue)
{
    std::vector<std::string> problems;
    for (int mode = 0; mode < PuzzleCatalogue::kModeCount; ++mode) {
        const int puzzleSets = catalogue.GetPuzzleSetCount(mode);
        const int listedSets = catalogue.GetSetCount(mode);
        if (puzzleSets == 0)
            problems.push_back(Text("mode %d of puzzles.xml has no set", mode));
        // Equal counts fail as well: with five puzzle sets, at most four may be listed. A mode
        // with no sets at all gets this problem besides the one above.
        if (listedSets >= puzzleSets)
            problems.push_back(Text("mode %d: sets.xml lists %d sets, puzzles.xml has %d; "
                                    "sets.xml must list fewer", mode, listedSets, puzzleSets));
        // Thirteen sets have the indices 0 to 12, and 12 is the highest current set a profile can
        // hold.
        if (puzzleSets > kMaxSetsPerMode)
            problems.push_back(Text("mode %d has %d sets, at most %d fit a profile", mode, puzzleSets, kMaxSetsPerMode));
        for (int set = 0; set < puzzleSets; ++set)
            if (catalogue.GetPuzzleCount(mode, set) == 0)
                problems.push_back(Text("mode %d set %d has no puzzle", mode, set));
    }
    return problems;
}

// Runs in stages, since later checks index the grids without bounds tests and need the earlier
// ones to have passed.
PuzzleCheckResult CheckPuzzle(const PuzzleCatalogue& catalogue, int mode, int set, int puzzle,
                              const PuzzleCheckLimits& limits)
{
    PuzzleCheckResult result;
    result.mode = mode;
    result.set = set;
    result.puzzle = puzzle;
    const PuzzleInfo* info = catalogue.GetPuzzleInfo(mode, set, puzzle);
    // The result keeps size 0 and an empty name here, so the mode, set and puzzle indices are what
    // identify it.
    if (!info) {
        result.problems.push_back("no such puzzle");
        return result;
    }
    result.name = info->name;
    result.difficulty = info->difficulty;
    result.size = static_cast<int>(info->solution.size());
    if (!IsScriptName(info->name))
        result.problems.push_back("the name must be letters, digits, '_' or '.'");
    // A bad solution skips the picture test, because the picture is measured against the
    // solution's size.
    if (!CheckSquare(info->solution, "the solution", result.size, result.problems) ||
        !CheckSquare(info->picture, "the picture", result.size, result.problems))
        return result;
    CheckGridSettings(catalogue, result.size, result.problems);
    CheckGridNames(result.size, limits, result.problems);
    CheckCells(*info, result.size, limits, result.problems);
    // Any problem so far, even a bad name or an undeclared asset, skips the line proof, and sweeps
    // and lineSolves stay 0.
    if (!result.problems.empty())
        return result;
    std::vector<LineClue> columns, rows;
    CluesOfSolution(info->solution, columns, rows);
    // Too many clues do not stop the proof, so both kinds of problem can show up together.
    CheckClueCounts(columns, rows, limits, result.problems);
    CheckLineLogic(*info, result);
    return result;
}

std::vector<PuzzleCheckResult> CheckPuzzles(const PuzzleCatalogue& catalogue, const PuzzleCheckLimits& limits)
{
    std::vector<PuzzleCheckResult> results;
    // Points into the catalogue, which is not changed during the run, so the pointers stay valid.
    std::vector<const PuzzleInfo*> earlier;
    std::set<std::string> names;
    for (int mode = 0; mode < PuzzleCatalogue::kModeCount; ++mode) {
        for (int set = 0; set < catalogue.GetPuzzleSetCount(mode); ++set) {
            for (int puzzle = 0; puzzle < catalogue.GetPuzzleCount(mode, set); ++puzzle) {
                PuzzleCheckResult result = CheckPuzzle(catalogue, mode, set, puzzle, limits);
                // The first puzzle with a name keeps it and each later one is reported. Empty
                // names are left out, as CheckPuzzle has already refused them.
                if (!result.name.empty() && !names.insert(result.name).second)
                    result.problems.push_back("the name is used by an earlier puzzle");
                const PuzzleInfo* info = catalogue.GetPuzzleInfo(mode, set, puzzle);
                // Compares across sets and modes, failed puzzles included, so n puzzles take n *
                // (n - 1) / 2 comparisons.
                for (const PuzzleInfo* other : earlier) {
                    bool copy = false;
                    // The reported percentage is cut, not rounded: 343 equal cells of 400 are
                    // 0.8575, above the limit, and print as 85.
                    const double likeness = SolutionLikeness(info->solution, other->solution, &copy);
                    if (copy)
                        result.problems.push_back("its solution is a copy of " + other->name +
                                                  "'s (turned or mirrored included)");
                    else if (likeness > kMaxLikeness)
                        result.problems.push_back(Text("its solution is %d %% alike ", static_cast<int>(likeness * 100)) +
                                                  other->name + "'s (scaled to one size, turned or mirrored)");
                }
                // Added only after the loop, so a puzzle is never compared with itself.
                earlier.push_back(info);
                results.push_back(std::move(result));
            }
        }
    }
    return results;
}

}  // namespace tilvora
