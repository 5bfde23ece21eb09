// The first name entry.
#include "screens/EnterNameMenu.h"

#include "controls/EditWidget.h"
#include "puzzle/ProfileManager.h"
#include "render/Assets.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "screens/ScreenButtons.h"
#include "screens/ScreenFlow.h"
#include "script/ButtonWidget.h"
#include "script/Constants.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetManager.h"

namespace tilvora {

namespace {

// Cuts spaces from both ends and keeps those inside: for "  Ann B " first is 2 and last is 6, so
// five characters, "Ann B", remain. Only the space character counts, not tabs.
std::string trimmedName(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // An empty or all-space text ends here, so the search for the last character below always
    // finds one.
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A name the profile rule accepts character by character.
bool acceptableName(const std::string& text)
{
    // Each character is judged against the part before it, just as if the text were typed from the
    // start. The cast keeps characters above 127 from turning negative where char is signed.
    std::string built;
    for (const char c : text) {
        if (!ProfileNameAccepts(built, static_cast<unsigned char>(c)))
            return false;
        built += c;
    }
    return true;
}

}  // namespace

EnterNameMenu::EnterNameMenu(std::function<void()> nameEntered)
    : Menu(tilvora::GetImage("EnterName"), true, true), nameEntered_(std::move(nameEntered))
{
    // Passing this makes the menu the field's listener, so typing and Enter come back through
    // AllowCharacter, TextChanged and EditEntered.
    edit_ = new EditWidget(this);
    edit_->ResizeField(30, 90, 200, 35);
    edit_->SetFont(GetFont("hud_title"));
    edit_->maxLength = static_cast<int>(kProfileNameMaxLength);
    const Color clear(0, 0, 0, 0);
    const Color white(255, 255, 255, 255);
    // Background and border are fully transparent, which leaves the dialog's picture visible
    // behind the text.
    edit_->SetColor(EditWidget::Background, clear);
    edit_->SetColor(EditWidget::Border, clear);
    edit_->SetColor(EditWidget::TextColour, white);
    edit_->SetColor(EditWidget::SelectionColour,
                    Color(GetConstantInt("enter_name_highlight_red"), GetConstantInt("enter_name_highlight_green"),
                          GetConstantInt("enter_name_highlight_blue"), 255));
    edit_->SetColor(EditWidget::SelectedText, white);
    AddWidget(edit_);

    button_ = NewNamedButton("enter_name_btn", 0, 0, this);
    // The size is known only once the button exists, so it is made at 0, 0 and then centred on
    // (250, 82): a 60 x 40 button would go to (220, 62).
    button_->Move(250 - static_cast<float>(button_->GetWidth()) / 2,
                  82 - static_cast<float>(button_->GetHeight()) / 2);
    AddWidget(button_);
}

bool EnterNameMenu::focusEdit()
{
    // Answers true only when the focus was handed on in this call. The menu must be attached and
    // hold the focus itself, and the field must already belong to the same manager.
    WidgetManager* manager = GetManager();
    if (!manager || !HasFocus() || edit_->GetManager() != manager)
        return false;
    manager->SetFocus(edit_);
    return true;
}

void EnterNameMenu::Update()
{
    DynamicWidget::Update();
    focusEdit();
}

void EnterNameMenu::KeyChar(int character)
{
    // A key that reaches the menu before the field has the focus is passed on by hand, so the
    // first typed character is not lost.
    if (focusEdit())
        edit_->KeyChar(character);
    else
        Menu::KeyChar(character);
}

void EnterNameMenu::KeyDown(int key)
{
    if (focusEdit())
        edit_->KeyDown(key);
    else
        Menu::KeyDown(key);
}

bool EnterNameMenu::SubmitName()
{
    const std::string name = trimmedName(edit_->GetText());
    // The button and Enter both lead here; submitted_ keeps a second press from making a second
    // profile.
    if (submitted_ || name.empty())
        return false;
    ProfileManager* profiles = CurrentScreenFlow().Profiles();
    if (!profiles)
        return false;  // the list is not read yet: the dialog stays
    // Set only after the profile list is known to exist, so an attempt refused above can be
    // repeated later.
    submitted_ = true;
    profiles->CreateProfile(name);
    CurrentScreenFlow().SaveProfiles();
    // The profile is made and saved before the dialog goes, and the owner is called last, when it
    // can already rely on the new player.
    Remove();
    if (nameEntered_)
        nameEntered_();
    return true;
}

void EnterNameMenu::ButtonDepressed(int id)
{
    if (id == button_->GetId())
        SubmitName();
}

void EnterNameMenu::EditEntered(int, const std::string& text)
{
    if (!trimmedName(text).empty())
        SubmitName();
}

bool EnterNameMenu::AllowCharacter(int, char character)
{
    // The field's text does not yet hold the new character, so this judges it as if it were added
    // at the end; TextChanged checks the whole text afterwards.
    return ProfileNameAccepts(edit_->GetText(), static_cast<unsigned char>(character));
}

bool EnterNameMenu::TextChanged(int, const std::string& text)
{
    // Catches what a single character cannot: a space put in front, a paste.
    return acceptableName(text);
}

void EnterNameMenu::drawImage(Graphics& graphics)
{
    Menu::drawImage(graphics);
    Font* font = GetFont("menu");
    // Without the font only the prompt is left out; the picture is already drawn.
    if (!font)
        return;
    // Font and colour are set on a copy, leaving the caller's graphics state as it was.
    Graphics prompt(graphics);
    prompt.SetFont(font);
    prompt.SetColor(Color(255, 255, 255, 255));
    prompt.DrawStringJustified(CurrentScriptHost().LocalizedText("enter_your_name"), 0, 75, GetWidth(),
                               Justify::Centre);
}

}  // namespace tilvora
