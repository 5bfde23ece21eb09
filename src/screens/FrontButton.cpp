// Code-made front-end buttons.
#include "screens/FrontButton.h"

#include "render/Fonts.h"

namespace tilvora {

ButtonWidget* NewFrontButton(const std::string& name, ButtonListener* listener)
{
    auto* button = new ButtonWidget(0, 0, name, name, true);
    // A missing font is not an error: the button then keeps the font it was made with.
    if (Font* font = GetFont("button"))
        button->SetStateFont(ButtonWidget::Normal, font);
    button->Layout();
    button->buttonListener = listener;
    return button;
}

void PlaceButton(ButtonWidget& button, float centreX, float top)
{
    // Needs the button's final width: 80 wide and centred on 200, its left edge goes to 160.
    button.Move(centreX - static_cast<float>(button.GetWidth()) / 2, top);
}

}  // namespace tilvora
