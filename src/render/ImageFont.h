// Image fonts: glyphs cut out of images in one or more layers, described by
// a font descriptor file.
#pragma once

#include "render/DescParser.h"
#include "render/Font.h"
#include "render/Rect.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

class Image;
class ImageSurface;
class FontData;

struct CharData {
    FRect imageRect;                   // where the glyph lies in the layer image
    float offsetX = 0;
    float offsetY = 0;
    std::map<int, float> kerning;      // by the following character
    float width = 0;                   // advance
    int order = 0;
};

struct FontLayer {
    FontData* owner = nullptr;
    std::vector<std::string> requiredTags;
    std::vector<std::string> excludedTags;
    std::map<int, CharData> chars;
    Image* image = nullptr;
    int drawMode = -1;                 // -1: the Graphics' current mode
    int offsetX = 0;
    int offsetY = 0;
    float spacing = 0;
    float minPointSize = -1;
    float maxPointSize = -1;
    float pointSize = 0;               // 0: not scaled by point size
    float ascent = 0;
    float ascentPadding = 0;
    float height = 0;
    float defaultHeight = 0;
    float lineSpacingOffset = 0;
    int baseOrder = 0;
    std::string name;
};

// A layer chosen for the current point size, scale and tags.
struct ActiveFontLayer {
    const FontLayer* baseLayer = nullptr;
    Image* image = nullptr;
    std::shared_ptr<ImageSurface> ownedImage;   // the pre-scaled row, shared by copies
    bool ownsImage = false;
    std::map<int, Rect> glyphRects;
    double factor = 1;           // glyph size over the layer's
    bool needsRender = false;    // the scaled row could not be drawn yet (no device on this thread)
};

// Where layer images come from: (path, texture flags) to an image that
// outlives the font, or null. The default keeps every image it loaded.
using FontImageLoader = std::function<Image*(const std::string& path, int flags)>;
void SetFontImageLoader(FontImageLoader loader);
// Frees the images the default loader kept (shut-down, tests).
void ReleaseFontImages();

// A loaded descriptor, shared by a font and its duplicates.
class FontData : public DescParser {
public:
    FontData();
    ~FontData() override;

    bool Load(const std::string& path);
    bool LoadFromBuffer(std::string bytes, const std::string& name);

    std::array<unsigned char, 256> charMap{};
    std::vector<std::unique_ptr<FontLayer>> layers;
    std::map<std::string, FontLayer*> layersByName;
    float defaultPointSize = 0;
    std::string directory;
    bool loaded = false;
    bool imageFlag = false;

protected:
    bool HandleCommand(const ListDataElement& params, std::string& error) override;

private:
    static bool layerName(const DataElement& element, std::string& name, std::string& error);
    FontLayer* findLayer(const DataElement& element, std::string& error);
    bool evalChars(const DataElement& element, std::vector<int>& chars, std::string& error) const;
    bool evalNumbers(const DataElement& element, std::vector<double>& numbers, std::string& error) const;
};

class ImageFont : public Font {
public:
    // Loads the descriptor (errors are reported) and prepares once.
    ImageFont(const std::string& descriptorPath, bool batch = false, double scale = 1.0);
    // A font over a descriptor held in memory (tools and tests).
    static std::unique_ptr<ImageFont> FromBuffer(std::string bytes, const std::string& name, bool batch = false,
                                                 double scale = 1.0);
    ~ImageFont() override;

    // The metrics follow the current point size, scale and tags.
    float GetAscent() const override;
    float GetAscentPadding() const override;
    float GetDescent() const override;
    float GetHeight() const override;
    float GetLineSpacingOffset() const override;
    float GetLineSpacing() const override;
    float StringWidth(std::string_view text) const override;
    float CharWidth(char character) const override;
    float CharWidthKern(char character, char previous) const override;
    void DrawString(Graphics& graphics, float x, float y, std::string_view text, const Color& color,
                    const FRect& clip) override;
    std::unique_ptr<Font> Duplicate() const override;

    virtual void Prepare();
    // Draws and optionally reports each glyph's (x, y, width, height) and
    // the whole width.
    virtual void DrawStringEx(Graphics& graphics, float x, float y, std::string_view text, const Color& color,
                              const FRect& clip, std::vector<Rect>* glyphRects, int* width);
    virtual void SetPointSize(float size);
    virtual float GetPointSize() const { return pointSize; }
    virtual void SetScale(double newScale);
    virtual float GetDefaultPointSize() const;
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag) const;
    virtual std::string GetDefine(const std::string& name) const;
    virtual void EnsurePrepared();

    bool IsLoaded() const { return data && data->loaded; }
    double GetScale() const { return scale; }
    const std::vector<ActiveFontLayer>& GetActiveLayers() const { return activeLayers; }
    const FontData* GetData() const { return data.get(); }

private:
    ImageFont() = default;
    void prepareLocked();
    float charWidthKern(int c, int previous) const;
    void buildScaledLayer(ActiveFontLayer& active, const FontLayer& layer, double factor);

    std::shared_ptr<FontData> data;
    float pointSize = 0;
    std::vector<std::string> tags;
    bool prepared = false;
    std::vector<ActiveFontLayer> activeLayers;
    double scale = 1.0;
};

}  // namespace tilvora
