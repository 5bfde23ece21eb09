// tilvora-tool puzzles: proves the shipped puzzles solvable by line logic,
// turns pictures into puzzles, and serves the puzzle generator.
#include "ToolCommands.h"

#include "puzzle/LineSolver.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

// Grid text as in puzzles.xml: rows of '0'/'1' separated by blanks, into
// columns (solution[x][y]). false when a row holds another character.
bool ParseGridText(const std::string& text, std::vector<std::vector<int>>& solution)
{
    solution.clear();
    std::istringstream rows(text);
    std::string row;
    int y = 0;
    while (rows >> row) {
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (row[x] != '0' && row[x] != '1')
                return false;
            if (solution.size() <= x)
                solution.emplace_back();
            solution[x].resize(y + 1, 0);
            solution[x][y] = row[x] - '0';
        }
        ++y;
    }
    for (auto& column : solution)
        column.resize(y, 0);
    return true;
}

// One grid per input line; one answer per line, flushed at once, so that a
// generator can keep this process open and ask many times:
//   "solved SWEEPS LINE_SOLVES", "stuck UNKNOWN SWEEPS x,y ..." or "bad".
int RunSolve()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::vector<int>> solution;
        if (!ParseGridText(line, solution) || solution.empty()) {
            std::printf("bad\n");
            std::fflush(stdout);
            continue;
        }
        std::vector<LineClue> columns, rows;
        CluesOfSolution(solution, columns, rows);
        const LineSolveResult result = SolveByLines(columns, rows);
        if (result.complete) {
            std::printf("solved %d %d\n", result.sweeps, result.lineSolves);
        } else {
            int unknown = 0;
            std::string cells;
            const int height = static_cast<int>(rows.size());
            for (std::size_t i = 0; i < result.cells.size(); ++i) {
                if (result.cells[i] != CellState::unknown)
                    continue;
                ++unknown;
                cells += " " + std::to_string(i / height) + "," + std::to_string(i % height);
            }
            std::printf("stuck %d %d%s\n", unknown, result.sweeps, cells.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}

int RunPuzzles(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "solve")
        return RunSolve();
    std::fprintf(stderr, "usage: tilvora-tool puzzles check [DIR|PAK] | import IMAGE --size N --name NAME [--shades S] | solve\n");
    return 2;
}

tool::CommandRegistration registration({
    "puzzles",
    "puzzles check [DIR|PAK] | import IMAGE --size N --name NAME [--shades S] | solve (grid lines on stdin)",
    RunPuzzles,
});

}  // namespace
