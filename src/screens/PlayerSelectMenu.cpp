// Player selection.
#include "screens/PlayerSelectMenu.h"

#include "platform/WindowEvent.h"
#include "puzzle/ProfileManager.h"
#include "render/Assets.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "screens/ScreenButtons.h"
#include "screens/ScreenFlow.h"
#include "script/Constants.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetManager.h"

namespace tilvora {

namespace {

// Centres the button on x, its top at top.
void placeButton(ButtonWidget& button, float centreX, float top)
{
    button.Move(centreX - static_cast<float>(button.GetWidth()) / 2, top);
}

constexpr float kButtonsTop = 590;
constexpr float kOkButtonGap = 30;

std::string text(const std::string& key)
{
    return CurrentScriptHost().LocalizedText(key);
}

// Cuts trailing spaces only. A name made of spaces alone comes out empty, which AcceptEdit then
// treats as a slot without a name.
std::string trimmed(std::string name)
{
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

}  // namespace

// ---- ProfileNameWidget -------------------------------------------------------------

ProfileNameWidget::ProfileNameWidget(PlayerSelectMenu* owner, int index, const std::string& playerName)
    : ButtonWidget(0, 0, "profile_btn", "", false), name(playerName), empty(playerName.empty()), owner_(owner),
      index_(index)
{
    wantsFocus = true;
    if (Font* font = GetFont("menu"))
        SetStateFont(Normal, font);
    buttonListener = owner;
    showText();
}

// The caption does not follow the fields by itself, so a change to name, empty or editing_ shows
// only after this has run.
void ProfileNameWidget::showText()
{
    if (empty)
        SetCaption(text(editing_ ? "enter_your_name" : "no_name"));
    else
        SetCaption(name);
}

void ProfileNameWidget::StartEditing()
{
    editing_ = true;
    // A named slot gets the selected look but leaves typing_ false, so KeyChar and KeyDown ignore
    // their input for it.
    typing_ = empty;
    if (empty)
        name.clear();
    // The frames are set before "refresh" is played, so that the script finds the new values.
    // Deselect keeps the same order.
    variables.Set("up_frame", ScriptValue(2));
    variables.Set("over_frame", ScriptValue(2));
    PlayStateScript("refresh");
    showText();
}

void ProfileNameWidget::Deselect()
{
    editing_ = false;
    typing_ = false;
    variables.Set("up_frame", ScriptValue(0));
    variables.Set("over_frame", ScriptValue(1));
    PlayStateScript("init");
    PlayStateScript("refresh");
    showText();
}

void ProfileNameWidget::Clear()
{
    name.clear();
    empty = true;
    showText();
}

void ProfileNameWidget::KeyChar(int character)
{
    // Enter and backspace come as keys.
    if (!typing_ || character < 32)
        return;
    // The candidate is tested against the text typed so far, and name and empty change only once
    // the character is accepted, so a refused key leaves the slot as it was.
    const std::string typed = empty ? std::string() : name;
    if (!ProfileNameAccepts(typed, character))
        return;
    name = typed + static_cast<char>(character);
    empty = false;
    showText();
}

void ProfileNameWidget::KeyDown(int key)
{
    if (!typing_)
        return;
    if (key == vk::Return) {
        if (owner_)
            owner_->AcceptEdit(index_);
        return;
    }
    // The check on empty protects pop_back, which must not be called on an empty string. With "A"
    // in the slot, one backspace leaves "" and sets empty, and the next one stops here.
    if (key != vk::Back || empty)
        return;
    name.pop_back();
    empty = name.empty();
    showText();
}

// ---- PlayerSelectMenu --------------------------------------------------------------

PlayerSelectMenu::PlayerSelectMenu() : Menu(tilvora::GetImage("TitleBackground"), false, false)
{
    const int screenWidth = CurrentMenuHost().ScreenWidth();
    ProfileManager* profiles = CurrentScreenFlow().Profiles();
    const float top = static_cast<float>(GetConstantInt("profile_buttons_top"));
    const float spacing = static_cast<float>(GetConstantInt("profile_buttons_spacing"));
    for (int i = 0; i < kSlotCount; ++i) {
        const std::string name = profiles ? profiles->GetProfile(i).name : std::string();
        auto* slot = new ProfileNameWidget(this, i, name);
        const float slotTop = top + spacing * static_cast<float>(i);
        slot->Move(static_cast<float>(screenWidth - slot->GetWidth()) / 2, slotTop);
        AddWidget(slot);
        slots_[i] = slot;

        ButtonWidget* ok = NewNamedButton("profile_ok_btn", 0, 0, this);
        ok->Move(slot->GetX() + static_cast<float>(slot->GetWidth()) + kOkButtonGap,
                 slotTop + static_cast<float>(slot->GetHeight() - ok->GetHeight()) / 2);
        ok->SetVisible(false);
        AddWidget(ok);
        okButtons_[i] = ok;
    }
    const float width = static_cast<float>(screenWidth);
    // The outer buttons are pulled 60 pixels towards the middle. On a screen 1024 wide the three
    // centres would be 256 + 60 = 316, 512 and 768 - 60 = 708.
    menuButton_ = newButton("button_menu", width / 4 + 60, kButtonsTop);
    deleteButton_ = newButton("button_delete", width / 2, kButtonsTop);
    playButton_ = newButton("button_play", 3 * width / 4 - 60, kButtonsTop);

    // The current player's slot starts selected, with its look but no edit.
    const int current = profiles ? profiles->GetSelectedIndex() : -1;
    if (current >= 0 && current < kSlotCount && !slots_[current]->empty) {
        selected_ = current;
        slots_[current]->StartEditing();
    }
    // Must come after the three buttons are made, since it sets their visibility through the
    // member pointers.
    RefreshButtons();
}

ButtonWidget* PlayerSelectMenu::newButton(const std::string& name, float centreX, float top)
{
    ButtonWidget* button = NewNamedButton(name, 0, 0, this);
    placeButton(*button, centreX, top);
    AddWidget(button);
    return button;
}

void PlayerSelectMenu::focusMenu()
{
    if (GetManager())
        GetManager()->SetFocus(this);
}

void PlayerSelectMenu::SelectSlot(int index)
{
    if (index < 0 || index >= kSlotCount || index == selected_)
        return;
    // The old slot is accepted while selected_ still names it, because AcceptEdit stores and saves
    // only for the selected slot. The index is copied first: if the old slot turns out empty,
    // AcceptEdit sets selected_ to -1, and the Deselect below would index with that.
    if (selected_ >= 0) {
        const int previous = selected_;
        AcceptEdit(previous);
        slots_[previous]->Deselect();
    }
    selected_ = index;
    ProfileNameWidget* slot = slots_[index];
    slot->StartEditing();
    // Only an empty slot needs the keyboard and an OK button. For a named one the focus goes back
    // to the menu.
    if (slot->empty) {
        okButtons_[index]->SetVisible(true);
        if (GetManager())
            GetManager()->SetFocus(slot);
    } else {
        focusMenu();
    }
    RefreshButtons();
}

// Ends typing in a slot, reached from its OK button, from Enter and from SelectSlot when the
// selection moves on. A slot that ends up with a name stays selected and keeps its selected look,
// as only typing_ is cleared.
void PlayerSelectMenu::AcceptEdit(int index)
{
    if (index < 0 || index >= kSlotCount)
        return;
    okButtons_[index]->SetVisible(false);
    focusMenu();
    ProfileNameWidget* slot = slots_[index];
    if (!slot->empty) {
        slot->name = trimmed(slot->name);
        slot->empty = slot->name.empty();
    }
    slot->StopTyping();
    if (index != selected_)
        return;
    // Runs before selected_ is reset, so that a slot left empty is still written to its profile as
    // "" and the current profile is dropped. Saving comes last, when both are settled.
    RefreshButtons();
    if (slot->empty) {
        slot->Deselect();
        selected_ = -1;
    }
    CurrentScreenFlow().SaveProfiles();
}

void PlayerSelectMenu::RefreshButtons()
{
    ProfileManager* profiles = CurrentScreenFlow().Profiles();
    const bool named = selected_ >= 0 && !slots_[selected_]->empty;
    // With no slot selected nothing is written to the profiles and only the buttons are hidden.
    // The callers therefore clear selected_ after this call, not before it.
    if (profiles && selected_ >= 0) {
        if (named) {
            profiles->SetProfileName(selected_, slots_[selected_]->name);
            profiles->SelectProfile(selected_);
        } else {
            profiles->SetProfileName(selected_, "");
            profiles->SelectProfile(-1);
        }
    }
    menuButton_->SetVisible(named);
    deleteButton_->SetVisible(named);
    playButton_->SetVisible(named);
}

void PlayerSelectMenu::DeleteSelectedProfile()
{
    if (selected_ < 0)
        return;
    ProfileNameWidget* slot = slots_[selected_];
    // The slot is cleared first and selected_ last, so that RefreshButtons in between sees an
    // empty selected slot and blanks the stored profile at that index. Deselect then turns the
    // caption from "enter_your_name" to "no_name".
    slot->Clear();
    okButtons_[selected_]->SetVisible(false);
    RefreshButtons();
    slot->Deselect();
    selected_ = -1;
    CurrentScreenFlow().SaveProfiles();
}

int PlayerSelectMenu::slotOf(int id) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (slots_[i]->GetId() == id)
            return i;
    return -1;
}

int PlayerSelectMenu::okButtonOf(int id) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (okButtons_[i]->GetId() == id)
            return i;
    return -1;
}

