// The play screen on the null device with a recording flow: its states from
// the scene to the level end screens, the HUD and its tools, the timer, the
// screen's script commands, its buttons and the developer code.
#include "screens/PlayPuzzleMenu.h"

#include "files/Localization.h"
#include "puzzle/ArtGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/PlayHud.h"
#include "screens/ScreenFlow.h"
#include "screens/TextboxPopup.h"
#include "screens/TutorialGrid.h"
#include "script/DialogMenu.h"
#include "script/AnimatorTestSupport.h"
#include "script/ButtonWidget.h"
#include "script/Constants.h"
#include "script/MenuHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvora;
using namespace tilvora::test;

namespace {

// The scene and the intro end quickly; cells finish a few ticks after their
// delay, trails arrive 20 ticks after theirs; the explosion signals at once.
const char* kLibrary = R"(
  <animation name="default_play"><pause time="1"/></animation>
  <animation name="intro_play"><pause time="2"/></animation>
  <animation name="play_intro">
    <init-grid-holes/>
    <add-grid x="0" y="-768" id="grid_picture"/>
    <add-hud x="300" y="0" id="hud_picture"/>
    <show-grid/>
    <remove id="grid_picture"/>
    <remove id="hud_picture"/>
    <show-numbers/>
    <wait-for-numbers/>
    <enable-grid/>
  </animation>
  <animation name="tile_solid"><pause time="delay + 3"/><persist/></animation>
  <animation name="tile_hole"><pause time="delay + 3"/><persist/></animation>
  <animation name="tile_invalid_hole"><pause time="delay + 3"/><persist/></animation>
  <animation name="tile_invalid_solid"><pause time="delay + 3"/><persist/></animation>
  <animation name="init_hole"><persist/></animation>
  <animation name="intro_number"><pause time="delay"/><persist/></animation>
  <animation name="revealed_tile"><pause time="delay + 20"/></animation>
  <animation name="incorrectly_revealed_hole"><pause time="delay + 20"/></animation>
  <animation name="incorrectly_revealed_tile"><pause time="delay + 20"/></animation>
  <animation name="explosion"><signal message="explode"/></animation>
  <animation name="fade_tile"><persist/></animation>
  <animation name="tutorial_1">
    <highlight row="1"/>
    <reveal group="0" x1="1" y1="1" x2="2" y2="0"/>
    <do-tiles/>
    <define step="1"/>
    <set reveal-mode="all"/>
    <reveal group="1" x1="1" y1="3" x2="3"/>
    <do-tiles/>
    <define step="2"/>
    <clear-tiles/>
    <popup text="Well done" lookup="false" x="10" y="20" id="words"/>
    <add-link text="Why?" x="500" y="100" width="80" popup-text="why_notice" id="why"/>
    <ok/>
    <define step="3"/>
  </animation>
)";

// Stands in for the screens that the play screen opens. Each Open call only leaves a line in
// calls, so one comparison of that vector checks which screens were asked for, in what order and
// with which mode and set.
class RecordingFlow : public ScreenFlow {
public:
    void SaveProfiles() override { ++saves; }
    bool UsesCustomCursors() override { return customCursors; }
    void OpenLevelComplete(const PuzzleResult& r, PlayArtGrid* art, bool firstCompletion) override
    {
        // The result and picture are kept beside the plain "complete" entry. OpenLevelFail stores
        // the result but leaves first and picture alone, so after a failure those two hold their
        // initial values.
        calls.push_back("complete");
        result = r;
        first = firstCompletion;
        picture = art;
    }
    void OpenLevelFail(const PuzzleResult& r) override
    {
        calls.push_back("fail");
        result = r;
    }
    void OpenOptions(const std::string& origin, int mode, int set) override
    {
        calls.push_back("options " + origin + " " + std::to_string(mode) + " " + std::to_string(set));
    }
    void OpenConfirmMainMenu(Menu* covered) override
    {
        // The " over" suffix is added when a covered menu was passed, so a caller that hands in
        // null gives a different string and fails the comparison.
        calls.push_back(std::string("confirm main menu") + (covered ? " over" : ""));
    }
    void OpenConfirmPuzzleSelect(int mode, int set, Menu* covered) override
    {
        calls.push_back("confirm puzzle select " + std::to_string(mode) + " " + std::to_string(set) +
                        (covered ? " over" : ""));
    }

