// The animated object that plays a named script.
#include "script/AnimationWidget.h"

namespace tilvora {

// Both constructors register the widget as "self" with its own interpreter, the first before it
// starts the named script; when the script finishes, the widget removes itself if removeWhenDone
// is set.
AnimationWidget::AnimationWidget(const std::string& scriptName, float atX, float atY, bool removeWhenDoneFlag)
    : Animation(atX, atY, nullptr, 1.0f), removeWhenDone(removeWhenDoneFlag)
{
    Register(this, "self");
    PlayAnimation(scriptName);
}

AnimationWidget::AnimationWidget(float atX, float atY, Image* image, float opacity)
    : Animation(atX, atY, image, opacity)
{
    Register(this, "self");
}

void AnimationWidget::OnFinished()
{
    if (removeWhenDone)
        RemoveSelf();
}

}  // namespace tilvora
