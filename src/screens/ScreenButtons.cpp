// Buttons the game's screens make in code.
#include "screens/ScreenButtons.h"

#include "render/Fonts.h"
#include "script/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace tilvora {

// Builds menu buttons and finds the locked one the mouse is on. A disabled button gets no mouse
// events, so a screen calls NewlyPointed on each update; that runs the hit test of
// DisabledButtonUnderMouse and compares the result with the last one.
ButtonWidget* NewNamedButton(const std::string& name, float x, float y, ButtonListener* listener)
{
    auto* button = new ButtonWidget(x, y, name, name, true);
    if (Font* font = GetFont("button"))
        button->SetStateFont(ButtonWidget::Normal, font);
    button->buttonListener = listener;
    return button;
}

ButtonWidget* DisabledButtonUnderMouse(const std::vector<ButtonWidget*>& buttons)
{
    for (ButtonWidget* button : buttons) {
        if (!button->IsDisabled() || !button->IsVisible() || !button->GetManager())
            continue;
        // The pointer belongs to the button's manager, which is why a button without one was
        // passed over above.
        const PointerState* pointer = button->GetManager()->FindPointer(0);
        if (!pointer || !pointer->inside)
            continue;
        const WidgetRect local = button->ScreenToLocal(static_cast<float>(pointer->x), static_cast<float>(pointer->y));
        if (local.x >= 0 && local.y >= 0 && local.x < button->GetWidth() && local.y < button->GetHeight())
            return button;
    }
    return nullptr;
}

ButtonWidget* LockedButtonPointer::NewlyPointed(const std::vector<ButtonWidget*>& buttons)
{
    ButtonWidget* pointed = DisabledButtonUnderMouse(buttons);
    const int id = pointed ? pointed->GetId() : -1;
    if (id == pointedId_)
        return nullptr;
    // Stored for none (-1) too, so ids 7, 7, -1, 7 report button 7 on the first and last call.
    pointedId_ = id;
    return pointed;
}

}  // namespace tilvora
