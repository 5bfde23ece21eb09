// The level end and introduction screens: what they publish to their
// scripts, the progress rules they run, where each button and signal
// leads, the wait for the picture reveal and the introduction check box.
#include "ScreenTestSupport.h"

#include "controls/Checkbox.h"
#include "files/Localization.h"
#include "puzzle/ArtGrid.h"
#include "puzzle/PlayTileGrid.h"
#include "screens/LevelIntroMenu.h"
#include "screens/LevelStatusMenu.h"
#include "script/DialogMenu.h"

#include <gtest/gtest.h>

#include <random>

using namespace tilvora;
using namespace tilvora::test;

namespace {

// Runs the level end and introduction menus on a small catalogue with short inline scripts, and
// checks the progress they change and the flow calls they make. LevelStage loads this library and
// sets the constants that the progress rules depend on; a test that needs another script loads it
// over these. The complete screen tests follow the order of a real game: Finish records the
// puzzle, its answer goes into LevelCompleteMenu, and pressing OK applies the rules and opens the
// next screen. The buttons' ids "ok" and "quit" matter, because the menus find their buttons by
// them.
const char* kLibrary = R"(
  <animation name="level_complete"><add-status-button text="button_ok" x="512" y="600" id="ok"/></animation>
  <animation name="level_complete_first"><add-status-button text="button_ok" x="512" y="600" id="ok"/></animation>
  <animation name="level_complete_extra"><add-status-button text="button_ok" x="512" y="600" id="ok"/></animation>
  <animation name="level_fail">
    <add-status-button text="button_ok" x="400" y="600" id="ok"/>
    <add-status-button text="button_menu" x="600" y="600" id="quit"/>
  </animation>
)";

std::string Var(const Animator& menu, const std::string& name)
{
    const ScriptValue* value = menu.variables.Find(name);
    return value ? value->toString() : "<none>";
}

// Mode 0: an introductory set of 3 puzzles and four sets of 2, all listed;
// mode 1: two bonus sets of 2, both listed.
PuzzleCatalogue LevelCatalogue()
{
    return MakeCatalogue({{3, 2, 2, 2, 2}, {2, 2}}, {5, 2});
}

// The defaults describe a flawless minute, so a test names only the figures it cares about.
PuzzleResult Result(int mode, int set, int puzzle, int seconds = 60, int mistakes = 0, int hints = 0)
{
    PuzzleResult result;
    result.mode = mode;
    result.set = set;
    result.puzzle = puzzle;
    result.seconds = seconds;
    result.mistakes = mistakes;
    result.hintsUsed = hints;
    return result;
}

struct LevelStage : ScreenStage {
    LevelStage()
    {
        Library(kLibrary);
        Catalogue(LevelCatalogue());
        // Counts the introductory puzzles with a journal: puzzles 0 and 1 of set 0 get the "first"
        // script, puzzle 2 the ordinary one.
        SetConstant("puzzles_with_journal", ScriptValue(2));
        // The fail screen counts the sets below this as introductory: 0 and 1 are, 2 is not.
        SetConstant("max_intro_set", ScriptValue(2));
        // A count of sets, so with 3 it is set 2 whose completion opens the bonus.
        SetConstant("sets_before_extra_puzzles", ScriptValue(3));
    }
    // The play screen's part: the finish recorded, answering first completion.
    bool Finish(int mode, int set, int puzzle)
    {
        return player.RecordPuzzleFinished(GameCatalogue(), mode, set, puzzle, 6000);
    }
};

}  // namespace

