// Tutorial targets driving the play rules as the tutorial board does.
#include "puzzle/TutorialTargets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

// The hooks a tutorial board gives the rules.
class TutorialHooks : public PlayRulesListener {
public:
    // The rules pointer stays null until TutorialBoard sets it, since the rules need the hooks to
    // exist first.
    explicit TutorialHooks(int size) : targets(size) {}

    bool IsAllowed(int x, int y, StrokeKind kind, StrokeKind stroke) override
    {
        return targets.Allow({x, y}, kind, stroke);
    }
    // The verdict is reached before any cell changes, so cancelling here leaves the board
    // untouched. Notice and cancel are handled apart because a stroke can be cancelled without a
    // notice.
    void OnStrokeCommitted(CellPos start, CellPos end, CellPos step) override
    {
        const auto verdict = targets.CheckStroke(*rules, start, end, step, rules->CurrentStroke());
        if (verdict.cancel)
            rules->CancelStroke();
        if (!verdict.notice.empty())
            notices.push_back(verdict.notice);
    }
    // Counts the finished strokes that leave no target open, which stands for the tutorial moving
    // on.
    void OnStrokeFinished() override
    {
        if (targets.TargetsDone())
            ++resumed;
    }
    void OnCellChanged(CellPos, CellOutcome, int) override { ++changes; }

    TutorialTargets targets;
    PlayRules* rules = nullptr;
    std::vector<std::string> notices;
    int resumed = 0;
    int changes = 0;
};

struct TutorialBoard {
    explicit TutorialBoard(int size) : hooks(size)
    {
        PlayRulesSetup setup;
        setup.size = size;
        // Every cell is a tile, so revealing is never a mistake and marking always is.
        setup.solution.assign(size * size, 1);
        setup.tileSize = 10;
        setup.mistakeAllowance = 5;
        rules = std::make_unique<PlayRules>(setup, hooks, random);
        // This must be set before the first stroke, because OnStrokeCommitted goes through the
        // pointer.
        hooks.rules = rules.get();
        rules->SetEnabled(true);
    }

    // Button 1 reveals and -1 marks. Both ends are aimed at cell centres: with tiles of 10 pixels,
    // cell (2, 0) is pressed at (25, 5).
    void Stroke(int button, CellPos from, CellPos to)
    {
        rules->Press(button, from.x * 10 + 5, from.y * 10 + 5);
        rules->Release(to.x * 10 + 5, to.y * 10 + 5);
    }

    // The rules are given both the generator and the hooks, so they are declared last and
    // destroyed first. The fixed seed makes runs repeatable.
    std::mt19937 random{3};
    TutorialHooks hooks;
    std::unique_ptr<PlayRules> rules;
};

}  // namespace

TEST(TutorialTargets, SegmentsAreOneBasedAndCountNewTargets)
{
    TutorialTargets targets(8);
    // An end coordinate of 0 repeats the start, so this runs from (2, 4) to (2, 6), which are
    // cells (1, 3) to (1, 5) counted from zero.
    targets.AddSegment(StrokeKind::reveal, 0, 2, 4, 0, 6);
    EXPECT_EQ(targets.Remaining(), 3);
    for (int y : {3, 4, 5})
        EXPECT_EQ(targets.TargetAt({1, y}), StrokeKind::reveal);
    EXPECT_EQ(targets.TargetAt({1, 6}), StrokeKind::none);
    targets.AddSegment(StrokeKind::mark, 3, 1, 4, 3, 4);  // crosses one existing target
    EXPECT_EQ(targets.Remaining(), 5);
    EXPECT_EQ(targets.TargetAt({1, 3}), StrokeKind::mark);
    // The highest group used is 3, and groups count from 0, which makes four. After Clear() the
    // count falls back to two, not to zero.
    EXPECT_EQ(targets.FlashGroupCount(), 4);
    targets.AddSegment(StrokeKind::reveal, 0, 1, 1, 3, 8);  // neither straight nor diagonal: stops
    targets.AddSegment(StrokeKind::reveal, 0, 7, 7, 12, 7);  // runs off the board
    EXPECT_EQ(targets.TargetAt({7, 6}), StrokeKind::reveal);
    targets.Clear();
    EXPECT_EQ(targets.Remaining(), 0);
    EXPECT_EQ(targets.FlashGroupCount(), 2);
}

