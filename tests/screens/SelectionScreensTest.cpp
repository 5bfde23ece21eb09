// The selection screens: the puzzle icons and preview of a set, where a
// chosen puzzle leads, the screen after a completion and its signals, the
// map's buttons, the bonus set list and the set loading screen.
#include "ScreenTestSupport.h"

#include "puzzle/SmallGrid.h"
#include "render/RenderTestSupport.h"
#include "screens/MapMenu.h"
#include "screens/PuzzleSelectMenu.h"
#include "screens/ScreenTransition.h"
#include "screens/SelectSetMenu.h"
#include "screens/SetLoadingMenu.h"
#include "script/AnimationWidget.h"
#include "script/ButtonWidget.h"
#include "script/TextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tilvora;
using namespace tilvora::test;

namespace {

// A small made-up game (an asset manifest, picture sizes and a two-mode catalogue) carries the
// screens through their rules without the real data. A test first writes the player's progress
// and, where needed, a script library, and only then constructs the menu, because the menus read
// that state as they are built and shown. It then plays the part of the mouse or of a script by
// calling ButtonEntered, ButtonPressed or AnimationSignal. Results are read from the menu's
// widgets, from script variables through Var, and from flow.calls, where each request for another
// screen appears as a string such as "play 0 1 3".
const char* kAssets = R"(<assets><persistent>
    <image path="select" name="ui_Preview"/>
    <image path="select" name="ui_Puzzle_Complete" cols="4"/>
    <image path="select" name="ui_Puzzle_Current" cols="4"/>
    <image path="select" name="ui_Puzzle_Incomplete" cols="4"/>
    <image path="select" name="SmallGrid5"/>
    <image path="ui" name="menubutton" cols="4"/>
    <image path="map" name="map_set000_btn" cols="4"/>
    <image path="map" name="map_set001_btn" cols="4"/>
    <image path="map" name="map_set002_btn" cols="4"/>
    <image path="map" name="map_set003_btn" cols="4"/>
  </persistent><game>
    <dynamic path="sets/"/>
    <image path="sets/set001" name="set001_select"/>
    <image path="sets/set002" name="set002_select"/>
  </game></assets>)";

// These sizes feed the expected positions below: a 56 pixel icon leaves 5 pixels on each side of
// its 46 pixel thumbnail, and a 140 by 100 map button has its centre 70 right of and 50 below its
// corner. Changing a size means changing those numbers too.
const std::map<std::string, TestImages::Size> kSizes = {
    {"ui_Preview", {440, 330}},       {"ui_Puzzle_Complete", {56, 56}}, {"ui_Puzzle_Current", {56, 56}},
    {"ui_Puzzle_Incomplete", {56, 56}}, {"SmallGrid5", {36, 36}},       {"menubutton", {120, 40}},       {"map_set000_btn", {140, 100}},
    {"map_set001_btn", {140, 100}},   {"map_set002_btn", {140, 100}},   {"map_set003_btn", {140, 100}},   {"set001_select", {440, 330}},
    {"set002_select", {440, 330}},
};

std::string Var(const Animator* animator, const std::string& name)
{
    const ScriptValue* value = animator ? animator->variables.Find(name) : nullptr;
    return value ? value->toString() : "<none>";
}

// Mode 0: sets of 3, 6, 2 and 2 puzzles, all listed; mode 1: three bonus
// sets of 2, all listed.
struct SelectStage : ScreenStage {
    SelectStage() : images(kSizes, kAssets)
    {
        Catalogue(MakeCatalogue({{3, 6, 2, 2}, {2, 2, 2}}, {4, 3}));
        // Icon i belongs at x = 100 + (i % 4) * 70 and y = 400 + (i / 4) * 80. Icon 5 is thus the
        // second one of the second row, at (170, 480).
        SetConstant("puzzle_icon_left", ScriptValue(100));
        SetConstant("puzzle_icon_top", ScriptValue(400));
        SetConstant("puzzle_icon_spacing_x", ScriptValue(70));
        SetConstant("puzzle_icon_spacing_y", ScriptValue(80));
        SetConstant("puzzle_icon_row_count", ScriptValue(4));
        // The two limits are compared differently: the set limit is inclusive and the puzzle limit
        // exclusive. With 1 and 3, puzzles 0 to 2 of sets 0 and 1 can have an introduction, while
        // puzzle 3 of set 1 and puzzle 0 of set 2 cannot.
        SetConstant("max_intro_set", ScriptValue(1));
        SetConstant("max_intro_puzzle", ScriptValue(3));
        // Keys carry the mode and set in their digits: "m0s1p1" names puzzle 1 of set 1 in mode 0,
        // and "set100" is set 0 of mode 1. The values with % are formats, filled with minutes and
        // seconds or with names and counts.
        host.texts = {{"exhibit_name_unbeaten", "Unbeaten"},
                      {"exhibit_time_unbeaten", "--:--"},
                      {"exhibit_time", "%d:%02d"},
                      {"m0s1p1", "The Cow"},
                      {"set000", "Farmyard"},
                      {"set100", "Sketchbook"},
                      {"bonus_set_info", "%s: %d of %d"},
                      {"bonus_set_locked_plural", "%d more sets"},
                      {"bonus_set_locked_singular", "one more set"}};
    }
    // Writes straight into the player's record and leaves the set's unlock count alone, so a test
    // sets that itself. The puzzle must already have a record. A failed ASSERT here ends this
    // helper but not the calling test, which runs on with the failure reported.
    void Complete(int mode, int set, int puzzle, int seconds)
    {
        PuzzleProgress* record = player.FindPuzzle(mode, set, puzzle);
        ASSERT_NE(record, nullptr);
        record->completed = true;
        record->bestTimeSeconds = seconds;
    }
    TestImages images;
};