TEST(LevelScreens, CompleteScreenPublishesTheResultsAndRecordsTheGameQuality)
{
    LevelStage stage;
    // Filled with whole minutes and the remaining seconds: 125 seconds are 2 and 5, shown as
    // "2:05".
    stage.host.texts = {{"complete_time", "%d:%02d"},
                        {"complete_mistakes", "Mistakes: %d"},
                        {"complete_hints", "Hints: %d"},
                        {"set002", "The Garden"}};
    // The set texts are global, so they are cleared before and after to keep other tests out of
    // this one and this one out of them.
    ClearSetTexts();
    AddPuzzleText("set002", "first text");
    // The texts are taken in the order they were added: puzzle 1 gets this second one.
    AddPuzzleText("set002", "second text");
    // An earlier solve without hints and without mistakes.
    PuzzleProgress* record = stage.player.FindPuzzle(0, 2, 1);
    ASSERT_NE(record, nullptr);
    record->completed = true;
    record->withoutHints = true;
    record->withoutMistakes = true;
    // The set's name is the key both to its title and to its puzzle texts, so it has to match the
    // key used above.
    GameCatalogue().sets[0][2].name = "set002";

    auto* menu = stage.Show(new LevelCompleteMenu(Result(0, 2, 1, 125, 2, 0), nullptr, false));
    EXPECT_EQ(Var(*menu, "puzzle_name"), "m0s2p1");
    EXPECT_EQ(Var(*menu, "puzzle_time"), "2:05");
    EXPECT_EQ(Var(*menu, "puzzle_mistakes"), "Mistakes: 2");
    EXPECT_EQ(Var(*menu, "puzzle_hints"), "Hints: 0");
    EXPECT_EQ(Var(*menu, "puzzle_info"), "second text");
    EXPECT_EQ(Var(*menu, "set_name"), "The Garden");
    // The "was" values describe the earlier solve, so the menu must read them before it writes
    // this game's record. Here mistakes go from none to two: was_without_mistakes is true while
    // without_mistakes is false.
    EXPECT_EQ(Var(*menu, "was_completed"), "true");
    EXPECT_EQ(Var(*menu, "was_without_hints"), "true");
    EXPECT_EQ(Var(*menu, "was_without_mistakes"), "true");
    EXPECT_EQ(Var(*menu, "without_hints"), "true");
    EXPECT_EQ(Var(*menu, "without_mistakes"), "false");
    EXPECT_EQ(Var(*menu, "is_completed"), "false");
    // This game's record replaces the earlier one, and the list is saved.
    EXPECT_TRUE(record->withoutHints);
    EXPECT_FALSE(record->withoutMistakes);
    EXPECT_EQ(stage.flow.saves, 1);
    ClearSetTexts();
}

