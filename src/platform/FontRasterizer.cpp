// Faces through fontconfig, glyphs through FreeType.
#include "platform/FontRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_OUTLINE_H

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

namespace tilvora {

namespace {

// Turns a family name into rendered glyphs in two stages. findFace asks fontconfig, under this
// lock, for the closest installed face and copies its file, index and family into a Match;
// FreeTypeRasterizer::Open then loads that face at the wanted size and computes the metrics once.
// RenderGlyph reuses the open face for each character, adding bold or slant that the face lacks.
// The lock covers only the fontconfig stage, not the rendering.
std::mutex& fontconfigLock()
{
    static std::mutex lock;
    return lock;
}

FcConfig* fontconfig()
{
    // Set up once, on the first call, and kept for the rest of the process. The extra folder is
    // added here so that even the first match can choose from it.
    static FcConfig* config = [] {
        FcInit();
        struct stat info{};
        if (stat("/usr/share/wine/fonts", &info) == 0 && S_ISDIR(info.st_mode))
            FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>("/usr/share/wine/fonts"));
        return FcConfigGetCurrent();
    }();
    return config;
}

struct Match {
    std::string file;
    std::string family;
    int index = 0;
};

bool findFace(const std::string& family, bool bold, bool italic, Match& out)
{
    std::lock_guard guard(fontconfigLock());
    FcConfig* config = fontconfig();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been done: first the configured rules such as
    // family aliases, then defaults for whatever the pattern still leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    // fontconfig returns the nearest face rather than insisting on the name, so the family stored
    // below can differ from the one asked for.
    if (!match)
        return false;
    FcChar8* file = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        // The strings belong to the match pattern, so they are copied before it is destroyed.
        out.file = reinterpret_cast<const char*>(file);
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            out.family = reinterpret_cast<const char*>(name);
        // One file can hold several faces; without an index in the pattern, out.index keeps its 0.
        FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
    }
    FcPatternDestroy(match);
    return found;
}

int ceil26(FT_Pos value)
{
    // FreeType counts in 1/64 pixel. Adding 63 before the shift rounds up: 64 gives 1, 65 gives 2.
    return static_cast<int>((value + 63) >> 6);
}

class FreeTypeRasterizer : public FontRasterizer {
public:
    ~FreeTypeRasterizer() override
    {
        // The face goes before the library that owns it. Either may still be null when Open
        // stopped early.
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }

    bool Open(const Match& match, int pixelHeight, bool bold, bool italic)
    {
        if (FT_Init_FreeType(&library_) != 0)
            return false;
        if (FT_New_Face(library_, match.file.c_str(), match.index, &face_) != 0)
            return false;
        // Width 0 means the same as the height. Heights below 1 are raised to 1.
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelHeight > 0 ? pixelHeight : 1)) != 0)
            return false;
        // Styles the face itself lacks are made up from its outlines.
        emboldenSynth_ = bold && !(face_->style_flags & FT_STYLE_FLAG_BOLD);
        obliqueSynth_ = italic && !(face_->style_flags & FT_STYLE_FLAG_ITALIC);
        const FT_Size_Metrics& size = face_->size->metrics;
        metrics_.ascent = ceil26(size.ascender);
        // FreeType's descender is negative below the baseline, so it is negated before rounding
        // up: -200 becomes 200, then 4 pixels.
        metrics_.descent = ceil26(-size.descender);
        metrics_.height = metrics_.ascent + metrics_.descent;
        metrics_.file = match.file;
        metrics_.family = match.family;
        // Underline values are in font units, and y_scale turns them into 1/64 pixels. A face
        // without outlines keeps the defaults.
        if (FT_IS_SCALABLE(face_)) {
            metrics_.underlinePosition =
                static_cast<int>(FT_MulFix(-face_->underline_position, size.y_scale) >> 6);
            // Rounded to the nearest pixel but at least 1, so that a thin line at a small size
            // does not vanish: 20/64 would round to 0.
            metrics_.underlineThickness =
                std::max(1, static_cast<int>((FT_MulFix(face_->underline_thickness, size.y_scale) + 32) >> 6));
        }
        return true;
    }

    const FaceMetrics& Metrics() const override { return metrics_; }

    bool RenderGlyph(std::uint32_t codepoint, GlyphBitmap& out) override
    {
        out = GlyphBitmap();
        const FT_UInt index = FT_Get_Char_Index(face_, codepoint);
        // Embedded bitmaps are refused because the synthetic styles below work on outlines.
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return false;
        FT_GlyphSlot slot = face_->glyph;
        if (emboldenSynth_)
            FT_GlyphSlot_Embolden(slot);
        if (obliqueSynth_)
            FT_GlyphSlot_Oblique(slot);
        // Read after emboldening, which can widen the advance, and rounded to the nearest pixel:
        // 672/64, or 10.5, gives 11.
        out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        const FT_Bitmap& bitmap = slot->bitmap;
        out.width = static_cast<int>(bitmap.width);
        out.height = static_cast<int>(bitmap.rows);
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
        for (int y = 0; y < out.height; ++y) {
            // pitch is the byte distance between rows and can exceed the width, while coverage is
            // packed without padding; hence the copy row by row.
            const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < out.width; ++x)
                out.coverage[static_cast<std::size_t>(y) * out.width + x] = row[x];
        }
        // Index 0 is the face's missing-glyph shape. It is drawn and measured like the others, and
        // only this answer tells the caller.
        return index != 0;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    FaceMetrics metrics_;
    bool emboldenSynth_ = false;
    bool obliqueSynth_ = false;
};

}  // namespace

std::unique_ptr<FontRasterizer> OpenFontRasterizer(const std::string& family, int pixelHeight, bool bold,
                                                   bool italic)
{
    Match match;
    if (!findFace(family, bold, italic, match))
        return nullptr;
    auto rasterizer = std::make_unique<FreeTypeRasterizer>();
    // On failure the destructor releases whatever Open had already acquired.
    if (!rasterizer->Open(match, pixelHeight, bold, italic))
        return nullptr;
    return rasterizer;
}

}  // namespace tilvora