// "locked" stands for any type name other than the first two, so the checks pair it with the
// button's disabled state.
const char* TypeOf(const PuzzleSelectMenu::IconRecord& icon)
{
    const std::string& type = icon.button->GetTypeName();
    return type == "ui_Puzzle_Complete" ? "complete" : type == "ui_Puzzle_Current" ? "current" : "locked";
}

}  // namespace

TEST(SelectionScreens, IconsFollowTheSetsProgress)
{
    SelectStage stage;
    // The unlock value is a count and not an index: 3 opens puzzles 0, 1 and 2. With the first two
    // solved, puzzle 2 is the one shown as current.
    stage.player.FindSet(0, 1)->unlock = 3;
    stage.Complete(0, 1, 0, 90);
    stage.Complete(0, 1, 1, 75);
    auto* menu = stage.Show(new PuzzleSelectMenu(0, 1, -1, false));
    ASSERT_EQ(menu->Icons().size(), 6u);
    EXPECT_EQ(menu->OpenPuzzleCount(), 3);
    const char* expected[] = {"complete", "complete", "current", "locked", "locked", "locked"};
    for (int i = 0; i < 6; ++i) {
        const PuzzleSelectMenu::IconRecord& icon = menu->Icons()[i];
        EXPECT_STREQ(TypeOf(icon), expected[i]) << i;
        EXPECT_EQ(icon.button->IsDisabled(), i >= 3) << i;
        // Locked icons have a null board. Code that walks the boards has to stop at the open
        // count, as the hover test does with its limit of 3.
        EXPECT_EQ(icon.board != nullptr, i < 3) << i;
        EXPECT_EQ(icon.button->CountChildren(), i < 2 ? 1 : 0) << i;  // the thumbnail
        // A best time of -1 means that none is recorded, both for the open unsolved puzzle and for
        // the locked ones.
        EXPECT_EQ(icon.bestTime, i == 0 ? 90 : i == 1 ? 75 : -1) << i;
    }
    // Four to a row.
    EXPECT_EQ(menu->Icons()[5].button->GetX(), 100 + 70);
    EXPECT_EQ(menu->Icons()[5].button->GetY(), 400 + 80);
    auto* icon = dynamic_cast<PuzzleIcon*>(menu->Icons()[0].button->GetChildren().front());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), PuzzleIcon::kSize);
    EXPECT_EQ(icon->GetX(), (56 - 46) / 2);
    // The flash marks the first open puzzle not yet solved.
    ASSERT_NE(menu->Flash(), nullptr);
    EXPECT_EQ(menu->Flash()->GetX(), menu->Icons()[2].button->GetX());
    EXPECT_EQ(menu->Flash()->GetY(), menu->Icons()[2].button->GetY());
    // The preview starts on the highest completed puzzle.
    EXPECT_EQ(menu->PreviewIndex(), 1);
    EXPECT_TRUE(menu->Icons()[1].board->IsVisible());
    EXPECT_FALSE(menu->Icons()[0].board->IsVisible());
    EXPECT_TRUE(menu->Icons()[1].board->ShowsPicture());
    EXPECT_FALSE(menu->Icons()[2].board->ShowsPicture());
    // Showing the menu changes the profile (the set becomes introduced and current), so at least
    // one save is expected. The exact number is left open.
    EXPECT_GE(stage.flow.saves, 1);
    // Opening the set made it introduced and current.
    EXPECT_TRUE(stage.player.FindSet(0, 1)->introduced);
    EXPECT_EQ(stage.player.currentCountry, 1);
}