TEST(LevelScreens, CompleteScreenScriptDependsOnModeSetAndJournalPuzzles)
{
    LevelStage stage;
    struct Case {
        int mode, set, puzzle;
        const char* script;
    };
    // Mode 1 gets the extra script in both of its cases. In mode 0 the "first" script belongs to
    // the journal puzzles of set 0, so the same set also yields the ordinary one.
    const Case cases[] = {
        {1, 0, 0, "level_complete_extra"}, {1, 1, 1, "level_complete_extra"}, {0, 2, 0, "level_complete"},
        {0, 0, 1, "level_complete_first"}, {0, 0, 2, "level_complete"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelCompleteMenu::ScriptFor(c.mode, c.set, c.puzzle), c.script) << c.mode << c.set << c.puzzle;
}

TEST(LevelScreens, CompleteScreenOkLeadsByProgress)
{
    struct Case {
        int mode, set, puzzle;
        bool replay;  // completed before
        const char* leadsTo;
    };
    // The numbers after "select" start with mode, set and the puzzle just played. The cases show
    // the priority: the introductory set and replays are settled before the general rules for a
    // finished puzzle.
    const Case cases[] = {
        {0, 0, 0, false, "play 0 0 1"},           // introductory set: straight to the next puzzle
        {0, 0, 2, false, "loading -1"},           // introductory set done: the next set loads
        {0, 3, 1, true, "loading -1"},            // replaying a completed puzzle
        {0, 2, 0, false, "select 0 2 0 0"},       // a first completion
        {0, 2, 1, false, "select 0 2 1 0"},       // the last of a set, not the last set
        {0, 4, 1, false, "story-final"},          // the last puzzle of the last set
        {1, 1, 1, false, "sets 1"},               // the last puzzle of a bonus set
    };
    for (const Case& c : cases) {
        // A new stage for each case, since every finish changes the player's progress.
        LevelStage stage;
        // Recorded once already, so the Finish below answers false, as it does for a replay.
        if (c.replay)
            stage.Finish(c.mode, c.set, c.puzzle);
        if (c.replay)
            stage.player.FindPuzzle(c.mode, c.set, c.puzzle)->completed = true;
        const bool first = stage.Finish(c.mode, c.set, c.puzzle);
        EXPECT_EQ(first, !c.replay);
        auto* menu = stage.Show(new LevelCompleteMenu(Result(c.mode, c.set, c.puzzle), nullptr, first));
        ASSERT_GE(menu->OkButtonId(), 0);
        // The complete scripts place no quit button, and -1 says so.
        EXPECT_EQ(menu->QuitButtonId(), -1);
        menu->ButtonPressed(menu->OkButtonId());
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{c.leadsTo}) << c.mode << c.set << c.puzzle;
        EXPECT_TRUE(menu->IsRemoveRequested());
        // Pressing again leads nowhere else.
        menu->ButtonPressed(menu->OkButtonId());
        EXPECT_EQ(stage.flow.calls.size(), 1u);

        PlayerState& player = stage.player;
        if (c.mode == 0 && c.set == 0) {
            EXPECT_TRUE(player.FindPuzzle(0, 0, c.puzzle)->completed);
            if (c.puzzle < 2) {
                // The value counts open puzzles: after puzzle 0 it is 2, so puzzles 0 and 1 can be
                // played.
                EXPECT_EQ(player.FindSet(0, 0)->unlock, c.puzzle + 2);
            } else {
                // The introductory set is done, so the first map set gets one open puzzle and
                // becomes the current one.
                EXPECT_EQ(player.FindSet(0, 1)->unlock, 1);
                EXPECT_EQ(player.currentCountry, 1);
            }
        } else {
            // Outside the introductory set the player stays at the mode and set just played.
            EXPECT_EQ(player.currentMode, c.mode);
            EXPECT_EQ(player.currentCountry, c.set);
            EXPECT_TRUE(player.FindPuzzle(c.mode, c.set, c.puzzle)->completed);
        }
    }
}

TEST(LevelScreens, FinishingALastPuzzleOpensOnePuzzleOfTheNextSet)
{
    LevelStage stage;
    const bool first = stage.Finish(0, 2, 1);
    auto* menu = stage.Show(new LevelCompleteMenu(Result(0, 2, 1), nullptr, first));
    // Read after Finish and after the screen is up, so the step seen below can come from nothing
    // but the OK button.
    const int before = stage.player.FindSet(0, 3)->unlock;
    menu->ButtonPressed(menu->OkButtonId());
    EXPECT_EQ(stage.player.FindSet(0, 3)->unlock, before + 1);
}

TEST(LevelScreens, SummaryShownOpensTheBonusOnce)
{
    LevelStage stage;
    // Sends the signal twice on purpose; the second must not open another bonus puzzle.
    stage.Library(R"(<animation name="level_complete">
        <add-status-button text="button_ok" x="512" y="600" id="ok"/>
        <signal message="summary_shown"/><signal message="summary_shown"/></animation>)");
    // Set 2 is the third set: finishing it opens the first bonus set.
    stage.Finish(0, 2, 0);
    const bool first = stage.Finish(0, 2, 1);
    ASSERT_TRUE(first);
    // Read before Show, because the script sends its signals as soon as the menu is shown.
    const int before = stage.player.FindSet(1, 0)->unlock;
    auto* menu = stage.Show(new LevelCompleteMenu(Result(0, 2, 1), nullptr, first));
    EXPECT_EQ(stage.player.FindSet(1, 0)->unlock, before + 1);
    // The player is told of the bonus by a notice, which is searched for among all shown menus
    // because it lies over the summary.
    bool noticeShown = false;
    for (Menu* shown : stage.menuHost.ShownMenus())
        noticeShown = noticeShown || dynamic_cast<NoticeMenu*>(shown) != nullptr;
    EXPECT_TRUE(noticeShown);
    (void)menu;

    // A replay of the same puzzle opens nothing.
    LevelStage again;
    again.Library(R"(<animation name="level_complete"><signal message="summary_shown"/></animation>)");
    again.Finish(0, 2, 1);
    // Read after Finish, so whatever the recording itself changed is not counted against the menu.
    const int unlock = again.player.FindSet(1, 0)->unlock;
    // The last argument is what makes this a replay: with false the same signal must leave the
    // bonus alone.
    again.Show(new LevelCompleteMenu(Result(0, 2, 1), nullptr, false));
    EXPECT_EQ(again.player.FindSet(1, 0)->unlock, unlock);
}