    std::vector<std::string> calls;
    PuzzleResult result;
    bool first = false;
    // Kept only to compare its address with the screen's ArtBoard(); nothing here owns it or reads
    // through it.
    PlayArtGrid* picture = nullptr;
    int saves = 0;
    bool customCursors = false;
};

// Builds a square puzzle from text rows, '1' for a tile and any other character for a hole. The
// rows must not be empty, since rows[0] goes into the name, and each must have at least as many
// characters as there are rows.
PuzzleInfo Puzzle(const std::vector<std::string>& rows)
{
    PuzzleInfo puzzle;
    puzzle.name = "puzzle_" + rows[0];
    const std::size_t n = rows.size();
    puzzle.solution.assign(n, std::vector<int>(n));
    puzzle.picture.assign(n, std::vector<int>(n, -1));
    for (std::size_t y = 0; y < n; ++y)
        for (std::size_t x = 0; x < n; ++x)
            puzzle.solution[x][y] = rows[y][x] == '1';
    return puzzle;
}

// Mode 0: the introductory set "intro" (listed) and an unlisted set; mode 1:
// one bonus set. Every puzzle is the 3 x 3 board below, 4 tiles, whose
// middle row is empty.
void MakeCatalogue()
{
    PuzzleCatalogue& catalogue = GameCatalogue();
    catalogue.Clear();
    const PuzzleInfo puzzle = Puzzle({"110", "000", "011"});
    // Mode 0 gets two puzzle sets but only one SetInfo below, which is what makes set 1 unlisted:
    // its puzzles can be played while its name cannot be looked up.
    catalogue.puzzleSets[0] = {{puzzle, puzzle, puzzle}, {puzzle, puzzle}};
    catalogue.puzzleSets[1] = {{puzzle, puzzle}, {puzzle}};
    SetInfo intro;
    intro.name = "intro";
    catalogue.sets[0] = {intro};
    SetInfo bonus;
    bonus.name = "bonus";
    catalogue.sets[1] = {bonus};
    // These settings belong to boards of size 3. A test that plays a board of another size has to
    // fill in that size's settings itself, as the tutorial test does for 4.
    GridSettings& settings = catalogue.GetGridSettings(3);
    settings.hints = 2;
    settings.hintReward = 1;
    // The second mistake ends the puzzle, so a test that wants to play on can afford one.
    settings.mistakes = 2;
}

// Sets up all that the play screen looks up globally: scripts, catalogue, constants, texts,
// current player, menu host and flow. Tests change player or flow before opening the screen, then
// drive it with Ticks and Stroke.
struct PlayScreenFixture : ScriptFixture {
    PlayScreenFixture()
    {
        Library(kLibrary);
        MakeCatalogue();
        SetConstant("max_hints", ScriptValue(3));
        SetConstant("starting_hints", ScriptValue(1));
        SetConstant("puzzles_without_hints", ScriptValue(1));
        SetConstant("puzzles_without_shovel", ScriptValue(1));
        SetConstant("art_reveal_delay", ScriptValue(5));
        SetConstant("art_reveal_speed", ScriptValue(10));
        SetText("puzzle_time", "%d:%02d");
        SetText("puzzle_left_click", "Left click");
        SetText("puzzle_right_click", "Right click");
        // The player is derived from the catalogue, so MakeCatalogue has to come first.
        player = PlayerState::FromCatalogue(GameCatalogue());
        player.madeMistake = true;  // no notices cover the screen
        player.seenHint = true;
        player.MakeCurrent();
        menuHost.menuParent = layer;
        SetMenuHost(&menuHost);
        SetScreenFlow(&flow);
    }
    ~PlayScreenFixture()
    {
        // The widgets go first, while the flow, the menu host and the player are still registered
        // and alive. These are members of this struct and are destroyed before the base fixture,
        // so leaving the widgets to the base would let the screen outlive them.
        manager.RemoveAllWidgets();
        app.Flush();
        SetScreenFlow(nullptr);
        SetMenuHost(nullptr);
        // The player is a member about to be destroyed, so it must not stay registered as the
        // current one for the next test.
        ForgetCurrentPlayer(&player);
        ClearConstants();
        ClearTexts();
        GameCatalogue().Clear();
    }

