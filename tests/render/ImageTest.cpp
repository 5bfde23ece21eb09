// Images: texture sizes and tiles, pixels, trimmed frames, atlases, children,
// compressed sheets and the device stores, on a recording device.
#include "RenderTestSupport.h"

#include "render/CompressedCel.h"
#include "render/ImageFile.h"
#include "render/TextureLayout.h"
#include "render/Transform.h"

#include <gtest/gtest.h>

using namespace tilvora;
using namespace tilvora::test;

namespace {

TextureLimits powerOfTwoLimits()
{
    TextureLimits limits;
    limits.maxWidth = 4096;
    limits.maxHeight = 4096;
    limits.maxAspectRatio = 65536;
    limits.powerOfTwoRequired = true;
    return limits;
}

std::unique_ptr<ImageData> imageData(int width, int height, std::uint32_t fill)
{
    auto data = std::make_unique<ImageData>();
    data->width = width;
    data->height = height;
    data->pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return data;
}

}  // namespace

TEST(TextureLayout, textureSizes)
{
    TextureLimits free;
    free.maxWidth = 1000;
    free.maxHeight = 1000;
    free.maxAspectRatio = 8;
    TextureLimits square = powerOfTwoLimits();
    square.maxAspectRatio = 2;
    const struct {
        const char* what;
        TextureLimits limits;
        int width, height;
        bool exact;
        TextureSize expected;
    } cases[] = {
        {"odd sides round up to even", free, 301, 37, false, {302, 38}},
        {"capped at the maximum", free, 1500, 40, false, {1000, 160}},   // 40 doubled to keep the ratio
        {"raised to the minimum", free, 1, 1, false, {2, 2}},
        {"next power of two when little is wasted", powerOfTwoLimits(), 200, 129, false, {256, 128}},
        {"exact sizes always round up", powerOfTwoLimits(), 300, 129, true, {512, 256}},
        {"aspect ratio", square, 256, 16, true, {256, 128}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustTextureSize(c.limits, c.width, c.height, c.exact), c.expected) << c.what;
}

TEST(TextureLayout, tilesOfA300By200Image)
{
    const TileLayout layout = ComputeTileLayout(powerOfTwoLimits(), 300, 200, 0, false, 300, 200);
    EXPECT_EQ(layout.tileWidth, 256);
    EXPECT_EQ(layout.tileHeight, 256);
    EXPECT_EQ(layout.columns, 2);
    EXPECT_EQ(layout.rows, 1);
    EXPECT_EQ(layout.tileSizes, (std::vector<TextureSize>{{256, 256}, {64, 256}}));
    EXPECT_FLOAT_EQ(layout.maxU, 300.0f / 256);
    EXPECT_FLOAT_EQ(layout.maxV, 200.0f / 256);

    // With flag 0x01 the whole region is one exact tile.
    const TileLayout exact = ComputeTileLayout(powerOfTwoLimits(), 300, 200, ImageFlags::MinSubdivide, false, 0, 0);
    EXPECT_EQ(exact.tileSizes, (std::vector<TextureSize>{{512, 256}}));

    // Power-of-two cels of a sheet get a tile each.
    const TileLayout sheet = ComputeTileLayout(powerOfTwoLimits(), 128, 64, 0, true, 32, 32);
    EXPECT_EQ(sheet.columns, 4);
    EXPECT_EQ(sheet.rows, 2);
    EXPECT_EQ(sheet.tileSizes.size(), 8u);
}

TEST(ImageSurface, texturesOfA300By200ImageRepeatTheirEdge)
{
    RecordingDevice device;
    device.limits = powerOfTwoLimits();
    std::vector<std::uint32_t> pixels(300 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            pixels[y * 300 + x] = 0xFF000000u | static_cast<std::uint32_t>(y << 12 | x);
    ImageSurface image;
    image.SetPixels(false, pixels.data(), 300, 200);
    ASSERT_TRUE(image.EnsureTextures(device, nullptr));
    EXPECT_EQ(device.createdTextures, (std::vector<std::pair<int, int>>{{256, 256}, {64, 256}}));
    const TextureSet* set = image.GetTextures();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->textureBytes, (256 * 256 + 64 * 256) * 4);

    const auto& right = static_cast<const RecordingDevice::Texture&>(*set->tiles[1].texture);
    EXPECT_EQ(TextureWord(right, 0, 0), pixels[256]);
    EXPECT_EQ(TextureWord(right, 43, 10), pixels[10 * 300 + 299]);
    EXPECT_EQ(TextureWord(right, 44, 10), pixels[10 * 300 + 299]);    // last column once more
    EXPECT_EQ(TextureWord(right, 44, 200), pixels[199 * 300 + 299]);  // and the corner below the last row

    // Unchanged pixels rebuild nothing; new pixels refill the same tiles.
    const int uploads = device.uploads;
    EXPECT_TRUE(image.EnsureTextures(device, nullptr));
    EXPECT_EQ(device.uploads, uploads);
    pixels[0] = 0xFF123456u;
    image.SetPixels(false, pixels.data(), 300, 200);
    EXPECT_TRUE(image.EnsureTextures(device, nullptr));
    EXPECT_EQ(device.createdTextures.size(), 2u);
    EXPECT_EQ(device.uploads, uploads + 2);

    // A tile that cannot be created fails the call, which is retried later.
    ImageSurface other;
    other.SetPixels(false, pixels.data(), 300, 200);
    device.failTextures = true;
    EXPECT_FALSE(other.EnsureTextures(device, nullptr));
    EXPECT_EQ(other.GetTextures(), nullptr);
    device.failTextures = false;
    EXPECT_TRUE(other.EnsureTextures(device, nullptr));
}

TEST(ImageSurface, setPixelsPremultipliesUnlessAskedNotTo)
{
    const std::uint32_t source[4] = {0x80C86432u, 0x00FFFFFFu, 0xFF102030u, 0x01FFFFFFu};
    ImageSurface image;
    image.SetPixels(true, source, 2, 2);
    EXPECT_TRUE(image.premultiplied);
    const std::uint32_t* bits = image.GetPixels();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0x80643219u);   // 200, 100, 50 at alpha 128
    EXPECT_EQ(bits[1], 0u);            // alpha 0 becomes 0
    EXPECT_EQ(bits[2], 0xFF102030u);   // opaque pixels are unchanged
    EXPECT_EQ(bits[3], 0x01010101u);
    const int version = image.GetVersion();

    image.SetPixels(false, source, 2, 2);
    EXPECT_FALSE(image.premultiplied);
    EXPECT_EQ(image.GetPixels()[0], 0x80C86432u);
    EXPECT_GT(image.GetVersion(), version);
    // Reading a pixel always answers premultiplied, and the straight image blends in mode 6.
    EXPECT_EQ(image.GetPixel(0, 0, 0), 0x80643219u);
    EXPECT_EQ(EffectiveDrawMode(DrawState{}, &image), DrawMode::StraightNormal);
}

