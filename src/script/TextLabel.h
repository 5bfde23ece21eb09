// An animated object that shows text instead of an image: word-wrapped to a
// maximum width, justified, and anchored on its position horizontally and
// vertically. It follows the colour rules of every animated object.
#pragma once

#include "script/DynamicWidget.h"

#include <string>

namespace tilvora {

class Font;

class TextLabel : public DynamicWidget {
public:
    // maxWidth 0 or less means 10000. justification, anchor and
    // verticalAnchor are -1, 0 or 1 (left / top, centre, right / bottom).
    TextLabel(std::string text, float atX, float atY, const std::string& fontName, int maxWidth = 0,
              int justification = -1, int anchor = -1, int verticalAnchor = -1);

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    Font* GetFont() const { return font_; }
    void SetFont(Font* font);
    void SetFontName(const std::string& fontName);
    int GetJustification() const { return justification_; }
    void SetJustification(int justification);

    // The measured text block and where it is drawn, in the object's coordinates.
    int TextWidth() const { return textWidth_; }
    int TextHeight() const { return textHeight_; }
    int OffsetX() const { return offsetX_; }
    int OffsetY() const { return offsetY_; }   // the first line's baseline

    bool HitTest(float localX, float localY) override;

protected:
    bool hasContent() const override { return font_ != nullptr && !text_.empty(); }
    void drawImage(Graphics& graphics) override;

private:
    void layout();

    std::string text_;
    Font* font_ = nullptr;
    int maxWidth_ = 10000;
    int justification_ = -1;
    int anchor_ = -1;
    int verticalAnchor_ = -1;
    int textWidth_ = 0;
    int textHeight_ = 0;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

}  // namespace tilvora
