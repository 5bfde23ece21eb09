// Image fonts: choosing layers, pre-scaling them, measuring and drawing.
#include "render/ImageFont.h"

#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace tilvora {

namespace {

// Turns text into glyph draws from layered font images. Prepare picks the layers that fit the
// point size and tags, sets the metrics and, where a layer must change size, has buildScaledLayer
// redraw its glyphs into one row image. Changing size, scale or tags clears a flag, and the next
// measuring or drawing call prepares again. Measuring and drawing both map bytes through the
// descriptor's character map and let the widest active layer decide the advance. Drawing queues
// glyphs in a buffer shared by all image fonts, then issues them bucket by bucket.
std::string upper(std::string text)
{
    // toupper is defined for unsigned char values and EOF, so a negative char has to be converted
    // first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

constexpr int kGlyphBufferSize = 4096;
constexpr int kBucketCount = 6;
// Limits in pixels: the longest side of one scaled glyph, and below it the width of a whole scaled
// row.
constexpr int kMaxScaledGlyph = 1024;
constexpr int kMaxScaledRow = 16384;

// One queued glyph: x and y are the destination, rect is the cell inside image. The image pointer
// is borrowed and must stay valid until DrawStringEx has drawn the queue.
struct GlyphEntry {
    Image* image = nullptr;
    float x = 0;
    float y = 0;
    Rect rect;
    int drawMode = -1;
    Color color;
};

// One command buffer shared by every image font, used under its lock.
struct GlyphBuffer {
    std::mutex lock;
    GlyphEntry entries[kGlyphBufferSize];
    int count = 0;
    // Indices into entries in the order queued, so a bucket draws in text order and, within one
    // character, in layer order.
    std::vector<int> buckets[kBucketCount];
};

// The local static is built on first use, which the language makes thread-safe, and keeps the
// large array off the stack.
GlyphBuffer& glyphBuffer()
{
    static GlyphBuffer buffer;
    return buffer;
}

// Codes from 128 up bypass charMap and are looked up as they are. c must not be negative, since
// the cast would make it a huge index; callers test their -1 marker first.
int mapChar(const FontData& data, int c)
{
    return c < 128 ? data.charMap[static_cast<std::size_t>(c)] : c;
}

// Keeps bytes from 128 up positive where char is signed: 0xE9 gives 233, not -23.
int byteOf(char c)
{
    return static_cast<unsigned char>(c);
}

}  // namespace

ImageFont::ImageFont(const std::string& descriptorPath, bool batchGlyphs, double fontScale)
    : data(std::make_shared<FontData>()), scale(fontScale)
{
    batch = batchGlyphs;
    // buildScaledLayer reads this flag, so it has to be set before Prepare runs.
    data->imageFlag = batchGlyphs;
    data->Load(descriptorPath);
    // Taken after loading, because the descriptor supplies the default, and before Prepare, which
    // selects layers by it.
    pointSize = data->defaultPointSize;
    Prepare();
}

// Follows the same order of steps as the public constructor. The default constructor is private,
// so make_unique could not be used here.
std::unique_ptr<ImageFont> ImageFont::FromBuffer(std::string bytes, const std::string& name, bool batchGlyphs,
                                                 double fontScale)
{
    std::unique_ptr<ImageFont> font(new ImageFont());
    font->data = std::make_shared<FontData>();
    font->scale = fontScale;
    font->batch = batchGlyphs;
    font->data->imageFlag = batchGlyphs;
    font->data->LoadFromBuffer(std::move(bytes), name);
    font->pointSize = font->data->defaultPointSize;
    font->Prepare();
    return font;
}

ImageFont::~ImageFont() = default;

// The descriptor and scaled rows are shared, while size, scale and tags are copied, so changing
// those on the copy leaves this font alone. An unprepared font gives a copy that prepares itself
// on first use.
std::unique_ptr<Font> ImageFont::Duplicate() const
{
    std::unique_ptr<ImageFont> copy(new ImageFont());
    copy->ascent = ascent;
    copy->ascentPadding = ascentPadding;
    copy->height = height;
    copy->lineSpacingOffset = lineSpacingOffset;
    copy->lineSpacingFixed = lineSpacingFixed;
    copy->color = color;
    copy->batch = batch;
    copy->data = data;
    copy->pointSize = pointSize;
    copy->scale = scale;
    copy->tags = tags;
    copy->prepared = prepared;
    // The baseLayer pointers in the copied list stay valid because the copy holds the same
    // FontData.
    if (prepared)
        copy->activeLayers = activeLayers;   // pre-scaled rows are shared
    return copy;
}

// Although const, this and the metric getters below may rebuild the layers and metrics first, so a
// call after a size, scale or tag change sees the new values.
float ImageFont::GetAscent() const
{
    const_cast<ImageFont*>(this)->EnsurePrepared();
    return Font::GetAscent();
}

float ImageFont::GetAscentPadding() const
{
    const_cast<ImageFont*>(this)->EnsurePrepared();
    return Font::GetAscentPadding();
}

float ImageFont::GetDescent() const
{
    const_cast<ImageFont*>(this)->EnsurePrepared();
    return Font::GetDescent();
}

float ImageFont::GetHeight() const
{
    const_cast<ImageFont*>(this)->EnsurePrepared();
    return Font::GetHeight();
}

float ImageFont::GetLineSpacingOffset() const
{
    const_cast<ImageFont*>(this)->EnsurePrepared();
    return Font::GetLineSpacingOffset();
}

float ImageFont::GetLineSpacing() const
{
    const_cast<ImageFont*>(this)->EnsurePrepared();
    return Font::GetLineSpacing();
}

// Marks the layers stale without rebuilding them, so several changes in a row cost one Prepare.
void ImageFont::SetPointSize(float size)
{
    pointSize = size;
    prepared = false;
}

void ImageFont::SetScale(double newScale)
{
    scale = newScale;
    prepared = false;
}

float ImageFont::GetDefaultPointSize() const
{
    return data ? data->defaultPointSize : 0;
}

// The name is stored in upper case, which makes tags case-insensitive. A tag already present
// returns false and is not added twice.
bool ImageFont::AddTag(const std::string& tag)
{
    const std::string name = upper(tag);
    prepared = false;
    if (std::find(tags.begin(), tags.end(), name) != tags.end())
        return false;
    tags.push_back(name);
    return true;
}

// Removing a tag that is not set returns false and leaves the prepared layers in use.
bool ImageFont::RemoveTag(const std::string& tag)
{
    auto found = std::find(tags.begin(), tags.end(), upper(tag));
    if (found == tags.end())
        return false;
    tags.erase(found);
    prepared = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag) const
{
    return std::find(tags.begin(), tags.end(), upper(tag)) != tags.end();
}

// An unknown name, or a font without data, gives an empty string.
std::string ImageFont::GetDefine(const std::string& name) const
{
    const DataElement* element = data ? data->FindDefine(name) : nullptr;
    return element ? DescribeDataElement(*element) : std::string();
}

void ImageFont::EnsurePrepared()
{
    if (!prepared)
        Prepare();
}

// Rebuilds the layer list and metrics from nothing. Over the chosen layers, ascent, height and
// line spacing offset take the largest value, ascent padding the smallest.
void ImageFont::Prepare()
{
    activeLayers.clear();
    ascent = 0;
    ascentPadding = 0;
    height = 0;
    // A fixed line spacing offset survives, here and in the loop below.
    if (!lineSpacingFixed)
        lineSpacingOffset = 0;
    // Set before the early return, so a font without loaded data keeps zero metrics and no layers
    // instead of trying again on every call.
    prepared = true;
    if (!data || !data->loaded)
        return;
    bool first = true;
    for (const auto& layerPtr : data->layers) {
        const FontLayer& layer = *layerPtr;
        // Both ends are inclusive and a maximum of -1 means no upper limit. Scale plays no part: a
        // layer for 10 to 14 points is taken at point size 12 even when scale is 2.
        if (!(layer.minPointSize <= pointSize && (layer.maxPointSize == -1 || pointSize <= layer.maxPointSize)))
            continue;
        // All required tags must be set and no excluded one may be; a layer that lists neither
        // passes.
        bool tagsMatch = true;
        for (const auto& tag : layer.requiredTags)
            tagsMatch = tagsMatch && HasTag(tag);
        for (const auto& tag : layer.excludedTags)
            tagsMatch = tagsMatch && !HasTag(tag);
        if (!tagsMatch)
            continue;

        ActiveFontLayer active;
        // Points into data, which this font keeps alive through its shared pointer.
        active.baseLayer = &layer;
        double factor = 1;
        if (scale == 1 && (layer.pointSize == 0 || layer.pointSize == pointSize)) {
            active.image = layer.image;
            for (const auto& [c, charData] : layer.chars)
                active.glyphRects[c] =
                    Rect(static_cast<int>(charData.imageRect.x), static_cast<int>(charData.imageRect.y),
                         static_cast<int>(charData.imageRect.width), static_cast<int>(charData.imageRect.height));
        } else {
            // A layer made for 12 points, used at point size 18 and scale 2, gets 36 / 12 = 3. A
            // layer with point size 0 is resized by scale alone.
            const double g = layer.pointSize != 0 ? pointSize * scale : scale;
            const double j = layer.pointSize != 0 ? layer.pointSize : 1;
            factor = g / j;
            buildScaledLayer(active, layer, factor);
        }
        const float f = static_cast<float>(factor);
        ascent = std::max(ascent, f * layer.ascent);
        height = std::max(height, f * (layer.height != 0 ? layer.height : layer.defaultHeight));
        // The first layer sets these outright: a minimum against the initial 0 could not rise, and
        // a maximum against it would lose a negative offset.
        if (first) {
            ascentPadding = f * layer.ascentPadding;
            if (!lineSpacingFixed)
                lineSpacingOffset = f * layer.lineSpacingOffset;
        } else {
            ascentPadding = std::min(ascentPadding, f * layer.ascentPadding);
            if (!lineSpacingFixed)
                lineSpacingOffset = std::max(lineSpacingOffset, f * layer.lineSpacingOffset);
        }
        first = false;
        activeLayers.push_back(std::move(active));
    }
}

// Every glyph scaled once into one row, left to right. Pieces of at most
// the largest texture are drawn on the device and copied into the row.
void ImageFont::buildScaledLayer(ActiveFontLayer& active, const FontLayer& layer, double factor)
{
    int rowWidth = 0;
    int rowHeight = 0;
    for (const auto& [c, charData] : layer.chars) {
        int w = std::max(0, WholePart(factor * charData.imageRect.width));
        int h = std::max(0, WholePart(factor * charData.imageRect.height));
        // Absurd sizes from a damaged descriptor are not drawn.
        if (w > kMaxScaledGlyph || h > kMaxScaledGlyph || rowWidth + w > kMaxScaledRow)
            w = h = 0;
        // Cells lie side by side: widths 20 and 14 start at 0 and 20 and make a row 34 wide. A
        // rejected glyph has an empty cell and takes no room.
        active.glyphRects[c] = Rect(rowWidth, 0, w, h);
        rowWidth += w;
        rowHeight = std::max(rowHeight, h);
    }
    active.ownsImage = true;
    // Kept so that DrawStringEx can build the row again at the same size.
    active.factor = factor;
    // Stays set until a pass has read back every piece; without an image or with an empty row
    // there is nothing to draw.
    active.needsRender = layer.image != nullptr && rowWidth > 0 && rowHeight > 0;
    auto row = std::make_shared<ImageSurface>();
    row->name = layer.image ? layer.image->name + " (scaled)" : "scaled font layer";
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(rowWidth) * static_cast<std::size_t>(rowHeight), 0);
    RenderDevice& device = GetRenderDevice();
    if (active.needsRender && device.IsReady()) {
        bool complete = true;
        const TextureLimits limits = device.GetTextureLimits();
        // With a row 5000 wide and a limit of 2048, pieces start at 0, 2048 and 4096, and the last
        // copies 904 columns. The lower bound of 1 keeps the loops advancing if a limit is 0.
        const int pieceWidth = std::min(rowWidth, std::max(1, limits.maxWidth));
        const int pieceHeight = std::min(rowHeight, std::max(1, limits.maxHeight));
        ImageSurface piece(true);
        piece.Resize(pieceWidth, pieceHeight);
        for (int top = 0; top < rowHeight; top += pieceHeight) {
            for (int left = 0; left < rowWidth; left += pieceWidth) {
                // The same surface serves all pieces, so the previous one has to be wiped.
                piece.Clear();
                {
                    // The inner block ends the Graphics before the surface is read back.
                    Graphics g(&piece);
                    g.SetColor(Color::White());
                    for (const auto& [c, charData] : layer.chars) {
                        const Rect& glyph = active.glyphRects[c];
                        // A glyph across a piece edge is drawn in both pieces, shifted by each
                        // one's left, so its parts meet again in the row.
                        if (glyph.IsEmpty() || glyph.x >= left + pieceWidth || glyph.x + glyph.width <= left)
                            continue;
                        const Rect source(static_cast<int>(charData.imageRect.x),
                                          static_cast<int>(charData.imageRect.y),
                                          static_cast<int>(charData.imageRect.width),
                                          static_cast<int>(charData.imageRect.height));
                        if (source.IsEmpty())
                            continue;
                        g.DrawImageRect(layer.image, Rect(glyph.x - left, glyph.y - top, glyph.width, glyph.height),
                                        source);
                    }
                }
                std::vector<std::uint32_t> readBack;
                if (!piece.GetRenderSurface() ||
                    !device.ReadSurface(*piece.GetRenderSurface(), readBack, pieceWidth, pieceHeight) ||
                    readBack.size() < static_cast<std::size_t>(pieceWidth) * pieceHeight) {
                    // The failed piece stays clear in the row, the others are still copied, and
                    // needsRender remains set for another attempt at the next draw.
                    complete = false;
                    continue;
                }
                const std::uint32_t* drawn = readBack.data();
                const int copyWidth = std::min(pieceWidth, rowWidth - left);
                const int copyHeight = std::min(pieceHeight, rowHeight - top);
                // The read-back has pieceWidth words per line but the row has rowWidth, so lines
                // are copied one at a time.
                const int pitch = pieceWidth;
                for (int y = 0; y < copyHeight; ++y)
                    std::memcpy(&pixels[static_cast<std::size_t>(top + y) * rowWidth + left],
                                drawn + static_cast<std::size_t>(y) * pitch,
                                static_cast<std::size_t>(copyWidth) * sizeof(std::uint32_t));
            }
        }
        active.needsRender = !complete;
    }
    // The glyphs were drawn into the row premultiplied (whatever the layer
    // image holds): copied as they are, and marked so.
    if (rowWidth > 0 && rowHeight > 0) {
        row->SetPixels(false, pixels.data(), rowWidth, rowHeight);
        row->premultiplied = true;
    }
    row->SetFlags(row->GetFlags() | (data->imageFlag ? ImageFlags::MinSubdivide : 0));
    // A new surface replaces the old one rather than changing it, so duplicates sharing the
    // earlier row are unaffected. The raw image pointer must be updated along with it.
    active.ownedImage = std::move(row);
    active.image = active.ownedImage.get();
}