TEST(ImageSurface, gridCelsAndPixels)
{
    std::vector<std::uint32_t> pixels(8 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    ImageSurface sheet;
    sheet.columns = 4;
    sheet.rows = 2;
    sheet.SetPixels(true, pixels.data(), 8, 4);
    EXPECT_EQ(sheet.GetWidth(), 2);
    EXPECT_EQ(sheet.GetHeight(), 2);
    EXPECT_EQ(sheet.GetCelCount(), 8);
    EXPECT_EQ(sheet.GetCelRect(5), Rect(2, 2, 2, 2));
    EXPECT_EQ(sheet.GetCelRect(3, 1), Rect(6, 2, 2, 2));
    EXPECT_EQ(sheet.GetPixel(1, 1, 5), pixels[3 * 8 + 3]);
    EXPECT_EQ(sheet.GetPixel(2, 0, 5), 0u);    // outside the cel
    EXPECT_EQ(sheet.GetPixel(0, 0, 8), 0u);    // no such cel

    float x = 10, y = 20;
    FRect source(1, 0, 1, 2);
    EXPECT_EQ(sheet.Resolve(6, x, y, &source, nullptr), &sheet);
    EXPECT_EQ(source, FRect(5, 2, 1, 2));
    EXPECT_EQ(x, 10);
}

TEST(ImageSurface, trimmedFramesResolveToTheirPixels)
{
    RecordingTarget target(100, 100);
    ImageSurface atlas;
    atlas.SetFrames({{20, 30, 10, 10, 4, 6, 32, 32}});
    atlas.SetPixels(true, std::vector<std::uint32_t>(64 * 64, 0xFFFFFFFFu).data(), 64, 64);
    EXPECT_EQ(atlas.GetWidth(), 32);
    EXPECT_EQ(atlas.GetHeight(), 32);
    EXPECT_EQ(atlas.GetCelRect(0), Rect(20, 30, 10, 10));

    Graphics g(&target);
    g.DrawImage(&atlas, 0, 0);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].x, 4);
    EXPECT_EQ(target.calls[0].y, 6);
    EXPECT_EQ(target.calls[0].source, FRect(20, 30, 10, 10));

    // A part of the frame: only its overlap with the trimmed pixels is drawn.
    float x = 100, y = 100;
    FRect part(8, 0, 24, 10);   // overlaps (8, 6) to (14, 10)
    EXPECT_EQ(atlas.Resolve(0, x, y, &part, nullptr), &atlas);
    EXPECT_EQ(part, FRect(24, 30, 6, 4));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 106);

    // About the centre, the matrix moves by the difference of the centres.
    Transform matrix;
    matrix.Scale(2, 2);
    FRect whole(0, 0, 32, 32);
    EXPECT_EQ(atlas.Resolve(0, x, y, &whole, &matrix), &atlas);
    const Vector3 centre = matrix.TransformPoint(0, 0);
    EXPECT_FLOAT_EQ(centre.x, 2 * ((4 + 5) - 16.0f));
    EXPECT_FLOAT_EQ(centre.y, 2 * ((6 + 5) - 16.0f));

    EXPECT_EQ(atlas.GetPixel(4, 6, 0), 0xFFFFFFFFu);
    EXPECT_EQ(atlas.GetPixel(3, 6, 0), 0u);   // trimmed away
    EXPECT_EQ(atlas.Resolve(1, x, y, &whole, nullptr), nullptr);
}

