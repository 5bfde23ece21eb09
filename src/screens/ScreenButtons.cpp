// Buttons the game's screens make in code.
#include "screens/ScreenButtons.h"

#include "render/Fonts.h"
#include "script/ButtonWidget.h"

namespace tilvora {

ButtonWidget* NewNamedButton(const std::string& name, float x, float y, ButtonListener* listener)
{
    auto* button = new ButtonWidget(x, y, name, name, true);
    if (Font* font = GetFont("button"))
        button->SetStateFont(ButtonWidget::Normal, font);
    button->buttonListener = listener;
    return button;
}

}  // namespace tilvora
