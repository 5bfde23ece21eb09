// The front end's dialogs built in code: the options dialog, player
// selection with its in-place name editing, the first name entry and the
// popup with an OK button.
#include "FrontEndTestSupport.h"

#include "controls/Checkbox.h"
#include "controls/EditWidget.h"
#include "controls/Slider.h"
#include "platform/WindowEvent.h"
#include "render/RenderTestSupport.h"
#include "screens/EnterNameMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/PlayerSelectMenu.h"
#include "screens/TextboxPopup.h"
#include "script/DialogMenu.h"

namespace tilvora::test {
namespace {

using Calls = std::vector<std::string>;

// Sends the text as character events alone, without key-down events, so a test must have put the
// focus on the receiving widget first. The cast keeps a byte above 127 from turning negative where
// char is signed.
void Type(WidgetManager& manager, const std::string& text)
{
    for (char c : text)
        manager.KeyChar(static_cast<unsigned char>(c));
}

// Sends a key down and up without a character event, which suits keys such as Back and Return that
// the tested widgets handle in KeyDown.
void Press(WidgetManager& manager, int key)
{
    manager.KeyDown(key);
    manager.KeyUp(key);
}

// Halves the width as a float so that an odd width keeps its half: a widget at 10 that is 15 wide
// has its centre at 17.5. The tests compare the result with half the dialog's width, so it is
// measured from the dialog's left edge.
float CentreX(const Widget& widget)
{
    return widget.GetX() + static_cast<float>(widget.GetWidth()) / 2;
}

// Counts the notices among the menus now shown. The cast gives null for any other kind of menu,
// and the comparison then adds 0 instead of 1.
int CountNotices(const MenuHost& host)
{
    int count = 0;
    for (const Menu* menu : host.ShownMenus())
        count += dynamic_cast<const NoticeMenu*>(menu) != nullptr;
    return count;
}

// ---- Options -----------------------------------------------------------------------

TEST_F(FrontFixture, OptionsButtonsDependOnWhereTheDialogWasOpened)
{
    OptionsMenu* fromMenu = Show(new OptionsMenu("main-menu", 0, 0));
    // The second dialog below is measured against this centre too, so the test also relies on both
    // dialogs being equally wide.
    const float centre = static_cast<float>(fromMenu->GetWidth()) / 2;
    EXPECT_EQ(fromMenu->MenuButton(), nullptr);
    EXPECT_FLOAT_EQ(CentreX(*fromMenu->CloseButton()), centre);
    EXPECT_FLOAT_EQ(fromMenu->CloseButton()->GetY(), 493);

    OptionsMenu* playing = Show(new OptionsMenu("playing", 0, 2));
    // An assertion that ends the test, because the next lines dereference the button.
    ASSERT_NE(playing->MenuButton(), nullptr);
    // The pair is not quite symmetric. With a centre of 300 the buttons are centred at 200 and
    // 410, so their midpoint lies 5 to the right of the dialog's centre.
    EXPECT_FLOAT_EQ(CentreX(*playing->MenuButton()), centre - 100);
    EXPECT_FLOAT_EQ(CentreX(*playing->CloseButton()), centre + 110);
    EXPECT_FLOAT_EQ(playing->MenuButton()->GetY(), 493);
}

TEST_F(FrontFixture, OptionsShowTheSettingsAndChangeThePlayersAtOnce)
{
    // The settings and the player's flags are filled in before the dialog is made, since the first
    // checks read what it starts with. The full screen box shows the opposite of windowed, so
    // false here means checked.
    options.windowed = false;
    options.stretchScreen = true;
    options.customCursors = true;
    options.musicVolume = 0.25;
    options.soundVolume = 0.5;
    PlayerState& player = NewPlayer("Ann");
    player.toggleMode = true;
    player.showNumbers = false;

    OptionsMenu* dialog = Show(new OptionsMenu("main-menu", 0, 0));
    EXPECT_DOUBLE_EQ(dialog->MusicSlider()->GetValue(), 0.25);
    EXPECT_DOUBLE_EQ(dialog->SoundSlider()->GetValue(), 0.5);
    EXPECT_TRUE(dialog->FullScreenBox()->IsChecked());
    EXPECT_TRUE(dialog->StretchBox()->IsChecked());
    EXPECT_TRUE(dialog->StretchBox()->IsVisible());
    EXPECT_TRUE(dialog->CursorsBox()->IsChecked());
    EXPECT_FALSE(dialog->TipsBox()->IsChecked());
    EXPECT_TRUE(dialog->ToggleModeBox()->IsChecked());
    EXPECT_FALSE(dialog->NumbersBox()->IsChecked());

    // A pointer to member ties each box to the flag it controls, so one loop can check three
    // different fields of the same player.
    struct Case {
        Checkbox* box;
        bool PlayerState::*flag;
    };
    const Case cases[] = {{dialog->TipsBox(), &PlayerState::disableTips},
                          {dialog->ToggleModeBox(), &PlayerState::toggleMode},
                          {dialog->NumbersBox(), &PlayerState::showNumbers}};
    for (const Case& c : cases) {
        // The boxes start in different states: the toggle mode box is already checked, so its
        // first step changes nothing, while the false and true that follow are real changes for
        // all three.
        for (bool checked : {true, false, true}) {
            c.box->SetChecked(checked, true);
            EXPECT_EQ(player.*c.flag, checked);
        }
    }

    // The slider's callbacks are called directly, with the slider's id telling the dialog which
    // volume is meant. The values are sums of powers of two, so they are held exactly.
    dialog->SliderValueChanged(dialog->MusicSlider()->GetId(), 0.75);
    EXPECT_DOUBLE_EQ(options.musicVolume, 0.75);
    dialog->SliderValueChanged(dialog->SoundSlider()->GetId(), 0.125);
    EXPECT_DOUBLE_EQ(options.soundVolume, 0.125);
    // Moving either slider changes its volume silently. A sound is logged when the sound slider
    // reports its final value, so a drag does not play one at every step.
    EXPECT_TRUE(Lines("sound").empty());
    dialog->SliderValueFinal(dialog->SoundSlider()->GetId(), 0.25);
    EXPECT_DOUBLE_EQ(options.soundVolume, 0.25);
    EXPECT_EQ(Lines("sound"), Calls{"0 sound 7"});
    // Nothing reaches the window until a button is pressed.
    EXPECT_EQ(options.applyCount, 0);
}

TEST_F(FrontFixture, UncheckingFullScreenWhereWindowedIsImpossibleShowsTheNotice)
{
    options.windowed = false;
    options.windowedPossible = false;
    OptionsMenu* dialog = Show(new OptionsMenu("main-menu", 0, 0));
    // The refused change has to leave no trace: the box is checked again, the stretch box stays
    // visible and one notice explains why.
    dialog->FullScreenBox()->SetChecked(false, true);
    EXPECT_TRUE(dialog->FullScreenBox()->IsChecked());
    EXPECT_TRUE(dialog->StretchBox()->IsVisible());
    EXPECT_EQ(CountNotices(menuHost), 1);

    // The same box is tried again with windowed mode possible. The count of notices stays at 1
    // because the earlier notice is still shown and no second one joins it.
    options.windowedPossible = true;
    dialog->FullScreenBox()->SetChecked(false, true);
    EXPECT_FALSE(dialog->FullScreenBox()->IsChecked());
    EXPECT_FALSE(dialog->StretchBox()->IsVisible());
    EXPECT_EQ(CountNotices(menuHost), 1);
    // The stretch box follows the full screen box in both directions: hidden when it is unchecked,
    // back when it is checked.
    dialog->FullScreenBox()->SetChecked(true, true);
    EXPECT_TRUE(dialog->StretchBox()->IsVisible());
}

TEST_F(FrontFixture, EveryOptionsButtonAppliesTheDisplaySettingsThenLeads)
{
    // For each button, the calls the screen flow should record, in order, and whether the dialog
    // is gone afterwards. The save comes before any confirmation.
    struct Case {
        const char* button;
        Calls calls;
        bool closed;
    };
    const Case cases[] = {
        {"close", {"save"}, true},
        {"menu", {"save", "confirm main menu over a menu"}, false},
        {"puzzle select", {"save", "confirm puzzle select 1 3 over a menu"}, false},
    };
    for (const Case& c : cases) {
        flow.calls.clear();
        // Assigning a fresh host resets the settings and sets applyCount back to zero while the
        // object keeps its address. Without this the count would grow from round to round and the
        // check for 1 would fail.
        options = OptionsHost();
        options.windowed = false;
        // The 1 and 3 given here come back in the expected call "confirm puzzle select 1 3".
        OptionsMenu* dialog = Show(new OptionsMenu("playing", 1, 3));
        ButtonWidget* puzzleSelect = dialog->AddPuzzleSelectButton("button_desk", 200);
        dialog->FullScreenBox()->SetChecked(false, true);
        dialog->CursorsBox()->SetChecked(true, true);
        // Held as a string so that the comparisons below look at the text and not at the addresses
        // of two literals.
        const std::string which = c.button;
        ButtonWidget* button = which == "close" ? dialog->CloseButton()
                               : which == "menu" ? dialog->MenuButton()
                                                 : puzzleSelect;
        // The cursors box is already checked here, yet the flow still reports no custom cursors.
        // The change takes hold with the button press below.
        EXPECT_FALSE(flow.UsesCustomCursors()) << which;
        dialog->ButtonDepressed(button->GetId());
        EXPECT_EQ(options.applyCount, 1) << which;
        EXPECT_TRUE(options.windowed) << which;
        EXPECT_TRUE(options.customCursors) << which;
        EXPECT_TRUE(flow.UsesCustomCursors()) << which;  // boards draw their tool cursors
        EXPECT_EQ(flow.calls, c.calls) << which;
        // Close removes the dialog, while the other two leave it standing under the confirmation
        // they ask for.
        EXPECT_EQ(Shown(dialog), !c.closed) << which;
        // Two of the three cases leave the dialog up, so it is removed before the next round shows
        // its own.
        manager.RemoveAllWidgets();
        app.Flush();
    }
}

// ---- Player selection ----------------------------------------------------------------

struct PlayerSelectFixture : FrontFixture {
    // Set in the constructor, before a test opens the menu, so that the slots are laid out with
    // it: at 50 apart, slot 3 starts at 150.
    PlayerSelectFixture() { SetConstant("profile_buttons_spacing", ScriptValue(50)); }
    PlayerSelectMenu* Open() { return Show(new PlayerSelectMenu()); }
    // Takes the menu button as the measure and expects the other two to agree with it. If they
    // differ the test fails here, even when the returned value is the one the caller wanted.
    static bool ButtonsShown(const PlayerSelectMenu& menu)
    {
        const bool shown = menu.MenuButton()->IsVisible();
        EXPECT_EQ(menu.DeleteButton()->IsVisible(), shown);
        EXPECT_EQ(menu.PlayButton()->IsVisible(), shown);
        return shown;
    }
    // Goes straight to the menu's handler with the slot's id. Slots act on ButtonPressed, whereas
    // the tests work the other buttons through ButtonDepressed.
    void PressSlot(PlayerSelectMenu& menu, int index) { menu.ButtonPressed(menu.Slot(index)->GetId()); }
};

TEST_F(PlayerSelectFixture, WithoutASelectedPlayerTheButtonsAreHidden)
{
    PlayerSelectMenu* menu = Open();
    // -1 stands for no selection.
    EXPECT_EQ(menu->GetSelected(), -1);
    EXPECT_FALSE(ButtonsShown(*menu));
    for (int i = 0; i < PlayerSelectMenu::kSlotCount; ++i) {
        EXPECT_EQ(menu->Slot(i)->GetCaption(), "<no_name>");
        EXPECT_FALSE(menu->OkButton(i)->IsVisible());
        EXPECT_FLOAT_EQ(menu->Slot(i)->GetY(), 50.0f * static_cast<float>(i));
    }
}

TEST_F(PlayerSelectFixture, TypingANameFollowsTheNameRule)
{
    PlayerSelectMenu* menu = Open();
    // Pressing an empty slot starts an edit: the slot takes the focus, its OK button appears and
    // the caption asks for a name.
    PressSlot(*menu, 2);
    ProfileNameWidget* slot = menu->Slot(2);
    EXPECT_EQ(manager.GetFocusWidget(), slot);
    EXPECT_TRUE(menu->OkButton(2)->IsVisible());
    EXPECT_EQ(slot->GetCaption(), "<enter_your_name>");
    struct Step {
        const char* typed;
        const char* name;
    };
    // The steps build on one another, each typing onto what the last one left. "Ann Lee" has seven
    // characters, so "abc" fills the name to ten and the "d" after it is dropped.
    const Step steps[] = {
        {" ", ""},             // no leading space
        {"A", "A"},     {"n", "An"},  {"n", "Ann"},     {"7", "Ann"},  // digits refused
        {" ", "Ann "},  {"L", "Ann L"}, {"e", "Ann Le"}, {"e", "Ann Lee"},
        {"!", "Ann Lee"}, {"abc", "Ann Leeabc"}, {"d", "Ann Leeabc"},  // ten characters at most
    };
    for (const Step& step : steps) {
        Type(manager, step.typed);
        EXPECT_EQ(slot->name, step.name) << "after '" << step.typed << "'";
        // An empty expected name has a zero first character, which selects the prompt as the
        // expected caption.
        EXPECT_EQ(slot->GetCaption(), *step.name ? step.name : "<enter_your_name>") << "after '" << step.typed << "'";
    }
    // Three times Back takes "abc" off again.
    for (int i = 0; i < 3; ++i)
        Press(manager, vk::Back);
    EXPECT_EQ(slot->name, "Ann Lee");
    Press(manager, vk::Return);
    // The profile is stored at the slot's own index, 2, although slots 0 and 1 are still empty.
    EXPECT_EQ(profiles->GetProfile(2).name, "Ann Lee");
    EXPECT_EQ(profiles->GetSelectedIndex(), 2);
    EXPECT_EQ(CurrentPlayer(), &profiles->GetProfileState(2));
    EXPECT_EQ(manager.GetFocusWidget(), menu);
    EXPECT_FALSE(menu->OkButton(2)->IsVisible());
    EXPECT_TRUE(ButtonsShown(*menu));
    EXPECT_EQ(flow.calls, Calls{"save"});
}

TEST_F(PlayerSelectFixture, AnEditEmptiedAndAcceptedLeavesNoSelection)
{
    PlayerSelectMenu* menu = Open();
    PressSlot(*menu, 0);
    Type(manager, "Bo");
    // "Bo" has two letters, so the third Back meets an empty name and must leave it empty.
    Press(manager, vk::Back);
    Press(manager, vk::Back);
    Press(manager, vk::Back);
    EXPECT_TRUE(menu->Slot(0)->empty);
    EXPECT_EQ(menu->Slot(0)->GetCaption(), "<enter_your_name>");
    // Accepting an empty name ends the edit without making a profile, and the caption goes from
    // the prompt back to the one for an unused slot.
    menu->ButtonDepressed(menu->OkButton(0)->GetId());
    EXPECT_EQ(menu->GetSelected(), -1);
    EXPECT_EQ(menu->Slot(0)->GetCaption(), "<no_name>");
    EXPECT_EQ(profiles->GetUsedProfileCount(), 0);
    EXPECT_FALSE(ButtonsShown(*menu));
}

TEST_F(PlayerSelectFixture, ChoosingASlotAcceptsTheEditOfTheOneBefore)
{
    NewPlayer("Ann");  // slot 0
    NewPlayer("Bob");  // slot 1, current
    PlayerSelectMenu* menu = Open();
    EXPECT_EQ(menu->GetSelected(), 1);
    EXPECT_TRUE(ButtonsShown(*menu));

    // A slot that already has a player is selected at once, with no edit: the focus stays on the
    // menu and no OK button appears.
    PressSlot(*menu, 0);
    EXPECT_EQ(profiles->GetSelectedIndex(), 0);
    EXPECT_EQ(CurrentPlayer(), &profiles->GetProfileState(0));
    EXPECT_EQ(manager.GetFocusWidget(), menu);
    EXPECT_FALSE(menu->OkButton(0)->IsVisible());

    // A name half typed into an empty slot is kept when another is chosen.
    PressSlot(*menu, 4);
    // While an unused slot waits for its name there is no player to play or delete, so the buttons
    // are hidden until slot 1 is chosen below.
    EXPECT_FALSE(ButtonsShown(*menu));
    Type(manager, "Cy");
    // The press first accepts "Cy" for slot 4 and then selects slot 1, so the selected index ends
    // at 1 and not at 4.
    PressSlot(*menu, 1);
    EXPECT_EQ(profiles->GetProfile(4).name, "Cy");
    EXPECT_EQ(menu->Slot(4)->GetCaption(), "Cy");
    EXPECT_FALSE(menu->OkButton(4)->IsVisible());
    EXPECT_EQ(profiles->GetSelectedIndex(), 1);
    EXPECT_TRUE(ButtonsShown(*menu));
}

TEST_F(PlayerSelectFixture, APlayersNameIsNeverRetyped)
{
    // Retyping would give the slot a new name, and a new name a fresh player.
    PlayerState& ann = NewPlayer("Ann");
    // A mark on the player's progress. If the name were accepted again and a fresh player made,
    // the 3 would be lost.
    ann.progress[0][0].unlock = 3;
    PlayerSelectMenu* menu = Open();
    ProfileNameWidget* slot = menu->Slot(0);
    PressSlot(*menu, 0);
    EXPECT_FALSE(slot->WantsFocus());
    // The keys go to the slot itself instead of through the manager, so the slot has to refuse
    // them on its own, whatever the focus is.
    slot->KeyChar('x');
    slot->KeyDown(vk::Back);
    slot->KeyDown(vk::Return);
    EXPECT_EQ(slot->name, "Ann");
    EXPECT_EQ(profiles->GetProfile(0).name, "Ann");
    EXPECT_EQ(profiles->GetProfile(0).state.progress[0][0].unlock, 3);

    // A name just typed and accepted is a player's name too.
    PressSlot(*menu, 1);
    EXPECT_TRUE(menu->Slot(1)->WantsFocus());
    Type(manager, "Bo");
    Press(manager, vk::Return);
    menu->Slot(1)->KeyChar('b');
    EXPECT_EQ(menu->Slot(1)->name, "Bo");
    EXPECT_FALSE(menu->Slot(1)->WantsFocus());
}

TEST_F(PlayerSelectFixture, MenuDeleteAndPlayLeadOn)
{
    NewPlayer("Ann");
    PlayerSelectMenu* menu = Open();
    // The button merely asks. The player is removed by DeleteSelectedProfile, which the test calls
    // below in place of the confirmation.
    menu->ButtonDepressed(menu->DeleteButton()->GetId());
    EXPECT_EQ(flow.calls, Calls{"confirm delete Ann for a selection"});
    flow.calls.clear();
    menu->DeleteSelectedProfile();
    EXPECT_EQ(profiles->GetProfile(0).name, "");
    EXPECT_TRUE(menu->Slot(0)->empty);
    EXPECT_EQ(menu->Slot(0)->GetCaption(), "<no_name>");
    EXPECT_EQ(menu->GetSelected(), -1);
    EXPECT_FALSE(ButtonsShown(*menu));
    EXPECT_EQ(flow.calls, Calls{"save"});

    // The play and menu buttons are hidden without a selection, so a new player is needed before
    // they are tried.
    NewPlayer("Bob");
    struct Case {
        const char* button;
        const char* call;
    };
    for (const Case& c : {Case{"menu", "main menu"}, Case{"play", "leave main menu"}}) {
        flow.calls.clear();
        PlayerSelectMenu* again = Open();
        ButtonWidget* button = std::string(c.button) == "menu" ? again->MenuButton() : again->PlayButton();
        again->ButtonDepressed(button->GetId());
        EXPECT_EQ(flow.calls, Calls{c.call});
        EXPECT_FALSE(Shown(again)) << c.button;
    }
}

TEST_F(PlayerSelectFixture, TheDeleteConfirmationDeletesTheSelectedPlayer)
{
    NewPlayer("Ann");
    PlayerSelectMenu* menu = Open();
    SetScreenFlow(nullptr);  // the game's own flow shows the real confirmation
    menu->ButtonDepressed(menu->DeleteButton()->GetId());
    // The recording flow is put back before the confirmation is answered, so the save that follows
    // a deletion goes to it.
    SetScreenFlow(&flow);
    ASSERT_EQ(menuHost.ShownMenus().size(), 2u);
    auto* confirm = dynamic_cast<ConfirmMenu*>(menuHost.ShownMenus().back());
    ASSERT_NE(confirm, nullptr);
    // Answers the confirmation directly. The checks that follow show that it acts on the selection
    // menu beneath it.
    confirm->DoAction("ok", "", 0);
    EXPECT_EQ(profiles->GetProfile(0).name, "");
    EXPECT_EQ(menu->GetSelected(), -1);
}

// ---- First name entry ----------------------------------------------------------------

TEST_F(FrontFixture, TheFirstNameMakesAProfileAndLetsTheOwnerGoOn)
{
    // A count and not a flag, so that a callback made twice would show.
    int entered = 0;
    EnterNameMenu* dialog = Show(new EnterNameMenu([&entered] { entered += 1; }));
    // The field has the focus after one update, and the typed keys below depend on that.
    Ticks(1);
    EXPECT_EQ(manager.GetFocusWidget(), dialog->GetEdit());
    const FixedWidthFont font(10);
    dialog->GetEdit()->SetFont(&font);
    // With no name typed, neither Return nor the button may finish the dialog.
    Press(manager, vk::Return);
    dialog->ButtonDepressed(dialog->GetButton()->GetId());
    EXPECT_EQ(entered, 0);
    EXPECT_TRUE(Shown(dialog));

    // The leading space and the digit are dropped, which leaves "Ann Lee". Of "abcd" the first
    // three letters fit within ten characters.
    Type(manager, " An2n Lee");
    EXPECT_EQ(dialog->GetEdit()->GetText(), "Ann Lee");
    Type(manager, "abcd");
    EXPECT_EQ(dialog->GetEdit()->GetText(), "Ann Leeabc");
    Press(manager, vk::Back);
    Press(manager, vk::Back);
    Press(manager, vk::Back);
    // The field now holds "Ann Lee" with a space at its end. The profile is expected without that
    // space, so accepting the name trims it.
    Type(manager, " ");
    Press(manager, vk::Return);
    EXPECT_EQ(entered, 1);
    EXPECT_FALSE(Shown(dialog));
    EXPECT_EQ(profiles->GetProfile(0).name, "Ann Lee");
    EXPECT_EQ(profiles->GetSelectedIndex(), 0);
    EXPECT_EQ(flow.calls, Calls{"save"});
}

// ---- Popup with OK -------------------------------------------------------------------

TEST_F(FrontFixture, ThePopupsOkButtonStartsDisabledAndTellsTheCallersListener)
{
    struct Listener : ButtonListener {
        void ButtonDepressed(int id) override { pressed.push_back(id); }
        std::vector<int> pressed;
    } listener;
    TextboxPopup* popup = Show(new TextboxPopup(100, 50, nullptr, &listener));
    ButtonWidget* ok = popup->OkButton();
    EXPECT_TRUE(ok->IsDisabled());
    // The button reports straight to the caller's listener, with no detour through the popup.
    EXPECT_EQ(ok->buttonListener, &listener);
    EXPECT_FLOAT_EQ(CentreX(*ok), static_cast<float>(popup->GetWidth()) / 2);
    // The button's centre lies 74 above the popup's bottom edge. Half a pixel is allowed because
    // an odd height cannot be centred on a whole pixel: a button 31 high has its middle at 15.5.
    EXPECT_NEAR(ok->GetY() + static_cast<float>(ok->GetHeight()) / 2, static_cast<float>(popup->GetHeight() - 74),
                0.5f);
    EXPECT_FLOAT_EQ(popup->GetX(), 100);
    EXPECT_TRUE(popup->IsModal());
}

}  // namespace
}  // namespace tilvora::test
