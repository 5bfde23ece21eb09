// System fonts: glyphs rendered once into a texture image, strings drawn as
// one batch of glyph quads.
#include "render/SysFont.h"

#include "platform/FontRasterizer.h"
#include "render/Graphics.h"
#include "render/Image.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace tilvora {

namespace {

constexpr int kAtlasWidth = 512;
constexpr int kGlyphPadding = 1;

}  // namespace

// The face and its glyph texture: made with the font, shared by duplicates.
// The texture follows the device's life like every image (its pixels stay
// here and are uploaded again after a reset).
struct SysFontFace {
    struct Glyph {
        Rect rect;        // in the texture
        int left = 0;
        int top = 0;
        int advance = 0;
    };

    std::mutex lock;
    std::unique_ptr<FontRasterizer> rasterizer;
    FaceMetrics metrics;
    std::map<int, Glyph> glyphs;
    std::unique_ptr<ImageSurface> texture;
    std::vector<std::uint32_t> pixels;
    int textureHeight = 0;
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
    bool textureDirty = false;

    // Caller holds the lock.
    const Glyph& glyphFor(int c)
    {
        auto found = glyphs.find(c);
        if (found != glyphs.end())
            return found->second;
        Glyph glyph;
        GlyphBitmap bitmap;
        if (rasterizer) {
            rasterizer->RenderGlyph(static_cast<std::uint32_t>(c), bitmap);
            glyph.advance = bitmap.advance;
            glyph.left = bitmap.left;
            glyph.top = bitmap.top;
        }
        if (bitmap.width > 0 && bitmap.height > 0 && bitmap.width <= kAtlasWidth - kGlyphPadding) {
            if (shelfX + bitmap.width + kGlyphPadding > kAtlasWidth) {
                shelfY += shelfHeight + kGlyphPadding;
                shelfX = 0;
                shelfHeight = 0;
            }
            const int needed = shelfY + bitmap.height + kGlyphPadding;
            if (needed > textureHeight) {
                int grown = std::max(64, textureHeight);
                while (grown < needed)
                    grown *= 2;
                pixels.resize(static_cast<std::size_t>(kAtlasWidth) * grown, 0);
                textureHeight = grown;
            }
            glyph.rect = Rect(shelfX, shelfY, bitmap.width, bitmap.height);
            for (int y = 0; y < bitmap.height; ++y) {
                for (int x = 0; x < bitmap.width; ++x) {
                    const std::uint32_t a = bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x];
                    // White, premultiplied: the coverage in every channel.
                    pixels[static_cast<std::size_t>(shelfY + y) * kAtlasWidth + shelfX + x] =
                        (a << 24) | (a << 16) | (a << 8) | a;
                }
            }
            shelfX += bitmap.width + kGlyphPadding;
            shelfHeight = std::max(shelfHeight, bitmap.height);
            textureDirty = true;
        }
        return glyphs.emplace(c, glyph).first->second;
    }

    // Caller holds the lock.
    ImageSurface* upToDateTexture()
    {
        if (textureHeight == 0)
            return nullptr;
        if (!texture) {
            texture = std::make_unique<ImageSurface>();
            texture->name = "system font " + metrics.family;
        }
        if (textureDirty) {
            // Already premultiplied: copied as they are, and marked so, so
            // that the coverage is applied once.
            texture->SetPixels(false, pixels.data(), kAtlasWidth, textureHeight);
            texture->premultiplied = true;
            textureDirty = false;
        }
        return texture.get();
    }
};

namespace {

// Text is drawn as single bytes, each standing for the code point of the
// same value.
int codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

}  // namespace

