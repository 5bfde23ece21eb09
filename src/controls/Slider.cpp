// Sliders. Vertical ones swap x with y and width with height.
#include "controls/Slider.h"

#include "controls/ControlListeners.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "widgets/WidgetApplication.h"

#include <algorithm>

namespace tilvora {

// Turns mouse presses and drags into a value from 0 to 1 and draws the thumb at the matching place
// on the track. The thumb's position is not stored but computed from value_ on each use, so
// drawing and hit testing agree. A press on the thumb starts a drag that lasts until the button is
// released; a press beside it can set the value at once. Both paths report to the listener, when
// there is one.
Slider::Slider(Image* track, Image* thumb, SliderListener* sliderListener)
    : listener(sliderListener), track_(track), thumb_(thumb)
{
    // The height is that of the taller image, so a thumb that sticks out above the track still
    // lies inside the widget.
    if (track_)
        Resize(track_->GetWidth(), std::max(track_->GetHeight(), thumb_ ? thumb_->GetHeight() : 0));
}

void Slider::SetValue(double newValue)
{
    value_ = std::clamp(newValue, 0.0, 1.0);
    MarkDirty();
}

int Slider::length() const
{
    return horizontal ? width : height;
}

int Slider::thumbLength() const
{
    if (!thumb_)
        return 0;
    return horizontal ? thumb_->GetWidth() : thumb_->GetHeight();
}

int Slider::thumbPosition() const
{
    // The thumb travels over the length minus its own size, so at 1 its far edge meets the end:
    // length 200, thumb 20 and value 0.5 give 90.
    return static_cast<int>(value_ * (length() - thumbLength()));
}

bool Slider::onThumb(float along) const
{
    const int start = thumbPosition();
    return along >= start && along < start + thumbLength();
}

void Slider::setCursor(int kind)
{
    if (WidgetApplication* application = GetWidgetApplication())
        application->SetCursorKind(kind);
}

void Slider::Draw(Graphics& graphics)
{
    if (track_)
        graphics.DrawImage(track_, (width - track_->GetWidth()) / 2, (height - track_->GetHeight()) / 2);
    if (!thumb_)
        return;
    if (horizontal)
        graphics.DrawImage(thumb_, thumbPosition(), (height - thumb_->GetHeight()) / 2);
    else
        graphics.DrawImage(thumb_, (width - thumb_->GetWidth()) / 2, thumbPosition());
}

void Slider::MouseDown(float mouseX, float mouseY, int code)
{
    Widget::MouseDown(mouseX, mouseY, code);
    if (code <= 0)
        return;
    moved_ = false;
    const float along = horizontal ? mouseX : mouseY;
    if (onThumb(along)) {
        dragging_ = true;
        // Remembers where the thumb was gripped, so a drag does not make it jump: pressed at 95
        // with the thumb at 90, the offset is 5.
        dragOffsetX_ = horizontal ? mouseX - thumbPosition() : mouseX;
        dragOffsetY_ = horizontal ? mouseY : mouseY - thumbPosition();
        setCursor(CursorKind::Dragging);
        return;
    }
    if (!jumpOnClick || length() <= 0)
        return;
    // Dividing by the full length keeps the thumb under the pointer: with length 200 and thumb 20,
    // a click at 50 gives 0.25 and the thumb covers 45 to 65.
    value_ = std::clamp(static_cast<double>(along) / length(), 0.0, 1.0);
    MarkDirty();
    if (listener) {
        // The second call works from these copies, so no member is read after the first callback
        // has run.
        SliderListener* to = listener;
        const int number = id;
        const double at = value_;
        to->SliderValueChanged(number, at);
        to->SliderValueFinal(number, at);
    }
}

void Slider::MouseDrag(float mouseX, float mouseY)
{
    if (!dragging_)
        return;
    const int room = length() - thumbLength();
    const float along = horizontal ? mouseX - dragOffsetX_ : mouseY - dragOffsetY_;
    // A thumb as long as the slider has no room to move; the value is then 0 and the division is
    // skipped.
    const double next = room > 0 ? std::clamp(static_cast<double>(along) / room, 0.0, 1.0) : 0.0;
    if (next == value_)
        return;
    value_ = next;
    moved_ = true;
    MarkDirty();
    if (listener)
        listener->SliderValueChanged(id, value_);
}

void Slider::MouseUp(float mouseX, float mouseY, int code)
{
    Widget::MouseUp(mouseX, mouseY, code);
    if (!dragging_)
        return;
    dragging_ = false;
    setCursor(CursorKind::Arrow);
    const bool moved = moved_;
    if (!listener)
        return;
    SliderListener* to = listener;
    const int number = id;
    const double at = value_;
    // A release repeats the current value even when the thumb never moved; the final call is kept
    // for a drag that changed it.
    to->SliderValueChanged(number, at);
    if (moved)
        to->SliderValueFinal(number, at);
}

void Slider::MouseMove(float mouseX, float mouseY)
{
    if (dragging_)
        return;
    setCursor(onThumb(horizontal ? mouseX : mouseY) ? CursorKind::Dragging : CursorKind::Arrow);
}

void Slider::MouseLeave()
{
    if (!dragging_)
        setCursor(CursorKind::Arrow);
}

}  // namespace tilvora
