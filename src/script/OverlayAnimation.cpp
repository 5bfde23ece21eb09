// The full-screen overlay animation.
#include "script/OverlayAnimation.h"

namespace tilvora {

OverlayAnimation::OverlayAnimation(const std::string& scriptName) : AnimationWidget(scriptName, 0, 0, true)
{
    priority = kPriority;
    overlayThreshold = kPriority;
    mouseVisible = true;
}

void OverlayAnimation::AddedToManager(WidgetManager* newManager)
{
    if (newManager) {
        // The parent's origin on the screen, through every ancestor.
        WidgetRect origin;
        for (const WidgetContainer* ancestor = GetParent(); ancestor && ancestor != newManager;
             ancestor = ancestor->GetParent())
            origin = ancestor->LocalToParent(origin);
        Resize(-origin.x, -origin.y, newManager->GetWidth(), newManager->GetHeight());
    }
    AnimationWidget::AddedToManager(newManager);
}

}  // namespace tilvora
