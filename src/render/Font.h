// The abstract font: metrics, measuring and drawing through a Graphics.
#pragma once

#include "render/Color.h"
#include "render/Rect.h"

#include <memory>
#include <string_view>

namespace tilvora {

class Graphics;

// Image fonts and system fonts derive from this. The base measures nothing
// and draws nothing; characters are bytes (0-255), 0 stands for "no
// previous character" in kerning.
class Font {
public:
    virtual ~Font();
    virtual float GetAscent() const { return ascent; }
    virtual float GetAscentPadding() const { return ascentPadding; }
    virtual float GetDescent() const { return height - ascent; }
    virtual float GetHeight() const { return height; }
    virtual float GetLineSpacingOffset() const { return lineSpacingOffset; }
    virtual float GetLineSpacing() const { return height + lineSpacingOffset; }
    virtual float StringWidth(std::string_view text) const;
    virtual float CharWidth(char character) const;
    virtual float CharWidthKern(char character, char previous) const;
    virtual void DrawString(Graphics& graphics, float x, float y, std::string_view text, const Color& color,
                            const FRect& clip);
    virtual std::unique_ptr<Font> Duplicate() const = 0;

    // Ask Graphics to batch the glyphs of one string.
    bool WantsBatching() const { return batch; }
    const Color& GetColor() const { return color; }
    void SetColor(const Color& newColor) { color = newColor; }
    // A line spacing offset set from outside (the font catalogue); it
    // outlives later metric changes of the font.
    void SetLineSpacingOffset(float offset)
    {
        lineSpacingOffset = offset;
        lineSpacingFixed = true;
    }

protected:
    float ascent = 0;
    float ascentPadding = 0;
    float height = 0;
    float lineSpacingOffset = 0;
    Color color = Color::White();   // multiplied into every draw
    bool batch = false;
    bool lineSpacingFixed = false;
};

}  // namespace tilvora
