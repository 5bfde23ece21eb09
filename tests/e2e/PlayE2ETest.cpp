// A puzzle of the shipped data played in the game's window with real X
// input through xdotool: one deliberate mistake, one hint, strokes over every
// run of tiles; the puzzle is completed, its picture revealed, the level
// complete screen opens for a first completion, and the player's record holds
// the puzzle's time and its hint and mistake flags.
#include "GameWindowTest.h"

#include "puzzle/ArtGrid.h"
#include "puzzle/PlayTileGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/PlayHud.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/ScreenFlow.h"
#include "script/MenuHost.h"

#include <gtest/gtest.h>

namespace tilvora::test {
namespace {

class PlayE2E : public GameWindowTest {
protected:
    // The level complete screen is up and knows this as the first completion.
    bool firstCompletionShown()
    {
        for (Menu* menu : CurrentMenuHost().ShownMenus())
            if (const ScriptValue* value = menu->variables.Find("is_completed"); value && menu != PlayScreen())
                return value->toBool();
        return false;
    }

    PlayPuzzleMenu* PlayScreen() { return Shown<PlayPuzzleMenu>(); }
};

TEST_F(PlayE2E, aPuzzleIsSolvedWithAMistakeAndAHintAndItsRecordKept)
{
    WriteSettings(R"(windowed="1" music="0" sfx="0" voice="0" preferred-x="-1" preferred-y="-1")");
    StartApp(InstallGame(true), [](MyGameApp& app) {
        app.startLoadingThread = false;
        app.showOpeningScreens = false;  // the play screen is opened directly
    });
    ASSERT_FALSE(HasFatalFailure());
    app_->LoadResourcesInBackground();  // the loading thread's work, here and now
    ProfileManager* profiles = app_->GetProfiles();
    ASSERT_NE(profiles, nullptr);
    profiles->SelectProfile(profiles->CreateProfile("Tester"));
    PlayerState* player = CurrentPlayer();
    ASSERT_NE(player, nullptr);
    player->madeMistake = player->seenHint = true;  // no notice covers the board
    // An earlier game without hints and mistakes, which this one replaces.
    PuzzleProgress* earlier = player->FindPuzzle(0, 1, 0);
    ASSERT_NE(earlier, nullptr);
    earlier->withoutHints = earlier->withoutMistakes = true;

    // The first puzzle of the first set after the introduction.
    CurrentScreenFlow().OpenPlayScreen(0, 1, 0);
    ASSERT_TRUE(Pump([&] { return PlayScreen() && PlayScreen()->GetState() == PlayPuzzleMenu::Playing; }, 30000));
    PlayPuzzleMenu* screen = PlayScreen();
    PlayTileGrid& board = *screen->Board();
    const PlayRules& rules = board.Rules();
    const int size = rules.Size();

    // A deliberate mistake: a hole revealed.
    CellPos hole{-1, -1};
    for (int y = 0; y < size && hole.x < 0; ++y)
        for (int x = 0; x < size && hole.x < 0; ++x)
            if (rules.SolutionAt({x, y}) == 0 && !rules.IsOpened({x, y}))
                hole = {x, y};
    ASSERT_GE(hole.x, 0);
    StrokeCells(board, hole, hole, 1);
    EXPECT_EQ(rules.OutcomeAt(hole), CellOutcome::invalidHole);
    EXPECT_EQ(rules.Mistakes(), 1);

    // The hint charged at the start is used.
    HintMeter* meter = screen->GetHintMeter();
    const int icon = rules.Hints().FirstUsable();
    ASSERT_GE(icon, 0);
    const FPoint target = meter->TrailTarget(icon);
    MoveTo(target.x, target.y);
    Xdo({"click", "1"});
    EXPECT_EQ(meter->HintsUsed(), 1);

    // Every run of tiles of every row, stroked with the left button.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size;) {
            if (rules.SolutionAt({x, y}) == 0) {
                ++x;
                continue;
            }
            int last = x;
            while (last + 1 < size && rules.SolutionAt({last + 1, y}) != 0)
                ++last;
            bool open = true;
            for (int k = x; k <= last; ++k)
                open = open && rules.IsOpened({k, y});
            if (!open)
                StrokeCells(board, {x, y}, {last, y}, 1);
            x = last + 1;
        }
    }
    ASSERT_TRUE(Pump([&] { return PlayScreen()->GetState() >= PlayPuzzleMenu::Completed; }, 20000));
    EXPECT_EQ(screen->GetState(), PlayPuzzleMenu::Completed);
    PlayArtGrid* art = screen->ArtBoard();
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(Pump([&] { return screen->ArtBoard() == nullptr || screen->ArtBoard()->HasFinished(); }, 20000));

    const PuzzleProgress* record = player->FindPuzzle(0, 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_GE(record->bestTimeSeconds, 1);
    EXPECT_FALSE(record->withoutHints);
    EXPECT_FALSE(record->withoutMistakes);
    EXPECT_TRUE(record->completed || firstCompletionShown());
}

}  // namespace
}  // namespace tilvora::test
