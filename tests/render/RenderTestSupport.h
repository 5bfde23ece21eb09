// Test doubles for drawing: a render target and a device that record what
// they are asked to do, and a fixed-width font.
#pragma once

#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageRenderTarget.h"
#include "render/RenderDevice.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace tilvora {

// Prints colours and rectangles readably when a check fails, and replaces the drawing back end
// with objects that log requests in memory. A Graphics object draws to a RecordingTarget, which
// turns requests into TargetCall entries, while a FixedWidthFont logs strings and can send glyphs
// back through the same Graphics. RecordingDevice sits at the device level: it registers itself
// while it lives, hands out textures and surfaces kept in memory, and logs draws against the
// target last passed to BeginTarget. The logs grow in call order until a test clears them, so an
// index counts from the last clear.
inline void PrintTo(const Color& c, std::ostream* out)
{
    *out << "Color(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha
         << (c.premultiplied ? ", premultiplied)" : ")");
}
// GoogleTest finds these printers by argument-dependent lookup, so they must stay in the namespace
// of the types they print and not move into test.
inline void PrintTo(const FRect& r, std::ostream* out)
{
    *out << "FRect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace test {

// One record shape serves every kind of request: op tells which of the other fields were filled
// in, and the rest keep their defaults. The image pointers are borrowed, so an image must outlive
// any check that looks through them.
struct TargetCall {
    explicit TargetCall(std::string name, Image* first = nullptr, Image* secondImage = nullptr)
        : op(std::move(name)), image(first), second(secondImage) {}
    std::string op;
    Image* image = nullptr;
    Image* second = nullptr;
    float x = 0, y = 0;
    FRect source, secondSource, clip;
    Rect rect;
    Color color;
    DrawState state;
    // The braces zero the matrix, so a request without one does not leave indeterminate values
    // here.
    Matrix16 matrix{};
    // Batches are copied in, so the caller may reuse or free its own list once the request
    // returns.
    std::vector<BatchQuad> quads;
    std::vector<BatchQuad2> quads2;
    std::vector<FPoint> points;
};

// Records every request. With keepCalls off it only counts quads (for
// benchmarks).
class RecordingTarget : public ImageRenderTarget {
public:
    // The size is only what the getters report; there are no pixels behind it and nothing is
    // clipped to it.
    explicit RecordingTarget(int targetWidth = 640, int targetHeight = 480)
        : width(targetWidth), height(targetHeight) {}

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    void FillPolygon(const FPoint* points, int count, const FRect& clip, const Color& color,
                     const DrawState& state) override
    {
        TargetCall call{"FillPolygon"};
        // Copies count points out of the caller's array, which need only stay valid during this
        // call. A count of zero gives an empty list.
        call.points.assign(points, points + count);
        call.clip = clip;
        call.color = color;
        call.state = state;
        record(std::move(call));
    }
    void FillRect(const Rect& rect, const Color& color, const DrawState& state) override
    {
        TargetCall call{"FillRect"};
        call.rect = rect;
        call.color = color;
        call.state = state;
        record(std::move(call));
    }
    void ClearRect(const Rect& rect) override
    {
        TargetCall call{"ClearRect"};
        call.rect = rect;
        record(std::move(call));
    }
    void DrawLines(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                   const DrawState& state) override
    {
        TargetCall call{"DrawLines"};
        call.points = points;
        call.clip = clip;
        call.color = color;
        call.state = state;
        record(std::move(call));
    }
    void Blit(Image* image, float x, float y, const FRect& source, const Color& color,
              const DrawState& state) override
    {
        // The first brace value becomes op and the second becomes image; second stays null for
        // requests with one image.
        TargetCall call{"Blit", image};
        call.x = x;
        call.y = y;
        call.source = source;
        call.color = color;
        call.state = state;
        record(std::move(call));
    }
    void DrawImage(Image* image, float x, float y, const FRect& source, const FRect& clip, const Color& color,
                   const DrawState& state) override
    {
        TargetCall call{"DrawImage", image};
        call.x = x;
        call.y = y;
        call.source = source;
        call.clip = clip;
        call.color = color;
        call.state = state;
        record(std::move(call));
    }
    void DrawImageTransformed(Image* image, float x, float y, const Matrix16& matrix, const FRect& clip,
                              const Color& color, const DrawState& state, const FRect& source) override
    {
        TargetCall call{"DrawImageTransformed", image};
        call.x = x;
        call.y = y;
        call.matrix = matrix;
        call.clip = clip;
        call.color = color;
        call.state = state;
        call.source = source;
        record(std::move(call));
    }
    void DrawImage2(Image* image, float x, float y, const FRect& source, Image* second,
                    const FRect& secondSource, const Color& color, const DrawState& state) override
    {
        // The order matters here: image goes with source, and second goes with secondSource.
        TargetCall call{"DrawImage2", image, second};
        call.x = x;
        call.y = y;
        call.source = source;
        call.secondSource = secondSource;
        call.color = color;
        call.state = state;
        record(std::move(call));
    }
    void DrawImage2Clipped(Image* image, float x, float y, const FRect& source, Image* second,
                           const FRect& secondSource, const FRect& clip, const Color& color,
                           const DrawState& state) override
    {
        TargetCall call{"DrawImage2Clipped", image, second};
        call.x = x;
        call.y = y;
        call.source = source;
        call.secondSource = secondSource;
        call.clip = clip;
        call.color = color;
        call.state = state;
        record(std::move(call));
    }
    void DrawImageBatch(Image* image, const std::vector<BatchQuad>& quads, const DrawState& state) override
    {
        // Counted before the keepCalls test, so the total is right in both modes. Two batches of 6
        // and 4 quads give 10.
        quadCount += quads.size();
        // Leaving here avoids copying the quad list, which would otherwise be part of what a
        // benchmark measures.
        if (!keepCalls)
            return;
        TargetCall call{"DrawImageBatch", image};
        call.quads = quads;
        call.state = state;
        record(std::move(call));
    }
    void DrawImageBatch2(Image* image, Image* second, const std::vector<BatchQuad2>& quads,
                         const DrawState& state) override
    {
        // Two-image batches are logged like other requests but do not add to quadCount.
        TargetCall call{"DrawImageBatch2", image, second};
        call.quads2 = quads;
        call.state = state;
        record(std::move(call));
    }
    void DrawImageTessellated(Image* image, const Matrix16& matrix, const FRect& source, int, int,
                              const FRect& clip, const Color& color, const DrawState& state, float x,
                              float y) override
    {
        // The two unnamed integer arguments are not recorded, so a test cannot check them through
        // this log.
        TargetCall call{"DrawImageTessellated", image};
        call.matrix = matrix;
        call.source = source;
        call.clip = clip;
        call.color = color;
        call.state = state;
        call.x = x;
        call.y = y;
        record(std::move(call));
    }

    // Returns just the names in call order, so a test can compare a whole sequence with one list.
    // It is empty when keepCalls is off.
    std::vector<std::string> ops() const
    {
        std::vector<std::string> names;
        for (const TargetCall& call : calls)
            names.push_back(call.op);
        return names;
    }

    int width;
    int height;
    // May be switched in the middle of a test: entries already stored stay, and later ones are
    // dropped.
    bool keepCalls = true;
    std::size_t quadCount = 0;
    std::vector<TargetCall> calls;

private:
    // Takes the entry by value and moves it into the log, so the vectors inside it are not copied
    // a second time. With keepCalls off the entry is destroyed on return.
    void record(TargetCall call)
    {
        if (keepCalls)
            calls.push_back(std::move(call));
    }
};

// An image with a size and nothing else, for Graphics tests.
class PlainImage : public Image {
public:
    // Sets both pairs of sizes to the same values, so the image has no padding. For a sheet, w and
    // h are the size of the whole sheet: 160 by 16 with 16 columns and one row makes cels of 10 by
    // 16.
    PlainImage(int w, int h, int columnCount = 1, int rowCount = 1)
    {
        width = bitsWidth = w;
        height = bitsHeight = h;
        columns = columnCount;
        rows = rowCount;
    }
};

// Every character is `advance` wide. Drawing records the call and, when a
// glyph sheet is given, draws each character as one cel of it.
class FixedWidthFont : public Font {
public:
    // Keeps its own copy of the text, because the string view passed to DrawString may point at
    // storage that is gone when the test checks it.
    struct Drawn {
        ImageRenderTarget* target;
        float x, y;
        std::string text;
        Color color;
    };

    explicit FixedWidthFont(float charAdvance = 10) : advance(charAdvance)
    {
        // These values fix the numbers the text tests expect. The descent is 16 - 12 = 4, a single
        // line measures 12 - 2 + 4 = 14, and lines are 16 + 4 = 20 apart.
        ascent = 12;
        ascentPadding = 2;
        height = 16;
        lineSpacingOffset = 4;
    }
    // Counts bytes, not characters, so a two-byte UTF-8 character is two advances wide. "hello" at
    // the default advance is 50.
    float StringWidth(std::string_view text) const override { return advance * static_cast<float>(text.size()); }
    // Ignores both characters, so adding up widths one by one gives the same result as
    // StringWidth.
    float CharWidthKern(char, char) const override { return advance; }
    void DrawString(Graphics& graphics, float x, float y, std::string_view text, const Color& textColor,
                    const FRect&) override
    {
        // The target is read at the time of the draw, which lets a test tell real drawing from
        // measuring with another target in place.
        if (recordDraws)
            drawn.push_back({graphics.GetTarget(), x, y, std::string(text), textColor});
        if (!glyphs)
            return;
        // The cel is one advance wide and as high as the whole image, so the sheet is expected to
        // have a single row.
        const FRect cel(0, 0, advance, static_cast<float>(glyphs->GetHeight()));
        for (char c : text) {
            // y is the baseline, so the glyph's top is y - ascent. The cast keeps the index from
            // going negative where char is signed, and the remainder wraps it into the sheet: 'a'
            // is 97, which is cel 1 of 16. The sheet must have at least one cel.
            graphics.DrawImageCel(glyphs, x, y - ascent, cel, static_cast<unsigned char>(c) % glyphs->GetCelCount());
            x += advance;
        }
    }
    // The copy takes along the strings logged so far and points at the same glyph sheet. From then
    // on each font logs to its own list.
    std::unique_ptr<Font> Duplicate() const override { return std::make_unique<FixedWidthFont>(*this); }

    void SetBatch(bool wantsBatching) { batch = wantsBatching; }
    // Gives the drawn strings in order; as a wrapped line is drawn as one string, this is the list
    // of lines the wrapping tests compare.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        for (const Drawn& d : drawn)
            texts.push_back(d.text);
        return texts;
    }

    float advance;
    // Borrowed, and may be null; without a sheet, strings are logged but no image is drawn.
    Image* glyphs = nullptr;
    bool recordDraws = true;
    std::vector<Drawn> drawn;
};