TEST(ImageSurface, atlasPiecesFromDecodedData)
{
    AtlasPieceRecord arrow{"arrow", 2, 1, 0, {{0, 0, 8, 8, 0, 0, 8, 8}, {8, 0, 8, 8, 0, 0, 8, 8}}};
    AtlasPieceRecord dot{"dot", 1, 1, 0, {{16, 0, 4, 4, 2, 2, 8, 8}}};
    auto atlas = CreateImageFromData(imageData(32, 8, 0xFF00FF00u), "images/ui", "dot", true, 1, 1, 0,
                                     {arrow, dot});
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->IsAtlas());
    EXPECT_EQ(atlas->name, "____ATLAS");   // a piece takes the image's name
    ASSERT_EQ(atlas->GetPieces().size(), 2u);
    EXPECT_EQ(atlas->GetPieces()[1].firstCel, 2);
    EXPECT_EQ(atlas->GetFrames().size(), 3u);

    auto piece = CreateAtlasPiece(atlas.get(), 1);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->name, "dot");
    EXPECT_EQ(piece->GetWidth(), 8);
    EXPECT_EQ(piece->GetTextureImage(), atlas.get());
    EXPECT_EQ(piece->GetCelRect(0), Rect(16, 0, 4, 4));
    float x = 0, y = 0;
    FRect source(0, 0, 8, 8);
    EXPECT_EQ(piece->Resolve(0, x, y, &source, nullptr), atlas.get());
    EXPECT_EQ(source, FRect(16, 0, 4, 4));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(piece->GetPixel(2, 2, 0), 0xFF00FF00u);
    EXPECT_EQ(CreateAtlasPiece(atlas.get(), 2), nullptr);

    EXPECT_EQ(CreateImageFromData(nullptr, "x", "x", true, 1, 1, 0, {}), nullptr);
    auto damaged = imageData(4, 4, 0);
    damaged->pixels.resize(3);
    EXPECT_EQ(CreateImageFromData(std::move(damaged), "x", "x", true, 1, 1, 0, {}), nullptr);
}

