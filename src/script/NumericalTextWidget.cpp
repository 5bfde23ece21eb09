// The counting number object.
#include "script/NumericalTextWidget.h"

#include "render/Font.h"
#include "render/Graphics.h"
#include "script/PropertyReference.h"
#include "script/SafeFormat.h"
#include "script/ScriptAudio.h"

#include <cstdlib>

namespace tilvora {

NumericalTextWidget::NumericalTextWidget(std::string formatTemplate, int valueHandle, Font* font, float atX,
                                         float atY, int justification, int delayTicks, float speed)
    : DynamicWidget(atX, atY, nullptr),
      template_(std::move(formatTemplate)),
      valueHandle_(valueHandle),
      font_(font),
      justification_(justification),
      delay_(delayTicks),
      speed_(speed)
{
    shown_ = ReadPropertyInt(valueHandle_);
    if (font_)
        Resize(0, static_cast<int>(font_->GetHeight()));
    format();
}

void NumericalTextWidget::format()
{
    text_ = FormatText(template_, {shown_});
    MarkDirty();
}

void NumericalTextWidget::Update()
{
    DynamicWidget::Update();
    if (++counter_ < delay_)
        return;
    counter_ = 0;
    moveTowardLiveValue();
}

// The step starts at the speed and grows tenfold until fewer than 100 steps
// remain, so that a large jump still rolls by in about a second; the shown
// value never passes the live one.
void NumericalTextWidget::moveTowardLiveValue()
{
    const int live = ReadPropertyInt(valueHandle_);
    if (live == shown_)
        return;
    const bool rising = live > shown_;
    if (speed_ <= 0) {
        shown_ = live;
    } else {
        const double distance = std::abs(static_cast<double>(live) - shown_);
        double step = speed_;
        while (distance / step >= 100)
            step *= 10;
        const double moved = std::min(distance, std::max(1.0, step));
        shown_ += static_cast<int>(rising ? moved : -moved);
    }
    const int sound = rising ? upSound : downSound;
    if (sound > 0)
        CurrentScriptAudio().PlaySound(sound, 0, 1.0);
    format();
}

void NumericalTextWidget::drawImage(Graphics& graphics)
{
    graphics.SetFont(font_);
    graphics.DrawStringJustified(text_, 0, static_cast<int>(font_->GetAscent()), GetWidth(), justification_);
}

}  // namespace tilvora
