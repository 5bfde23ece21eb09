// Text objects: layout, drawing and hit test.
#include "script/TextLabel.h"

#include "render/Font.h"
#include "render/Fonts.h"
#include "render/Graphics.h"

#include <cmath>

namespace tilvora {

TextLabel::TextLabel(std::string text, float atX, float atY, const std::string& fontName, int maxWidth,
                     int justification, int anchor, int verticalAnchor)
    : DynamicWidget(atX, atY, nullptr),
      text_(std::move(text)),
      font_(tilvora::GetFont(fontName)),
      maxWidth_(maxWidth > 0 ? maxWidth : 10000),
      justification_(justification),
      anchor_(anchor),
      verticalAnchor_(verticalAnchor)
{
    layout();
}

void TextLabel::SetText(std::string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    layout();
}

void TextLabel::SetFont(Font* font)
{
    font_ = font;
    layout();
}

void TextLabel::SetFontName(const std::string& fontName)
{
    SetFont(tilvora::GetFont(fontName));
}

void TextLabel::SetJustification(int justification)
{
    justification_ = justification;
    MarkDirty();
}

// The halving is done in integers, truncated toward zero.
void TextLabel::layout()
{
    textWidth_ = 0;
    textHeight_ = 0;
    if (font_) {
        Graphics measuring;
        measuring.SetFont(font_);
        textHeight_ = measuring.GetWordWrappedHeight(maxWidth_, text_, -1, &textWidth_);
    }
    offsetX_ = -((anchor_ + 1) * textWidth_) / 2;
    const int ascent = font_ ? static_cast<int>(font_->GetAscent()) : 0;
    offsetY_ = ascent - ((verticalAnchor_ + 1) * textHeight_) / 2;
    Resize(textWidth_, textHeight_);
    MarkGroupsDirty(DirtyGroup::Transform);
}

void TextLabel::drawImage(Graphics& graphics)
{
    graphics.SetFont(font_);
    graphics.WriteWordWrappedAtBaseline(offsetX_, offsetY_, text_, textWidth_, justification_);
}

// The rectangle of the drawn text: from the left of the block and the top of
// its first line (as the wrapped writing places it), measured width and height.
bool TextLabel::HitTest(float localX, float localY)
{
    const int px = static_cast<int>(localX);
    const int py = static_cast<int>(localY);
    const int top = offsetY_ - (font_ ? static_cast<int>(font_->GetAscent() - font_->GetAscentPadding()) : 0);
    return px >= offsetX_ && px < offsetX_ + textWidth_ && py >= top && py < top + textHeight_;
}

}  // namespace tilvora