// Returns the largest advance among the active layers, including the gap to the previous
// character; previous is -1 when there is none. The result is never below 0, which is also what a
// character found in no layer gives.
float ImageFont::charWidthKern(int c, int previous) const
{
    const_cast<ImageFont*>(this)->EnsurePrepared();
    if (!data)
        return 0;
    c = mapChar(*data, c);
    if (previous >= 0)
        previous = mapChar(*data, previous);
    const double size = static_cast<double>(pointSize) * scale;
    double best = 0;
    for (const auto& active : activeLayers) {
        const FontLayer& layer = *active.baseLayer;
        auto found = layer.chars.find(c);
        if (found == layer.chars.end())
            continue;
        // At point size 18 and scale 2, a 12 point layer gives m = 3. Width 7, kerning -1 and
        // spacing 2 then make 21 + 3 * (-1 + 2) = 24.
        const double m = layer.pointSize != 0 ? size / layer.pointSize : scale;
        double value = m * found->second.width;
        if (previous >= 0) {
            double kern = 0;
            // Kerning is stored with the earlier character. If this layer lacks that character,
            // spacing is still added.
            auto prev = layer.chars.find(previous);
            if (prev != layer.chars.end()) {
                auto pair = prev->second.kerning.find(c);
                if (pair != prev->second.kerning.end())
                    kern = pair->second;
            }
            value += m * (kern + layer.spacing);
        }
        best = std::max(best, value);
    }
    return static_cast<float>(best);
}

