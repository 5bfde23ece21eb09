// A modal picture with an OK button whose presses go to the caller's
// listener. The button starts disabled: the caller enables it and decides
// what OK does.
#pragma once

#include "script/Menu.h"

namespace tilvora {

class ButtonListener;
class ButtonWidget;

class TextboxPopup : public Menu {
public:
    TextboxPopup(int atX, int atY, Image* image, ButtonListener* listener);

    ButtonWidget* OkButton() const { return okButton_; }

private:
    ButtonWidget* okButton_ = nullptr;
};

}  // namespace tilvora
