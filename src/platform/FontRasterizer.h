// Outline fonts of the system: faces found by family name and rendered
// into coverage bitmaps. Engine code sees only this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

// One rendered glyph: 8-bit coverage, rows top-down, placed left of and
// above the pen on the baseline.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;       // from the pen to the bitmap's left edge
    int top = 0;        // from the baseline up to the bitmap's top edge
    int advance = 0;    // whole pixels
    std::vector<std::uint8_t> coverage;
};

struct FaceMetrics {
    int ascent = 0;             // whole pixels above the baseline
    int descent = 0;            // whole pixels below it
    int height = 0;             // ascent + descent: the cell height
    int underlinePosition = 0;  // pixels below the baseline to the line's top
    int underlineThickness = 1;
    std::string file;           // the font file that serves the face
    std::string family;         // its family name
};

class FontRasterizer {
public:
    virtual ~FontRasterizer() = default;
    virtual const FaceMetrics& Metrics() const = 0;
    // false when the face has no outline for it (the bitmap is then empty
    // but the advance may still be set by the face's fallback glyph).
    virtual bool RenderGlyph(std::uint32_t codepoint, GlyphBitmap& out) = 0;
};

// The face of that family that fits best (fontconfig's choice, fonts in
// /usr/share/wine/fonts included when present) at a character height of
// pixelHeight, bold and italic made up by the rasterizer when the face has
// no such style. nullptr when no font at all can be had.
std::unique_ptr<FontRasterizer> OpenFontRasterizer(const std::string& family, int pixelHeight, bool bold,
                                                   bool italic);

}  // namespace tilvora
