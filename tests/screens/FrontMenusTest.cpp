// The script-run front-end screens and the confirmations: what each gives
// its script, which actions it handles and where each leads.
#include "FrontEndTestSupport.h"

#include "screens/ConfirmMenus.h"
#include "screens/InfoMenus.h"
#include "screens/MainMenu.h"
#include "screens/StoryMenus.h"
#include "script/Transition.h"

namespace tilvora::test {
namespace {

using Calls = std::vector<std::string>;

// Opens each front-end menu or confirmation on FrontFixture, sends it script actions through
// DoAction, and then looks at two things: the lines RecordingFlow noted and which menus are still
// shown. Tests that loop over a table and show menus clear the recorded calls before each case and
// remove all widgets after it, so no case sees another's leftovers. Flag reads a script variable
// as a boolean and takes an unset one as false, so expecting false does not prove that the menu
// set it.
bool Flag(const Animator& menu, const std::string& name)
{
    const ScriptValue* value = menu.variables.Find(name);
    return value && value->toBool();
}

TEST_F(FrontFixture, MainMenuTellsItsScriptWhetherTheBonusSetsAreLocked)
{
    struct Case {
        const char* what;
        bool player;
        int bonusRecords;  // set records kept in mode 1
        int firstBonusUnlock;
        bool locked;
    };
    const Case cases[] = {
        {"no player", false, 0, 0, true},
        {"no bonus record", true, 0, 0, true},
        {"first bonus set closed", true, 1, 0, true},
        {"first bonus set open", true, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Drops the player the case before may have selected, so each case begins without one.
        ForgetCurrentPlayer(CurrentPlayer());
        if (c.player) {
            PlayerState& player = NewPlayer(std::string("P") + c.what[0]);
            // Sets how many bonus set records the profile holds. With zero the list is empty, and
            // the menu has to report the lock without a first record to look at.
            player.progress[1].resize(c.bonusRecords);
            // An empty list has no first record to write to.
            if (c.bonusRecords > 0)
                player.progress[1][0].unlock = c.firstBonusUnlock;
        }
        for (bool fromMap : {false, true}) {
            // Built on the stack and never shown: the variables must be there as soon as the
            // constructor is done. Both values of fromMap are tried, since the lock must not
            // depend on it.
            MainMenu menu(fromMap);
            EXPECT_EQ(Flag(menu, "lock_bonus"), c.locked) << c.what;
            EXPECT_EQ(Flag(menu, "from_map"), fromMap) << c.what;
            EXPECT_TRUE(menu.wantsTransition);
            EXPECT_FALSE(menu.GetPauseWhenCovered());
        }
    }
}

TEST_F(FrontFixture, MainMenuActionsLeadToTheirScreens)
{
    struct Case {
        const char* action;
        Calls calls;
        // Whether the main menu goes away. Options and the quit question leave it standing, and
        // "close" is ignored altogether.
        bool removed;
    };
    const Case cases[] = {
        {"player_select_link", {"player select"}, true},
        {"play", {"leave main menu"}, true},
        {"bonus", {"select set 1"}, true},
        {"tips", {"tips"}, true},
        {"credits", {"credits"}, true},
        {"options", {"options main-menu 0 0"}, false},
        {"quit", {"confirm quit"}, false},
        {"close", {}, false},
    };
    for (const Case& c : cases) {
        flow.calls.clear();
        MainMenu* menu = Show(new MainMenu(false));
        menu->DoAction(c.action, "", 0);
        EXPECT_EQ(flow.calls, c.calls) << c.action;
        EXPECT_EQ(Shown(menu), !c.removed) << c.action;
        // Cases such as "options" leave the menu up, so it is removed here before the next one is
        // shown. Shown has to be asked before this, while the pointer still means that menu.
        manager.RemoveAllWidgets();
        app.Flush();
    }
}

TEST_F(FrontFixture, MainMenuFromTheMapPlaysItsOwnTransition)
{
    // The transition is looked up in the script library by this name, so it has to be loaded
    // before GetTransition is called.
    Library(R"(<animation name="mainmenu_transition"><wait time="100"/></animation>)");
    auto* fromMap = new MainMenu(true);
    std::unique_ptr<Menu> transition(fromMap->GetTransition());  // owns the menu until it is shown
    auto* own = dynamic_cast<Transition*>(transition.get());
    ASSERT_NE(own, nullptr);
    // Compares pointers: the transition plays the library's own animation, not another of the same
    // content.
    EXPECT_EQ(own->Current(), FindAnimation("mainmenu_transition"));
    // It stays above the menu it shows, which becomes the current menu.
    EXPECT_FALSE(own->GetPauseWhenCovered());
    // Opened otherwise, the host's default (the base host: the menu itself).
    MainMenu* plain = new MainMenu(false);
    // Here the answer is the menu itself and no second object, so the one delete below frees
    // everything.
    EXPECT_EQ(plain->GetTransition(), plain);
    delete plain;
}

TEST_F(FrontFixture, TipsAndCreditsLeadBackToTheMainMenu)
{
    // Takes hours and minutes: 3 and 7 give "3 h 07 min", where %02d supplies the leading zero.
    host.texts["credits_time"] = "%d h %02d min";
    options.version = "v1.1";
    PlayerState& player = NewPlayer("Ann");
    player.hours = 3;
    player.minutes = 7;

    TipsMenu* tips = Show(new TipsMenu());
    EXPECT_TRUE(tips->wantsTransition);
    tips->DoAction("mainmenu", "", 0);
    EXPECT_FALSE(Shown(tips));

    CreditsMenu* credits = Show(new CreditsMenu());
    EXPECT_TRUE(credits->wantsTransition);
    EXPECT_EQ(Var(*credits, "time"), "3 h 07 min");
    EXPECT_EQ(Var(*credits, "version"), "v1.1");
    // An action the credits do not know must neither close them nor reach the flow.
    credits->DoAction("nothing", "", 0);
    EXPECT_TRUE(Shown(credits));
    credits->DoAction("mainmenu", "", 0);
    EXPECT_FALSE(Shown(credits));
    // The credits save before they run.
    EXPECT_EQ(flow.calls, (Calls{"main menu", "save", "main menu"}));
    // Two entries, because nothing closes the first placeholder: one was opened by the tips, the
    // other by the credits.
    EXPECT_EQ(StandingScreens(), (Calls{"main menu", "main menu"}));
}

TEST_F(FrontFixture, StoryIntroMarksTheStoryToldAndAsksOnceAboutTheTutorial)
{
    // The name has to fill both places, and a name with a space in it must come through whole.
    host.texts["intro_letter_start"] = "Dear %s, yes you, %s.";
    host.texts["intro_letter_end"] = "Yours, for %s";
    PlayerState& player = NewPlayer("Ann Lee");
    ASSERT_FALSE(player.progress[0][0].introduced);

    StoryIntroMenu* story = Show(new StoryIntroMenu());
    EXPECT_TRUE(story->wantsTransition);
    EXPECT_EQ(Var(*story, "letter_start"), "Dear Ann Lee, yes you, Ann Lee.");
    EXPECT_EQ(Var(*story, "letter_end"), "Yours, for Ann Lee");
    story->DoAction("ok", "", 0);
    // The second "ok" must do nothing: the calls below hold one save and one question.
    story->DoAction("ok", "", 0);
    EXPECT_TRUE(player.progress[0][0].introduced);
    EXPECT_EQ(flow.calls, (Calls{"save", "confirm tutorial"}));
    // The tutorial question closes the story.
    EXPECT_TRUE(Shown(story));
}

TEST_F(FrontFixture, StoryFinalLeadsToTheCredits)
{
    host.texts["final_letter_start"] = "Farewell, %s";
    // Has no place for the name, so it must come through unchanged.
    host.texts["final_letter_end"] = "The end";
    NewPlayer("Ann");
    StoryFinalMenu* story = Show(new StoryFinalMenu());
    EXPECT_EQ(Var(*story, "letter_start"), "Farewell, Ann");
    EXPECT_EQ(Var(*story, "letter_end"), "The end");
    story->DoAction("ok", "", 0);
    EXPECT_EQ(flow.calls, (Calls{"credits"}));
    EXPECT_FALSE(Shown(story));
}

TEST_F(FrontFixture, ConfirmationsGiveTheirScriptTitleTextAndButtonNames)
{
    host.texts["delete_text"] = "Delete %s for good?";
    struct Case {
        // The menus are never shown, so the table owns them and the test reads what their
        // constructors published.
        std::unique_ptr<ConfirmMenu> menu;
        const char* title;
        const char* text;
        const char* ok;
        const char* cancel;
    };
    // Titles and texts arrive localised, so a key without a text of its own shows in angle
    // brackets; the button names stay plain keys. Leaving for the puzzle list is worded by mode:
    // the desk for mode 1, the museum for mode 0.
    Case cases[] = {
        {std::make_unique<ConfirmMainMenu>(nullptr), "<return_to_menu_title>", "<return_to_menu_text>", "button_menu",
         "button_cancel"},
        {std::make_unique<ConfirmQuitMenu>(), "<quit_title>", "<quit_text>", "button_quit", "button_cancel"},
        {std::make_unique<ConfirmDeleteMenu>("Ann", nullptr), "<delete_title>", "Delete Ann for good?",
         "button_delete", "button_cancel"},
        {std::make_unique<ConfirmPuzzleSelectMenu>(1, 0, nullptr), "<return_to_desk_title>", "<return_to_desk_text>",
         "button_desk", "button_cancel"},
        {std::make_unique<ConfirmPuzzleSelectMenu>(0, 2, nullptr), "<return_to_museum_title>",
         "<return_to_museum_text>", "button_museum", "button_cancel"},
        {std::make_unique<ConfirmTutorialMenu>(), "<confirm_tutorial_title>", "<confirm_tutorial_text>", "button_yes",
         "button_no"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Var(*c.menu, "title"), c.title);
        EXPECT_EQ(Var(*c.menu, "text"), c.text) << c.title;
        EXPECT_EQ(Var(*c.menu, "ok_text"), c.ok) << c.title;
        EXPECT_EQ(Var(*c.menu, "cancel_text"), c.cancel) << c.title;
    }
}

TEST_F(FrontFixture, LeavingAGameStopsTheSoundsAndClosesEveryMenuButTheNextScreen)
{
    struct Case {
        const char* what;
        // A function rather than a finished menu, because the covered menu is made anew for each
        // case and must exist first.
        std::function<ConfirmMenu*(Menu* covered)> make;
        // For the puzzle select screen the numbers are mode, set, the puzzle just played and the
        // default transition: "1 3 -1 1" is set 3 of mode 1, no puzzle just played, default
        // transition on.
        const char* next;
    };
    const Case cases[] = {
        {"main menu", [](Menu* covered) { return new ConfirmMainMenu(covered); }, "main menu"},
        {"bonus list", [](Menu* covered) { return new ConfirmPuzzleSelectMenu(1, 3, covered); },
         "puzzle select 1 3 -1 1"},
        {"map set", [](Menu* covered) { return new ConfirmPuzzleSelectMenu(0, 2, covered); },
         "puzzle select 0 2 -1 1"},
    };
    for (const Case& c : cases) {
        flow.calls.clear();
        // The stops are counted for each case, so earlier lines have to go.
        log.lines.clear();
        Menu* game = Show(new InterpreterMenu(""));
        // The confirmation is never told of this menu. That it closes too shows that every menu
        // goes, not just the covered one.
        Menu* overlay = Show(new InterpreterMenu(""));
        ConfirmMenu* confirm = Show(c.make(game));
        confirm->DoAction("ok", "", 0);
        EXPECT_EQ(flow.calls, Calls{c.next}) << c.what;
        EXPECT_EQ(Lines("stop all sounds").size(), 1u) << c.what;
        EXPECT_FALSE(Shown(game)) << c.what;
        EXPECT_FALSE(Shown(overlay)) << c.what;
        EXPECT_FALSE(Shown(confirm)) << c.what;
        // The next screen has to be the sole survivor, so closing the menus must not take it
        // along.
        EXPECT_EQ(StandingScreens(), Calls{c.next}) << c.what;
        manager.RemoveAllWidgets();
        app.Flush();
    }
}

TEST_F(FrontFixture, CancelClosesAndQuitQuits)
{
    Menu* game = Show(new InterpreterMenu(""));
    ConfirmMenu* back = Show(new ConfirmMainMenu(game));
    // For a confirmation "close" is the cancel answer; it removes the question and leaves the
    // covered game alone.
    back->DoAction("close", "", 0);
    Ticks(1);
    EXPECT_FALSE(Shown(back));
    EXPECT_TRUE(Shown(game));
    EXPECT_TRUE(flow.calls.empty());

    ConfirmMenu* quit = Show(new ConfirmQuitMenu());
    quit->DoAction("ok", "", 0);
    // The calls were not cleared after the cancel, so a single entry also shows that cancelling
    // added none.
    EXPECT_EQ(flow.calls, Calls{"quit"});
}

TEST_F(FrontFixture, TutorialYesPlaysTheFirstPuzzleAfterClosingEverything)
{
    NewPlayer("Ann");
    Menu* story = Show(new StoryIntroMenu());
    ConfirmMenu* question = Show(new ConfirmTutorialMenu());
    question->DoAction("ok", "", 0);
    // A second press before any tick must not start the puzzle twice.
    question->DoAction("ok", "", 0);
    EXPECT_EQ(flow.calls, Calls{"play 0 0 0"});
    EXPECT_FALSE(Shown(story));
    EXPECT_FALSE(Shown(question));
    EXPECT_EQ(StandingScreens(), Calls{"play 0 0 0"});
}

TEST_F(FrontFixture, TutorialNoCompletesTheIntroductorySetAndOpensTheFirstMapSet)
{
    PlayerState& player = NewPlayer("Ann");
    // The answer has to bring the list back to the catalogue's three puzzles before it marks them
    // completed.
    player.progress[0][0].puzzles.resize(1);  // a profile from an older data set
    // Starts from the bonus mode so that the return to mode 0 can be seen.
    player.currentMode = 1;
    Menu* story = Show(new StoryIntroMenu());
    ConfirmMenu* question = Show(new ConfirmTutorialMenu());
    // "close" is the No answer; the repeat must neither save nor open the next set again.
    question->DoAction("close", "", 0);
    question->DoAction("close", "", 0);

    const SetProgress& intro = player.progress[0][0];
    // The size is asserted first, because the loop below would also pass on a list that is too
    // short.
    ASSERT_EQ(intro.puzzles.size(), 3u);
    for (const PuzzleProgress& puzzle : intro.puzzles)
        EXPECT_TRUE(puzzle.completed);
    // All three introductory puzzles are open, the first map set has one, and the set after it
    // stays shut.
    EXPECT_EQ(intro.unlock, 3);
    EXPECT_EQ(player.progress[0][1].unlock, 1);
    EXPECT_EQ(player.progress[0][2].unlock, 0);
    EXPECT_EQ(player.currentCountry, 1);
    EXPECT_EQ(player.currentMode, 0);
    // The order matters: the changed progress is saved before the next screen opens. The -1 stands
    // where a puzzle index would be.
    EXPECT_EQ(flow.calls, (Calls{"save", "set loading -1"}));
    EXPECT_FALSE(Shown(story));
    EXPECT_FALSE(Shown(question));
    EXPECT_EQ(StandingScreens(), Calls{"set loading -1"});
}

}  // namespace
}  // namespace tilvora::test
