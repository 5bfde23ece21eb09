// Content checks: small catalogues written as XML, each breaking one rule.
#include "puzzle/PuzzleCatalogue.h"
#include "puzzle/PuzzleCheck.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tilvora;

namespace {

// Size 5 is the only board configured, which is what makes the 4 by 4 puzzle fail further down.
const char* kGame = R"(<game><grid size="5" offset-x="160" offset-y="160" hints="6" hint-reward="1" mistakes="3"/></game>)";
// One set is listed in each mode, against the two that Catalogue() writes, so the shape rule holds
// unless a test passes its own list.
const char* kSets = R"(<sets><mode><set name="a"/></mode><mode><set name="b"/></mode></sets>)";

const char* kHeartGrid = "01010 11111 11111 01110 00100";
// Written to match the grid cell for cell: "AA" is colour value 0 on every tile and "00" is no
// colour on every hole.
const char* kHeartPicture = "00AA00AA00 AAAAAAAAAA AAAAAAAAAA 00AAAAAA00 0000AA0000";

// The parts are pasted in unescaped, so they must not hold quotes, ampersands or angle brackets.
std::string Puzzle(const std::string& name, const std::string& grid, const std::string& picture)
{
    return "<puzzle name=\"" + name + "\" difficulty=\"1\"><grid>" + grid + "</grid><picture>" + picture +
           "</picture></puzzle>";
}

// Mode 0 holds the given puzzles in set 0 and a spare set; mode 1 one spare puzzle in two sets.
PuzzleCatalogue Catalogue(const std::string& puzzles, const char* sets = kSets)
{
    // All three spares share one name and one solution. That is harmless when CheckPuzzle looks at
    // a single puzzle, but it shows when CheckPuzzles compares the whole catalogue.
    const std::string spare = Puzzle("spare", kHeartGrid, kHeartPicture);
    const std::string text = "<game><mode><set>" + puzzles + "</set><set>" + spare + "</set></mode>"
                             "<mode><set>" + spare + "</set><set>" + spare + "</set></mode></game>";
    PuzzleCatalogue catalogue;
    // The readers are temporaries used only for their constructors, and what they read stays in
    // the catalogue that is returned.
    PuzzleStats(catalogue, text, "puzzles.xml");
    GameStats(catalogue, kGame, "game.xml");
    SetStats(catalogue, sets, "sets.xml");
    return catalogue;
}

PuzzleCheckLimits Limits()
{
    PuzzleCheckLimits limits;
    // No line of the heart has more than two runs, so it just fits, while a row such as 10101
    // needs three clues and is refused.
    limits.maxNumberCount = 2;
    limits.shades = 4;
    // Two cels of four shades make eight picture values, so "AI", which decodes to 8, is the first
    // one out of range.
    limits.artTileCels = 2;  // picture values 0..7
    return limits;
}

}  // namespace

TEST(PuzzleCheck, aLineSolvablePuzzlePasses)
{
    const PuzzleCatalogue catalogue = Catalogue(Puzzle("heart", kHeartGrid, kHeartPicture));
    const PuzzleCheckResult result = CheckPuzzle(catalogue, 0, 0, 0, Limits());
    EXPECT_TRUE(result.passed()) << (result.problems.empty() ? "" : result.problems[0]);
    EXPECT_EQ(result.name, "heart");
    EXPECT_EQ(result.size, 5);
    // The top row cannot be settled alone: its clues 1 and 1 fit into five cells in six ways, so
    // it has to wait for cells found through the columns.
    EXPECT_GE(result.sweeps, 2);
    EXPECT_TRUE(CheckCatalogueShape(catalogue).empty());
}

TEST(PuzzleCheck, eachBrokenRuleFailsThePuzzle)
{
    // In the guessing case, rows 2 and 4 may each reach out to column 1 or to column 4, and
    // swapping the two choices leaves every clue unchanged. Those four cells therefore stay
    // undecided. The other cases keep the rest of the puzzle as regular as they can, and each
    // expected text is only a fragment of the message.
    const struct { const char* why; std::string puzzle; const char* expected; } cases[] = {
        {"four rows", Puzzle("p", "01010 11111 11111 01110", kHeartPicture), "rows"},
        {"picture too small", Puzzle("p", kHeartGrid, "00AA00AA00 AAAAAAAAAA"), "picture"},
        {"picture value past the cels", Puzzle("p", kHeartGrid, "00AI00AA00 AAAAAAAAAA AAAAAAAAAA 00AAAAAA00 0000AA0000"), "ArtTiles"},
        {"tile without colour", Puzzle("p", kHeartGrid, "0000000000 AAAAAAAAAA AAAAAAAAAA 00AAAAAA00 0000AA0000"), "no picture colour"},
        {"hole with colour", Puzzle("p", kHeartGrid, "AAAA00AA00 AAAAAAAAAA AAAAAAAAAA 00AAAAAA00 0000AA0000"), "has a picture colour"},
        {"solution digit 2", Puzzle("p", "21010 11111 11111 01110 00100", kHeartPicture), "not 0 or 1"},
        {"no grid of size 4", Puzzle("p", "1001 0110 0110 1001", "AA0000AA 00AAAA00 00AAAA00 AA0000AA"), "no grid of size 4"},
        {"needs guessing", Puzzle("p", "00100 00110 00111 11111 01110", "0000AA0000 0000AAAA00 0000AAAAAA AAAAAAAAAA 00AAAAAA00"), "undecided"},
        {"three clues in a row", Puzzle("p", "10101 00000 10101 00000 10101", "AA00AA00AA 0000000000 AA00AA00AA 0000000000 AA00AA00AA"), "clues"},
        {"empty picture", Puzzle("p", "00000 00000 00000 00000 00000", "0000000000 0000000000 0000000000 0000000000 0000000000"), "no tile"},
        {"name with a hyphen", Puzzle("a-b", kHeartGrid, kHeartPicture), "name"},
    };
    for (const auto& c : cases) {
        // The catalogue is a temporary that is gone after this statement, so the result must own
        // everything that is read from it below.
        const PuzzleCheckResult result = CheckPuzzle(Catalogue(c.puzzle), 0, 0, 0, Limits());
        ASSERT_FALSE(result.passed()) << c.why;
        bool mentioned = false;
        // One defect may raise several problems, so the whole list is searched and their order
        // does not matter.
        for (const std::string& problem : result.problems)
            mentioned = mentioned || problem.find(c.expected) != std::string::npos;
        EXPECT_TRUE(mentioned) << c.why << ": " << result.problems[0];
    }
}