    // Opens the screen and runs it until play has started.
    PlayPuzzleMenu* Open(int mode, int set, int puzzle)
    {
        screen = new PlayPuzzleMenu(mode, set, puzzle);
        menuHost.ShowMenu(screen);
        // The limit keeps a stuck intro from hanging the run. The screen is returned even if it
        // never reached Playing, so a test that depends on that state should check it.
        for (int i = 0; i < 400 && screen->GetState() != PlayPuzzleMenu::Playing; ++i)
            Ticks(1);
        return screen;
    }
    // A stroke on the board, from the centre of one cell to another's
    // (without catalogue images a cell is one pixel).
    void Stroke(int code, CellPos from, CellPos to)
    {
        PlayTileGrid* board = screen->Board();
        // Down, one drag and up are sent straight to the board, past the widget manager. The drag
        // jumps to the last cell in one step, so the board itself has to fill in the cells
        // between. The code is 1 for the left button, -1 for the right and 0 for the middle one.
        board->MouseDown(from.x + 0.5f, from.y + 0.5f, code);
        board->MouseDrag(to.x + 0.5f, to.y + 0.5f);
        board->MouseUp(to.x + 0.5f, to.y + 0.5f, code);
    }
    void RunUntilState(int state, int limit = 2000)
    {
        // Stops quietly at the limit, so callers compare the state afterwards. A state that is
        // entered and left within a single tick would be missed.
        for (int i = 0; i < limit && screen->GetState() != state; ++i)
            Ticks(1);
    }

    MenuHost menuHost;
    RecordingFlow flow;
    PlayerState player;
    PlayPuzzleMenu* screen = nullptr;
};

// Makes a command with a name and no parameters, to hand to HandleCommand without going through a
// script.
ScriptCommand Command(const std::string& name)
{
    ScriptCommand command;
    command.name = name;
    return command;
}

}  // namespace

TEST(PlayPuzzleMenu, ScenePlaysTheSetScriptOrTheDefault)
{
    PlayScreenFixture f;
    EXPECT_EQ(PlayPuzzleMenu::SceneScriptName(0, 0), "intro_play");
    EXPECT_EQ(PlayPuzzleMenu::SceneScriptName(0, 1), "default_play");   // not in sets.xml
    // Only the name is worked out here: kLibrary has no "bonus_play", yet the name is still
    // returned. An unknown mode, as in the next line, falls back to the default just like an
    // unlisted set.
    EXPECT_EQ(PlayPuzzleMenu::SceneScriptName(1, 0), "bonus_play");
    EXPECT_EQ(PlayPuzzleMenu::SceneScriptName(7, 0), "default_play");
}

