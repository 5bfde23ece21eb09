// The buttons the front-end screens make in code.
#pragma once

#include "script/ButtonWidget.h"

#include <string>

namespace tilvora {

class ButtonListener;

// The image and the localised caption share the name; the caption is drawn
// in the font "button" when there is one. Presses go to listener.
ButtonWidget* NewFrontButton(const std::string& name, ButtonListener* listener);
// Centres the button on x, its top at top.
void PlaceButton(ButtonWidget& button, float centreX, float top);

}  // namespace tilvora