TEST(PuzzleCheck, namesMustBeUniqueAcrossTheCatalogue)
{
    // With this puzzle the name occurs four times, once in each of the four sets. The first one
    // met is accepted and the other three are refused.
    const PuzzleCatalogue catalogue = Catalogue(Puzzle("spare", kHeartGrid, kHeartPicture));
    int failed = 0, passed = 0;
    for (const PuzzleCheckResult& result : CheckPuzzles(catalogue, Limits()))
        ++(result.passed() ? passed : failed);
    EXPECT_EQ(passed, 1);  // only the first "spare"
    EXPECT_EQ(failed, 3);
}

TEST(PuzzleCheck, setsXmlMustListFewerSetsThanPuzzlesXml)
{
    // Mode 0 now lists two sets against two in the puzzles, and equal is already too many. Mode 1
    // still lists one against two, so exactly one problem is expected.
    const char* tooMany = R"(<sets><mode><set name="a"/><set name="b"/></mode><mode><set name="c"/></mode></sets>)";
    const auto problems = CheckCatalogueShape(Catalogue(Puzzle("heart", kHeartGrid, kHeartPicture), tooMany));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("mode 0"), std::string::npos);

    // Mode 0 keeps the rule here, with one listed set against two. What this catalogue lacks is a
    // second mode.
    PuzzleCatalogue oneMode;
    PuzzleStats(oneMode, "<game><mode><set>" + Puzzle("p", kHeartGrid, kHeartPicture) + "</set><set/></mode></game>",
                "puzzles.xml");
    SetStats(oneMode, "<sets><mode><set name=\"a\"/></mode></sets>", "sets.xml");
    const auto missing = CheckCatalogueShape(oneMode);
    EXPECT_FALSE(missing.empty());
}

TEST(PuzzleCheck, everyGridSizeNeedsItsImagesSoundAndClueConstants)
{
    const PuzzleCatalogue catalogue = Catalogue(Puzzle("heart", kHeartGrid, kHeartPicture));
    std::set<std::string> assets, constants;
    for (const std::string& name : GridAssetNames(5))
        assets.insert(name);
    for (const std::string& name : GridConstantNames(5))
        constants.insert(name);
    PuzzleCheckLimits limits = Limits();
    // The limits only point at these sets, so the sets have to outlive every check that uses the
    // limits.
    limits.assetNames = &assets;
    limits.constantNames = &constants;
    EXPECT_TRUE(CheckPuzzle(catalogue, 0, 0, 0, limits).passed());

    // Each name is erased from both copies, which saves saying whether it is an asset or a
    // constant, as erasing an absent name does nothing. Exactly one problem shows that every
    // missing name is reported once and by itself.
    for (const char* missing : {"Grid5", "G5TileHighlight", "SmallGrid5", "reveal5", "grid_number_row_offset_y_G5"}) {
        std::set<std::string> fewerAssets = assets, fewerConstants = constants;
        fewerAssets.erase(missing);
        fewerConstants.erase(missing);
        limits.assetNames = &fewerAssets;
        limits.constantNames = &fewerConstants;
        const PuzzleCheckResult result = CheckPuzzle(catalogue, 0, 0, 0, limits);
        ASSERT_EQ(result.problems.size(), 1u) << missing;
        EXPECT_NE(result.problems[0].find(missing), std::string::npos) << result.problems[0];
    }
}

namespace {

// Columns of a grid written as rows of '0'/'1' separated by blanks.
GridColumns Grid(const std::string& rows)
{
    PuzzleCatalogue catalogue;
    PuzzleStats(catalogue, "<game><mode><set><puzzle><grid>" + rows + "</grid></puzzle></set></mode></game>", "g");
    // The solution is returned by value because the catalogue that holds it ends with this
    // function.
    return catalogue.GetPuzzleInfo(0, 0, 0)->solution;
}

}  // namespace