TEST(PlayPuzzleMenu, SolvedPuzzleGoesThroughItsStatesToTheCompleteScreen)
{
    PlayScreenFixture f;
    f.screen = new PlayPuzzleMenu(0, 1, 1);
    f.menuHost.ShowMenu(f.screen);
    EXPECT_EQ(f.screen->GetState(), PlayPuzzleMenu::Staging);
    EXPECT_EQ(f.screen->Board(), nullptr);
    // Set 1 is unlisted, so its scene is default_play with a pause of 1; two ticks are enough to
    // leave Staging and build the board.
    f.Ticks(2);
    ASSERT_EQ(f.screen->GetState(), PlayPuzzleMenu::Intro);
    PlayTileGrid* board = f.screen->Board();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->IsVisible());  // show-grid ran
    EXPECT_FALSE(f.screen->GetHintMeter()->IsVisible());
    // The intro script has run as far as wait-for-numbers and is held there, so everything before
    // that command has already taken effect and enable-grid has not.
    EXPECT_EQ(f.screen->waitState, PlayPuzzleMenu::kWaitForNumbers);
    EXPECT_TRUE(board->Rules().IsOpened({0, 1}));  // the empty middle row
    EXPECT_EQ(f.screen->FindObjectByName("grid_picture"), nullptr);

    f.RunUntilState(PlayPuzzleMenu::Playing, 400);
    ASSERT_EQ(f.screen->GetState(), PlayPuzzleMenu::Playing);
    EXPECT_FALSE(board->IsDisabled());
    EXPECT_TRUE(f.screen->GetHintMeter()->IsVisible());
    EXPECT_TRUE(f.screen->GetHintMeter()->Icon(0)->IsFull());  // one starting hint
    const int started = f.screen->ElapsedTicks();

    // This stroke and the one below cover the board's four tiles: {0, 0} and {1, 0} in the top
    // row, {1, 2} and {2, 2} in the bottom row.
    f.Stroke(1, {0, 0}, {1, 0});
    // The 150 ticks put more than a second on the timer, so that the comparison of whole seconds
    // below is not one of zero with zero.
    f.Ticks(150);
    f.Stroke(1, {1, 2}, {2, 2});
    EXPECT_EQ(f.screen->GetState(), PlayPuzzleMenu::Playing);  // the last cells still animate
    // A cell's script lasts its delay plus 3 ticks, and completion waits for the last of them.
    // Fifty ticks leave room for that.
    f.RunUntilState(PlayPuzzleMenu::Completed, 50);
    ASSERT_EQ(f.screen->GetState(), PlayPuzzleMenu::Completed);
    EXPECT_EQ(f.flow.calls, (std::vector<std::string>{"complete"}));
    EXPECT_EQ(f.flow.result.mode, 0);
    EXPECT_EQ(f.flow.result.set, 1);
    EXPECT_EQ(f.flow.result.puzzle, 1);
    // 100 ticks make a second and the division drops the rest: 199 ticks are still 1 second.
    EXPECT_EQ(f.flow.result.seconds, f.screen->ElapsedTicks() / 100);
    EXPECT_GE(f.screen->ElapsedTicks() - started, 150);
    EXPECT_EQ(f.flow.result.mistakes, 0);
    EXPECT_EQ(f.flow.result.hintsUsed, 0);
    EXPECT_TRUE(f.flow.first);
    EXPECT_EQ(f.flow.picture, f.screen->ArtBoard());
    EXPECT_EQ(f.flow.saves, 1);
    const PuzzleProgress* record = f.player.FindPuzzle(0, 1, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bestTimeSeconds, f.flow.result.seconds);
    EXPECT_TRUE(GameCatalogue().GetPuzzleInfo(0, 1, 1)->tested);
    EXPECT_EQ(f.screen->GetHintMeter(), nullptr);  // the HUD became one picture

    f.RunUntilState(PlayPuzzleMenu::Ended, 200);
    EXPECT_EQ(f.screen->GetState(), PlayPuzzleMenu::Ended);
    EXPECT_EQ(f.screen->Board(), nullptr);
    // The count is checked again after the run to Ended, to show that the complete screen is not
    // opened a second time on the way.
    EXPECT_EQ(f.flow.calls.size(), 1u);
}

TEST(PlayPuzzleMenu, PuzzleFailedByItsLastTileOpensTheFailScreen)
{
    PlayScreenFixture f;
    f.Open(1, 0, 0);
    // A wrong reveal, then every tile revealed but the last, which is marked:
    // that second mistake reaches the allowance and uncovers the last tile.
    f.Stroke(1, {2, 0}, {2, 0});
    f.Stroke(1, {0, 0}, {1, 0});
    f.Stroke(1, {1, 2}, {1, 2});
    f.Stroke(-1, {2, 2}, {2, 2});
    PlayTileGrid* board = f.screen->Board();
    // No tiles remain although the puzzle is lost, because the mistaken mark uncovered the last
    // one. The screen therefore cannot take zero remaining tiles alone as a win.
    EXPECT_EQ(board->RemainingTiles(), 0);
    EXPECT_TRUE(board->IsDisabled());
    // The wait sits between two script lengths: cells take their delay plus 3 ticks, mistake
    // trails their delay plus 20. The fail screen must wait for the trail as well as for the
    // cells.
    f.Ticks(15);  // every cell has finished; the mistake trail still flies
    EXPECT_FALSE(board->AnyCellAnimationPending());
    EXPECT_EQ(f.screen->GetState(), PlayPuzzleMenu::Playing);
    f.RunUntilState(PlayPuzzleMenu::Ended, 100);
    EXPECT_EQ(f.screen->GetState(), PlayPuzzleMenu::Ended);
    EXPECT_EQ(f.flow.calls, (std::vector<std::string>{"fail"}));
    EXPECT_EQ(f.flow.result.mistakes, 2);
    EXPECT_EQ(f.flow.result.mode, 1);
    EXPECT_FALSE(f.player.FindPuzzle(1, 0, 0)->completed);
}