TEST(SelectionScreens, AllSolvedMeansNoFlash)
{
    SelectStage stage;
    // Set 2 has two puzzles, so a count of 2 opens the whole set. Once both are solved there is no
    // open unsolved puzzle left for the flash to mark.
    stage.player.FindSet(0, 2)->unlock = 2;
    stage.Complete(0, 2, 0, 10);
    stage.Complete(0, 2, 1, 10);
    auto* menu = stage.Show(new PuzzleSelectMenu(0, 2, -1, false));
    EXPECT_EQ(menu->Flash(), nullptr);
    EXPECT_STREQ(TypeOf(menu->Icons()[1]), "complete");
}

TEST(SelectionScreens, HoverShowsThePuzzlesPreview)
{
    SelectStage stage;
    stage.Library(R"(<animation name="puzzle_select"/>)");
    stage.player.FindSet(0, 1)->unlock = 3;
    stage.Complete(0, 1, 1, 75);
    // Complete fills in just the solved flag and the time, so the flag behind the hint star is set
    // by hand. Nothing sets one for mistakes, which is why that star stays "false" in both cases.
    stage.player.FindPuzzle(0, 1, 1)->withoutHints = true;
    auto* menu = stage.Show(new PuzzleSelectMenu(0, 1, -1, false));
    struct Case {
        int icon;
        const char* name;
        const char* time;
        const char* completeStar;
        const char* hintStar;
    };
    // The unsolved icon comes first because the preview already starts on puzzle 1, the highest
    // solved one; in this order each hover has to change the preview. The 75 seconds of puzzle 1
    // are shown as 1:15.
    const Case cases[] = {{2, "Unbeaten", "--:--", "false", "false"}, {1, "The Cow", "1:15", "true", "true"}};
    for (const Case& c : cases) {
        menu->ButtonEntered(menu->Icons()[c.icon].buttonId);
        EXPECT_EQ(menu->PreviewIndex(), c.icon);
        EXPECT_EQ(menu->NameLabel()->GetText(), c.name);
        EXPECT_EQ(menu->TimeLabel()->GetText(), c.time);
        EXPECT_EQ(Var(menu->Stars(), "show_complete_star"), c.completeStar);
        EXPECT_EQ(Var(menu->Stars(), "show_hint_star"), c.hintStar);
        EXPECT_EQ(Var(menu->Stars(), "show_mistake_star"), "false");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(menu->Icons()[i].board->IsVisible(), i == c.icon) << c.icon << " " << i;
    }
    // A locked puzzle has no preview.
    menu->ButtonEntered(menu->Icons()[4].buttonId);
    EXPECT_EQ(menu->PreviewIndex(), 1);
}

TEST(SelectionScreens, ChosenPuzzleOpensItsIntroductionOrThePlayScreen)
{
    struct Case {
        int mode, set, puzzle;
        bool tipsOff;
        const char* leadsTo;
    };
    // The cases sit on both sides of the introduction limits. Switching tips off sends even puzzle
    // 0 of set 0 straight to play, and mode 1 gets no introduction although its set and puzzle
    // numbers are within the limits.
    const Case cases[] = {
        {0, 1, 2, false, "intro 0 1 2"}, {0, 1, 3, false, "play 0 1 3"}, {0, 0, 2, false, "intro 0 0 2"},
        {0, 2, 0, false, "play 0 2 0"},  {0, 1, 2, true, "play 0 1 2"},  {0, 0, 0, true, "play 0 0 0"},
        {1, 0, 0, false, "play 1 0 0"},
    };
    for (const Case& c : cases) {
        SelectStage stage;
        stage.player.disableTips = c.tipsOff;
        // Six is the size of the largest set, so the chosen puzzle is open in whichever set a case
        // names. For the smaller sets the count exceeds the number of puzzles.
        stage.player.FindSet(c.mode, c.set)->unlock = 6;
        auto* menu = stage.Show(new PuzzleSelectMenu(c.mode, c.set, -1, false));
        menu->ButtonPressed(menu->Icons()[c.puzzle].buttonId);
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{c.leadsTo}) << c.mode << c.set << c.puzzle;
        EXPECT_TRUE(menu->IsRemoveRequested());
    }
    // A locked puzzle leads nowhere.
    SelectStage stage;
    stage.player.FindSet(0, 1)->unlock = 1;
    auto* menu = stage.Show(new PuzzleSelectMenu(0, 1, -1, false));
    // The call goes directly to the menu and passes by the disabled button, so the menu's own
    // handler has to refuse a locked puzzle.
    menu->ButtonPressed(menu->Icons()[3].buttonId);
    EXPECT_TRUE(stage.flow.calls.empty());
    EXPECT_FALSE(menu->IsRemoveRequested());
}