TEST(ImageChild, drawsFromItsOwnTexturesBuiltFromTheParentsPixels)
{
    RecordingDevice device;
    ImageSurface parent;
    parent.name = "hero";
    parent.columns = 2;
    parent.SetPixels(true, std::vector<std::uint32_t>(8 * 4, 0xFF336699u).data(), 8, 4);
    auto child = parent.CreateChild();
    EXPECT_EQ(child->name, "hero____CHILD");
    EXPECT_EQ(child->GetWidth(), 4);
    EXPECT_EQ(child->GetCelRect(1), Rect(4, 0, 4, 4));
    float x = 0, y = 0;
    FRect source(0, 0, 4, 4);
    EXPECT_EQ(child->Resolve(1, x, y, &source, nullptr), child.get());
    EXPECT_EQ(source, FRect(4, 0, 4, 4));

    ASSERT_TRUE(child->EnsureTextures(device, nullptr));
    ASSERT_EQ(child->GetTextures()->tiles.size(), 2u);   // a tile per cel
    const auto& tile = static_cast<const RecordingDevice::Texture&>(*child->GetTextures()->tiles[1].texture);
    EXPECT_EQ(TextureWord(tile, 1, 3), 0xFF336699u);
    EXPECT_FALSE(child->HasPixelBuffer());

    // Drawing into the child leaves the parent as it was.
    Graphics g(child.get());
    g.SetColor(Color(255, 0, 0));
    g.FillRect(0, 0, 2, 2);
    EXPECT_EQ(child->GetPixels()[0], 0xFFFF0000u);
    EXPECT_EQ(child->GetPixels()[3], 0xFF336699u);   // the rest of the picture is the parent's
    EXPECT_EQ(parent.GetPixels()[0], 0xFF336699u);
}

// Drawing into an image adds to its picture, wherever that picture is kept:
// the parent's pixels for a child that never drew, the child's own tiles, or
// the tiles of an image whose pixel buffer was purged.
TEST(ImageSurface, drawingIntoAnImageStartsFromItsPicture)
{
    RecordingDevice device;
    ImageSurface parent;
    parent.SetPixels(true, std::vector<std::uint32_t>(4 * 4, 0xFF336699u).data(), 4, 4);
    auto fresh = parent.CreateChild();
    auto textured = parent.CreateChild();
    ASSERT_TRUE(textured->EnsureTextures(device, nullptr));
    ImageSurface purged;
    purged.SetPixels(true, std::vector<std::uint32_t>(4 * 4, 0xFF336699u).data(), 4, 4);
    ASSERT_TRUE(purged.EnsureTextures(device, nullptr));
    purged.PurgePixels();
    ASSERT_FALSE(purged.HasPixelBuffer());

    const struct { const char* name; ImageSurface* image; } cases[] = {
        {"child that never drew", fresh.get()},
        {"child with its own textures", textured.get()},
        {"image kept only in textures", &purged},
    };
    for (const auto& c : cases) {
        Graphics g(c.image);
        g.SetColor(Color(255, 0, 0));
        g.FillRect(0, 0, 1, 1);
        const std::uint32_t* bits = c.image->GetPixels();
        ASSERT_NE(bits, nullptr) << c.name;
        EXPECT_EQ(bits[0], 0xFFFF0000u) << c.name;
        for (int i = 1; i < 16; ++i)
            EXPECT_EQ(bits[i], 0xFF336699u) << c.name << " pixel " << i;
    }
    EXPECT_EQ(parent.GetPixels()[0], 0xFF336699u);
}

TEST(ImageSurface, drawingIntoAnImageIsReadBackWithANewVersion)
{
    RecordingDevice device;
    ImageSurface canvas;
    canvas.SetPixels(true, std::vector<std::uint32_t>(4 * 4, 0xFF0000FFu).data(), 4, 4);
    const int version = canvas.GetVersion();
    Graphics g(&canvas);
    g.SetColor(Color(0, 255, 0));
    g.FillRect(1, 1, 2, 2);
    EXPECT_TRUE(canvas.HasRenderSurface());
    const std::uint32_t* bits = canvas.GetPixels();
    EXPECT_EQ(bits[0], 0xFF0000FFu);        // uploaded before drawing
    EXPECT_EQ(bits[5], 0xFF00FF00u);
    EXPECT_GT(canvas.GetVersion(), version);

    // Not ready: nothing is drawn and nothing is reported to the caller.
    device.ready = false;
    g.FillRect(0, 0, 4, 4);
    EXPECT_EQ(canvas.GetPixels()[0], 0xFF0000FFu);
}

