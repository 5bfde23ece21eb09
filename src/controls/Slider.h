// A slider: a thumb image over a track image, value 0..1. The thumb can be
// dragged, and a click on the track jumps there.
#pragma once

#include "widgets/Widget.h"

namespace tilvora {

class Image;
class SliderListener;

class Slider : public Widget {
public:
    Slider(Image* track, Image* thumb, SliderListener* listener);

    double GetValue() const { return value_; }
    // Clamped to 0..1; tells nobody.
    void SetValue(double value);
    bool IsDragging() const { return dragging_; }

    void Draw(Graphics& graphics) override;
    void MouseDown(float mouseX, float mouseY, int code) override;
    void MouseDrag(float mouseX, float mouseY) override;
    void MouseUp(float mouseX, float mouseY, int code) override;
    void MouseMove(float mouseX, float mouseY) override;
    void MouseLeave() override;

    SliderListener* listener;
    bool horizontal = true;
    bool jumpOnClick = true;

private:
    // The thumb's left (top when vertical) along the slider.
    int thumbPosition() const;
    int thumbLength() const;
    int length() const;
    bool onThumb(float along) const;
    static void setCursor(int kind);

    double value_ = 0;
    Image* track_;
    Image* thumb_;
    bool dragging_ = false;
    bool moved_ = false;
    float dragOffsetX_ = 0;
    float dragOffsetY_ = 0;
};

}  // namespace tilvora