TEST(PuzzleCheck, copiesTurnsMirrorsAndNearCopiesOfASolutionAreFound)
{
    const GridColumns arrow = Grid("00100 01100 11111 01100 00100");  // points left
    // A copy is the same picture at the same size, whether turned or mirrored. The arrow with
    // every cell doubled to 2 by 2 is no copy, yet it is still too alike.
    const struct { const char* why; std::string rows; bool copy; bool tooAlike; } cases[] = {
        {"itself", "00100 01100 11111 01100 00100", true, true},
        {"mirrored", "00100 00110 11111 00110 00100", true, true},
        {"turned a quarter", "00100 01110 11111 00100 00100", true, true},
        {"scaled to 10", "0000110000 0000110000 0011110000 0011110000 1111111111 1111111111 0011110000 "
                         "0011110000 0000110000 0000110000", false, true},
        {"one tile more", "00100 01100 11111 01100 01100", false, true},
        {"a ring", "11111 10001 10001 10001 11111", false, false},
    };
    for (const auto& c : cases) {
        // Starting from true proves that the function also writes false.
        bool copy = true;
        const double likeness = SolutionLikeness(arrow, Grid(c.rows), &copy);
        EXPECT_EQ(copy, c.copy) << c.why;
        EXPECT_EQ(likeness > kMaxLikeness, c.tooAlike) << c.why << ": " << likeness;
    }
    // The two grids differ in a single cell of the bottom row, which leaves 24 of 25 equal, or
    // 0.96.
    EXPECT_DOUBLE_EQ(SolutionLikeness(arrow, Grid("00100 01100 11111 01100 01100")), 24.0 / 25.0);

    // The later of two alike puzzles fails, naming the earlier one.
    const std::string mirrored = "00100 00110 11111 00110 00100";
    const PuzzleCatalogue catalogue =
        Catalogue(Puzzle("left", "00100 01100 11111 01100 00100", "0000AA0000 00AAAA0000 AAAAAAAAAA 00AAAA0000 0000AA0000") +
                  Puzzle("right", mirrored, "0000AA0000 0000AAAA00 AAAAAAAAAA 0000AAAA00 0000AA0000"));
    const std::vector<PuzzleCheckResult> results = CheckPuzzles(catalogue, Limits());
    ASSERT_GE(results.size(), 2u);
    EXPECT_TRUE(results[0].passed()) << results[0].problems[0];
    ASSERT_FALSE(results[1].passed());
    EXPECT_NE(results[1].problems[0].find("copy of left"), std::string::npos) << results[1].problems[0];
}

TEST(PuzzleCheck, theDifficultyCurveRisesWithinAndBetweenListedSets)
{
    // The curve check takes only the listed sets and their names from the catalogue, so no puzzles
    // are loaded. The figures come from the results built by hand below.
    PuzzleCatalogue catalogue;
    SetStats(catalogue, R"(<sets><mode><set name="first"/><set name="second"/></mode><mode/></sets>)", "sets.xml");
    // The figure goes into lineSolves, which the messages call difficulty, while the rating goes
    // into the difficulty field. Mixing up the two would test the wrong rule.
    const auto result = [](int set, const char* name, int size, int figure, int rating) {
        PuzzleCheckResult r;
        r.set = set;
        r.name = name;
        r.size = size;
        r.lineSolves = figure;
        r.difficulty = rating;
        return r;
    };
    // first: 10, 20, 30 (median 20); second starts at 25; the unlisted third set is not on the curve.
    const std::vector<PuzzleCheckResult> good = {
        result(0, "a", 5, 10, 1), result(0, "b", 5, 20, 1), result(0, "c", 5, 30, 1),
        result(1, "d", 10, 25, 2), result(1, "e", 10, 25, 2), result(2, "z", 5, 1, 1)};
    EXPECT_TRUE(CheckDifficultyCurve(catalogue, good).empty());

    // Each change breaks one rule alone. Equal figures within a set are fine, as 25 and 25 show,
    // but the next set must start above the median of 20, so a start of exactly 20 fails. In the
    // last case size 10 takes the rating 1 that size 5 already uses.
    const struct { const char* why; int index; PuzzleCheckResult changed; const char* expected; } cases[] = {
        {"out of order in a set", 1, result(0, "b", 5, 5, 1), "set first: b (difficulty 5) comes after"},
        {"second set starts at the median", 3, result(1, "d", 10, 20, 2), "set second: its easiest puzzle (difficulty 20)"},
        {"two sizes share a rating", 4, result(1, "e", 10, 25, 1), "boards of 5 and 10 share the difficulty rating 1"},
    };
    for (const auto& c : cases) {
        std::vector<PuzzleCheckResult> results = good;
        results[c.index] = c.changed;
        const std::vector<std::string> problems = CheckDifficultyCurve(catalogue, results);
        ASSERT_EQ(problems.size(), 1u) << c.why;
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.why << ": " << problems[0];
    }
}
