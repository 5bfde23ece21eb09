// The options dialog.
#include "screens/OptionsMenu.h"

#include "controls/Checkbox.h"
#include "controls/Slider.h"
#include "puzzle/PlayerState.h"
#include "render/Assets.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "screens/ScreenButtons.h"
#include "screens/ScreenFlow.h"
#include "script/ButtonWidget.h"
#include "script/Constants.h"
#include "script/OptionsHost.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"

namespace tilvora {

namespace {

// Centres the button on x, its top at top.
void placeButton(ButtonWidget& button, float centreX, float top)
{
    // With x 512 and a width of 200 the left edge lands at 412.
    button.Move(centreX - static_cast<float>(button.GetWidth()) / 2, top);
}

// Layout inside the dialog: the two sliders one above the other, then the
// check boxes in two columns of three (display on the left, play on the
// right), the buttons on one row.
constexpr float kSliderLeft = 150;
constexpr float kMusicTop = 110;
constexpr float kSoundTop = 170;
// The icons are placed relative to their sliders, 50 to the left and 6 higher: the music icon
// lands at 100, 104.
constexpr float kIconGap = 50;
constexpr float kIconRise = 6;
constexpr float kLeftColumn = 50;
constexpr float kRightColumn = 300;
// With the step below, the three rows start at 250, 310 and 370.
constexpr float kFirstRow = 250;
constexpr float kRowStep = 60;
// Measured from the right edge of the box, while the drop is measured from its top: a box 40 wide
// at 50, 250 has its label at 95, 272.
constexpr int kLabelGap = 5;
constexpr int kLabelDrop = 22;
constexpr float kButtonsTop = 493;

std::string text(const std::string& key)
{
    return CurrentScriptHost().LocalizedText(key);
}

}  // namespace

OptionsMenu::OptionsMenu(const std::string& openedFrom, int modeIndex, int setIndex)
    : DialogMenu(nullptr), origin(openedFrom), mode(modeIndex), set(setIndex)
{
    OptionsHost& host = CurrentOptionsHost();
    music_ = new Slider(tilvora::GetImage("Slider"), tilvora::GetImage("Slider_Thumb"), this);
    music_->Move(kSliderLeft, kMusicTop);
    music_->SetValue(host.MusicVolume());
    AddWidget(music_);
    sound_ = new Slider(tilvora::GetImage("Slider"), tilvora::GetImage("Slider_Thumb"), this);
    sound_->Move(kSliderLeft, kSoundTop);
    sound_->SetValue(host.SoundVolume());
    AddWidget(sound_);

    const PlayerState* player = CurrentPlayer();
    // The box shows full screen while the host reports windowed, so the value is inverted here and
    // inverted back in applyDisplay.
    fullScreen_ = newCheckbox(kLeftColumn, kFirstRow, !host.IsWindowed());
    stretch_ = newCheckbox(kLeftColumn, kFirstRow + kRowStep, host.StretchScreen());
    // Stretching is offered only with full screen ticked. Hiding the box leaves its tick alone,
    // and applyDisplay passes that tick on either way.
    stretch_->SetVisible(fullScreen_->IsChecked());
    cursors_ = newCheckbox(kLeftColumn, kFirstRow + 2 * kRowStep, host.CustomCursors());
    // Without a player the three play boxes start unticked.
    tips_ = newCheckbox(kRightColumn, kFirstRow, player && player->disableTips);
    toggleMode_ = newCheckbox(kRightColumn, kFirstRow + kRowStep, player && player->toggleMode);
    numbers_ = newCheckbox(kRightColumn, kFirstRow + 2 * kRowStep, player && player->showNumbers);

    const float centre = static_cast<float>(GetWidth()) / 2;
    closeButton_ = NewNamedButton("button_close", 0, 0, this);
    // From the main menu the close button stands alone in the middle and menuButton_ stays null.
    // Otherwise the two share the row: in a dialog 600 wide they are centred on 200 and 410.
    if (origin == kFromMainMenu) {
        placeButton(*closeButton_, centre, kButtonsTop);
    } else {
        menuButton_ = NewNamedButton("button_menu", 0, 0, this);
        placeButton(*menuButton_, centre - 100, kButtonsTop);
        AddWidget(menuButton_);
        placeButton(*closeButton_, centre + 110, kButtonsTop);
    }
    AddWidget(closeButton_);
}

Checkbox* OptionsMenu::newCheckbox(float atX, float atY, bool checked)
{
    auto* box = new Checkbox(tilvora::GetImage("Checkbox"), tilvora::GetImage("Checkbox_hover"),
                             tilvora::GetImage("Checkbox_checked"), tilvora::GetImage("Checkbox_Checked_hover"), this);
    box->Move(atX, atY);
    box->SetChecked(checked, false);
    AddWidget(box);
    return box;
}

ButtonWidget* OptionsMenu::AddPuzzleSelectButton(const std::string& name, float centreX)
{
    // A repeated call returns the existing button and ignores the new name and position, so the
    // dialog never holds two of them.
    if (puzzleSelectButton_)
        return puzzleSelectButton_;
    puzzleSelectButton_ = NewNamedButton(name, 0, 0, this);
    placeButton(*puzzleSelectButton_, centreX, kButtonsTop);
    AddWidget(puzzleSelectButton_);
    return puzzleSelectButton_;
}

void OptionsMenu::SliderValueChanged(int id, double value)
{
    // Volumes go to the host as soon as the slider reports them, unlike the display settings,
    // which wait until a button is pressed.
    if (id == music_->GetId())
        CurrentOptionsHost().SetMusicVolume(value);
    else if (id == sound_->GetId())
        CurrentOptionsHost().SetSoundVolume(value);
}

void OptionsMenu::SliderValueFinal(int id, double value)
{
    if (id != sound_->GetId())
        return;
    // The volume is set before the bell plays, so the player hears the bell at the level just
    // chosen. The music slider has no such sample.
    CurrentOptionsHost().SetSoundVolume(value);
    CurrentScriptAudio().PlaySound(CurrentScriptHost().SoundId("Bell"), 0, 1.0);
}

void OptionsMenu::CheckboxChecked(int id, bool checked)
{
    if (id == fullScreen_->GetId()) {
        // When windowed mode is impossible, the box is ticked again and the stretch box stays
        // visible, so the dialog keeps showing full screen.
        if (!checked && !CurrentOptionsHost().CanRunWindowed()) {
            ShowNoticeMenuOver(this, "no_windowed_mode");
            fullScreen_->SetChecked(true, false);
            return;
        }
        // Only the dialog changes here; the screen itself switches in applyDisplay.
        stretch_->SetVisible(checked);
        MarkDirty();
        return;
    }
    PlayerState* player = CurrentPlayer();
    if (!player)
        return;
    // These switches are written to the player at once and saved later by applyDisplay. The
    // stretch and cursor boxes match no case, because applyDisplay reads their ticks directly.
    if (id == tips_->GetId())
        player->disableTips = checked;
    else if (id == toggleMode_->GetId())
        player->toggleMode = checked;
    else if (id == numbers_->GetId())
        player->showNumbers = checked;
}

void OptionsMenu::applyDisplay()
{
    // Each button of the dialog runs this before it acts, so the settings are applied and saved
    // even when the player goes on to a confirmation. SaveProfiles also stores the play switches
    // already written to the player.
    CurrentOptionsHost().ApplyDisplaySettings(!fullScreen_->IsChecked(), stretch_->IsChecked(), cursors_->IsChecked());
    CurrentScreenFlow().SaveProfiles();
}

void OptionsMenu::ButtonDepressed(int id)
{
    ScreenFlow& flow = CurrentScreenFlow();
    if (id == closeButton_->GetId()) {
        applyDisplay();
        Close();
    } else if (menuButton_ && id == menuButton_->GetId()) {
        applyDisplay();
        // Unlike the close button, this one does not close the dialog here; the dialog is handed
        // to the confirmation. The null tests are needed because the menu and puzzle selection
        // buttons may not exist.
        flow.OpenConfirmMainMenu(this);
    } else if (puzzleSelectButton_ && id == puzzleSelectButton_->GetId()) {
        applyDisplay();
        flow.OpenConfirmPuzzleSelect(mode, set, this);
    }
}

void OptionsMenu::DrawAll(ModalFlags& flags, Graphics& graphics)
{
    // The screen's origin in the dialog's own coordinates: a dialog at 200, 100 gives -200, -100,
    // so the shade covers the whole 1024 by 768 screen and not just the dialog's area.
    const WidgetRect screen = ScreenToLocal(0.0f, 0.0f);
    Graphics shade(graphics);
    shade.SetColor(Color(0, 0, 0, 150));
    shade.FillRect(static_cast<int>(screen.x), static_cast<int>(screen.y), 1024, 768);
    // Drawn after the shade, so the dialog stays bright while everything behind it is dimmed.
    DialogMenu::DrawAll(flags, graphics);
}

void OptionsMenu::drawImage(Graphics& graphics)
{
    DialogMenu::drawImage(graphics);
    Graphics g(graphics);
    // A missing icon or font only leaves out what depends on it; the rest of the dialog is still
    // drawn.
    if (Image* icon = tilvora::GetImage("IconMusicVolume"))
        g.DrawImage(icon, static_cast<int>(music_->GetX() - kIconGap), static_cast<int>(music_->GetY() - kIconRise));
    if (Image* icon = tilvora::GetImage("IconSoundVolume"))
        g.DrawImage(icon, static_cast<int>(sound_->GetX() - kIconGap), static_cast<int>(sound_->GetY() - kIconRise));
    g.SetColor(Color(255, 255, 255, 255));
    if (Font* font = GetFont("menu")) {
        g.SetFont(font);
        const std::pair<const Checkbox*, const char*> labels[] = {
            {tips_, "disable_tips"}, {cursors_, "custom_cursors"}, {toggleMode_, "toggle_mode"},
            {numbers_, "toggle_numbers"}, {fullScreen_, "full_screen"}, {stretch_, "stretch_screen"}};
        for (const auto& [box, key] : labels) {
            // Labels are drawn by the dialog and not by the boxes, so the stretch label has to be
            // skipped while its box is hidden.
            if (!box->IsVisible())
                continue;
            g.DrawString(text(key), box->GetX() + static_cast<float>(box->GetWidth() + kLabelGap),
                         box->GetY() + static_cast<float>(kLabelDrop));
        }
    }
    if (Font* font = GetFont("popup_title")) {
        g.SetFont(font);
        // Centred across the full width of the dialog, starting from its left edge.
        g.DrawStringJustified(text("options_title"), 0, GetConstantInt("dialog_title_y"), GetWidth(),
                              Justify::Centre);
    }
}

}  // namespace tilvora
