// System fonts: outline faces of the system, rasterised into a glyph
// texture and drawn through the device layer.
#pragma once

#include "render/Font.h"

#include <memory>
#include <string>

namespace tilvora {

class FontRasterizer;
struct SysFontFace;

class SysFont : public Font {
public:
    // size in points at dpi dots per inch (96 for catalogue fonts; widgets
    // pass the screen's).
    SysFont(const std::string& face, float pointSize, bool bold, bool italic, bool underline, int dpi = 96);
    ~SysFont() override;

    float StringWidth(std::string_view text) const override;
    void DrawString(Graphics& graphics, float x, float y, std::string_view text, const Color& color,
                    const FRect& clip) override;
    std::unique_ptr<Font> Duplicate() const override;

    void SetShadow(bool on) { shadow = on; }
    bool HasShadow() const { return shadow; }
    bool IsBold() const { return bold; }
    bool IsItalic() const { return italic; }
    const std::string& GetFaceName() const { return faceName; }
    // The character height the face was made with, in pixels.
    int GetPixelHeight() const { return pixelHeight; }
    // The font file that serves the face ("" when none could be had).
    std::string GetFontFile() const;

private:
    SysFont() = default;

    std::string faceName;
    int pixelHeight = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool shadow = false;
    std::shared_ptr<SysFontFace> face;   // rasteriser and glyph texture, shared by duplicates
};

}  // namespace tilvora