TEST(PlayPuzzleMenu, TimerShowsMinutesAndSeconds)
{
    PlayScreenFixture f;
    f.Open(0, 1, 0);
    const int start = f.screen->ElapsedTicks();
    // Elapsed ticks may already be above zero when Open returns, so only the difference is run.
    // 6525 ticks are 65 whole seconds, and "%d:%02d" pads the 5 to give "1:05".
    f.Ticks(6525 - start);
    EXPECT_EQ(f.screen->ElapsedTicks(), 6525);
    EXPECT_EQ(f.screen->TimerText(), "1:05");
}

TEST(PlayPuzzleMenu, FirstPuzzlesOfTheIntroductorySetHaveOneTool)
{
    struct Case {
        int mode, set, puzzle;
        int tools;
    };
    // puzzles_without_shovel is 1, so only puzzle 0 of the introductory set lacks the second tool.
    // The other rows change the puzzle, the set and the mode in turn to show that each of them
    // matters.
    const Case cases[] = {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 1, 0, 2}, {1, 0, 0, 2}};
    for (const Case& c : cases) {
        PlayScreenFixture f;
        f.Open(c.mode, c.set, c.puzzle);
        ASSERT_EQ(f.screen->ToolCount(), c.tools) << c.mode << c.set << c.puzzle;
        EXPECT_EQ(f.screen->ToolLabelText(0), "Left click");
        EXPECT_EQ(f.screen->ToolLabelText(1), c.tools == 2 ? "Right click" : "");
        // The right button marks only where there are two tools; the middle
        // button always does.
        f.Stroke(-1, {0, 0}, {0, 0});
        // {0, 0} is a tile, so where marking works this is a mistake that opens the cell. It is
        // one of two allowed, so the board still accepts the middle button's correct mark on the
        // hole {2, 0}.
        EXPECT_EQ(f.screen->Board()->Rules().IsOpened({0, 0}), c.tools == 2);
        f.Stroke(0, {2, 0}, {2, 0});
        EXPECT_TRUE(f.screen->Board()->Rules().IsOpened({2, 0}));
    }
}

TEST(PlayPuzzleMenu, ToggleModeSpaceSwapsTheToolsAndTheirLabels)
{
    PlayScreenFixture f;
    f.player.toggleMode = true;
    f.Open(0, 1, 0);
    EXPECT_EQ(f.screen->ToolLabelText(0), "Left click");
    EXPECT_EQ(f.screen->ToolLabelText(1), "");
    EXPECT_TRUE(f.screen->ToolButton(0)->IsDisabled());   // the selected tool
    EXPECT_FALSE(f.screen->ToolButton(1)->IsDisabled());
    EXPECT_TRUE(f.screen->ToolButton(1)->mouseVisible);

    f.screen->KeyDown(32);
    EXPECT_EQ(f.screen->SelectedTool(), 1);
    EXPECT_EQ(f.screen->ToolLabelText(0), "");
    EXPECT_EQ(f.screen->ToolLabelText(1), "Left click");
    // The labels are checked straight after the key, the buttons' disabled state after a tick has
    // run.
    f.Ticks(1);
    EXPECT_FALSE(f.screen->ToolButton(0)->IsDisabled());
    EXPECT_TRUE(f.screen->ToolButton(1)->IsDisabled());
    // The left button now marks; a right click on the board only switches back.
    f.Stroke(1, {2, 0}, {2, 0});
    EXPECT_EQ(f.screen->Board()->Rules().OutcomeAt({2, 0}), CellOutcome::hole);
    f.Stroke(-1, {0, 0}, {0, 0});
    // {0, 0} is a tile and would have been opened as a mistake had the right click marked it. Its
    // staying closed shows that the click was used up by the switch back to tool 0.
    EXPECT_FALSE(f.screen->Board()->Rules().IsOpened({0, 0}));
    EXPECT_EQ(f.screen->SelectedTool(), 0);
    EXPECT_EQ(f.screen->ToolLabelText(0), "Left click");

    // Without toggle mode space does nothing and tool buttons take no clicks.
    f.player.toggleMode = false;
    // Tool 0 is selected at this point, so a swap that still worked would show up as tool 1.
    f.screen->KeyDown(32);
    EXPECT_EQ(f.screen->SelectedTool(), 0);
}