TEST(SelectionScreens, AfterACompletionTheNextPuzzleOpensOrTheSetIsDone)
{
    {
        SelectStage stage;
        stage.player.FindSet(0, 1)->unlock = 2;
        stage.Complete(0, 1, 0, 10);
        stage.Complete(0, 1, 1, 10);
        // The third argument is the puzzle just finished, or -1 when the selection is opened in
        // the ordinary way. Passing 1 with two puzzles open makes the menu raise the unlock count
        // to 3 by itself; the test does not touch it again.
        auto* menu = stage.Show(new PuzzleSelectMenu(0, 1, 1, false));
        EXPECT_EQ(stage.player.FindSet(0, 1)->unlock, 3);
        EXPECT_EQ(menu->OpenPuzzleCount(), 3);
        EXPECT_EQ(menu->CompletedSetMarker(), -1);
        EXPECT_EQ(Var(menu->Exhibit(), "old_complete_level"), "1");
        EXPECT_EQ(Var(menu->Exhibit(), "new_complete_level"), "2");
        EXPECT_EQ(Var(menu->Exhibit(), "completed_set"), "false");
        EXPECT_EQ(menu->PreviewIndex(), 1);
        // Only the puzzle just played sparkles.
        auto* icon = dynamic_cast<PuzzleIcon*>(menu->Icons()[1].button->GetChildren().front());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->CountChildren(), 1);
        auto* older = dynamic_cast<PuzzleIcon*>(menu->Icons()[0].button->GetChildren().front());
        ASSERT_NE(older, nullptr);
        EXPECT_EQ(older->CountChildren(), 0);
        // Nothing was completed: the signal of a completed set does nothing.
        menu->AnimationSignal(menu->GetId(), "puzzle_animation_complete");
        EXPECT_TRUE(stage.flow.calls.empty());
    }
    {
        SelectStage stage;
        stage.player.FindSet(0, 2)->unlock = 2;
        stage.Complete(0, 2, 0, 10);
        stage.Complete(0, 2, 1, 10);
        auto* menu = stage.Show(new PuzzleSelectMenu(0, 2, 1, false));
        // The marker is what the "puzzle_animation_complete" signal depends on: with -1, as in the
        // block above, the signal is ignored. Here both puzzles of the set are solved, so it leads
        // to the map and moves the player on to set 3.
        EXPECT_EQ(menu->CompletedSetMarker(), 2);
        EXPECT_EQ(Var(menu->Exhibit(), "completed_set"), "true");
        EXPECT_EQ(Var(menu->Exhibit(), "set_name"), "set002");
        menu->AnimationSignal(menu->GetId(), "puzzle_animation_complete");
        // "none" records that no screen picture was handed to the map. The set's name follows, so
        // that the map can animate from that set.
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"map none set002"});
        EXPECT_EQ(stage.player.currentCountry, 3);
        EXPECT_TRUE(menu->IsRemoveRequested());
    }
}

TEST(SelectionScreens, LastSetCompletedLeadsToTheFinalStory)
{
    SelectStage stage;
    stage.player.FindSet(0, 2)->unlock = 2;
    for (int puzzle : {0, 1})
        stage.player.RecordPuzzleFinished(GameCatalogue(), 0, 3, puzzle, 1000);
    // A fresh player has no record for set 3. The RecordPuzzleFinished calls above have to run
    // first, since they create the record that is dereferenced here and looked up by Complete.
    stage.player.FindSet(0, 3)->unlock = 2;
    stage.Complete(0, 3, 0, 10);
    stage.Complete(0, 3, 1, 10);
    auto* menu = stage.Show(new PuzzleSelectMenu(0, 3, 1, false));
    // The id is kept as a number because the signal replaces the icons, and a reference to the old
    // record would no longer be usable for the comparison.
    const int buttonBefore = menu->Icons()[0].buttonId;
    menu->AnimationSignal(menu->GetId(), "transition_complete");
    EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"story-final"});
    // The icons were made again.
    EXPECT_NE(menu->Icons()[0].buttonId, buttonBefore);
    EXPECT_EQ(menu->Icons().size(), 2u);

    // Not the last set: the icons only.
    SelectStage other;
    other.player.FindSet(0, 2)->unlock = 2;
    other.Complete(0, 2, 0, 10);
    other.Complete(0, 2, 1, 10);
    auto* second = other.Show(new PuzzleSelectMenu(0, 2, 1, false));
    second->AnimationSignal(second->GetId(), "transition_complete");
    EXPECT_TRUE(other.flow.calls.empty());
}

