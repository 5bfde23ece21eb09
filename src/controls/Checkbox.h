// A check box drawn from images: a click toggles it and tells its listener.
#pragma once

#include "widgets/Widget.h"

namespace tilvora {

class CheckboxListener;
class Image;

class Checkbox : public Widget {
public:
    Checkbox(Image* unchecked, Image* uncheckedOver, Image* checked, Image* checkedOver,
             CheckboxListener* listener);

    bool IsChecked() const { return checked_; }
    // With notify the listener hears the new state.
    void SetChecked(bool checked, bool notify);
    void SetDisabledImages(Image* uncheckedImage, Image* checkedImage);

    void Draw(Graphics& graphics) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(float mouseX, float mouseY, int code) override;

    CheckboxListener* listener;
    bool soundsOn = true;
    int hoverSound = 0;
    int clickSound = 0;

private:
    bool checked_ = false;
    Image* unchecked_;
    Image* uncheckedOver_;
    Image* checkedImage_;
    Image* checkedOver_;
    Image* disabledUnchecked_ = nullptr;
    Image* disabledChecked_ = nullptr;
};

}  // namespace tilvora