// A device that creates memory textures and surfaces, paints filled
// rectangles into the bound surface and records draw requests.
class RecordingDevice : public RenderDevice {
public:
    // The bytes are packed row after row without padding, in the format given at creation.
    struct Texture : DeviceTexture {
        int width, height;
        PixelFormat format;
        bool renderTarget;
        std::vector<std::uint8_t> bytes;
    };
    // One 32-bit word per pixel, row by row, whatever pixel format was asked for. FillRect relies
    // on pixels holding width x height entries.
    struct Surface : DeviceSurface {
        int width, height;
        std::vector<std::uint32_t> pixels;
    };
    struct Draw {
        std::string op;
        ImageSurface* target;
        Image* image;
        float x, y;
        FRect source;
        // Tells whether a clip rectangle was passed; the rectangle itself is not kept.
        bool scissor;
        DrawState state;
    };

    // Registration follows the object's lifetime. The destructor sets the device to null instead
    // of restoring an earlier one, so devices must not overlap in a test.
    RecordingDevice() { SetRenderDevice(this); }
    ~RecordingDevice() override { SetRenderDevice(nullptr); }

    bool IsReady() const override { return ready; }
    TextureLimits GetTextureLimits() const override { return limits; }
    void ReportError(const std::string& message) override { errors.push_back(message); }

