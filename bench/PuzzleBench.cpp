// Line logic over the shipped puzzles: how long the proof of each grid size takes.
#include "puzzle/LineSolver.h"
#include "puzzle/PuzzleCatalogue.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace tilvora;

namespace {

// Times the line solver on real puzzles, one benchmark run per grid size. The catalogue is parsed
// once, on first use, and shared by the later runs. Each run first gathers the clues of the
// puzzles of its size, so reading and clue building stay outside the timed loop.
const PuzzleCatalogue& Shipped()
{
    static PuzzleCatalogue catalogue = [] {
        PuzzleCatalogue c;
        std::ifstream in(std::string(TILVORA_SOURCE_DIR) + "/data/properties/puzzles.xml", std::ios::binary);
        PuzzleStats(c, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                    "puzzles.xml");
        return c;
    }();
    return catalogue;
}

// Every shipped puzzle of one size, solved from its clues.
void SolveShippedPuzzles(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    std::vector<std::pair<std::vector<LineClue>, std::vector<LineClue>>> clues;
    const PuzzleCatalogue& catalogue = Shipped();
    for (int mode = 0; mode < 2; ++mode)
        for (int set = 0; set < catalogue.GetPuzzleSetCount(mode); ++set)
            for (int p = 0; p < catalogue.GetPuzzleCount(mode, set); ++p) {
                const PuzzleInfo* info = catalogue.GetPuzzleInfo(mode, set, p);
                // The size compared is the number of columns in the solution; the row count is not
                // looked at.
                if (static_cast<int>(info->solution.size()) != size)
                    continue;
                clues.emplace_back();
                CluesOfSolution(info->solution, clues.back().first, clues.back().second);
            }
    // One iteration solves the whole batch, so its time grows with the number of puzzles; the item
    // count gives the rate per puzzle, for example 10 iterations over 40 puzzles count as 400
    // items.
    for (auto _ : state)
        for (const auto& [columns, rows] : clues)
            benchmark::DoNotOptimize(SolveByLines(columns, rows).complete);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(clues.size()));
}

}  // namespace

BENCHMARK(SolveShippedPuzzles)->Arg(5)->Arg(10)->Arg(15)->Arg(20)->Arg(25);
BENCHMARK_MAIN();
