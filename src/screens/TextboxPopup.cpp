// The popup with an OK button.
#include "screens/TextboxPopup.h"

#include "screens/ScreenButtons.h"
#include "script/ButtonWidget.h"

namespace tilvora {

// Places a modal picture at a given position and puts a disabled OK button on it.
TextboxPopup::TextboxPopup(int atX, int atY, Image* image, ButtonListener* listener) : Menu(image, true, false)
{
    Move(static_cast<float>(atX), static_cast<float>(atY));
    okButton_ = NewNamedButton("button_ok", 0, 0, listener);
    // Centred across; with height 300 and button height 40 the top is 300 - 74 - 20 = 206.
    okButton_->Move(static_cast<float>(GetWidth() - okButton_->GetWidth()) / 2,
                    static_cast<float>(GetHeight() - 74 - okButton_->GetHeight() / 2));
    okButton_->SetDisabled(true);
    AddWidget(okButton_);
}

}  // namespace tilvora
