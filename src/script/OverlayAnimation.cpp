// The full-screen overlay animation.
#include "script/OverlayAnimation.h"

#include "widgets/WidgetManager.h"

namespace tilvora {

OverlayAnimation::OverlayAnimation(const std::string& scriptName) : AnimationWidget(scriptName, 0.0f, 0.0f, true)
{
    SetPriority(kPriority);
    overlayThreshold = kPriority;
    mouseVisible = true;
}

void OverlayAnimation::AddedToManager(WidgetManager* newManager)
{
    if (!IsBeingMoved()) {
        WidgetRect origin;
        if (const auto* above = dynamic_cast<const Widget*>(GetParent()))
            origin = above->ScreenToLocal(0.0f, 0.0f);
        const int screenWidth = newManager->GetWidth() - 2 * newManager->drawOffsetX;
        const int screenHeight = newManager->GetHeight() - 2 * newManager->drawOffsetY;
        Resize(origin.x, origin.y, screenWidth, screenHeight);
    }
    AnimationWidget::AddedToManager(newManager);
}

}  // namespace tilvora
