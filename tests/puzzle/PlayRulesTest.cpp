// Rules of play on a tile board: strokes, the cell rule and its stagger,
// mistakes, completion, the failed latch, hints and sparkles.
#include "puzzle/PlayRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvora;

namespace {

constexpr int kTile = 10;  // pixels of a cell in these boards

// One recorded cell change, with the delay at which its animation should start.
struct CellEvent {
    CellPos cell;
    CellOutcome outcome;
    int delay;
};

// Stores the callbacks in the order they arrive and does nothing else, so a test can check both
// what was reported and in which sequence.
class Recorder : public PlayRulesListener {
public:
    void OnCellChanged(CellPos cell, CellOutcome outcome, int delay) override
    {
        cells.push_back({cell, outcome, delay});
    }
    void OnTrailStarted(const TrailStart& trail) override { trails.push_back(trail); }
    void OnMistake(bool reached) override { mistakes.push_back(reached); }
    void OnHintReady(int icon) override { readyIcons.push_back(icon); }
    void OnBoardFinished() override { ++finished; }
    void OnToolSwitchRequested() override { ++toolSwitches; }

    std::vector<CellEvent> cells;
    std::vector<TrailStart> trails;
    std::vector<bool> mistakes;
    std::vector<int> readyIcons;
    int finished = 0;
    int toolSwitches = 0;
};

// Rows of '1'/'0', top row first.
std::vector<int> Solution(const std::vector<std::string>& rows)
{
    // Boards are square, and cells are stored column after column: cell (x, y) sits at x * n + y,
    // so (2, 1) on a 4 x 4 board is index 9.
    const int n = static_cast<int>(rows.size());
    std::vector<int> cells(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            cells[x * n + y] = rows[y][x] == '1';
    return cells;
}

// With a tile in each cell, revealing cannot be a mistake, so stroke tests on these boards are not
// cut short by the allowance.
std::vector<std::string> FullRows(int n)
{
    return std::vector<std::string>(n, std::string(n, '1'));
}

// Couples the rules with a recorder and a seeded random source. The recorder and the random source
// are declared before the rules because members are initialised in declaration order and the
// rules' constructor is handed both.
struct Board {
    explicit Board(const std::vector<std::string>& rows, int allowance = 3, int sparkleLimit = 100)
        : rules({Solution(rows), static_cast<int>(rows.size()), kTile, allowance, sparkleLimit}, recorder, random)
    {
        // Most tests need a board that accepts strokes; the one about a closed board switches this
        // off again.
        rules.SetEnabled(true);
    }

    // Plays a whole stroke, aiming at the middle of each cell: cell 3 becomes pixel 35. The end
    // may lie outside the board, which is how clamping is tested.
    void Stroke(int button, CellPos from, CellPos to)
    {
        rules.Press(button, from.x * kTile + 5, from.y * kTile + 5);
        rules.Drag(to.x * kTile + 5, to.y * kTile + 5);
        rules.Release(to.x * kTile + 5, to.y * kTile + 5);
    }

    // Lets every trail flying now arrive, oldest first.
    void ArriveAll()
    {
        // Works on a copy because an arrival may report new trails, and growing the recorder's
        // vector would invalidate the loop's iterators. The list holds the trails recorded since
        // it was last cleared, including any that have already arrived.
        std::vector<TrailStart> flying = recorder.trails;
        for (const TrailStart& trail : flying)
            rules.TrailArrived(trail.id);
    }

    Recorder recorder;
    std::mt19937 random{1};
    PlayRules rules;
};

}  // namespace

TEST(PlayRules, StrokesStayStraightAndStagger)
{
    struct Case {
        CellPos from, to;
        std::vector<CellPos> cells;
    };
    // The longer side of the drag picks the axis: (2,3) to (6,4) moves 4 across and 1 down, so the
    // row is held. From (1,1) to (3,3) both are 2, and the column is held instead.
    const Case cases[] = {
        // Mostly horizontal: held on row 3.
        {{2, 3}, {6, 4}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        // A tie goes vertical.
        {{1, 1}, {3, 3}, {{1, 1}, {1, 2}, {1, 3}}},
        // Upward and leftward strokes walk from the start.
        {{4, 5}, {4, 2}, {{4, 5}, {4, 4}, {4, 3}, {4, 2}}},
        {{5, 0}, {3, 1}, {{5, 0}, {4, 0}, {3, 0}}},
        // A drag beyond the board is clamped to it.
        {{6, 6}, {6, 12}, {{6, 6}, {6, 7}}},
        {{0, 0}, {0, 0}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        // A fresh board per case, since cells opened by an earlier stroke would be skipped by the
        // next one.
        Board board(FullRows(8));
        board.Stroke(1, c.from, c.to);
        ASSERT_EQ(board.recorder.cells.size(), c.cells.size());
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(board.recorder.cells[i].cell, c.cells[i]) << i;
            // The delay grows by 11 per changed cell, counted from the start of the stroke: the
            // fifth cell waits 44, whichever way the stroke runs.
            EXPECT_EQ(board.recorder.cells[i].delay, static_cast<int>(i) * 11);
            EXPECT_EQ(board.recorder.cells[i].outcome, CellOutcome::solid);
        }
        EXPECT_EQ(board.rules.CurrentStroke(), StrokeKind::none);
    }
}

TEST(PlayRules, OnlyChangedCellsAdvanceTheStagger)
{
    Board board(FullRows(8));
    board.Stroke(1, {3, 3}, {4, 3});
    board.recorder.cells.clear();
    // Cells 3 and 4 are already open, so of the five cells crossed only 2, 5 and 6 are reported,
    // with delays 0, 11 and 22 and no gap for the skipped ones.
    board.Stroke(1, {2, 3}, {6, 3});
    ASSERT_EQ(board.recorder.cells.size(), 3u);
    EXPECT_EQ(board.recorder.cells[0].cell, (CellPos{2, 3}));
    EXPECT_EQ(board.recorder.cells[1].cell, (CellPos{5, 3}));
    EXPECT_EQ(board.recorder.cells[1].delay, 11);
    EXPECT_EQ(board.recorder.cells[2].delay, 22);
}

TEST(PlayRules, EachToolAndCellGivesItsState)
{
    // The tiles are (0,0) and (1,1); the four strokes pair both tools with both kinds of cell.
    Board board({"10", "01"});
    board.Stroke(1, {0, 0}, {0, 0});   // reveal a tile
    board.Stroke(-1, {1, 0}, {1, 0});  // mark a hole
    board.Stroke(1, {0, 1}, {0, 1});   // reveal a hole: mistake
    board.Stroke(0, {1, 1}, {1, 1});   // middle marks a tile: mistake, uncovered
    const std::vector<CellOutcome> expected = {CellOutcome::solid, CellOutcome::hole, CellOutcome::invalidHole,
                                               CellOutcome::invalidSolid};
    ASSERT_EQ(board.recorder.cells.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(board.recorder.cells[i].outcome, expected[i]);
    EXPECT_EQ(board.rules.Mistakes(), 2);
    // A tile marked as a hole still counts as uncovered. Two mistakes are below the allowance of
    // 3, so the single finish report comes from running out of tiles.
    EXPECT_EQ(board.rules.RemainingTiles(), 0);
    EXPECT_EQ(board.recorder.finished, 1);
    // The name has to match an animation in the script library, because the board widget starts
    // cell animations by name.
    EXPECT_STREQ(CellAnimationName(CellOutcome::invalidSolid), "tile_invalid_solid");
}

TEST(PlayRules, ButtonsAndToolsStartTheRightStroke)
{
    // Button codes are 1 for left, -1 for right and 0 for middle. The three flags set the selected
    // tool, the toggle mode and the single-tool mode before the press.
    struct Case {
        const char* what;
        bool markTool, toggle, single;
        int button;
        StrokeKind expected;
        int toolSwitches;
    };
    const Case cases[] = {
        {"left reveals", false, false, false, 1, StrokeKind::reveal, 0},
        {"left with the mark tool marks", true, true, false, 1, StrokeKind::mark, 0},
        {"right marks", false, false, false, -1, StrokeKind::mark, 0},
        {"middle marks", false, false, true, 0, StrokeKind::mark, 0},
        {"right with one tool does nothing", false, false, true, -1, StrokeKind::none, 0},
        {"right in toggle mode switches tools", false, true, false, -1, StrokeKind::none, 1},
    };
    for (const Case& c : cases) {
        Board board(FullRows(4));
        board.rules.SelectMarkTool(c.markTool);
        board.rules.SetToggleMode(c.toggle);
        board.rules.SetSingleTool(c.single);
        // Pixel 15 lies in cell 1 on both axes, well inside the board, so a missing stroke can
        // only come from the button and the modes.
        board.rules.Press(c.button, 15, 15);
        EXPECT_EQ(board.rules.CurrentStroke(), c.expected) << c.what;
        EXPECT_EQ(board.recorder.toolSwitches, c.toolSwitches) << c.what;
        board.rules.Release(15, 15);
        // The release must change one cell if a stroke was started and none otherwise; marking a
        // tile counts as a change too, even though it is a mistake.
        EXPECT_EQ(board.recorder.cells.size(), c.expected == StrokeKind::none ? 0u : 1u) << c.what;
    }
}

TEST(PlayRules, NoStrokeStartsWhereItMayNot)
{
    Board outside(FullRows(4));
    outside.rules.Press(1, -3, 5);
    EXPECT_EQ(outside.rules.CurrentStroke(), StrokeKind::none);
    // Four cells of 10 pixels cover 0 to 39, so 40 is the first position past the board.
    outside.rules.Press(1, 40, 5);
    EXPECT_EQ(outside.rules.CurrentStroke(), StrokeKind::none);

    Board disabled(FullRows(4));
    disabled.rules.SetEnabled(false);
    disabled.rules.Press(1, 5, 5);
    EXPECT_EQ(disabled.rules.CurrentStroke(), StrokeKind::none);

    // With an allowance of 0 the board refuses strokes even though it is enabled.
    Board noAllowance(FullRows(4), 0);  // a size without grid settings
    noAllowance.rules.Press(1, 5, 5);
    EXPECT_EQ(noAllowance.rules.CurrentStroke(), StrokeKind::none);
}

TEST(PlayRules, ASecondButtonCancelsTheStroke)
{
    Board board(FullRows(4));
    board.rules.Press(1, 5, 5);
    board.rules.Drag(5, 35);
    // The drag has reported nothing so far, as cells change on release. The second press drops the
    // pending stroke, and the release after it finds nothing to apply.
    board.rules.Press(-1, 5, 35);
    board.rules.Release(5, 35);
    EXPECT_TRUE(board.recorder.cells.empty());
    EXPECT_EQ(board.rules.CurrentStroke(), StrokeKind::none);
}

TEST(PlayRules, TheLastAllowedMistakeEndsTheStrokeAndFailsWhenItsTrailArrives)
{
    // Only the bottom row has tiles, so a reveal along the top row makes one mistake per cell and
    // never reaches its fourth cell.
    Board board({"0000", "0000", "0000", "1111"}, 3);
    board.rules.AttachMeters(true, true);
    board.Stroke(1, {0, 0}, {3, 0});  // four holes revealed: the third ends it
    EXPECT_EQ(board.rules.Mistakes(), 3);
    EXPECT_EQ(board.recorder.cells.size(), 3u);
    EXPECT_EQ(board.recorder.mistakes, (std::vector<bool>{false, false, true}));
    // Play closes as soon as the third mistake is made, but the failure itself waits until that
    // mistake's trail has reached the meter.
    EXPECT_FALSE(board.rules.IsEnabled());
    EXPECT_EQ(board.recorder.finished, 1);
    ASSERT_EQ(board.recorder.trails.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board.recorder.trails[i].kind, TrailKind::incorrectlyRevealedHole);
        // Slots are handed out in the order of the mistakes, so each trail flies to its own place
        // on the meter.
        EXPECT_EQ(board.recorder.trails[i].mistakeSlot, i);
    }
    board.rules.TrailArrived(board.recorder.trails[0].id);
    board.rules.TrailArrived(board.recorder.trails[1].id);
    // Two arrivals out of an allowance of 3 are not enough, although three mistakes have already
    // been made.
    EXPECT_FALSE(board.rules.HasFailed());
    board.rules.TrailArrived(board.recorder.trails[2].id);
    EXPECT_EQ(board.rules.MistakeArrivals(), 3);
    EXPECT_TRUE(board.rules.HasFailed());
    board.rules.DetachMeters();
    EXPECT_TRUE(board.rules.HasFailed());  // a latch
    // Cell (0,3) is a tile that is still covered, so it is the finished board that refuses this
    // press, not the state of the cell.
    board.rules.Press(1, 5, 35);
    EXPECT_EQ(board.rules.CurrentStroke(), StrokeKind::none);
}

TEST(PlayRules, FailureNeedsAMeterThatShowsIt)
{
    Board board({"01", "00"}, 1);
    // Cell (0,0) is a hole and the allowance is 1, so the board finishes. Failure depends on trail
    // arrivals, and without a meter there is no trail to arrive.
    board.Stroke(1, {0, 0}, {0, 0});
    EXPECT_EQ(board.recorder.finished, 1);
    EXPECT_FALSE(board.rules.HasFailed());  // no meter attached, no trail
}

TEST(PlayRules, MarkingTheLastTileAsTheLastMistakeFails)
{
    Board board({"10", "00"}, 1);
    // Only the second flag is set, and that is enough for the mistake's trail to fly and bring
    // about the failure.
    board.rules.AttachMeters(false, true);
    // Marking the only tile uses up the last allowed mistake and uncovers the last tile in the
    // same stroke, so two ending conditions are met at once.
    board.Stroke(-1, {0, 0}, {0, 0});
    EXPECT_EQ(board.rules.RemainingTiles(), 0);
    EXPECT_EQ(board.recorder.finished, 1);  // told once for both ends
    board.ArriveAll();
    EXPECT_TRUE(board.rules.HasFailed());
}

TEST(PlayRules, SatisfiedCluesFollowTheOpenedCells)
{
    // The top row has the clues 2 and 2. Opening cells 0 and 1 and marking the hole at 2 completes
    // the first run; cell 3 alone is only half of the second.
    Board board({"11011", "00000", "00000", "00000", "00000"});
    board.Stroke(1, {0, 0}, {1, 0});
    board.Stroke(-1, {2, 0}, {2, 0});
    board.Stroke(1, {3, 0}, {3, 0});
    const ClueLine& row = board.rules.Clues().rows[0];
    ASSERT_EQ(row.size(), 2u);
    EXPECT_TRUE(row[0].satisfied);
    EXPECT_FALSE(row[1].satisfied);
    // The other four cells of this column are still covered, so a clue does not need the whole
    // line opened to count as satisfied.
    EXPECT_TRUE(board.rules.Clues().columns[0][0].satisfied);  // its only tile is open
    board.Stroke(1, {4, 0}, {4, 0});
    EXPECT_TRUE(board.rules.Clues().rows[0][1].satisfied);
}

TEST(PlayRules, EmptyLinesOpenWithoutCounting)
{
    Board board({"100", "000", "100"});
    // Two empty columns of 3 cells and one empty row of 3 make 9, less the 2 cells where they
    // cross: 7 changes, which a second report for the crossings would break.
    board.rules.OpenEmptyLines();
    // Columns 1 and 2 and row 1 have no clues: 7 cells, each once.
    EXPECT_EQ(board.recorder.cells.size(), 7u);
    for (const CellEvent& e : board.recorder.cells) {
        EXPECT_EQ(e.outcome, CellOutcome::initialHole);
        EXPECT_EQ(e.delay, 0);
    }
    // Opening these holes costs no mistakes and leaves both tiles to be found; the clues of column
    // 0 stay open even though the hole between its tiles now shows.
    EXPECT_EQ(board.rules.RemainingTiles(), 2);
    EXPECT_EQ(board.rules.Mistakes(), 0);
    EXPECT_FALSE(board.rules.Clues().columns[0][0].satisfied);
}

TEST(PlayRules, RevealedTilesChargeTheHintIcons)
{
    Board board(FullRows(4));
    board.rules.AttachMeters(true, true);
    // Three icons, two charges to fill one, one icon full at the start. The three tiles revealed
    // below fill icon 1 with two charges and put the third into icon 2.
    board.rules.Hints().Reset(3, 2, 1);  // one charged icon, the second charging
    EXPECT_EQ(board.rules.Hints().ChargingIcon(), 1);
    board.Stroke(1, {0, 0}, {0, 2});
    ASSERT_EQ(board.recorder.trails.size(), 3u);
    EXPECT_EQ(board.recorder.trails[0].hintIcon, 1);
    board.ArriveAll();
    EXPECT_EQ(board.recorder.readyIcons, (std::vector<int>{1}));
    EXPECT_EQ(board.rules.Hints().ChargingIcon(), 2);
    EXPECT_EQ(board.rules.Hints().Charge(2), 1);

    // Spending the first icon makes the empty first icon the charging one
    // only when the charging icon had no charge yet; here it has one.
    EXPECT_TRUE(board.rules.SpendHint(0, 500, 40, 2));
    // Icon 2 holds one charge already, so charging stays there instead of moving back to the icon
    // just emptied.
    EXPECT_EQ(board.rules.Hints().ChargingIcon(), 2);
    EXPECT_EQ(board.rules.Hints().HintsUsed(), 1);
    // Icon 0 has been spent, so a second attempt is refused.
    EXPECT_FALSE(board.rules.SpendHint(0, 500, 40, 2));
}

TEST(PlayRules, HintStartRules)
{
    // Charging needs a starting point: with no icon full at the start no icon is ever chosen, and
    // with all of them full there is none left to charge.
    HintCharges none;
    none.Reset(3, 4, 0);
    EXPECT_EQ(none.ChargingIcon(), -1);  // nothing ever charges
    HintCharges all;
    all.Reset(3, 4, 3);
    EXPECT_EQ(all.ChargingIcon(), -1);
    EXPECT_EQ(all.FirstUsable(), 0);
    EXPECT_TRUE(all.Spend(1));
    EXPECT_EQ(all.ChargingIcon(), -1);  // none was charging, none starts
    // Icon 2 is charging but holds nothing yet, so spending icon 0 lets charging move to the first
    // empty icon.
    HintCharges two;
    two.Reset(3, 4, 2);
    EXPECT_EQ(two.ChargingIcon(), 2);
    EXPECT_TRUE(two.Spend(0));
    EXPECT_EQ(two.ChargingIcon(), 0);  // the charging icon was empty: the first empty one
}

TEST(PlayRules, HintsRevealChosenTilesOnArrival)
{
    // Three tiles, (0,0), (1,0) and (3,3), are candidates. The choice among them is random, so the
    // checks below compare trails instead of naming cells.
    Board board({"1100", "0000", "0000", "0001"});
    board.rules.AttachMeters(true, true);
    board.rules.UseHints(300, 200, 2);
    ASSERT_EQ(board.recorder.trails.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const TrailStart& trail = board.recorder.trails[i];
        EXPECT_TRUE(trail.fromHint);
        EXPECT_EQ(trail.delay, i * 11);
        EXPECT_EQ(trail.hintSourceX, 300);
        // The board was built from 0 and 1; a tile already chosen by a hint reads 3, which sets it
        // apart from tiles still free to be chosen.
        EXPECT_EQ(board.rules.SolutionAt(trail.cell), 3);
    }
    // A second hint never re-targets a chosen tile: one candidate is left.
    board.rules.UseHints(300, 200, 2);
    ASSERT_EQ(board.recorder.trails.size(), 3u);
    const CellPos last = board.recorder.trails[2].cell;
    EXPECT_NE(last, board.recorder.trails[0].cell);
    EXPECT_NE(last, board.recorder.trails[1].cell);
    // Choosing a tile does not open it; the cell changes only when its trail arrives.
    EXPECT_TRUE(board.recorder.cells.empty());

    board.ArriveAll();
    EXPECT_EQ(board.recorder.cells.size(), 3u);
    EXPECT_EQ(board.rules.RemainingTiles(), 0);
    EXPECT_EQ(board.recorder.finished, 1);
    // Hint reveals feed no meter: no further trails.
    EXPECT_EQ(board.recorder.trails.size(), 3u);
    // All three tiles are uncovered by now, so the request starts no trail.
    board.rules.UseHints(300, 200, 2);  // no candidates: nothing
    EXPECT_EQ(board.recorder.trails.size(), 3u);
}

TEST(PlayRules, AHintedCellOpenedMeanwhileStaysAsItIs)
{
    Board board({"10", "00"});
    board.rules.AttachMeters(true, true);
    // The board has a single tile, so the hint has to pick (0,0) and its trail is the first one
    // recorded.
    board.rules.UseHints(0, 0, 1);
    board.Stroke(-1, {0, 0}, {0, 0});  // the player marks it first: a mistake
    const std::size_t changes = board.recorder.cells.size();
    // The late arrival must neither report a change nor replace the player's mistake with a solid
    // tile.
    board.rules.TrailArrived(board.recorder.trails[0].id);
    EXPECT_EQ(board.recorder.cells.size(), changes);
    EXPECT_EQ(board.rules.OutcomeAt({0, 0}), CellOutcome::invalidSolid);
}

TEST(PlayRules, SparklesAreCountedAgainstTheLimit)
{
    // The sparkle limit is 2 and the board is all tiles, so the number of trails equals the number
    // of cells revealed.
    Board board(FullRows(5), 3, 2);
    board.rules.AttachMeters(true, true);
    board.Stroke(1, {0, 0}, {0, 2});
    ASSERT_EQ(board.recorder.trails.size(), 3u);
    EXPECT_TRUE(board.recorder.trails[0].showSparkles);
    EXPECT_TRUE(board.recorder.trails[1].showSparkles);
    EXPECT_FALSE(board.recorder.trails[2].showSparkles);
    EXPECT_EQ(board.rules.SparkleCount(), 2);
    board.ArriveAll();  // every arrival counts down, sparkling or not
    // Two sparkling trails raised the count to 2 and three arrivals lower it by 3, so it ends at
    // -1.
    EXPECT_EQ(board.rules.SparkleCount(), -1);
    board.recorder.trails.clear();
    board.Stroke(1, {1, 0}, {1, 3});
    // Starting from -1, three trails may sparkle before the count reaches 2, one more than in the
    // first stroke; the fourth may not.
    EXPECT_TRUE(board.recorder.trails[2].showSparkles);
    EXPECT_FALSE(board.recorder.trails[3].showSparkles);
}

TEST(PlayRules, TrailsArrivingAfterTheMetersLeftChangeNothing)
{
    Board board({"11", "00"}, 3);
    board.rules.AttachMeters(true, true);
    // One charge fills an icon here, so a single arrival wrongly let through would show up as a
    // charge and a ready icon.
    board.rules.Hints().Reset(2, 1, 1);
    // Cell (0,1) is a hole and (0,0) a tile: one trail is bound for the mistake meter and one for
    // the hint icons when the meters are detached.
    board.Stroke(1, {0, 1}, {0, 1});
    board.Stroke(1, {0, 0}, {0, 0});
    board.rules.DetachMeters();
    board.ArriveAll();
    EXPECT_EQ(board.rules.MistakeArrivals(), 0);
    EXPECT_EQ(board.rules.Hints().Charge(1), 0);
    EXPECT_TRUE(board.recorder.readyIcons.empty());
    // The arrivals are still removed from the pending list, although they no longer feed a meter.
    EXPECT_EQ(board.rules.PendingTrailCount(), 0);
}