// The shown tool cursor's script ("" for none).
std::string ShownCursor(const PlayPuzzleMenu& screen)
{
    std::string shown;
    // Looks at the screen's direct children only. Names are joined rather than the first one
    // returned, so two cursors shown together give a string that equals neither name and fail the
    // test.
    for (Widget* child : screen.GetChildren()) {
        auto* cursor = dynamic_cast<AnimationWidget*>(child);
        if (cursor && cursor->IsVisible() && cursor->Current() &&
            (cursor->Current()->name == "brushcursor" || cursor->Current()->name == "shovelcursor"))
            shown += cursor->Current()->name;
    }
    return shown;
}

TEST(PlayPuzzleMenu, CustomCursorsShowTheToolOverTheBoard)
{
    PlayScreenFixture f;
    f.flow.customCursors = true;
    // Toggle mode is needed here so that the space key can swap the tools while the pointer is
    // over the board.
    f.player.toggleMode = true;
    f.Library(R"(<animation name="brushcursor"><persist/></animation>
                 <animation name="shovelcursor"><persist/></animation>)");
    f.Open(0, 1, 0);
    PlayTileGrid* board = f.screen->Board();
    EXPECT_EQ(ShownCursor(*f.screen), "");
    board->MouseEnter();
    EXPECT_EQ(ShownCursor(*f.screen), "brushcursor");
    // The system pointer is hidden while the tool's own cursor is shown, and the arrow comes back
    // when the pointer leaves the board.
    EXPECT_EQ(f.app.cursorKind, CursorKind::None);
    f.screen->KeyDown(32);
    EXPECT_EQ(ShownCursor(*f.screen), "shovelcursor");
    board->MouseLeave();
    EXPECT_EQ(ShownCursor(*f.screen), "");
    EXPECT_EQ(f.app.cursorKind, CursorKind::Arrow);
}

TEST(PlayPuzzleMenu, ScreenCommandsAreAnsweredOnlyDuringTheIntro)
{
    PlayScreenFixture f;
    f.screen = new PlayPuzzleMenu(0, 1, 0);
    f.menuHost.ShowMenu(f.screen);
    const char* commands[] = {"show-grid", "enable-grid", "init-grid-holes", "show-numbers"};
    for (const char* name : commands)
        EXPECT_EQ(f.screen->HandleCommand(Command(name)), Animator::kNotHandled) << "staging " << name;
    f.Ticks(2);
    ASSERT_EQ(f.screen->GetState(), PlayPuzzleMenu::Intro);
    EXPECT_EQ(f.screen->HandleCommand(Command("show-grid")), Animator::kHandledContinue);
    EXPECT_EQ(f.screen->HandleCommand(Command("unknown-command")), Animator::kNotHandled);
    f.RunUntilState(PlayPuzzleMenu::Playing, 400);
    PlayTileGrid* board = f.screen->Board();
    // Hiding the board first makes a late show-grid visible: if the command still acted while
    // reporting kNotHandled, the board would be shown again and the check after the loop would
    // fail.
    board->SetVisible(false);
    for (const char* name : commands)
        EXPECT_EQ(f.screen->HandleCommand(Command(name)), Animator::kNotHandled) << "playing " << name;
    EXPECT_FALSE(board->IsVisible());
    EXPECT_EQ(f.screen->HandleCommand(Command("wait-for-numbers")), Animator::kNotHandled);
}

TEST(PlayPuzzleMenu, OptionsAndMenuButtonsOpenTheirDialogs)
{
    struct Case {
        int mode, set;
        const char* menuType;
        const char* menuCall;
    };
    // The introductory set goes back to the main menu, every other row to the puzzle selection of
    // its own mode and set. Puzzle 1 is used throughout and exists in all three sets.
    const Case cases[] = {
        {0, 0, "button_menu", "confirm main menu over"},
        {0, 1, "button_museum", "confirm puzzle select 0 1 over"},
        {1, 0, "button_desk", "confirm puzzle select 1 0 over"},
    };
    for (const Case& c : cases) {
        PlayScreenFixture f;
        f.Open(c.mode, c.set, 1);
        ASSERT_NE(f.screen->MenuButton(), nullptr);
        EXPECT_EQ(f.screen->MenuButton()->GetTypeName(), c.menuType);
        // Hands the button's id straight to the screen, which checks the handling but not the
        // pointer's route to it; the next test covers that route.
        f.screen->ButtonDepressed(f.screen->OptionsButton()->GetId());
        f.screen->ButtonDepressed(f.screen->MenuButton()->GetId());
        EXPECT_EQ(f.flow.calls, (std::vector<std::string>{"options playing " + std::to_string(c.mode) + " " +
                                                              std::to_string(c.set),
                                                          c.menuCall}));
    }
}