TEST(SelectionScreens, SelectionSignalsLeadBackAndBringThePreviewForward)
{
    struct Case {
        int mode;
        const char* leadsTo;
    };
    for (const Case& c : {Case{0, "map none"}, Case{1, "sets 1"}}) {
        SelectStage stage;
        auto* menu = stage.Show(new PuzzleSelectMenu(c.mode, 0, -1, false));
        // The exhibit exists in mode 0 only. Mode 1 has none, and the same "world_map" signal
        // leads it back to the bonus set list instead of the map.
        EXPECT_EQ(menu->Exhibit() != nullptr, c.mode == 0);
        menu->AnimationSignal(menu->GetId(), "world_map");
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{c.leadsTo});
        EXPECT_TRUE(menu->IsRemoveRequested());
    }
    SelectStage stage;
    auto* menu = stage.Show(new PuzzleSelectMenu(0, 1, -1, false));
    // The end of the child list is the front. The panel must start somewhere else, or the check
    // after the signal would prove nothing.
    EXPECT_NE(menu->GetChildren().back(), menu->PreviewPanel());
    menu->AnimationSignal(menu->GetId(), "bring_puzzle_forward");
    EXPECT_EQ(menu->GetChildren().back(), menu->PreviewPanel());
}

TEST(SelectionScreens, ScreensOpenWithTheirTransitions)
{
    SelectStage stage;
    struct Case {
        Menu* menu;
        const char* script;  // nullptr: the application's default
    };
    // These menus are never handed to the stage, so the loop below has to delete them. The first
    // two differ in the last argument alone: true gives up the screen's own transition for the
    // default one.
    const Case cases[] = {
        {new PuzzleSelectMenu(0, 1, -1, false), "puzzle_select_transition"},
        {new PuzzleSelectMenu(0, 1, -1, true), nullptr},
        {new MapMenu(nullptr, ""), "map_transition"},
        {new SetLoadingMenu(-1), "map_to_select_transition"},
        {new SelectSetMenu(1), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.menu->wantsTransition);
        Menu* transition = c.menu->GetTransition();
        auto* screen = dynamic_cast<ScreenTransition*>(transition);
        if (c.script) {
            ASSERT_NE(screen, nullptr) << c.script;
            EXPECT_EQ(screen->ScriptName(), c.script);
            // Ownership depends on what GetTransition answered. A ScreenTransition holds the menu
            // and deletes it, so deleting both would free the menu twice; without one, the answer
            // is the menu itself and is deleted directly.
            delete screen;  // deletes the menu it holds
        } else {
            // The test host has no transition of its own: the menu itself.
            EXPECT_EQ(transition, c.menu);
            delete c.menu;
        }
    }
    EXPECT_EQ(ScreenTransition(nullptr).ScriptName(), "transition");
}