SysFont::SysFont(const std::string& faceNameIn, float pointSize, bool boldIn, bool italicIn, bool underlineIn, int dpi)
    : faceName(faceNameIn), bold(boldIn), italic(italicIn), underline(underlineIn)
{
    // Points to pixels, rounded to the nearest whole pixel.
    const double exact = static_cast<double>(pointSize) * dpi / 72.0;
    pixelHeight = static_cast<int>(std::clamp(exact, 0.0, 1024.0) + 0.5);
    face = std::make_shared<SysFontFace>();
    face->rasterizer = OpenFontRasterizer(faceName, pixelHeight, bold, italic);
    if (face->rasterizer) {
        face->metrics = face->rasterizer->Metrics();
        height = static_cast<float>(face->metrics.height);
        ascent = static_cast<float>(face->metrics.ascent);
    }
}

SysFont::~SysFont() = default;

std::string SysFont::GetFontFile() const
{
    return face->metrics.file;
}

std::unique_ptr<Font> SysFont::Duplicate() const
{
    std::unique_ptr<SysFont> copy(new SysFont());
    copy->faceName = faceName;
    copy->pixelHeight = pixelHeight;
    copy->bold = bold;
    copy->italic = italic;
    copy->underline = underline;
    copy->shadow = shadow;
    copy->face = face;
    copy->ascent = ascent;
    copy->ascentPadding = ascentPadding;
    copy->height = height;
    copy->lineSpacingOffset = lineSpacingOffset;
    copy->lineSpacingFixed = lineSpacingFixed;
    copy->color = color;
    copy->batch = batch;
    return copy;
}

float SysFont::StringWidth(std::string_view text) const
{
    std::lock_guard guard(face->lock);
    int width = 0;
    for (char c : text)
        width += face->glyphFor(codeOf(c)).advance;
    return static_cast<float>(width);
}

void SysFont::DrawString(Graphics& graphics, float x, float y, std::string_view text, const Color& drawColor,
                         const FRect& clip)
{
    // Only images can be drawn into.
    if (!dynamic_cast<ImageSurface*>(graphics.GetTarget()) || text.empty())
        return;
    struct Quad {
        float x, y;
        Rect rect;
    };
    std::vector<Quad> quads;
    ImageSurface* texture = nullptr;
    int penEnd = 0;
    // The text's top-left corner lies one pixel below y - ascent; the
    // baseline is ascent pixels under it.
    const float baseline = y + 1;
    // The glyph texture may grow while another thread measures: it is held
    // until the text has been sent.
    std::lock_guard guard(face->lock);
    {
        int pen = 0;
        quads.reserve(text.size());
        for (char c : text) {
            const SysFontFace::Glyph& glyph = face->glyphFor(codeOf(c));
            if (!glyph.rect.IsEmpty())
                quads.push_back({x + static_cast<float>(pen + glyph.left), baseline - static_cast<float>(glyph.top),
                                 glyph.rect});
            pen += glyph.advance;
        }
        penEnd = pen;
        texture = face->upToDateTexture();
    }
    const Color colour = drawColor * color;
    // System-font text is not left in the caller's batch: it is sent at
    // once, as one batch of its own, from a Graphics on the same target
    // (over what the caller queued before it when the order is kept).
    graphics.FlushBatchUnder(clip);
    GraphicsState state = graphics.GetState();
    state.colorizeImages = true;
    state.hasModulation = false;   // the colour handed in already carries it
    state.batching = true;
    state.batchLayer = 0;
    state.grouping = false;
    Graphics local(graphics.GetTarget());
    local.SetState(state);
    auto pass = [&](float dx, float dy, const Color& passColor) {
        local.SetColor(passColor);
        if (texture)
            for (const Quad& quad : quads)
                local.DrawImageCel(texture, quad.x + dx, quad.y + dy, FRect(quad.rect), 0);
        if (underline && penEnd > 0) {
            const FaceMetrics& m = face->metrics;
            local.FlushBatch();
            local.FillRect(static_cast<int>(x + dx), static_cast<int>(baseline + dy) + m.underlinePosition,
                           penEnd, m.underlineThickness);
        }
    };
    if (shadow)
        pass(1, 1, Color(0, 0, 0, colour.alpha));
    pass(0, 0, colour);
}

}  // namespace tilvora