// The HUD's buttons clicked with the pointer, as a player does, reach the
// screen: the options and the menu open.
TEST(PlayPuzzleMenu, HudButtonsClickedWithThePointerReachTheScreen)
{
    PlayScreenFixture f;
    f.Open(0, 1, 0);
    ASSERT_EQ(f.screen->GetState(), PlayPuzzleMenu::Playing);
    // Without the catalogue's pictures and constants the buttons have no
    // size and lie on one another: each gets a place of its own.
    float place = 0.0f;
    auto click = [&f, &place](Widget* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsVisible());
        // place is captured by reference and grows with each click: the first button goes to 40,
        // the second to 80. With a width of 16 they cannot overlap.
        place += 40.0f;
        button->Resize(place, 500.0f, 16, 8);
        // Aims at the button's centre, local (8, 4), converted to screen coordinates because that
        // is what the manager's pointer calls take.
        const WidgetRect at = button->LocalToScreen(static_cast<float>(button->GetWidth()) / 2.0f,
                                                    static_cast<float>(button->GetHeight()) / 2.0f);
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        PointerState* pointer = f.manager.GetMousePointer(x, y);
        ASSERT_NE(pointer, nullptr);
        f.manager.MouseMove(pointer, x, y);
        // The argument order differs between the two calls: MouseDown takes the button code before
        // the position, MouseUp after it.
        f.manager.MouseDown(pointer, 1, x, y);
        f.manager.MouseUp(pointer, x, y, 1);
        f.Ticks(1);
    };
    click(f.screen->OptionsButton());
    click(f.screen->MenuButton());
    EXPECT_EQ(f.flow.calls, (std::vector<std::string>{"options playing 0 1", "confirm puzzle select 0 1 over"}));
}

TEST(PlayPuzzleMenu, DeveloperCodeSolvesThePuzzleOnlyWhilePlaying)
{
    PlayScreenFixture f;
    f.screen = new PlayPuzzleMenu(0, 1, 0);
    f.menuHost.ShowMenu(f.screen);
    // Typed during Staging, before there is a board to solve, the whole code must leave the state
    // as it was.
    for (const char* c = PlayPuzzleMenu::kDeveloperCode; *c; ++c)
        f.screen->KeyChar(*c);
    EXPECT_EQ(f.screen->GetState(), PlayPuzzleMenu::Staging);
    f.RunUntilState(PlayPuzzleMenu::Playing, 400);
    for (const char* c = PlayPuzzleMenu::kDeveloperCode; *c; ++c)
        f.screen->KeyChar(*c);
    // No tick runs between the last character and this check, so the code completes the puzzle
    // within KeyChar, without the wait for cell animations that strokes have.
    EXPECT_EQ(f.screen->GetState(), PlayPuzzleMenu::Completed);
    EXPECT_EQ(f.flow.calls, (std::vector<std::string>{"complete"}));
    EXPECT_TRUE(f.player.FindPuzzle(0, 1, 0) != nullptr);
}

namespace {

int StepOf(Animator* scripts)
{
    // The tutorial script defines step as it passes each stage. Before the first define the
    // variable does not exist and 0 is returned, which means that no stage has been finished.
    const ScriptValue* value = scripts->variables.Find("step");
    return value ? value->toInt() : 0;
}

int NoticesShown(const WidgetContainer& layer)
{
    int count = 0;
    // Adds 1 for each child that is a NoticeMenu. Notices stay counted for as long as they are in
    // the layer, so the tests below compare running totals.
    for (const Widget* child : layer.GetChildren())
        count += dynamic_cast<const NoticeMenu*>(child) != nullptr;
    return count;
}

}  // namespace

