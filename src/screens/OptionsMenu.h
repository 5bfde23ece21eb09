// The options dialog: music and sound volume, full screen (with stretch),
// custom cursors, and the player's tips, toggle-mode and show-numbers
// settings. Volumes and the player's settings change at once; the window
// mode, stretch and cursors are applied when a button is pressed.
#pragma once

#include "controls/ControlListeners.h"
#include "script/DialogMenu.h"

#include <string>

namespace tilvora {

class ButtonWidget;
class Checkbox;
class Slider;

class OptionsMenu : public DialogMenu, public SliderListener, public CheckboxListener {
public:
    static constexpr const char* kFromMainMenu = "main-menu";

    // origin "main-menu" shows only the close button; otherwise the menu
    // button too. mode and set are those of the running game.
    OptionsMenu(const std::string& origin, int mode, int set);

    // The play screen's button back to the puzzle selection of mode and set.
    ButtonWidget* AddPuzzleSelectButton(const std::string& name, float centreX);

    Slider* MusicSlider() const { return music_; }
    Slider* SoundSlider() const { return sound_; }
    Checkbox* FullScreenBox() const { return fullScreen_; }
    Checkbox* StretchBox() const { return stretch_; }
    Checkbox* CursorsBox() const { return cursors_; }
    Checkbox* TipsBox() const { return tips_; }
    Checkbox* ToggleModeBox() const { return toggleMode_; }
    Checkbox* NumbersBox() const { return numbers_; }
    ButtonWidget* CloseButton() const { return closeButton_; }
    ButtonWidget* MenuButton() const { return menuButton_; }
    ButtonWidget* PuzzleSelectButton() const { return puzzleSelectButton_; }

    const std::string origin;
    const int mode;
    const int set;

    void DrawAll(ModalFlags& flags, Graphics& graphics) override;
    void ButtonDepressed(int id) override;
    void SliderValueChanged(int id, double value) override;
    void SliderValueFinal(int id, double value) override;
    void CheckboxChecked(int id, bool checked) override;

protected:
    bool hasContent() const override { return true; }
    void drawImage(Graphics& graphics) override;

private:
    Checkbox* newCheckbox(float atX, float atY, bool checked);
    void applyDisplay();

    Slider* music_ = nullptr;
    Slider* sound_ = nullptr;
    Checkbox* fullScreen_ = nullptr;
    Checkbox* stretch_ = nullptr;
    Checkbox* cursors_ = nullptr;
    Checkbox* tips_ = nullptr;
    Checkbox* toggleMode_ = nullptr;
    Checkbox* numbers_ = nullptr;
    ButtonWidget* closeButton_ = nullptr;
    ButtonWidget* menuButton_ = nullptr;
    ButtonWidget* puzzleSelectButton_ = nullptr;
};

}  // namespace tilvora