TEST(LevelScreens, WaitForArtHoldsTheScriptUntilTheRevealEnds)
{
    LevelStage stage;
    stage.Library(R"(<animation name="level_complete"><wait-for-art/><define revealed="true"/></animation>)");
    SetConstant("art_reveal_delay", ScriptValue(5));
    SetConstant("art_reveal_speed", ScriptValue(10));

    // The board needs a host, but no stroke is played here, so every answer is empty.
    class Host : public PlayBoardHost {
    public:
        FPoint HintTrailTarget(int) override { return {}; }
        FPoint MistakeTrailTarget(int) override { return {}; }
        WidgetContainer* TrailLayer() override { return nullptr; }
        void BoardFinished() override {}
        void SwitchTool() override {}
        bool FirstTime(const std::string&) override { return false; }
        void ShowNotice(const std::string&) override {}
        void PlaySound(const std::string&) override {}
    } host;
    // A fixed seed makes every run the same.
    std::mt19937 random(3);
    const PuzzleInfo& puzzle = *GameCatalogue().GetPuzzleInfo(0, 2, 0);
    PlayTileGrid board(puzzle, GridSettings(), host, random, 768);
    // The picture board lies on the play screen until the complete screen takes it.
    auto* playScreen = new Widget();
    stage.manager.AddWidget(playScreen);
    auto* art = new PlayArtGrid(puzzle, board, random, 768);
    // A position other than the origin, so that the hand-over below can be seen to keep it.
    art->Move(300, 200);
    playScreen->AddWidget(art);

    auto* menu = stage.Show(new LevelCompleteMenu(Result(0, 2, 0), art, true));
    ASSERT_EQ(menu->Art(), art);
    Widget* holder = dynamic_cast<Widget*>(menu->FindObjectByName("art"));
    ASSERT_NE(holder, nullptr);
    // The menu moves the picture into a holder that takes over its place: the holder stands at
    // 300, 200 and the picture at 0 within it, so nothing jumps on the screen.
    EXPECT_EQ(art->GetParent(), holder);
    EXPECT_EQ(holder->GetX(), 300);
    EXPECT_EQ(holder->GetY(), 200);
    EXPECT_EQ(art->GetX(), 0);

    EXPECT_EQ(menu->waitState, LevelCompleteMenu::kWaitForArt);
    while (!art->HasFinished()) {
        // As long as the reveal runs, the script must not get past its wait; the clock is printed
        // to show when it did.
        EXPECT_EQ(Var(*menu, "revealed"), "<none>") << art->Clock();
        stage.Ticks(1);
    }
    // The script goes on in the tick after the one that ended the reveal.
    stage.Ticks(1);
    EXPECT_EQ(Var(*menu, "revealed"), "true");
}