float ImageFont::CharWidthKern(char character, char previous) const
{
    // A previous of 0 means none, so neither kerning nor spacing is added.
    return charWidthKern(byteOf(character), previous == 0 ? -1 : byteOf(previous));
}

float ImageFont::CharWidth(char character) const
{
    return charWidthKern(byteOf(character), -1);
}

// Counts the gap between two characters with the second one, whereas DrawStringEx adds it after
// the first.
float ImageFont::StringWidth(std::string_view text) const
{
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        width += charWidthKern(byteOf(text[i]), i == 0 ? -1 : byteOf(text[i - 1]));
    return width;
}

void ImageFont::DrawString(Graphics& graphics, float x, float y, std::string_view text, const Color& color,
                           const FRect& clip)
{
    DrawStringEx(graphics, x, y, text, color, clip, nullptr, nullptr);
}

// Places and queues all glyphs first, then draws them by bucket. y is the baseline, from which the
// layer's ascent is taken off to find the glyph top. glyphRectsOut is appended to, not cleared,
// and gets one entry per layer holding the character, so it can outnumber the text.
void ImageFont::DrawStringEx(Graphics& graphics, float x, float y, std::string_view text, const Color& drawColor,
                             const FRect&, std::vector<Rect>* glyphRectsOut, int* widthOut)
{
    GlyphBuffer& buffer = glyphBuffer();
    // Held until return, because the queue is read again while drawing. The mutex is not
    // recursive, so nothing called from here may draw with an image font.
    std::lock_guard guard(buffer.lock);
    if (!data || !data->loaded) {
        if (widthOut)
            *widthOut = 0;
        return;
    }
    EnsurePrepared();
    // Rows pre-scaled where the device could not draw (another thread, or
    // before the device existed) are drawn now.
    if (GetRenderDevice().IsReady())
        for (auto& active : activeLayers)
            if (active.needsRender)
                buildScaledLayer(active, *active.baseLayer, active.factor);
    const Color colour = drawColor * color;
    buffer.count = 0;
    for (auto& bucket : buffer.buckets)
        bucket.clear();

    // All layers of a character start at the same pen, which moves on once they have all been
    // placed.
    float pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = mapChar(*data, byteOf(text[i]));
        const int next = i + 1 < text.size() ? mapChar(*data, byteOf(text[i + 1])) : -1;
        bool any = false;
        float best = pen;
        for (const auto& active : activeLayers) {
            const FontLayer& layer = *active.baseLayer;
            auto found = layer.chars.find(c);
            if (found == layer.chars.end())
                continue;
            const CharData& glyph = found->second;
            const double m = scale * (layer.pointSize != 0 ? pointSize / layer.pointSize : 1.0);
            double kernValue = 0;
            // Kerning and spacing belong between characters, so the last one gets neither.
            if (next >= 0) {
                auto pair = glyph.kerning.find(next);
                kernValue = (pair != glyph.kerning.end() ? pair->second : 0) + layer.spacing;
            }
            float gx, gy, advance, kern;
            // Scaled offsets and kerning are reduced to whole pixels, while the advance keeps its
            // fraction so that rounding does not pile up along the string.
            if (m != 1) {
                gx = pen + static_cast<float>(WholePart(m * (layer.offsetX + glyph.offsetX)));
                gy = y - static_cast<float>(WholePart(m * (layer.ascent - layer.offsetY - glyph.offsetY)));
                advance = static_cast<float>(m * glyph.width);
                kern = next >= 0 ? static_cast<float>(WholePart(m * kernValue)) : 0;
            } else {
                gx = pen + layer.offsetX + glyph.offsetX;
                gy = y - (layer.ascent - layer.offsetY - glyph.offsetY);
                advance = glyph.width;
                kern = next >= 0 ? static_cast<float>(kernValue) : 0;
            }
            auto rectFound = active.glyphRects.find(c);
            const Rect rect = rectFound != active.glyphRects.end() ? rectFound->second : Rect();
            // Orders that add up to 0 land in bucket 2; sums from -2 to 3 fill buckets 0 to 5, and
            // others are clamped to the nearest end.
            const int bucket = std::clamp(layer.baseOrder + glyph.order + 2, 0, kBucketCount - 1);
            // Once the buffer is full, further glyphs are not drawn, but their rectangles and
            // advances still count.
            if (buffer.count < kGlyphBufferSize) {
                buffer.entries[buffer.count] = GlyphEntry{active.image, gx, gy, rect, layer.drawMode, colour};
                buffer.buckets[bucket].push_back(buffer.count);
                ++buffer.count;
            }
            if (glyphRectsOut)
                glyphRectsOut->push_back(Rect(WholePart(gx), WholePart(gy), rect.width, rect.height));
            // The first layer sets best directly, since negative kerning may put it left of pen;
            // later layers can only raise it.
            best = any ? std::max(best, pen + advance + kern) : pen + advance + kern;
            any = true;
        }
        if (any)
            pen = best;
    }
    if (widthOut)
        *widthOut = WholePart(pen - x);

    const GraphicsState saved = graphics.GetState();
    GraphicsState state = saved;
    state.colorizeImages = true;
    // The colour handed in already carries the modulation.
    state.hasModulation = false;
    // Turns batching on but never off, so batching the caller already uses stays in force.
    if (batch)
        state.batching = true;
    graphics.SetState(state);
    for (const auto& bucket : buffer.buckets) {
        for (int index : bucket) {
            const GlyphEntry& entry = buffer.entries[index];
            if (!entry.image || entry.rect.IsEmpty())
                continue;
            // -1 falls back to the mode on entry, not to the one the previous glyph left behind.
            graphics.SetDrawMode(entry.drawMode == -1 ? saved.drawMode : entry.drawMode);
            graphics.SetColor(entry.color);
            graphics.DrawImageCel(entry.image, entry.x, entry.y, FRect(entry.rect), 0);
        }
        // Done after every bucket, even an empty one, so the number of shifts does not depend on
        // the text.
        if (graphics.IsBatching())
            graphics.ShiftBatchLayer(1);
    }
    graphics.SetState(saved);
}

}  // namespace tilvora