TEST(SelectionScreens, MapButtonsFollowTheSetsAndTheirLocks)
{
    SelectStage stage;
    std::vector<SetInfo>& sets = GameCatalogue().sets[0];
    sets[0].x = 100, sets[0].y = 200;
    sets[1].x = 300, sets[1].y = 250;
    sets[2].x = 0, sets[2].y = 0;  // no place on the map
    // A single zero coordinate is still a place. Set 3 at (500, 0) gets a button, while set 2 with
    // both at zero gets none, so button index 2 belongs to set 3.
    sets[3].x = 500, sets[3].y = 0;
    stage.player.FindSet(0, 0)->unlock = 3;
    stage.player.FindSet(0, 1)->unlock = 1;
    // Set 3 has no record yet: locked.
    stage.player.currentMode = 1;
    // The short transition is over within the two updates run later, so that the mouse then
    // reaches the map's buttons.
    stage.Library(R"(<animation name="map_transition"><pause time="1"/></animation>)");

    auto* map = stage.Show(new MapMenu(nullptr, ""));
    ASSERT_EQ(map->Buttons().size(), 3u);
    const int sets_[] = {0, 1, 3};
    const bool disabled[] = {false, false, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(map->Buttons()[i].set, sets_[i]);
        EXPECT_EQ(map->Buttons()[i].button->IsDisabled(), disabled[i]);
        EXPECT_EQ(Var(map->Buttons()[i].button, "set_name"), "set00" + std::to_string(sets_[i]));
    }
    EXPECT_EQ(map->Buttons()[1].button->GetTypeName(), "map_set001_btn");
    EXPECT_EQ(map->Buttons()[1].button->GetX(), 300);
    // The last open set is the selected one.
    EXPECT_EQ(Var(map->MapObject(), "selected_btn_name"), "map_set001_btn");
    EXPECT_EQ(Var(map->MapObject(), "btn_x"), "300");
    // This is the centre of the selected button: 300 + 140 / 2 = 370 across and 250 + 100 / 2 =
    // 300 down.
    EXPECT_EQ(Var(map, "new_btn_x"), "370");
    EXPECT_EQ(Var(map, "new_btn_y"), "300");
    EXPECT_EQ(Var(map->SetNameObject(), "set_name"), "set001");
    EXPECT_EQ(Var(map, "animate_map"), "false");
    EXPECT_EQ(map->FindObjectByName("map"), map->MapObject());

    // The mouse over a locked set, then over an open one.
    stage.Ticks(2);  // the transition is over
    stage.PointAt(10, 700);
    EXPECT_EQ(Var(map->SetNameObject(), "set_name"), "set001");
    // The button of locked set 3 covers x 500 to 640 and y 0 to 100, so this point lies on it and
    // the name is withheld. The point before it touches no button and leaves the selected set's
    // name standing.
    stage.PointAt(550, 50);
    EXPECT_EQ(Var(map->SetNameObject(), "set_name"), "map_unknown_set");
    stage.PointAt(120, 220);
    EXPECT_EQ(Var(map->SetNameObject(), "set_name"), "set000");

    map->ButtonPressed(map->Buttons()[2].buttonId);
    EXPECT_TRUE(stage.flow.calls.empty());
    map->ButtonPressed(map->Buttons()[0].buttonId);
    // The request carries just the puzzle, -1 for none. The chosen set and mode travel in the
    // player's currentCountry and currentMode, which therefore have to be right before the loading
    // screen is made.
    EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"loading -1"});
    EXPECT_EQ(stage.player.currentCountry, 0);
    // The mode was 1 before the map was made, so a 0 here shows that the map changed it.
    EXPECT_EQ(stage.player.currentMode, 0);
    EXPECT_TRUE(map->IsRemoveRequested());

    SelectStage back;
    auto* other = back.Show(new MapMenu(nullptr, ""));
    other->AnimationSignal(other->GetId(), "main_menu");
    EXPECT_EQ(back.flow.calls, std::vector<std::string>{"main-menu from-map"});
}

TEST(SelectionScreens, MapFromAPictureAnimatesFromIt)
{
    SelectStage stage;
    ImageSurface picture;
    picture.Resize(1024, 768);
    auto* map = stage.Show(new MapMenu(&picture, "set002"));
    EXPECT_EQ(Var(map, "animate_map"), "true");
    EXPECT_EQ(Var(map, "set_name"), "set002");
    auto* shown = dynamic_cast<DynamicWidget*>(map->FindObjectByName("transition_bg"));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->GetImage(), nullptr);
    // The picture belongs to the caller and may be gone while the map still animates, so the map
    // must not hold on to the pointer it was given.
    EXPECT_NE(shown->GetImage(), &picture);  // a copy of its own
    EXPECT_EQ(shown->GetImage()->GetWidth(), 1024);
    // Being the last child, the copy lies over the map's other widgets when the animation starts.
    EXPECT_EQ(map->GetChildren().back(), shown);
}