TEST(LevelScreens, FailScreenPublishesIntroAndBonusAndLeadsBackOrRetries)
{
    struct Case {
        int mode, set;
        const char* intro;
        const char* bonus;
        const char* quitLeadsTo;
    };
    // Set 0 of mode 1 is not introductory although its index is below the limit, so the mode
    // counts as well. Quitting gives -1 for the puzzle just played; a bonus game leads back to the
    // list of sets.
    const Case cases[] = {
        {0, 0, "true", "false", "select 0 0 -1 0"},
        {0, 1, "true", "false", "select 0 1 -1 0"},
        {0, 2, "false", "false", "select 0 2 -1 0"},
        {1, 0, "false", "true", "sets 1"},
    };
    for (const Case& c : cases) {
        LevelStage stage;
        auto* menu = stage.Show(new LevelFailMenu(Result(c.mode, c.set, 1, 30, 3, 1)));
        EXPECT_EQ(Var(*menu, "intro"), c.intro) << c.mode << c.set;
        EXPECT_EQ(Var(*menu, "bonus"), c.bonus) << c.mode << c.set;
        ASSERT_GE(menu->QuitButtonId(), 0);
        menu->ButtonPressed(menu->QuitButtonId());
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{c.quitLeadsTo});

        // Retrying closes the play screen under the fail screen.
        LevelStage retry;
        // Stands in for the play screen, which must not be left beneath the new game.
        auto* playScreen = retry.Show(new InterpreterMenu("play"));
        auto* again = retry.Show(new LevelFailMenu(Result(c.mode, c.set, 1)));
        ASSERT_TRUE(retry.IsShown(playScreen));
        again->ButtonPressed(again->OkButtonId());
        // The same puzzle again: index 1 of the same mode and set.
        EXPECT_EQ(retry.flow.calls, std::vector<std::string>{"play " + std::to_string(c.mode) + " " +
                                                             std::to_string(c.set) + " 1"});
        EXPECT_TRUE(again->IsRemoveRequested());
        EXPECT_TRUE(playScreen->IsRemoveRequested());
    }
}

TEST(LevelScreens, StatusButtonIsCentredOnItsPosition)
{
    LevelStage stage;
    auto* menu = stage.Show(new LevelFailMenu(Result(0, 2, 0)));
    Widget* ok = dynamic_cast<Widget*>(menu->FindObjectByName("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetId(), menu->OkButtonId());
    // The script's x is the button's centre, while its y is the top edge: 400 is the middle and
    // 600 the top.
    EXPECT_FLOAT_EQ(ok->GetX() + ok->GetWidth() / 2.0f, 400.0f);
    EXPECT_FLOAT_EQ(ok->GetY(), 600.0f);
}

TEST(LevelScreens, IntroWithoutScriptGoesStraightToPlay)
{
    LevelStage stage;
    // The name counts from 1, so set 1 and puzzle 2 give "intro_2_3".
    EXPECT_EQ(LevelIntroMenu::ScriptFor(1, 2), "intro_2_3");
    // The library has no such animation, so the menu must pass on to the puzzle at once and not
    // wait for a script that never runs.
    auto* menu = stage.Show(new LevelIntroMenu(0, 1, 2));
    EXPECT_TRUE(menu->IsRemoveRequested());
    EXPECT_FALSE(stage.IsShown(menu));
    EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"play 0 1 2"});
}

TEST(LevelScreens, IntroCheckboxSwitchesTipsAndOkPlays)
{
    LevelStage stage;
    stage.Library(R"(<animation name="intro_2_3"><checkbox x="100" y="500"/></animation>)");
    for (bool tipsOff : {false, true}) {
        stage.flow.calls.clear();
        // Set before the menu is made, because the check box takes its first state from it.
        stage.player.disableTips = tipsOff;
        auto* menu = stage.Show(new LevelIntroMenu(0, 1, 2));
        EXPECT_FALSE(menu->IsRemoveRequested());
        Checkbox* box = menu->GetCheckbox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetX(), 100);
        EXPECT_EQ(box->GetY(), 500);
        EXPECT_EQ(box->IsChecked(), tipsOff);
        // The player's flag has to follow the box at once, and the change alone must not start the
        // puzzle.
        box->SetChecked(!tipsOff, true);
        EXPECT_EQ(stage.player.disableTips, !tipsOff);
        EXPECT_TRUE(stage.flow.calls.empty());

        // The OK arrives here as a signal carrying the menu's own id, and not as a button press.
        menu->AnimationSignal(menu->GetId(), "ok");
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"play 0 1 2"});
        EXPECT_TRUE(menu->IsRemoveRequested());
        // Lets the closed menu go before the second pass shows a new one.
        stage.app.Flush();
    }
}