TEST(ImageSurface, compactKeepsTheSmallerCopy)
{
    RecordingDevice device;
    device.limits = powerOfTwoLimits();
    std::vector<std::uint32_t> pixels(64 * 64, 0xFF445566u);
    pixels[64 * 63 + 63] = 0xFF010203u;

    ImageSurface exact;   // 64 x 64: textures cost as much as the pixels, so the textures go
    exact.SetPixels(true, pixels.data(), 64, 64);
    ASSERT_TRUE(exact.EnsureTextures(device, nullptr));
    exact.Compact();
    EXPECT_TRUE(exact.HasPixelBuffer());
    EXPECT_EQ(exact.GetTextures(), nullptr);

    ImageSurface packed;   // 64 x 64 in 16-bit textures: half the bytes, so the pixels go
    packed.SetFlags(ImageFlags::Format4444);
    packed.SetPixels(true, pixels.data(), 64, 64);
    ASSERT_TRUE(packed.EnsureTextures(device, nullptr));
    packed.Compact();
    EXPECT_FALSE(packed.HasPixelBuffer());
    ASSERT_NE(packed.GetTextures(), nullptr);
    // The pixels come back from the tiles, each four-bit channel times 16.
    const std::uint32_t* recovered = packed.GetPixels();
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(recovered[0], 0xF0405060u);
    EXPECT_EQ(recovered[64 * 63 + 63], 0xF0000000u);

    ImageSurface onlyPixels;
    onlyPixels.SetPixels(true, pixels.data(), 64, 64);
    onlyPixels.Compact();   // a single store stays
    EXPECT_TRUE(onlyPixels.HasPixelBuffer());
}

TEST(ImageSurface, renderTargetImagesLiveOnTheDevice)
{
    RecordingDevice device;
    ImageSurface target(true);
    EXPECT_EQ(target.GetFlags(), ImageFlags::MinSubdivide | ImageFlags::RenderTarget);
    EXPECT_TRUE(target.IsDeviceOnly());
    EXPECT_FALSE(target.HasDirectPixels());
    EXPECT_FALSE(target.EnsureRenderSurface());   // zero size
    target.Resize(30, 20);
    EXPECT_TRUE(target.EnsureRenderSurface());
    EXPECT_EQ(device.createdTextures, (std::vector<std::pair<int, int>>{{30, 20}}));
    EXPECT_EQ(target.GetPixels(), nullptr);   // nothing is read back
    EXPECT_TRUE(device.errors.empty());

    device.limits.maxWidth = 16;   // two tiles: a separate render surface
    ImageSurface wide(true);
    wide.Resize(30, 20);
    EXPECT_TRUE(wide.EnsureRenderSurface());
    EXPECT_EQ(device.surfacesCreated, 2);   // one per texture surface lookup, one separate
}

TEST(CompressedCel, runsAndForms)
{
    // A palette cel of 300 x 300 transparent pixels: 90000 pixels, two runs.
    std::vector<std::uint32_t> clear(300 * 300, 0u);
    const CompressedCel empty = CompressCel(clear.data(), 300, 300, CelForm::Palette, true);
    EXPECT_EQ(empty.bytesPerUnit, 1);
    EXPECT_EQ(empty.data, (std::vector<std::uint8_t>{255, 0xFF, 0xFF, 255, 0x8F, 0x5F}));   // 65535, 24463

    // Four-byte: visible pixels as words, a transparent run as (length - 1).
    const std::uint32_t row[6] = {0xFF112233u, 0, 0, 0x00FFFFFFu, 0x80102030u, 0};
    const CompressedCel four = CompressCel(row, 6, 1, CelForm::FourByte, true);
    EXPECT_EQ(four.data.size(), 4u * 4);
    EXPECT_EQ(ExpandCompressedCel(four, 6),
              (std::vector<std::uint32_t>{0xFF112233u, 0, 0, 0, 0x80102030u, 0}));

    // Two-byte: four bits a channel, alpha at least 1, runs split every 4096.
    std::vector<std::uint32_t> longRow(5000, 0u);
    longRow[4999] = 0x05FFFFFFu;
    const CompressedCel two = CompressCel(longRow.data(), 5000, 1, CelForm::TwoByte, true);
    EXPECT_EQ(two.data, (std::vector<std::uint8_t>{0xFF, 0x0F, 0x86, 0x03, 0xFF, 0x1F}));
    EXPECT_EQ(ExpandCompressedCel(two, 5000)[4999], 0x10F0F0F0u);

    // Palette: sorted colours, one byte a pixel; a faint premultiplied pixel keeps alpha 1.
    const std::uint32_t colours[4] = {0xFF00FF00u, 0x0A0A0A0Au, 0xFF00FF00u, 0xF0F00000u};
    const CompressedCel palette = CompressCel(colours, 4, 1, CelForm::Palette, true);
    EXPECT_EQ(palette.palette, (std::vector<std::uint16_t>{0x1000, 0xF0F0, 0xFF00}));
    EXPECT_EQ(palette.data, (std::vector<std::uint8_t>{1, 0, 1, 2}));
    EXPECT_EQ(ExpandCompressedCel(palette, 4),
              (std::vector<std::uint32_t>{0xF000F000u, 0x10000000u, 0xF000F000u, 0xF0F00000u}));

    // More than 255 colours do not fit one byte: the cel is stored in the two-byte form.
    std::vector<std::uint32_t> many(300);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = 0xFF000000u | static_cast<std::uint32_t>((i & 0xF) << 4 | ((i >> 4) & 0xF) << 12 | (i >> 8) << 20);
    const CompressedCel fallback = CompressCel(many.data(), 300, 1, CelForm::Palette, true);
    EXPECT_EQ(fallback.bytesPerUnit, 2);
    EXPECT_EQ(ExpandCompressedCel(fallback, 300)[299], Expand4444(ReduceTo4444(many[299])));

    // Damaged data stops the expansion without reading past it.
    CompressedCel cut = palette;
    cut.data = {0, 255, 7};   // a run marker without its length
    EXPECT_EQ(ExpandCompressedCel(cut, 4), (std::vector<std::uint32_t>{0x10000000u, 0, 0, 0}));
    cut.data = {9};
    EXPECT_EQ(ExpandCompressedCel(cut, 2), (std::vector<std::uint32_t>{0, 0}));
}