TEST(SelectionScreens, BonusSetsListInfoAndLocks)
{
    SelectStage stage;
    stage.Library(R"(<animation name="select_set">
        <set-info x="700" y="300" width="200"/>
        <set-column x="300" y="200" spacing="50" sets="2"/>
        <set-column x="500" y="200" spacing="50" sets="5"/>
      </animation>)");
    std::vector<SetInfo>& bonus = GameCatalogue().sets[1];
    // For a bonus set this is the number of completed map sets it asks for. Sets 0 and 2 are
    // completed below, so a threshold of 4 leaves "2 more sets".
    bonus[1].unlock = 4;
    bonus[2].unlock = 3;
    // Two map sets are completed.
    for (int set : {0, 2})
        for (int puzzle = 0; puzzle < GameCatalogue().GetPuzzleCount(0, set); ++puzzle)
            stage.Complete(0, set, puzzle, 10);
    stage.player.FindSet(1, 0)->unlock = 2;
    stage.Complete(1, 0, 0, 10);
    // The player has records of two bonus sets: the third gets no button.
    auto* menu = stage.Show(new SelectSetMenu(1));
    ASSERT_EQ(menu->SetButtons().size(), 2u);
    EXPECT_FALSE(menu->SetButtons()[0]->IsDisabled());
    EXPECT_TRUE(menu->SetButtons()[1]->IsDisabled());
    // A column's x is the middle of its buttons, not their left edge. Set 1 is the second entry of
    // the first column, so its y is 200 + 1 * 50 = 250.
    EXPECT_FLOAT_EQ(menu->SetButtons()[1]->GetX() + menu->SetButtons()[1]->GetWidth() / 2.0f, 300.0f);
    EXPECT_FLOAT_EQ(menu->SetButtons()[1]->GetY(), 250.0f);
    EXPECT_EQ(menu->SetButtons()[0]->GetTypeName(), "menubutton");

    ASSERT_NE(menu->InfoLabel(), nullptr);
    // The mouse over the open set, then over the locked one.
    const auto pointAt = [&](ButtonWidget* button) {
        stage.PointAt(static_cast<int>(button->GetX()) + 2, static_cast<int>(button->GetY()) + 2);
    };
    // Resting the mouse on an empty spot first makes the next move a fresh entry into the button.
    stage.PointAt(1000, 10);
    pointAt(menu->SetButtons()[0]);
    EXPECT_EQ(menu->InfoLabel()->GetText(), "Sketchbook: 1 of 2");
    stage.PointAt(1000, 10);
    pointAt(menu->SetButtons()[1]);
    EXPECT_EQ(menu->InfoLabel()->GetText(), "2 more sets");

    struct Case {
        int threshold;
        const char* text;
    };
    // InfoText reads the threshold from the catalogue at each call, so it can be changed under an
    // open menu. With two sets completed, 3 gives the singular text, and thresholds of 2 or 0
    // leave nothing to ask for and give an empty text.
    for (const Case& c : {Case{4, "2 more sets"}, Case{3, "one more set"}, Case{2, ""}, Case{0, ""}}) {
        bonus[1].unlock = c.threshold;
        EXPECT_EQ(menu->InfoText(1), c.text) << c.threshold;
    }

    // The loop left this set's threshold at 0, yet the press is still refused: lowering the number
    // in the catalogue does not open a set in a menu already shown.
    menu->ButtonPressed(menu->SetButtons()[1]->GetId());
    EXPECT_TRUE(stage.flow.calls.empty());
    menu->ButtonPressed(menu->SetButtons()[0]->GetId());
    EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"loading -1"});
    EXPECT_EQ(stage.player.currentMode, 1);
    EXPECT_EQ(stage.player.currentCountry, 0);

    SelectStage back;
    auto* list = back.Show(new SelectSetMenu(1));
    list->AnimationSignal(list->GetId(), "main_menu");
    EXPECT_EQ(back.flow.calls, std::vector<std::string>{"main-menu"});
}