// Slots react when the button goes down, the other buttons when it comes up, in ButtonDepressed.
// An id that is no slot gives -1 and is ignored here.
void PlayerSelectMenu::ButtonPressed(int id)
{
    if (const int slot = slotOf(id); slot >= 0)
        SelectSlot(slot);
}

void PlayerSelectMenu::ButtonDepressed(int id)
{
    ScreenFlow& flow = CurrentScreenFlow();
    if (const int slot = okButtonOf(id); slot >= 0) {
        AcceptEdit(slot);
    } else if (id == menuButton_->GetId()) {
        flow.ShowMainMenu();
        Remove();
    } else if (id == deleteButton_->GetId()) {
        // Nothing is deleted yet. The dialog gets the name and this menu, and the slot is cleared
        // only when DeleteSelectedProfile is called.
        if (selected_ >= 0)
            flow.OpenConfirmDelete(slots_[selected_]->name, this);
    } else if (id == playButton_->GetId()) {
        Remove();
        flow.LeaveMainMenu();
    }
}

void PlayerSelectMenu::drawImage(Graphics& graphics)
{
    Menu::drawImage(graphics);
    Font* font = GetFont("menu_title");
    if (!font)
        return;
    // The title's font and colour are set on a copy, not on the graphics that was passed in. If
    // the font is not available the background is drawn without a title.
    Graphics title(graphics);
    title.SetFont(font);
    title.SetColor(Color(255, 255, 255, 255));
    title.DrawStringJustified(text("choose_title"), 0, GetConstantInt("player_select_text_y"), GetWidth(),
                              Justify::Centre);
}

}  // namespace tilvora