TEST(ImageSurface, compressedSheetsUploadOnlyTheCelBeingDrawn)
{
    RecordingDevice device;
    std::vector<std::uint32_t> pixels(8 * 4, 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            pixels[y * 8 + x] = 0xFFAA0000u;   // cel 1 is red, cel 0 transparent
    ImageSurface sheet;
    sheet.columns = 2;
    sheet.SetFlags(ImageFlags::SingleFrame | ImageFlags::MinSubdivide);
    sheet.SetPixels(true, pixels.data(), 8, 4);
    EXPECT_FALSE(sheet.HasPixelBuffer());
    EXPECT_FALSE(sheet.HasDirectPixels());
    EXPECT_EQ(sheet.GetPixels(), nullptr);
    ASSERT_EQ(sheet.GetCompressedCels().size(), 2u);
    EXPECT_EQ(sheet.GetCompressedCels()[0].data.size(), 4u);   // one run
    EXPECT_EQ(sheet.GetPixel(1, 1, 1), 0xFFAA0000u);

    const FPoint inSecondCel{5, 1};
    ASSERT_TRUE(sheet.EnsureTextures(device, &inSecondCel));
    const TextureSet* set = sheet.GetTextures();
    EXPECT_EQ(set->region, Rect(4, 0, 4, 4));
    const auto& tile = static_cast<const RecordingDevice::Texture&>(*set->tiles[0].texture);
    EXPECT_EQ(TextureWord(tile, 0, 0), 0xFFAA0000u);
    const FPoint inFirstCel{1, 1};
    ASSERT_TRUE(sheet.EnsureTextures(device, &inFirstCel));
    EXPECT_EQ(sheet.GetTextures()->region, Rect(0, 0, 4, 4));
    // A cel change refills the same tile: no texture is made again.
    EXPECT_EQ(device.createdTextures.size(), 1u);
    EXPECT_EQ(TextureWord(static_cast<const RecordingDevice::Texture&>(*sheet.GetTextures()->tiles[0].texture), 0, 0),
              0u);
    const int uploads = device.uploads;
    ASSERT_TRUE(sheet.EnsureTextures(device, &inFirstCel));
    EXPECT_EQ(device.uploads, uploads);   // the cel already there is not sent again
}

// Frame records come from data: a source outside the pixels is cut to them,
// and pixel reads never leave the buffer.
TEST(ImageSurface, frameSourcesOutsideThePixelsAreCutToThem)
{
    AtlasPieceRecord bad{"bad", 1, 1, 0,
                         {{-4, -2, 8, 8, 0, 0, 8, 8}, {6, 6, 10, 10, 1, 1, 12, 12}, {-100, 0, 5, 5, 0, 0, 5, 5}}};
    auto atlas = CreateImageFromData(imageData(8, 8, 0xFF00FF00u), "images/x", "x", true, 1, 1, 0, {bad});
    ASSERT_NE(atlas, nullptr);
    const std::vector<FrameRecord>& frames = atlas->GetFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (FrameRecord{0, 0, 4, 6, 4, 2, 8, 8}));
    EXPECT_EQ(frames[1], (FrameRecord{6, 6, 2, 2, 1, 1, 12, 12}));
    EXPECT_EQ(frames[2].sourceWidth, 0);
    EXPECT_EQ(atlas->GetPixel(4, 2, 0), 0xFF00FF00u);
    EXPECT_EQ(atlas->GetPixel(0, 0, 0), 0u);
    for (int y = -1; y < 14; ++y)
        for (int x = -1; x < 14; ++x)
            for (int cel = 0; cel < 3; ++cel)
                atlas->GetPixel(x, y, cel);

    // Records set directly are read safely too.
    ImageSurface direct;
    direct.SetFrames({{-4, -4, 8, 8, 0, 0, 8, 8}});
    direct.SetPixels(true, std::vector<std::uint32_t>(4 * 4, 0xFFFFFFFFu).data(), 4, 4);
    EXPECT_EQ(direct.GetPixel(0, 0, 0), 0u);
    EXPECT_EQ(direct.GetPixel(4, 4, 0), 0xFFFFFFFFu);
}