namespace {

// Runs updates until the loading screen has opened what follows (at most 5 s).
void RunUntilOpened(SelectStage& stage)
{
    // Updates advance the script, while the sleep gives real time to loading that does not depend
    // on updates. Running out of turns is not reported here; the caller's check of flow.calls
    // fails instead.
    for (int i = 0; i < 500 && stage.flow.calls.empty(); ++i) {
        stage.Ticks(1);
        if (stage.flow.calls.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

TEST(SelectionScreens, LoadingScreenBringsInTheSetThenOpensItsSelection)
{
    struct Case {
        int puzzle;
        bool damaged;
        const char* leadsTo;
    };
    // With -1 the loading screen leads to the selection, and with a puzzle number straight to
    // play. "select 0 1 -1 0" lists mode, set, finished puzzle and the transition flag, in the
    // order of PuzzleSelectMenu's arguments. A picture that fails to load must not keep the player
    // from the selection.
    const Case cases[] = {{-1, false, "select 0 1 -1 0"}, {1, false, "play 0 1 1"}, {-1, true, "select 0 1 -1 0"}};
    for (const Case& c : cases) {
        SelectStage stage;
        if (c.damaged)
            stage.images.failing.insert("set001_select");
        stage.Library(R"(<animation name="set_loading_menu"><pause time="3"/><signal message="intro_finished"/></animation>)");
        // This has to precede the constructor below, which is told just the puzzle; the set whose
        // picture is requested comes from the player.
        stage.player.currentCountry = 1;
        auto* loading = stage.Show(new SetLoadingMenu(c.puzzle));
        EXPECT_EQ(loading->Request().images, std::set<std::string>{"set001_select"});
        // Waiting here settles one of the two conditions for going on. The script is still in its
        // pause of 3, so the single update that follows must open nothing.
        loading->WaitForLoading();
        EXPECT_TRUE(loading->IsLoadingDone());
        EXPECT_FALSE(stage.flow.throttled);
        // The script has not finished: nothing opens yet.
        stage.Ticks(1);
        EXPECT_TRUE(stage.flow.calls.empty());
        RunUntilOpened(stage);
        EXPECT_TRUE(loading->IsScriptDone());
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{c.leadsTo});
        EXPECT_TRUE(loading->IsRemoveRequested());
        EXPECT_EQ(GetImage("set001_select") != nullptr, !c.damaged);

        // The selection shows the set, with or without its picture.
        auto* menu = stage.Show(new PuzzleSelectMenu(0, 1, -1, false));
        EXPECT_EQ(menu->Icons().size(), 6u);
    }
}

TEST(SelectionScreens, SelectionLoadsItsSetPictureWhenNoLoadingScreenDid)
{
    SelectStage stage;
    // The picture must still be pending at this point. Otherwise finding it after the menu is
    // shown would not prove that the menu loaded it.
    EXPECT_TRUE(IsDynamicPending(AssetKind::Image, "set002_select"));
    stage.Show(new PuzzleSelectMenu(0, 2, -1, false));
    EXPECT_NE(GetImage("set002_select"), nullptr);
}

TEST(SelectionScreens, SetsOutsideTheTablesShowAnEmptySelection)
{
    // A hand-edited profile may name a set that does not exist.
    for (int set : {4, 12, -1}) {
        SelectStage stage;
        stage.player.currentCountry = set;
        // The count is taken before the menu exists, to show that asking for an unknown set adds
        // no record to the profile. Mode 0 has sets 0 to 3, so 4 is the first number past the end.
        const std::size_t records = stage.player.progress[0].size();
        // Passing 3 as the finished puzzle sends the bad set through the steps after a completion
        // as well, which must unlock nothing.
        auto* menu = stage.Show(new PuzzleSelectMenu(0, set, 3, false));
        EXPECT_EQ(stage.player.progress[0].size(), records) << set;
        EXPECT_TRUE(menu->Icons().empty()) << set;
        EXPECT_EQ(menu->Flash(), nullptr) << set;
        EXPECT_EQ(menu->PreviewIndex(), -1) << set;
        // Even an empty selection has to offer the way back to the map, or the player would be
        // stuck on it.
        menu->AnimationSignal(menu->GetId(), "world_map");
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"map none"}) << set;
    }
}

TEST(SelectionScreens, LoadingScreenTurnsWhiteWhenItsScriptIsDone)
{
    SelectStage stage;
    stage.Library(R"(<animation name="set_loading_menu"><signal message="intro_finished"/><persist/></animation>)");
    // Until what follows opens, the screen is all white, whatever its objects.
    stage.player.currentCountry = 1;
    auto* loading = stage.Show(new SetLoadingMenu(-1));
    ASSERT_TRUE(loading->IsScriptDone());
    // The extra widget would add a drawing call of its own if children were still drawn. The
    // single FillRect expected below shows that they are left out.
    loading->AddWidget(new DynamicWidget(10, 10, GetImage("ui_Preview"), 1.0f));
    RecordingTarget target(1024, 768);
    {
        Graphics graphics(&target);
        ModalFlags flags;
        loading->DrawAll(flags, graphics);
        // Drawing may be held back in a batch, so it is flushed before the target's calls are
        // counted.
        graphics.FlushBatch();
    }
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].op, "FillRect");
    EXPECT_EQ(target.calls[0].rect.width, 1024);
    EXPECT_EQ(target.calls[0].rect.height, 768);
    EXPECT_EQ(target.calls[0].color.red, 255);
    EXPECT_EQ(target.calls[0].color.green, 255);
    EXPECT_EQ(target.calls[0].color.blue, 255);
    EXPECT_EQ(target.calls[0].color.alpha, 255);
    // The test has not waited for the set until now; loading has to end before the stage and its
    // images are destroyed.
    loading->WaitForLoading();
}
