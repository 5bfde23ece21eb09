// The hint and mistake meters of the play screen.
#include "screens/PlayHud.h"

#include "files/Localization.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/Font.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/Constants.h"

#include <algorithm>
#include <cmath>

namespace tilvora {

namespace {

// A title in white, centred on (centreX, baselineY).
void DrawTitle(Graphics& graphics, Font* font, const std::string& title, float centreX, float baselineY)
{
    if (!font || title.empty())
        return;
    // The whole state is saved and put back, so the title's font and colour do not leak into
    // whatever the caller draws next.
    const GraphicsState saved = graphics.GetState();
    graphics.SetFont(font);
    graphics.SetColor(Color(255, 255, 255, 255));
    graphics.DrawString(title, centreX - font->StringWidth(title) / 2, baselineY);
    graphics.SetState(saved);
}

// Only the widget's own corner is mapped to the screen; half the width and height are then added
// to reach the middle.
FPoint ScreenCentre(const Widget& widget)
{
    const WidgetRect origin = widget.LocalToScreen(0, 0);
    return {origin.x + widget.GetWidth() / 2.0f, origin.y + widget.GetHeight() / 2.0f};
}

}  // namespace

// ---- HintIcon -------------------------------------------------------------

HintIcon::HintIcon(float atX, float atY, int chargesNeeded)
    : DynamicWidget(atX, atY, tilvora::GetImage("hintLarge")), needed_(std::max(1, chargesNeeded))
{
}

// The charge is clamped to 0..needed_ and scaled to a cel with integer division, which rounds
// down, so the last of several cels appears only at full charge. With 5 cels and 3 charges needed,
// charges 0, 1, 2 and 3 give cels 0, 1, 2 and 4. The constructor keeps needed_ at 1 or more, so
// the division cannot be by zero.
void HintIcon::SetCharge(int charge)
{
    charge_ = std::clamp(charge, 0, needed_);
    Image* image = GetImage();
    const int cels = image ? std::max(1, image->GetCelCount()) : 1;
    SetFrame(charge_ * (cels - 1) / needed_);
}

// ---- HintMeter ------------------------------------------------------------

HintMeter::HintMeter(float atX, float atY, const GridSettings& settings, int startingHints)
    : DynamicWidget(atX, atY, nullptr),
      hintReward_(settings.hintReward),
      chargesNeeded_(std::max(1, settings.hints)),
      startingHints_(startingHints),
      title_(GetText("hints_title")),
      titleFont_(GetFont("hud_title2"))
{
    Resize(atX, atY, kWidth, kHeight);
    mouseVisible = true;
    const int count = std::max(1, GetConstantInt("max_hints"));
    // The icons share the width less a margin of 10 at each side. Four icons give a pitch of 55
    // and centres at 37.5, 92.5, 147.5 and 202.5.
    const float pitch = (kWidth - 20) / static_cast<float>(count);
    for (int h = 0; h < count; ++h) {
        auto* icon = new HintIcon(0, 40, chargesNeeded_);
        icon->Move((h + 0.5f) * pitch + 10 - icon->GetWidth() / 2.0f, 40);
        icon->SetCharge(h < startingHints ? chargesNeeded_ : 0);
        icons_.push_back(icon);
        AddWidget(icon);
    }
}

HintIcon* HintMeter::Icon(int index) const
{
    return index >= 0 && index < IconCount() ? icons_[index] : nullptr;
}

// Copies the rules' charges into the icons. If the two counts differ, only the icons both sides
// have are updated.
void HintMeter::Show(const HintCharges& charges)
{
    for (int i = 0; i < IconCount() && i < charges.IconCount(); ++i)
        icons_[i]->SetCharge(charges.Charge(i));
    hintsUsed_ = charges.HintsUsed();
    MarkDirty();
}

FPoint HintMeter::TrailTarget(int index) const
{
    if (const HintIcon* icon = Icon(index))
        return ScreenCentre(*icon);
    const WidgetRect origin = LocalToScreen(0, 0);
    return {origin.x + kWidth / 2.0f, origin.y};
}

void HintMeter::Draw(Graphics& graphics)
{
    DynamicWidget::Draw(graphics);
    DrawTitle(graphics, titleFont_, title_, kWidth / 2.0f, 30);
}

void HintMeter::MouseDown(float mouseX, float mouseY, int code)
{
    DynamicWidget::MouseDown(mouseX, mouseY, code);
    if (code <= 0)
        return;
    // The first full icon under the pointer takes the click and ends the search. Its box includes
    // the left and top edges but not the right and bottom ones. The charge is left alone here; an
    // icon's picture changes when Show is next called.
    for (int i = 0; i < IconCount(); ++i) {
        HintIcon* icon = icons_[i];
        const float left = icon->GetX();
        const float top = icon->GetY();
        if (icon->IsFull() && mouseX >= left && mouseX < left + icon->GetWidth() && mouseY >= top &&
            mouseY < top + icon->GetHeight()) {
            if (onHintClicked)
                onHintClicked(i, ScreenCentre(*icon));
            return;
        }
    }
}

// ---- MistakeMeter ---------------------------------------------------------

MistakeMeter::MistakeMeter(float atX, float atY, int boardSize, int allowance)
    : DynamicWidget(atX, atY, nullptr),
      allowance_(std::max(0, allowance)),
      title_(GetText("mistakes_title")),
      titleFont_(GetFont("hud_title"))
{
    Resize(atX, atY, kWidth, kHeight);
    Image* image = tilvora::GetImage(boardSize < 15 ? "chanceLarge" : "chanceSmall");
    // The slots form a rough square: an allowance of 6 gives 2 rows of 3, with columns centred at
    // 60, 120 and 180. An allowance of 0 leaves the meter without slots, and returning here avoids
    // dividing by zero.
    const int rows = static_cast<int>(std::sqrt(static_cast<double>(allowance_)));
    if (rows <= 0)
        return;
    const int perRow = allowance_ / rows;
    const float columnStep = kWidth / static_cast<float>(perRow + 1);
    // Spacing is worked out for at least three rows, so one or two rows sit at the top under the
    // title instead of spreading over the full height.
    const float rowStep = (kHeight - 40) / static_cast<float>(std::max(rows, 3));
    for (int j = 0; j < rows && static_cast<int>(icons_.size()) < allowance_; ++j) {
        for (int k = 0; k < perRow && static_cast<int>(icons_.size()) < allowance_; ++k) {
            auto* icon = new DynamicWidget(0, 0, image);
            icon->Move(columnStep * (k + 1) - icon->GetWidth() / 2.0f,
                       (j + 0.5f) * rowStep + 40 - icon->GetHeight() / 2.0f);
            icons_.push_back(icon);
            AddWidget(icon);
        }
    }
}

void MistakeMeter::ShowArrivals(int arrivals)
{
    // Only slots that are newly used change frame. The count never goes down, so a call with a
    // smaller number has no effect on the slots.
    for (int i = arrivals_; i < arrivals && i < SlotCount(); ++i)
        icons_[i]->SetFrame(1);
    arrivals_ = std::max(arrivals_, arrivals);
    MarkDirty();
}

FPoint MistakeMeter::TrailTarget(int index) const
{
    // An index without a slot, such as the -1 passed by EndPuzzle, gives the centre of the meter
    // itself.
    if (index >= 0 && index < SlotCount())
        return ScreenCentre(*icons_[index]);
    return ScreenCentre(*this);
}

void MistakeMeter::Draw(Graphics& graphics)
{
    DynamicWidget::Draw(graphics);
    DrawTitle(graphics, titleFont_, title_, kWidth / 2.0f, 30);
}

}  // namespace tilvora
