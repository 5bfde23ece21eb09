// The image-showing widget.
#include "widgets/PassiveWidget.h"

#include "render/Graphics.h"
#include "render/Image.h"

namespace tilvora {

// Draws one image it points to but never deletes, and hands animation notices up to its parent.
// SetImage called from here runs this class's version, even for a derived object.
PassiveWidget::PassiveWidget(float atX, float atY, Image* image, bool isMouseVisible)
{
    x = atX;
    y = atY;
    mouseVisible = isMouseVisible;
    SetImage(image);
}

void PassiveWidget::SetImage(Image* image)
{
    image_ = image;
    // With no image the widget keeps its last size.
    if (image)
        Resize(image->GetWidth(), image->GetHeight());
    // Resize marks nothing when the size is unchanged, so an equally large image needs this.
    MarkDirty();
}

void PassiveWidget::Draw(Graphics& graphics)
{
    if (image_)
        graphics.DrawImage(image_, 0, 0, 0);
}

AnimationListener* PassiveWidget::parentListener() const
{
    // Null when there is no parent or it does not listen; the notice is then dropped.
    return dynamic_cast<AnimationListener*>(parent);
}

void PassiveWidget::AnimationComplete(int owner)
{
    if (AnimationListener* listener = parentListener())
        listener->AnimationComplete(owner);
}

void PassiveWidget::AnimationPersist(int owner)
{
    if (AnimationListener* listener = parentListener())
        listener->AnimationPersist(owner);
}

void PassiveWidget::AnimationSignal(int owner, const std::string& message)
{
    if (AnimationListener* listener = parentListener())
        listener->AnimationSignal(owner, message);
}

}  // namespace tilvora