TEST(ImageSurface, releasingDeviceDataKeepsThePixels)
{
    RecordingDevice device;
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF808080u);
    ImageSurface image;
    image.SetPixels(true, pixels.data(), 16, 16);
    Graphics g(&image);
    g.SetColor(Color(255, 255, 255));
    g.FillRect(0, 0, 1, 1);   // the render surface now holds the newest content
    ASSERT_TRUE(image.EnsureTextures(device, nullptr));
    image.ReleaseDeviceData();
    EXPECT_FALSE(image.HasRenderSurface());
    EXPECT_EQ(image.GetTextures(), nullptr);
    ASSERT_TRUE(image.HasPixelBuffer());
    EXPECT_EQ(image.GetPixels()[0], 0xFFFFFFFFu);
    EXPECT_EQ(image.GetPixels()[1], 0xFF808080u);

    // Purging keeps the pixels while the textures are older than them.
    ASSERT_TRUE(image.EnsureTextures(device, nullptr));
    g.FillRect(1, 0, 1, 1);
    image.PurgePixels();
    EXPECT_FALSE(image.HasRenderSurface());
    ASSERT_TRUE(image.HasPixelBuffer());
    EXPECT_EQ(image.GetPixels()[1], 0xFFFFFFFFu);
    // Once the textures are rebuilt from them, the pixels can go.
    ASSERT_TRUE(image.EnsureTextures(device, nullptr));
    image.PurgePixels();
    EXPECT_FALSE(image.HasPixelBuffer());
    EXPECT_EQ(image.GetPixel(1, 0, 0), 0xFFFFFFFFu);   // recovered from the tiles
}

TEST(ImageChild, ofACompressedSheetStartsFromTheExpandedCels)
{
    RecordingDevice device;
    std::vector<std::uint32_t> pixels(8 * 4, 0u);
    pixels[1 * 8 + 6] = 0xFF00AA00u;   // in cel 1
    ImageSurface sheet;
    sheet.columns = 2;
    sheet.SetFlags(ImageFlags::SingleFrame);
    sheet.SetPixels(true, pixels.data(), 8, 4);
    auto child = sheet.CreateChild();
    ASSERT_TRUE(child->HasPixelBuffer());
    EXPECT_EQ(child->GetPixels()[1 * 8 + 6], 0xFF00AA00u);
    EXPECT_EQ(child->GetPixels()[0], 0u);
    ASSERT_TRUE(child->EnsureTextures(device, nullptr));
}

TEST(ImageSurface, pixelsSetOnARenderTargetImageReachItsTextures)
{
    RecordingDevice device;
    ImageSurface target(true);
    target.Resize(4, 4);
    ASSERT_TRUE(target.EnsureTextures(device, nullptr));
    const auto* tile = static_cast<const RecordingDevice::Texture*>(target.GetTextures()->tiles[0].texture.get());
    EXPECT_EQ(TextureWord(*tile, 3, 3), 0u);   // new render-target tiles start transparent

    target.SetPixels(true, std::vector<std::uint32_t>(16, 0xFF0000FFu).data(), 4, 4);
    ASSERT_TRUE(target.EnsureTextures(device, nullptr));
    tile = static_cast<const RecordingDevice::Texture*>(target.GetTextures()->tiles[0].texture.get());
    EXPECT_EQ(TextureWord(*tile, 3, 3), 0xFF0000FFu);
}
