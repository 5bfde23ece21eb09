// Buttons the game's screens make in code.
#pragma once

#include <string>

namespace tilvora {

class ButtonListener;
class ButtonWidget;

// A menu's named button: its look is the image (and state scripts) of that
// name, its caption the localised text of the same name in the "button"
// font. The button's top-left corner is at (x, y); it reports to listener.
ButtonWidget* NewNamedButton(const std::string& name, float x, float y, ButtonListener* listener);

}  // namespace tilvora
