// Check boxes.
#include "controls/Checkbox.h"

#include "controls/ControlListeners.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"

namespace tilvora {

Checkbox::Checkbox(Image* unchecked, Image* uncheckedOver, Image* checked, Image* checkedOver,
                   CheckboxListener* checkListener)
    : listener(checkListener),
      unchecked_(unchecked),
      uncheckedOver_(uncheckedOver),
      checkedImage_(checked),
      checkedOver_(checkedOver)
{
    // Both ids are looked up once, here, so the script host must be available when a box is built.
    // The fields are public and can be replaced later.
    hoverSound = CurrentScriptHost().SoundId("Highlight");
    clickSound = CurrentScriptHost().SoundId("Button");
    // The unchecked image alone sets the size; the other images never change it, and without this
    // one the size stays as it was.
    if (unchecked_)
        Resize(unchecked_->GetWidth(), unchecked_->GetHeight());
}

void Checkbox::SetChecked(bool newChecked, bool notify)
{
    // Plays no sound, unlike a click. With notify the listener is called even when the state stays
    // the same.
    checked_ = newChecked;
    MarkDirty();
    if (notify && listener)
        listener->CheckboxChecked(id, checked_);
}

void Checkbox::SetDisabledImages(Image* uncheckedImage, Image* checkedImage)
{
    disabledUnchecked_ = uncheckedImage;
    disabledChecked_ = checkedImage;
    MarkDirty();
}

void Checkbox::Draw(Graphics& graphics)
{
    Image* image = checked_ ? checkedImage_ : unchecked_;
    Image* over = checked_ ? checkedOver_ : uncheckedOver_;
    Image* disabledImage = checked_ ? disabledChecked_ : disabledUnchecked_;
    // Disabled wins over hover, but only with an image for the current state; without one the box
    // is drawn as if enabled, hover included.
    if (disabled && disabledImage)
        image = disabledImage;
    else if (isOver && over)
        image = over;
    if (image)
        graphics.DrawImage(image, 0, 0);
}

void Checkbox::MouseEnter()
{
    MarkDirty();
    if (soundsOn && hoverSound > 0)
        CurrentScriptAudio().PlaySound(hoverSound, 0, 1.0);
}

void Checkbox::MouseLeave()
{
    MarkDirty();
}

void Checkbox::MouseDown(float mouseX, float mouseY, int code)
{
    Widget::MouseDown(mouseX, mouseY, code);
    // The base class sees every press, but a code of 0 or below does not toggle the box.
    if (code <= 0)
        return;
    const bool before = checked_;
    checked_ = !checked_;
    MarkDirty();
    if (soundsOn && checked_ != before && clickSound > 0)
        CurrentScriptAudio().PlaySound(clickSound, 0, 1.0);
    // Last: the listener may remove the box.
    if (listener)
        listener->CheckboxChecked(id, checked_);
}

}  // namespace tilvora