TEST(TutorialGrid, ScriptHoldsStrokesToItsTargetsUntilItEnds)
{
    PlayScreenFixture f;
    SetConstant("tutorials", ScriptValue(1));
    // The first puzzle becomes a 4 x 4 board with 8 tiles:
    //   ##.#  ....  ###.  ..##
    GameCatalogue().puzzleSets[0][0][0] = Puzzle({"1101", "0000", "1110", "0011"});
    GameCatalogue().GetGridSettings(4) = GameCatalogue().GetGridSettings(3);
    f.Open(0, 0, 0);
    auto* tutorial = dynamic_cast<TutorialGrid*>(f.screen->Board());
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->ScriptName(), "tutorial_1");
    EXPECT_EQ(tutorial->waitState, TutorialGrid::kWaitTutorial);
    // The script counts rows and columns from 1 while the board counts from 0: the script's row 1
    // is y = 0, and its reveal from x1 = 1 to x2 = 2 covers the cells {0, 0} and {1, 0}.
    EXPECT_TRUE(tutorial->Targets().IsHighlighted(true, 0, 1));  // every clue of row 1
    EXPECT_FALSE(tutorial->Targets().IsHighlighted(false, 0, 0));
    EXPECT_FALSE(f.screen->GetPauseWhenCovered());

    // Starting on a target and running over a cell that is none: cancelled.
    f.Stroke(1, {0, 0}, {2, 0});
    EXPECT_FALSE(tutorial->Rules().IsOpened({0, 0}));
    EXPECT_EQ(NoticesShown(*f.layer), 1);
    EXPECT_EQ(StepOf(tutorial), 0);
    f.Stroke(1, {0, 0}, {1, 0});
    EXPECT_EQ(tutorial->Rules().OutcomeAt({1, 0}), CellOutcome::solid);
    // No ticks pass after the stroke, so the script must resume within the stroke's own calls,
    // once the last target of the group is revealed.
    EXPECT_EQ(StepOf(tutorial), 1);

    // All at once: three targets in a row, a stroke over two is cancelled
    // without a notice; the whole row goes.
    f.Stroke(1, {0, 2}, {1, 2});
    EXPECT_FALSE(tutorial->Rules().IsOpened({0, 2}));
    EXPECT_EQ(NoticesShown(*f.layer), 1);
    f.Stroke(1, {0, 2}, {2, 2});
    // This column holds only cells that are already open: {0, 0}, the empty row's {0, 1} and {0,
    // 2}. The step stays at 2 and no notice is raised, or the count after the link's click would
    // be 3.
    f.Stroke(1, {0, 0}, {0, 2});
    EXPECT_EQ(tutorial->Rules().OutcomeAt({0, 2}), CellOutcome::solid);
    EXPECT_EQ(StepOf(tutorial), 2);
    EXPECT_EQ(tutorial->Targets().Remaining(), 0);
    EXPECT_EQ(tutorial->Targets().FlashGroupCount(), 2);

    // The pop-up waits for its OK; the link shows its notice.
    ASSERT_NE(tutorial->Popup(), nullptr);
    ASSERT_NE(tutorial->Link("why"), nullptr);
    // The link adds its own notice to the earlier one and leaves the script waiting: the step is
    // still 2 afterwards.
    tutorial->ButtonDepressed(tutorial->Link("why")->GetId());
    EXPECT_EQ(NoticesShown(*f.layer), 2);
    EXPECT_EQ(StepOf(tutorial), 2);
    f.Ticks(1);
    auto* popup = dynamic_cast<TextboxPopup*>(tutorial->Popup());
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->OkButton()->IsDisabled());
    // Pressing OK removes the pop-up and lets the script run to its end, which defines step 3.
    tutorial->ButtonDepressed(popup->OkButton()->GetId());
    EXPECT_EQ(tutorial->Popup(), nullptr);
    EXPECT_EQ(StepOf(tutorial), 3);

    // Free play: any stroke, the pause when covered is back.
    EXPECT_TRUE(tutorial->Targets().IsFreePlay());
    EXPECT_TRUE(f.screen->GetPauseWhenCovered());
    f.Stroke(1, {2, 3}, {3, 3});
    EXPECT_EQ(tutorial->Rules().OutcomeAt({3, 3}), CellOutcome::solid);
    // Seven of the eight tiles are open: two in the first row, three in the third and two in the
    // last. The one left is {3, 0}, which the tutorial never made a target.
    EXPECT_EQ(tutorial->RemainingTiles(), 1);
}