    std::unique_ptr<DeviceTexture> CreateTexture(int w, int h, PixelFormat f, bool rt) override
    {
        // The simulated failure comes first, so refused textures do not show up in
        // createdTextures.
        if (failTextures)
            return nullptr;
        auto texture = std::make_unique<Texture>();
        texture->width = w;
        texture->height = h;
        texture->format = f;
        texture->renderTarget = rt;
        // The cast comes first so that the product is computed in std::size_t, not int. The 0xCD
        // fill makes bytes that were never uploaded easy to recognise.
        texture->bytes.assign(static_cast<std::size_t>(w) * h * BytesPerPixel(f), 0xCD);
        createdTextures.push_back({w, h});
        return texture;
    }
    bool UploadTexture(DeviceTexture& texture, const void* pixels, int w, int h, PixelFormat f) override
    {
        auto& t = static_cast<Texture&>(texture);
        // Copies w x h pixels to the start of the buffer. They must be tightly packed and fit the
        // size the texture was created with: 4 by 2 at four bytes a pixel is 32 bytes.
        std::memcpy(t.bytes.data(), pixels, static_cast<std::size_t>(w) * h * BytesPerPixel(f));
        ++uploads;
        return true;
    }
    bool ReadTexture(DeviceTexture& texture, std::vector<std::uint8_t>& out, int, int, PixelFormat) override
    {
        // Hands back the whole buffer in its stored format; the size and format arguments have no
        // effect.
        out = static_cast<Texture&>(texture).bytes;
        return true;
    }
    std::unique_ptr<DeviceSurface> CreateRenderSurface(int w, int h, PixelFormat) override
    {
        auto surface = std::make_unique<Surface>();
        surface->width = w;
        surface->height = h;
        // Starts with a non-zero pattern, so a test can tell untouched pixels from those
        // ClearSurface set to zero.
        surface->pixels.assign(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
        ++surfacesCreated;
        return surface;
    }
    std::unique_ptr<DeviceSurface> GetTextureSurface(DeviceTexture& texture) override
    {
        auto& t = static_cast<Texture&>(texture);
        // The surface is a new one of the texture's size and shares no storage with it, so
        // painting it leaves the texture's bytes alone. It also counts in surfacesCreated.
        return CreateRenderSurface(t.width, t.height, t.format);
    }
    bool UploadSurface(DeviceSurface& surface, const std::uint32_t* pixels, int w, int h) override
    {
        auto& s = static_cast<Surface&>(surface);
        // Replaces the whole pixel list, so w and h must equal the surface's own size, or the row
        // arithmetic in FillRect no longer matches.
        s.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h);
        return true;
    }
    bool ClearSurface(DeviceSurface& surface) override
    {
        auto& s = static_cast<Surface&>(surface);
        std::fill(s.pixels.begin(), s.pixels.end(), 0u);
        return true;
    }
    bool ReadSurface(DeviceSurface& surface, std::vector<std::uint32_t>& out, int, int) override
    {
        out = static_cast<Surface&>(surface).pixels;
        return true;
    }
    // Stays in force until the next call. The pointer is borrowed, so the target must live as long
    // as draws go to it.
    void BeginTarget(ImageSurface& target) override { current = &target; }
    void DrawImage(Image& image, float x, float y, const FRect& source, const Color&, const DrawState& state) override
    {
        // This request has no clip argument, so scissor is false.
        draws.push_back({"DrawImage", current, &image, x, y, source, false, state});
    }
    void DrawImageTransformed(Image& image, float x, float y, const Matrix16&, const FRect& source,
                              const FRect* clip, const Color&, const DrawState& state) override
    {
        draws.push_back({"DrawImageTransformed", current, &image, x, y, source, clip != nullptr, state});
    }
    void DrawImage2(Image& image, float x, float y, const FRect& source, Image&, const FRect&, const FRect* clip,
                    const Color&, const DrawState& state) override
    {
        // Only the first image and its source are logged; the second image and its source are
        // dropped.
        draws.push_back({"DrawImage2", current, &image, x, y, source, clip != nullptr, state});
    }
    void FillRect(const Rect& rect, const Color& color, const DrawState& state) override
    {
        // Logged before the surface is looked up, so the request is on record even if there is
        // nothing to paint.
        draws.push_back({"FillRect", current, nullptr, static_cast<float>(rect.x), static_cast<float>(rect.y),
                         FRect(rect), false, state});
        // With no target bound, or one without a render surface, the fill ends after logging. The
        // cast requires a surface that this device created.
        auto* surface = static_cast<Surface*>(current ? current->GetRenderSurface() : nullptr);
        if (!surface)
            return;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                if (x >= 0 && y >= 0 && x < surface->width && y < surface->height)
                    surface->pixels[static_cast<std::size_t>(y) * surface->width + x] = color.ToPremultipliedARGB();
    }
    void ClearRect(const Rect& rect) override
    {
        // Only logs the request and leaves the surface's pixels as they are, unlike FillRect.
        draws.push_back({"ClearRect", current, nullptr, static_cast<float>(rect.x), static_cast<float>(rect.y),
                         FRect(rect), false, {}});
    }

    bool ready = true;
    bool failTextures = false;
    TextureLimits limits;
    std::vector<std::pair<int, int>> createdTextures;
    int uploads = 0;
    int surfacesCreated = 0;
    ImageSurface* current = nullptr;
    std::vector<Draw> draws;
    std::vector<std::string> errors;
};

// Reads one pixel of a texture with four bytes a pixel. At width 4, pixel (1, 2) starts at byte (2
// x 4 + 1) x 4 = 36. The position is not checked against the size.
inline std::uint32_t TextureWord(const RecordingDevice::Texture& texture, int x, int y)
{
    std::uint32_t value;
    // Copying avoids reading the byte buffer through a pointer of another type; the word comes out
    // in the machine's byte order.
    std::memcpy(&value, &texture.bytes[(static_cast<std::size_t>(y) * texture.width + x) * 4], 4);
    return value;
}

}  // namespace test
}  // namespace tilvora
