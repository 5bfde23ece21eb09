// Buttons the game's screens make in code.
#pragma once

#include <string>
#include <vector>

namespace tilvora {

class ButtonListener;
class ButtonWidget;

// A menu's named button: its look is the image (and state scripts) of that
// name, its caption the localised text of the same name in the "button"
// font. The button's top-left corner is at (x, y); it reports to listener.
ButtonWidget* NewNamedButton(const std::string& name, float x, float y, ButtonListener* listener);

// The first of the buttons that is disabled, shown and under the mouse
// pointer (nullptr for none). A disabled button hears nothing of the mouse,
// yet a screen may tell what a locked button stands for while it is pointed at.
ButtonWidget* DisabledButtonUnderMouse(const std::vector<ButtonWidget*>& buttons);

// Follows the pointer over a screen's locked buttons from update to update.
class LockedButtonPointer {
public:
    // The disabled button under the mouse when it is another one than at the
    // last call; nullptr when it is the same one or there is none.
    ButtonWidget* NewlyPointed(const std::vector<ButtonWidget*>& buttons);

private:
    int pointedId_ = -1;  // widget number of the locked button pointed at
};

}  // namespace tilvora