TEST(TutorialTargets, StrokesMustKeepToTheTargets)
{
    TutorialBoard board(6);
    board.hooks.targets.AddSegment(StrokeKind::reveal, 0, 1, 1, 3, 1);
    board.hooks.targets.AddSegment(StrokeKind::mark, 0, 1, 3, 0, 0);
    // Starts on a target, runs onto a blank cell: cancelled.
    board.Stroke(1, {1, 0}, {3, 0});
    // Reveals where a mark is asked for.
    board.Stroke(1, {0, 2}, {0, 2});
    EXPECT_EQ(board.hooks.notices, (std::vector<std::string>{"blank_tile", "incorrect_tile"}));
    EXPECT_EQ(board.hooks.changes, 0);

    board.Stroke(1, {0, 0}, {1, 0});
    EXPECT_EQ(board.hooks.changes, 2);
    EXPECT_EQ(board.hooks.resumed, 0);  // targets are left
    board.Stroke(1, {2, 0}, {2, 0});
    board.Stroke(-1, {0, 2}, {0, 2});
    EXPECT_EQ(board.hooks.targets.Remaining(), 0);
    EXPECT_EQ(board.hooks.resumed, 1);
    EXPECT_EQ(board.rules->Mistakes(), 1);  // marking a tile is still a mistake
}

TEST(TutorialTargets, AllAtOnceNeedsEveryRemainingTarget)
{
    TutorialBoard board(6);
    board.hooks.targets.AddSegment(StrokeKind::reveal, 0, 1, 1, 3, 1);
    board.hooks.targets.SetAllAtOnce(true);
    // Two of the three targets are not enough, so the stroke is dropped without a notice, and the
    // full one then succeeds.
    board.Stroke(1, {0, 0}, {1, 0});
    EXPECT_EQ(board.hooks.changes, 0);
    EXPECT_TRUE(board.hooks.notices.empty());
    board.Stroke(1, {0, 0}, {2, 0});
    EXPECT_EQ(board.hooks.changes, 3);
}

TEST(TutorialTargets, FreePlayLiftsTheRules)
{
    TutorialBoard board(4);
    board.hooks.targets.AddSegment(StrokeKind::reveal, 0, 1, 1, 0, 0);
    board.hooks.targets.SetFreePlay(true);
    board.Stroke(1, {3, 0}, {3, 3});
    EXPECT_EQ(board.hooks.changes, 4);
    EXPECT_EQ(board.hooks.targets.Remaining(), 1);  // a non-target cell counts nothing off
}

TEST(TutorialTargets, FlashGroupsTakeTurns)
{
    TutorialTargets targets(4);
    targets.AddSegment(StrokeKind::reveal, 0, 1, 1, 0, 0);
    targets.AddSegment(StrokeKind::mark, 1, 2, 1, 0, 0);
    EXPECT_EQ(targets.FlashingTarget({0, 0}), StrokeKind::reveal);
    EXPECT_EQ(targets.FlashingTarget({1, 0}), StrokeKind::none);
    int redraws = 0;
    // Each group flashes for 100 steps, and the clock asks for a redraw only when the turn passes
    // to the next group.
    for (int i = 0; i < 100; ++i)
        redraws += targets.AdvanceFlashClock();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(targets.FlashingTarget({0, 0}), StrokeKind::none);
    EXPECT_EQ(targets.FlashingTarget({1, 0}), StrokeKind::mark);
    for (int i = 0; i < 100; ++i)
        targets.AdvanceFlashClock();
    EXPECT_EQ(targets.FlashClock(), 0);  // two groups: the clock wraps at 200
    targets.Clear();
    EXPECT_EQ(targets.FlashingTarget({0, 0}), StrokeKind::none);
}

TEST(TutorialTargets, HighlightsNameCluesOfLinesThatHaveThem)
{
    ClueTables clues;
    // Row 0 has two clues and column 0 has one, while row 1 and column 1 have none.
    clues.rows = {{{1, false}, {2, false}}, {}};
    clues.columns = {{{3, false}}, {}};
    TutorialTargets targets(2);
    // The flag chooses rows or columns, and a clue index of -1 means every clue of that line.
    targets.SetHighlight(clues, true, 0, -1, true);
    EXPECT_TRUE(targets.IsHighlighted(true, 0, 0));
    EXPECT_TRUE(targets.IsHighlighted(true, 0, 1));
    targets.SetHighlight(clues, true, 0, 1, false);
    EXPECT_FALSE(targets.IsHighlighted(true, 0, 1));
    targets.SetHighlight(clues, false, 1, -1, true);  // no clues: left alone
    EXPECT_FALSE(targets.IsHighlighted(false, 1, 0));
    targets.SetHighlight(clues, false, 0, 0, true);
    EXPECT_TRUE(targets.IsHighlighted(false, 0, 0));
    EXPECT_FALSE(targets.IsHighlighted(true, 1, 0));
}
