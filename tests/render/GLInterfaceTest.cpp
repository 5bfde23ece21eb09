// The device layer on a real OpenGL context: blend modes, colours, clipping,
// transforms, tiling, masks, composite shaders, render-target images and
// presentation. Expected values are computed from the blend rules and
// compared exactly (llvmpipe rounds like the rules), or within one step
// where straight alpha rounds twice.
#include "files/FatalMessage.h"
#include "platform/GpuDevice.h"
#include "render/DrawMode.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Shader.h"
#include "render/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace tilvora;

namespace {

// Packs 0xAARRGGBB with alpha first, while Color takes its alpha last. The parts are not masked,
// so each must lie in 0..255 or it would run into the channel above. For example argb(128, 128,
// 64, 32) gives 0x80804020.
std::uint32_t argb(int a, int r, int g, int b)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// The shift picks the byte: 24 for alpha, 16 for red, 8 for green, 0 for blue. The result is a
// signed int so that two channels can be subtracted without wrapping round.
int channel(std::uint32_t value, int shift)
{
    return static_cast<int>((value >> shift) & 0xFF);
}

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // Channels are compared one by one, since a difference of one step in red is 0x10000 in the
    // packed value. The first channel beyond the tolerance ends the loop, but the message shows
    // both packed pixels whole.
    for (int shift : {24, 16, 8, 0})
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " vs 0x" << expected;
    return ::testing::AssertionSuccess();
}

// Gives each test a fresh layer on an offscreen device with a 1024 x 768 draw buffer. Drawing goes
// through a Graphics on the buffer or straight to the layer, and results are read back from the
// device with at, pixelOf or snapshot. Images made by the image helper live until TearDown, so
// tests hold them as plain pointers.
class DeviceLayerTest : public ::testing::Test {
protected:
    void SetUp() override { start(1024, 768, true, false); }

    // Also called in the middle of a test to get a window of another size. The draw buffer stays
    // 1024 x 768 whatever the window is. The assertions here return from this helper alone, so a
    // caller carries on after a failed start.
    void start(int windowWidth, int windowHeight, bool windowed, bool stretch)
    {
        // The old layer is destroyed before the new one is constructed. With the assignment below
        // alone, the new layer would be built while the old one still existed.
        layer.reset();
        layer = std::make_unique<GLInterface>();
        // The device is checked before it is moved into Init, because afterwards this pointer is
        // empty.
        auto gpu = CreateOffscreenGpuDevice(windowWidth, windowHeight);
        ASSERT_NE(gpu, nullptr);
        DisplayInfo display{windowWidth, windowHeight, windowWidth, windowHeight, 60};
        ASSERT_EQ(layer->Init(std::move(gpu), display, windowed, stretch), GLInterface::RESULT_OK);

        // The pointer belongs to the layer just initialised, so it has to be fetched again after
        // each Init; one kept from an earlier layer would dangle.
        buffer = layer->GetDrawBuffer();
        ASSERT_NE(buffer, nullptr);
    }

    // The order matters: the global device is unset first, then the images go while their layer
    // still exists, and the layer goes last. Locals of a test body are already destroyed when this
    // runs.
    void TearDown() override
    {
        SetRenderDevice(nullptr);
        images.clear();
        layer.reset();
    }

    // By default the pixels are taken as already premultiplied, so no colour channel should exceed
    // its alpha. Pass premultiply for plain colours that SetPixels is to convert, or straight to
    // leave them unconverted and have the image marked as such. The returned pointer is owned by
    // images and stays valid when that vector grows, since only the unique_ptr moves.
    ImageSurface* image(int width, int height, std::vector<std::uint32_t> pixels, bool premultiply = false,
                        bool straight = false)
    {
        auto made = std::make_unique<ImageSurface>();
        made->SetPixels(premultiply, pixels.data(), width, height);
        // Set after SetPixels so that this value is the one that stands when the image is first
        // drawn.
        made->premultiplied = !straight;
        images.push_back(std::move(made));
        return images.back().get();
    }

    // The draw buffer lives on the device: read it back through the layer.
    std::uint32_t at(int x, int y) { return pixelOf(*buffer, x, y); }

    // Reads the whole surface back for a single pixel, so tests that look at many pixels take one
    // snapshot instead. The checked access makes a failed read throw rather than run past an empty
    // vector. An x beyond the width is not caught: it lands in the next row.
    std::uint32_t pixelOf(ImageSurface& surface, int x, int y)
    {
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(layer->ReadSurface(*surface.GetRenderSurface(), pixels, surface.GetBitsWidth(),
                                       surface.GetBitsHeight()));
        return pixels.at(static_cast<std::size_t>(y) * surface.GetBitsWidth() + x);
    }

    // Opaque colour, or 0 for transparent black.
    void fillBackground(std::uint32_t color)
    {
        // The clear covers the whole buffer, but a colour is laid only on the top left 64 x 64
        // pixels. Tests that blend over a coloured background must therefore draw inside that
        // square; beyond it the background is transparent black.
        Graphics g(buffer);
        g.ClearRect(0, 0, 1024, 768);
        if (color == 0)
            return;
        // With no blending the fill replaces what is there, so the background holds exactly the
        // colour asked for.
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color(color));
        g.FillRect(0, 0, 64, 64);
    }

    // Rows follow one another from the top, 1024 pixels each, so pixel (x, y) is at y * 1024 + x.
    // The copy does not change with later drawing.
    std::vector<std::uint32_t> snapshot()
    {
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(layer->ReadSurface(*buffer->GetRenderSurface(), pixels, 1024, 768));
        return pixels;
    }

    std::unique_ptr<GLInterface> layer;
    // Not owned: it points into the layer and is renewed whenever the layer is initialised again.
    ImageSurface* buffer = nullptr;
    // Declared after the layer, so even without TearDown the images would be destroyed before it.
    std::vector<std::unique_ptr<ImageSurface>> images;
};

// Laid out as a 2 x 2 image: a half covered texel and opaque red on the top row, a transparent
// texel and a faint one below. Colours are premultiplied, so each stays at or below its alpha, as
// 10, 20 and 30 under 40.
const std::vector<std::uint32_t> kTexels = {argb(128, 128, 64, 32), argb(255, 255, 0, 0), argb(0, 0, 0, 0),
                                            argb(40, 10, 20, 30)};

// The composite shaders of the game's data, registered for modes 2-4 while
// the value lives.
class CompositeShaders {
public:
    // Loads the three sources from disk and registers the shaders by plain pointer, so this object
    // must outlive the draws that use them. A file that cannot be opened is not reported here: its
    // source is simply empty. Tests that depend on the shaders can ask GetCompositeShader whether
    // one is registered.
    CompositeShaders()
    {
        const char* names[] = {"multiply", "overlay", "softlight"};
        for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode) {
            // Relies on the three modes being consecutive and in the same order as the names.
            const char* name = names[mode - DrawMode::Multiply];
            std::FILE* file = std::fopen((std::string(TILVORA_SOURCE_DIR) + "/data/properties/" + name + ".glsl").c_str(), "rb");
            std::string source;
            if (file) {
                char chunk[4096];
                std::size_t got;
                // Reads until fread returns nothing, appending just the bytes obtained, so the
                // length of the file need not be known and a short last chunk adds no stale bytes.
                while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                    source.append(chunk, got);
                std::fclose(file);
            }
            shaders.push_back(Shader::CreateFromSource(name, source));
            SetCompositeShader(mode, shaders.back().get());
        }
    }
    // The body runs before the members are destroyed, so the registry lets go of the pointers
    // while the shaders still exist.
    ~CompositeShaders()
    {
        for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode)
            SetCompositeShader(mode, nullptr);
    }
    std::vector<std::unique_ptr<Shader>> shaders;
};

}  // namespace

TEST_F(DeviceLayerTest, initLogsThePresentationAndStartsReady)
{
    EXPECT_TRUE(layer->IsReady());
    // Window and draw buffer have the same size, so the picture fills the window at scale one with
    // no bars.
    EXPECT_EQ(layer->GetPresentRect(), Rect(0, 0, 1024, 768));
    EXPECT_FALSE(layer->IsScaled());
    std::vector<std::string> lines = layer->TakeLogLines();
    // Asserted rather than expected, since the lines below index into the vector.
    ASSERT_GE(lines.size(), 3u);
    // Sizes are padded to four places and the ratio to two, hence the double space before 768. The
    // ratio is reduced: 1024 and 768 share the factor 256, which leaves 4 and 3.
    EXPECT_EQ(lines[0], "Application requests 1024 x  768 [ 4: 3]\n");
    EXPECT_EQ(lines[1], "Window is            1024 x  768 [ 4: 3]\n");
    EXPECT_EQ(lines[2], "Draw buffer is       1024 x  768 [ 4: 3]\n");
}

TEST_F(DeviceLayerTest, blendModesOverAnOpaqueBackground)
{
    ImageSurface* texels = image(2, 2, kTexels);  // already premultiplied
    // Normal is source + background * (255 - alpha) / 255: the first texel's red gives 128 + 200 *
    // 127 / 255 = 227.6, so 228. Additive adds and stops at 255, as 200 + 128 does. Subtractive
    // takes the source from the background, alpha included, and stops at 0: 255 - 128 leaves alpha
    // 127, and 200 - 255 gives 0. None copies the texel, alpha and all.
    const struct { int mode; std::uint32_t expected[4]; } cases[] = {
        {DrawMode::Normal, {argb(255, 228, 114, 57), argb(255, 255, 0, 0), argb(255, 200, 100, 50), argb(255, 179, 104, 72)}},
        {DrawMode::Additive, {argb(255, 255, 164, 82), argb(255, 255, 100, 50), argb(255, 200, 100, 50), argb(255, 210, 120, 80)}},
        {DrawMode::Subtractive, {argb(127, 72, 36, 18), argb(0, 0, 100, 50), argb(255, 200, 100, 50), argb(215, 190, 80, 20)}},
        {DrawMode::None, {argb(128, 128, 64, 32), argb(255, 255, 0, 0), argb(0, 0, 0, 0), argb(40, 10, 20, 30)}},
    };
    for (const auto& c : cases) {
        fillBackground(argb(255, 200, 100, 50));
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetDrawMode(c.mode);
        g.DrawImage(texels, 0, 0);
        // The low bit of i is the column and the high bit the row, matching the order of the
        // texels.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(at(i & 1, i >> 1), c.expected[i]) << "mode " << c.mode << " texel " << i;
    }
}

TEST_F(DeviceLayerTest, straightImagesBlendWithSourceAlpha)
{
    // Straight (128, 64, 32) at alpha 128 over (200, 100, 50).
    ImageSurface* straight = image(1, 1, {argb(128, 128, 64, 32)}, false, true);
    fillBackground(argb(255, 200, 100, 50));
    Graphics g(buffer);
    g.SetColor(Color::White());
    g.DrawImage(straight, 0, 0);
    // Red is (128 * 128 + 200 * 127) / 255 = 163.9, so 164; green and blue give 82 and 41 the same
    // way. Taken as premultiplied, the same texel would have given 228 for red.
    EXPECT_TRUE(near(at(0, 0), argb(255, 164, 82, 41), 1));
}

TEST_F(DeviceLayerTest, colourModulatesImagesAndFillsArePremultiplied)
{
    ImageSurface* texels = image(2, 2, kTexels);
    fillBackground(0);
    Graphics g(buffer);
    g.SetDrawMode(DrawMode::None);
    g.SetColorizeImages(true);
    // An alpha of 128 scales the colour channels as well, because the texels are premultiplied:
    // (128, 128, 64, 32) becomes (64, 64, 32, 16), and opaque red becomes (128, 128, 0, 0).
    g.SetColor(Color(255, 255, 255, 128));
    g.DrawImage(texels, 0, 0);
    EXPECT_EQ(at(0, 0), argb(64, 64, 32, 16));
    EXPECT_EQ(at(1, 0), argb(128, 128, 0, 0));

    g.SetColorizeImages(false);
    // The fill colour is given straight and stored premultiplied: red 255 at alpha 128 arrives in
    // the buffer as 128. Blending is still off, so the stored value is what is read back.
    g.SetColor(Color(255, 0, 0, 128));
    g.FillRect(4, 4, 2, 2);
    EXPECT_EQ(at(4, 4), argb(128, 128, 0, 0));
    EXPECT_EQ(at(6, 4), 0u);
}

TEST_F(DeviceLayerTest, clippingCutsDrawsAtTheClipEdges)
{
    std::vector<std::uint32_t> white(16 * 16, 0xFFFFFFFF);
    ImageSurface* square = image(16, 16, white);
    fillBackground(0);
    Graphics g(buffer);
    g.SetColor(Color::White());
    // The clip is 6 wide and 5 high from (4, 4), so it lets through x 4 to 9 and y 4 to 8. The
    // checks below take its first and last pixel and the neighbours just past its left, right and
    // lower edges.
    g.SetClipRect(4, 4, 6, 5);
    g.DrawImage(square, 0, 0);
    // A transformed draw crossing the clip goes through the scissor.
    Transform spin;
    spin.RotateDegrees(45, 0, 0, 1);
    g.DrawImageTransformed(square, spin, 0, 30, 30);
    g.SetClipRect(0, 0, 1024, 768);
    EXPECT_EQ(at(3, 4), 0u);
    EXPECT_EQ(at(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(at(9, 8), 0xFFFFFFFFu);
    EXPECT_EQ(at(10, 8), 0u);
    EXPECT_EQ(at(9, 9), 0u);
    EXPECT_EQ(at(30, 30), 0u);  // the rotated square lies outside the clip
}

TEST_F(DeviceLayerTest, rotationsAboutZAndAboutXWithPerspective)
{
    // A 4 x 2 image: left half red, right half blue.
    std::vector<std::uint32_t> pixels = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,
                                         0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    ImageSurface* halves = image(4, 2, pixels);
    fillBackground(0);
    Graphics g(buffer);
    g.SetColor(Color::White());
    // The angle is in degrees, the rest is the axis; z points out of the screen, so this turns the
    // image within its plane.
    Transform quarter;
    quarter.RotateDegrees(90, 0, 0, 1);
    g.DrawImageTransformed(halves, quarter, 0, 20, 20);
    // A quarter turn stands the 4 x 2 image up as 2 x 4, red (the left half)
    // on top, about the same middle as the unturned image (pixels 18-21 by
    // 19-20). The corners (-2, -1) and (2, 1) about the centre are turned,
    // then shifted by half a pixel: x 18.5..20.5 and y 17.5..21.5, pixels
    // 19-20 across and 18-21 down.
    const std::vector<std::uint32_t> turned = snapshot();
    for (int y = 16; y < 24; ++y)
        for (int x = 16; x < 24; ++x) {
            std::uint32_t expected = 0;
            if (x >= 19 && x <= 20 && y >= 18 && y <= 21)
                expected = y <= 19 ? 0xFFFF0000u : 0xFF0000FFu;
            EXPECT_EQ(turned[y * 1024 + x], expected) << x << "," << y;
        }

    // Tilted about x by 60 degrees: about half as tall, and the edge that
    // comes nearer is drawn wider than the one that goes away.
    std::vector<std::uint32_t> block(400 * 400, 0xFFFFFFFF);
    ImageSurface* square = image(400, 400, block);
    Transform tilt;
    tilt.RotateDegrees(60, 1, 0, 0);
    g.DrawImageTransformed(square, tilt, 0, 512, 384);
    const std::vector<std::uint32_t> shown = snapshot();
    // Column 512 runs through the middle of the square, so its first and last white rows give the
    // height on screen. Both start at -1, so a square that was not drawn at all fails the
    // assertion instead of measuring as one row.
    int top = -1, bottom = -1;
    for (int y = 0; y < 768; ++y)
        if (shown[y * 1024 + 512] == 0xFFFFFFFFu) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    // The cosine of 60 degrees is 0.5, so 400 rows shrink to about 200. The margin leaves room for
    // perspective, which does not change the near and far halves by equal amounts.
    EXPECT_NEAR(bottom - top + 1, 200, 12);
    // Counts fully white pixels only, so partly covered edge pixels do not widen a row.
    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < 1024; ++x)
            n += shown[y * 1024 + x] == 0xFFFFFFFFu;
        return n;
    };
    // Measured two rows in from either end, clear of the edge rows. The absolute value is taken
    // because the test does not fix which edge comes nearer, only that the widths differ clearly.
    EXPECT_GT(std::abs(width(top + 2) - width(bottom - 2)), 40);
}

TEST_F(DeviceLayerTest, imagesLargerThanATextureAreTiledSeamlessly)
{
    // A 300 x 200 picture on a device whose textures stop at 128.
    layer->CapTextureSize(128);
    std::vector<std::uint32_t> pixels(300 * 200);
    // Colours change from each pixel to the next, red by one step and blue by seven across a row,
    // so a tile that is off by a single pixel, or filtered at a seam, fails the exact comparison.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            pixels[y * 300 + x] = argb(255, x % 256, y, (x * 7 + y) % 256);
    ImageSurface* big = image(300, 200, pixels);
    fillBackground(0);
    Graphics g(buffer);
    g.SetColor(Color::White());
    g.DrawImage(big, 10, 10);
    // Asserted first because the next line reads through the pointer. More than one tile proves
    // that the cap took effect; otherwise the comparison below would say nothing about seams.
    ASSERT_NE(big->GetTextures(), nullptr);
    EXPECT_GT(big->GetTextures()->tiles.size(), 1u);
    const std::vector<std::uint32_t> shown = snapshot();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(shown[(10 + y) * 1024 + 10 + x], pixels[y * 300 + x]) << x << "," << y;
}

TEST_F(DeviceLayerTest, maskedDrawMultipliesBySecondImage)
{
    ImageSurface* texels = image(2, 2, kTexels);
    ImageSurface* mask = image(2, 2, {argb(255, 255, 255, 255), argb(128, 128, 128, 128), argb(0, 0, 0, 0),
                                      argb(255, 255, 255, 255)});
    fillBackground(0);
    Graphics g(buffer);
    g.SetDrawMode(DrawMode::None);
    g.SetColor(Color::White());
    // Texel and mask are multiplied in all four channels. Opaque red under a mask of 128 gives
    // (128, 128, 0, 0), while a white mask passes the texel unchanged. With blending off the
    // product itself is what lands in the buffer.
    g.DrawImageMasked(texels, mask, FRect(0, 0, 2, 2), 0, 0, FRect(0, 0, 2, 2));
    EXPECT_EQ(at(0, 0), argb(128, 128, 64, 32));
    EXPECT_EQ(at(1, 0), argb(128, 128, 0, 0));
    EXPECT_EQ(at(1, 1), argb(40, 10, 20, 30));
}

TEST_F(DeviceLayerTest, renderTargetImageDrawnIntoAndDrawnAgain)
{
    ImageSurface target(true);
    target.Resize(8, 8);
    {
        // This Graphics ends before the target is used as a source, so drawing into it is finished
        // by then.
        Graphics g(&target);
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color(0, 255, 0, 255));
        g.FillRect(2, 2, 3, 3);
    }
    fillBackground(0);
    Graphics g(buffer);
    g.SetColor(Color::White());
    // The fill covers pixels 2 to 4 of the target, so on the buffer it shows at 42 to 44. The rest
    // of the target was not drawn into and leaves the buffer transparent.
    g.DrawImage(&target, 40, 40);
    EXPECT_EQ(at(42, 42), argb(255, 0, 255, 0));
    EXPECT_EQ(at(44, 44), argb(255, 0, 255, 0));
    EXPECT_EQ(at(45, 45), 0u);
    EXPECT_EQ(at(41, 41), 0u);
}

TEST_F(DeviceLayerTest, presentationLetterBoxesAWindowOfAnotherShape)
{
    // The larger 4:3 rectangle that fits is centred: 1280 x 768 leaves 256 columns over, 128 on
    // either side, and 800 x 800 holds 800 x 600 with 100 rows above and below. With stretch the
    // whole window is used and the shape is given up.
    const struct { int w, h; bool stretch; Rect expected; } cases[] = {
        {1024, 768, false, Rect(0, 0, 1024, 768)},
        {1280, 768, false, Rect(128, 0, 1024, 768)},
        {1024, 1024, false, Rect(0, 128, 1024, 768)},
        {800, 800, false, Rect(0, 100, 800, 600)},
        {800, 800, true, Rect(0, 0, 800, 800)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLInterface::ComputePresentRect(1024, 768, c.w, c.h, true, c.stretch), c.expected) << c.w << "x" << c.h;

    // The picture lands in the middle band of a square window; the bands
    // above and below are cleared.
    start(800, 800, true, false);
    EXPECT_TRUE(layer->IsScaled());
    EXPECT_TRUE(layer->NeedsClear());
    Graphics g(buffer);
    g.SetDrawMode(DrawMode::None);
    g.SetColor(Color(255, 0, 0, 255));
    g.FillRect(0, 0, 1024, 768);
    g.SetColor(Color(0, 0, 255, 255));
    // Marks the top of the picture, so that a picture presented upside down would be noticed.
    g.FillRect(0, 0, 1024, 4);
    std::vector<std::uint32_t> screen;
    // The picture is scaled by 800 / 1024 and starts at window row 100. The four blue rows shrink
    // to about three, so row 101 is blue; the picture ends at row 699, so row 698 is still red and
    // row 750 lies in the lower band.
    ASSERT_TRUE(layer->ComposeScreen(screen));
    auto window = [&](int x, int y) { return screen.at(static_cast<std::size_t>(y) * 800 + x); };
    EXPECT_EQ(window(400, 50), 0u);
    EXPECT_EQ(window(400, 101), argb(255, 0, 0, 255));  // the top rows of the picture
    EXPECT_EQ(window(400, 400), argb(255, 255, 0, 0));
    EXPECT_EQ(window(400, 698), argb(255, 255, 0, 0));
    EXPECT_EQ(window(400, 750), 0u);
    ASSERT_TRUE(layer->Present());

    // The window resized by the desktop: the picture follows.
    layer->SetWindowSize(800, 600);
    EXPECT_EQ(layer->GetPresentRect(), Rect(0, 0, 800, 600));
    EXPECT_FALSE(layer->NeedsClear());
}

namespace {

// The reference formula on the CPU: b is the background and s the source, both from 0 to 1.
// Overlay chooses its branch by the background: 180 under 90 is above half, so it gives 255 - 2 *
// 75 * 165 / 255, about 158. A mode other than Multiply and Overlay is treated as SoftLight.
double blendChannel(int mode, double b, double s)
{
    switch (mode) {
    case DrawMode::Multiply: return b * s;
    case DrawMode::Overlay: return b < 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
    default: {
        // The polynomial replaces the square root for dark backgrounds. The two meet at b = 0.25,
        // where both give 0.5, so there is no jump between the branches.
        const double d = b < 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return s < 0.5 ? b - (1 - 2 * s) * b * (1 - b) : b + (2 * s - 1) * (d - b);
    }
    }
}

}  // namespace

TEST_F(DeviceLayerTest, compositeShadersFollowTheirFormulas)
{
    const char* names[] = {"multiply", "overlay", "softlight"};
    std::vector<std::unique_ptr<Shader>> shaders;
    for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode) {
        std::FILE* file = std::fopen((std::string(TILVORA_SOURCE_DIR) + "/data/properties/" +
                                      names[mode - DrawMode::Multiply] + ".glsl").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::string source;
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            source.append(chunk, got);
        std::fclose(file);
        shaders.push_back(Shader::CreateFromSource(names[mode - DrawMode::Multiply], source));
        ASSERT_NE(shaders.back(), nullptr);
        // The sources define a pixel function alone; vertices keep going through the ordinary
        // path.
        EXPECT_TRUE(shaders.back()->HasPixelStage());
        EXPECT_FALSE(shaders.back()->HasVertexStage());
        SetCompositeShader(mode, shaders.back().get());
    }
    // Chosen to reach each branch of the formulas: 30 lies below a quarter, 100 between a quarter
    // and a half, the other two above a half. The sources likewise lie two below and two above the
    // middle.
    const int bases[] = {30, 100, 180, 240};
    const int sources[] = {20, 90, 160, 250};
    for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode) {
        std::vector<std::uint32_t> row;
        for (int s : sources)
            row.push_back(argb(255, s, s, s));
        ImageSurface* picture = image(4, 1, row);
        for (int base : bases) {
            Graphics g(buffer);
            g.ClearRect(0, 0, 64, 64);
            g.SetDrawMode(DrawMode::None);
            g.SetColor(Color(base, base, base, 255));
            // An opaque background makes the result depend on the blend formula alone, and the
            // fill is larger than the picture, so its four pixels, x 2 to 5 in row 1, all lie over
            // it.
            g.FillRect(0, 0, 16, 4);
            g.SetDrawMode(mode);
            g.SetColor(Color::White());
            g.DrawImageComposite(picture, 2, 1, FRect(0, 0, 4, 1));
            for (int i = 0; i < 4; ++i) {
                const int expected = static_cast<int>(std::lround(255 * blendChannel(mode, base / 255.0, sources[i] / 255.0)));
                // One step of tolerance, since the shader's result and the rounded reference may
                // fall on either side of a half.
                EXPECT_TRUE(near(at(2 + i, 1), argb(255, expected, expected, expected), 1))
                    << names[mode - DrawMode::Multiply] << " base " << base << " source " << sources[i];
            }
        }
    }
    // The registry holds plain pointers, and the shaders are locals that end with the test, so
    // they are unregistered first.
    for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode)
        SetCompositeShader(mode, nullptr);
}

TEST_F(DeviceLayerTest, shaderStagesFollowTheDetectionRuleAndSurviveAReset)
{
    auto pixelOnly = Shader::CreateFromSource("p", "uniform float Level;\nvec4 PS(vec4 c, vec2 a, vec2 b) { return vec4(Level, 0.0, 0.0, 1.0); }\n");
    ASSERT_NE(pixelOnly, nullptr);
    EXPECT_TRUE(pixelOnly->HasPixelStage());
    EXPECT_FALSE(pixelOnly->HasVertexStage());
    // The function name must be followed directly by the bracket. With a space between them the
    // source still yields a shader object, but one without a pixel stage.
    EXPECT_EQ(Shader::CreateFromSource("q", "vec4 PS (vec4 c, vec2 a, vec2 b) { return c; }\n")->HasPixelStage(), false);

    pixelOnly->SetFloat("Level", 1.0f);
    Graphics g(buffer);
    g.SetDrawMode(DrawMode::None);
    g.SetShader(pixelOnly.get());
    g.SetColor(Color::White());
    g.FillRect(0, 0, 2, 2);
    g.SetShader(nullptr);
    EXPECT_EQ(at(0, 0), argb(255, 255, 0, 0));

    // A device reset forgets the constants until they are set again.
    pixelOnly->Unload();
    g.SetShader(pixelOnly.get());
    g.FillRect(0, 0, 2, 2);
    g.SetShader(nullptr);
    // The forgotten Level reads as 0, so red is gone, while alpha stays at 255 because it is a
    // literal in the shader.
    EXPECT_EQ(at(0, 0), argb(255, 0, 0, 0));
    g.SetShader(nullptr);

    // A stage that does not compile is reported once, as an error that the
    // program carries on after, and the shader draws without it.
    std::vector<std::string> fatal, reported;
    // Both handlers write to locals by reference, so they are removed again before the test ends.
    SetFatalMessageHandler([&](const std::string& text) { fatal.push_back(text); });
    SetInfoMessageHandler([&](const std::string& caption, const std::string& text) {
        reported.push_back(caption + "|" + text);
    });
    auto broken = Shader::CreateFromSource("broken", "vec4 PS(vec4 c, vec2 a, vec2 b) { return missing; }\n");
    ASSERT_NE(broken, nullptr);
    // The first pass meets the failing stage, the second uses the shader again as it is, and the
    // third uses it after an Unload. The fill colour appears in each pass, yet a single report is
    // expected in total.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2)
            broken->Unload();
        g.SetShader(broken.get());
        g.SetColor(Color(0, 0, 255, 255));
        g.FillRect(4, 0, 2, 2);
        g.SetShader(nullptr);
        EXPECT_EQ(at(4, 0), argb(255, 0, 0, 255)) << "pass " << pass;
    }
    SetFatalMessageHandler(nullptr);
    SetInfoMessageHandler(nullptr);
    EXPECT_TRUE(fatal.empty());
    ASSERT_EQ(reported.size(), 1u);
    // rfind with start 0 can match only at the beginning, so this tests the prefix. What follows
    // is the compiler's own text, of which the test asks just that it mentions the undeclared
    // name.
    EXPECT_EQ(reported[0].rfind("Shader Error|Shader broken (PS):\n", 0), 0u) << reported[0];
    EXPECT_NE(reported[0].find("missing"), std::string::npos) << reported[0];
}

TEST_F(DeviceLayerTest, imagesRebuildTheirTexturesAfterTheDeviceIsRebuilt)
{
    // A full-screen toggle or a lost device rebuilds the whole layer; images
    // and render-target images made before draw again afterwards. What lived
    // only on the device (render-target images, group and scratch surfaces)
    // starts over transparent on the new device.
    CompositeShaders shaders;
    // This image has its pixels in memory and can rebuild its textures from them. The target below
    // has its content on the device alone, which is why the two fare differently after the
    // rebuild.
    ImageSurface* texels = image(2, 2, kTexels);
    ImageSurface target(true);
    target.Resize(8, 8);
    fillBackground(0);
    {
        Graphics into(&target);
        into.SetColor(Color(0, 255, 0, 255));
        into.FillRect(0, 0, 8, 8);
        Graphics g(buffer);
        g.SetDrawMode(DrawMode::None);
        g.DrawImage(texels, 0, 0);
        g.SetDrawMode(DrawMode::Normal);
        g.DrawImage(&target, 40, 0);
        g.SetGroupRendering(true);
        g.DrawImage(texels, 60, 0);
        g.SetGroupRendering(false);
        g.SetDrawMode(DrawMode::Multiply);
        // The background here is transparent, so there is nothing to multiply with and the opaque
        // red texel comes through unchanged.
        g.DrawImageComposite(texels, 70, 0, FRect(0, 0, 2, 2));
    }
    EXPECT_EQ(at(1, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(at(41, 1), argb(255, 0, 255, 0));
    EXPECT_EQ(at(61, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(at(71, 0), argb(255, 255, 0, 0));
    // Shows that textures did exist before the release, so that their absence afterwards means
    // something.
    ASSERT_NE(texels->GetTextures(), nullptr);
    EXPECT_GE(PooledGroupSurfaceCount(), 1);

    // The layer object itself stays, and so do the images; what they held on the device is
    // dropped, and the layer is not ready until Init succeeds again.
    layer->ReleaseAll();
    EXPECT_FALSE(layer->IsReady());
    EXPECT_EQ(texels->GetTextures(), nullptr);
    auto gpu = CreateOffscreenGpuDevice(1024, 768);
    ASSERT_NE(gpu, nullptr);
    ASSERT_EQ(layer->Init(std::move(gpu), DisplayInfo{1024, 768, 1024, 768, 60}, false, false), GLInterface::RESULT_OK);
    // The draw buffer has to be fetched again after Init, before anything is drawn.
    buffer = layer->GetDrawBuffer();
    fillBackground(0);
    Graphics g(buffer);
    g.SetDrawMode(DrawMode::None);
    g.DrawImage(texels, 0, 0);
    EXPECT_EQ(at(0, 0), argb(128, 128, 64, 32));
    EXPECT_EQ(at(1, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(at(1, 1), argb(40, 10, 20, 30));

    g.SetDrawMode(DrawMode::Normal);
    g.DrawImage(&target, 40, 0);
    EXPECT_EQ(at(41, 1), 0u);   // its content did not survive
    {
        Graphics into(&target);
        into.SetColor(Color(0, 0, 255, 255));
        into.FillRect(0, 0, 2, 2);
    }
    // The target is usable again after the rebuild: its new 2 x 2 fill shows at 50 to 51, and
    // pixel (3, 3), outside the fill, is transparent rather than the old green.
    g.DrawImage(&target, 50, 0);
    EXPECT_EQ(at(50, 0), argb(255, 0, 0, 255));
    EXPECT_EQ(at(53, 3), 0u);
    g.SetGroupRendering(true);
    g.DrawImage(texels, 60, 0);
    g.SetGroupRendering(false);
    EXPECT_EQ(at(61, 0), argb(255, 255, 0, 0));
    // The faint texel drawn through a group over a transparent background keeps its value. Were it
    // premultiplied a second time on the way, its colours would come out darker.
    EXPECT_EQ(at(61, 1), argb(40, 10, 20, 30));
    g.SetDrawMode(DrawMode::Multiply);
    g.DrawImageComposite(texels, 70, 0, FRect(0, 0, 2, 2));
    EXPECT_EQ(at(71, 0), argb(255, 255, 0, 0));

    // Compacting memory lets the pooled group surfaces go.
    EXPECT_GE(PooledGroupSurfaceCount(), 1);
    layer->CompactMemory();
    EXPECT_EQ(PooledGroupSurfaceCount(), 0);
}

TEST_F(DeviceLayerTest, aliasedLinesCoverTheirEndPixels)
{
    fillBackground(0);
    // Drawn straight on the surface with a default state. Both ends count, so x 2 to 8 makes seven
    // pixels and y 2 to 6 makes five; the rows beside the first line must stay empty, so it is one
    // pixel thick.
    buffer->DrawLine(2, 10, 8, 10, Color(255, 255, 255, 255), DrawState{});
    buffer->DrawLine(20, 2, 20, 6, Color(255, 255, 255, 255), DrawState{});
    const std::vector<std::uint32_t> shown = snapshot();
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(shown[10 * 1024 + x], (x >= 2 && x <= 8) ? 0xFFFFFFFFu : 0u) << "x " << x;
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(shown[y * 1024 + 20], (y >= 2 && y <= 6) ? 0xFFFFFFFFu : 0u) << "y " << y;
    EXPECT_EQ(shown[9 * 1024 + 5], 0u);
    EXPECT_EQ(shown[11 * 1024 + 5], 0u);
}

TEST_F(DeviceLayerTest, aMaskedBatchIsNotCutByAnEarlierClip)
{
    // A clipped draw leaves the scissor on; the next unclipped masked batch
    // must switch it off again.
    std::vector<std::uint32_t> white(4 * 4, 0xFFFFFFFF);
    ImageSurface* square = image(4, 4, white);
    ImageSurface* mask = image(4, 4, white);
    fillBackground(0);
    const FRect clip(0, 0, 8, 8);
    // The matrix is the identity and the position is the image's centre, so the square covers 0 to
    // 3 and lies wholly within the clip. Calling the layer directly leaves nothing in between that
    // could reset the scissor.
    layer->DrawImageTransformed(*square, 2, 2, Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                FRect(0, 0, 4, 4), &clip, Color::White(), DrawState{});
    // This quad lies at 40, outside the earlier 8 x 8 clip, so a scissor left on would remove it
    // entirely.
    layer->DrawImageBatch2(*square, *mask, {BatchQuad2{40, 40, FRect(0, 0, 4, 4), FRect(0, 0, 4, 4), Color::White()}},
                           DrawState{});
    EXPECT_EQ(at(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(at(41, 41), 0xFFFFFFFFu);
}


TEST_F(DeviceLayerTest, anImageDrawnIntoAfterItWasShownIsShownAnew)
{
    ImageSurface* picture = image(4, 4, std::vector<std::uint32_t>(16, argb(255, 0, 0, 255)));
    ImageSurface target(true);
    target.Resize(4, 4);
    fillBackground(0);
    {
        Graphics g(buffer);
        // Showing both images first gives the device a version of them from before the fill. If
        // that version were reused later, the red corner would be missing.
        g.DrawImage(picture, 0, 0);
        g.DrawImage(&target, 10, 0);
    }
    EXPECT_EQ(at(0, 0), argb(255, 0, 0, 255));
    // One image starts from pixels in memory, the other is a render target. The fill covers only
    // their top left quarter, so the rest must keep its old content: blue in one, transparent in
    // the other.
    for (ImageSurface* drawn : {picture, &target}) {
        Graphics into(drawn);
        into.SetColor(Color(255, 0, 0, 255));
        into.FillRect(0, 0, 2, 2);
    }
    {
        Graphics g(buffer);
        g.DrawImage(picture, 20, 0);
        g.DrawImage(&target, 30, 0);
    }
    EXPECT_EQ(at(20, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(at(21, 1), argb(255, 255, 0, 0));
    EXPECT_EQ(at(23, 3), argb(255, 0, 0, 255));
    EXPECT_EQ(at(30, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(at(33, 3), 0u);
    // The pixels read back are the new ones too.
    EXPECT_EQ(picture->GetPixel(1, 1, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(picture->GetPixel(3, 3, 0), argb(255, 0, 0, 255));
}

TEST_F(DeviceLayerTest, cullingDropsImagesThatTurnTheirBackToTheViewer)
{
    ImageSurface* square = image(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF));
    Transform facing;
    facing.Scale(2, 2);
    Transform mirrored;
    // A negative scale in one direction reverses the order of the corners on the screen, which is
    // what makes the image face away. The turn about y has the same effect; scaling both ways by 2
    // does not.
    mirrored.Scale(-2, 2);
    Transform turned;
    turned.RotateDegrees(180, 0, 1, 0);
    const struct { const char* name; bool culling; const Transform* transform; bool shown; } cases[] = {
        {"plain, culling off", false, nullptr, true},
        {"plain, culling on", true, nullptr, true},
        {"scaled, culling on", true, &facing, true},
        {"mirrored, culling off", false, &mirrored, true},
        {"mirrored, culling on", true, &mirrored, false},
        {"turned about y, culling on", true, &turned, false},
    };
    for (bool batching : {false, true})
        for (const auto& c : cases) {
            fillBackground(0);
            {
                Graphics g(buffer);
                g.SetBatching(batching);
                g.SetCulling(c.culling);
                // The transformed draw is placed by its centre and the plain one by its corner. At
                // 38 the plain square covers 38 to 41, so pixel (40, 40) lies inside it as well as
                // inside the transformed squares.
                if (c.transform)
                    g.DrawImageTransformed(square, *c.transform, 0, 40, 40);
                else
                    g.DrawImage(square, 38, 38);
            }
            // Read after the Graphics has ended, because with batching on its quads may still be
            // queued while it lives.
            EXPECT_EQ(at(40, 40), c.shown ? 0xFFFFFFFFu : 0u) << c.name << (batching ? ", batched" : "");
        }
}

TEST_F(DeviceLayerTest, plainDrawsInCompositeModesBlendOverTheBackground)
{
    // Only the composite path blends in a shader; masked, text, rectangle
    // and other plain draws in these modes still blend over what is there.
    ImageSurface* texels = image(2, 2, kTexels);
    ImageSurface* mask = image(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFF));
    // The same values as Normal blending over this background, though the draw mode set below is a
    // composite one. The white mask changes nothing, so masked draws share the table.
    const std::uint32_t over[4] = {argb(255, 228, 114, 57), argb(255, 255, 0, 0), argb(255, 200, 100, 50),
                                   argb(255, 179, 104, 72)};
    for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode) {
        fillBackground(argb(255, 200, 100, 50));
        {
            Graphics g(buffer);
            g.SetDrawMode(mode);
            g.DrawImage(texels, 0, 0);
            g.DrawImageMasked(texels, mask, FRect(0, 0, 2, 2), 4, 0, FRect(0, 0, 2, 2));
            g.SetColor(Color(255, 0, 0, 128));
            g.FillRect(8, 0, 2, 2);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(at(i & 1, i >> 1), over[i]) << "mode " << mode << " texel " << i;
            EXPECT_EQ(at(4 + (i & 1), i >> 1), over[i]) << "mode " << mode << " masked texel " << i;
        }
        // The fill becomes (128, 128, 0, 0) when premultiplied: red is 128 + 200 * 127 / 255,
        // about 228, and what remains of the background gives 50 and 25.
        EXPECT_EQ(at(8, 0), argb(255, 228, 50, 25)) << "mode " << mode;
    }
}

TEST_F(DeviceLayerTest, aTransformedCompositeTakesTheGraphicsTransformOnce)
{
    CompositeShaders shaders;
    // Makes sure the shader was loaded and registered, so the checks below exercise the composite
    // path.
    ASSERT_NE(GetCompositeShader(DrawMode::Multiply), nullptr);
    ImageSurface* picture = image(4, 4, std::vector<std::uint32_t>(16, argb(255, 255, 0, 0)));
    Graphics g(buffer);
    g.ClearRect(0, 0, 1024, 768);
    g.SetDrawMode(DrawMode::None);
    g.SetColor(Color::White());
    // Multiplying by white leaves the red picture red. The strip reaches past x 220, so a
    // misplaced picture would show there too.
    g.FillRect(0, 0, 400, 64);
    Transform shift;
    shift.Translate(100, 0);
    g.MultiplyTransform(shift);
    g.SetDrawMode(DrawMode::Multiply);
    Transform doubled;
    doubled.Scale(2, 2);
    g.DrawImageCompositeTransformed(picture, doubled, 0, 20, 20);
    // 8 x 8 about (120, 20).
    EXPECT_EQ(at(117, 17), argb(255, 255, 0, 0));
    EXPECT_EQ(at(122, 22), argb(255, 255, 0, 0));
    EXPECT_EQ(at(126, 20), 0xFFFFFFFFu);
    // Where the picture would land if the shift of 100 were applied twice: 20 + 100 + 100.
    EXPECT_EQ(at(220, 20), 0xFFFFFFFFu);
}

TEST_F(DeviceLayerTest, masksFollowTrimmedFramesAndTheirOwnCels)
{
    // A white 8 x 8 picture; masks that let through only (2..5, 2..5).
    ImageSurface* white = image(8, 8, std::vector<std::uint32_t>(64, 0xFFFFFFFF));
    // A mask frame trimmed to its 4 x 4 lit middle.
    ImageSurface* trimmedMask = image(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF));
    // The frame's 4 x 4 pixels stand at (2, 2) within a full size of 8 x 8. Source rectangles are
    // given in the full size, so a draw of (0, 0, 8, 8) must leave the trimmed margin empty
    // instead of stretching the pixels over it.
    trimmedMask->SetFrames({{0, 0, 4, 4, 2, 2, 8, 8}});
    // A picture frame trimmed the same way, under a plain mask.
    ImageSurface* trimmedPicture = image(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF));
    trimmedPicture->SetFrames({{0, 0, 4, 4, 2, 2, 8, 8}});
    ImageSurface* plainMask = image(8, 8, std::vector<std::uint32_t>(64, 0xFFFFFFFF));
    // A mask sheet of two 8 x 8 cels: the first opaque, the second lit in the middle only.
    std::vector<std::uint32_t> sheetPixels(16 * 8, 0xFFFFFFFF);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            if (x < 10 || x > 13 || y < 2 || y > 5)
                sheetPixels[y * 16 + x] = 0;
    ImageSurface* maskSheet = image(16, 8, sheetPixels);
    // Two columns make cels of 8 pixels. The lit part of the second is x 10 to 13 of the sheet,
    // which is 2 to 5 within the cel.
    maskSheet->columns = 2;

    const struct { const char* name; Image* picture; Image* mask; FRect maskSource; } cases[] = {
        {"trimmed mask frame", white, trimmedMask, FRect(0, 0, 8, 8)},
        {"trimmed picture frame", trimmedPicture, plainMask, FRect(0, 0, 8, 8)},
        {"second cel of a mask sheet", white, maskSheet, FRect(8, 0, 8, 8)},
    };
    for (bool batching : {false, true})
        for (const auto& c : cases) {
            fillBackground(0);
            {
                Graphics g(buffer);
                g.SetBatching(batching);
                g.DrawImageMasked(c.picture, c.mask, c.maskSource, 10, 10, FRect(0, 0, 8, 8));
            }
            const std::vector<std::uint32_t> shown = snapshot();
            for (int y = 8; y < 20; ++y)
                for (int x = 8; x < 20; ++x) {
                    // The picture is drawn at 10 and the lit part is 2 to 5, so 12 to 15 both
                    // ways. The area scanned has a margin of two pixels around the picture, to
                    // catch anything that lands outside it.
                    const bool lit = x >= 12 && x <= 15 && y >= 12 && y <= 15;
                    EXPECT_EQ(shown[y * 1024 + x], lit ? 0xFFFFFFFFu : 0u)
                        << c.name << (batching ? ", batched " : " ") << x << "," << y;
                }
        }
}

TEST_F(DeviceLayerTest, aBatchMixingCelsOfACompressedSheetDrawsEveryCel)
{
    std::vector<std::uint32_t> pixels(8 * 4, argb(255, 255, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            pixels[y * 8 + x] = argb(255, 0, 0, 255);
    // Built by hand because the columns and the flag are set before SetPixels, which the image
    // helper does not allow for.
    auto sheet = std::make_unique<ImageSurface>();
    sheet->columns = 2;
    sheet->SetFlags(ImageFlags::SingleFrame);
    sheet->SetPixels(true, pixels.data(), 8, 4);
    fillBackground(0);
    {
        Graphics g(buffer);
        g.SetBatching(true);
        // The cels alternate, so a batch that kept to the first quad's cel would draw the second
        // and fourth quads in the wrong colour.
        g.DrawImage(sheet.get(), 0, 0, 0);
        g.DrawImage(sheet.get(), 10, 0, 1);
        g.DrawImage(sheet.get(), 20, 0, 0);
        g.DrawImage(sheet.get(), 30, 0, 1);
    }
    // The first and last column of each quad are checked, since those lie next to the other cel
    // and would show its colour bleeding in.
    for (int i = 0; i < 4; ++i)
        for (int dx : {0, 3})
            EXPECT_EQ(at(i * 10 + dx, 2), i % 2 ? argb(255, 0, 0, 255) : argb(255, 255, 0, 0)) << "quad " << i;
}

TEST_F(DeviceLayerTest, drawRectOutlinesEveryPixelOfItsBorder)
{
    // Includes shapes with no inside: a single pixel, a row, a column and a 2 x 2 block, whose
    // pixels are all border. Only 4 x 3 has an inside, the two pixels at (11, 11) and (12, 11),
    // which must stay empty.
    const struct { int width, height; } cases[] = {{1, 1}, {3, 1}, {1, 3}, {2, 2}, {4, 3}};
    for (const auto& c : cases) {
        fillBackground(0);
        {
            Graphics g(buffer);
            g.SetColor(Color::White());
            g.DrawRect(10, 10, c.width, c.height);
        }
        const std::vector<std::uint32_t> shown = snapshot();
        for (int y = 7; y < 16; ++y)
            for (int x = 7; x < 16; ++x) {
                const bool inside = x >= 10 && x < 10 + c.width && y >= 10 && y < 10 + c.height;
                // The last column is 10 + width - 1, hence 9 + width, and likewise for the last
                // row. The rectangle takes up exactly width by height pixels.
                const bool border = inside && (x == 10 || y == 10 || x == 9 + c.width || y == 9 + c.height);
                EXPECT_EQ(shown[y * 1024 + x], border ? 0xFFFFFFFFu : 0u)
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

TEST_F(DeviceLayerTest, aTessellatedImageIsTheFlatGridBetweenItsTransformedCorners)
{
    // Red top half, blue bottom half. Tilted about x, the grid lies in the
    // plane of the first corner's depth: no perspective inside the image, so
    // top and bottom rows are equally wide and the colours meet half way.
    std::vector<std::uint32_t> pixels(400 * 400, argb(255, 255, 0, 0));
    std::fill(pixels.begin() + 200 * 400, pixels.end(), argb(255, 0, 0, 255));
    ImageSurface* square = image(400, 400, pixels);
    fillBackground(0);
    layer->TakeDrawCallCount();
    {
        Graphics g(buffer);
        Transform tilt;
        tilt.RotateDegrees(60, 1, 0, 0);
        g.DrawImageTessellated(square, 0, tilt, 4, 3, 512, 384);
    }
    // The whole grid goes out in one draw, not one for each cell.
    EXPECT_EQ(layer->TakeDrawCallCount(), 1);
    const std::vector<std::uint32_t> shown = snapshot();
    int top = -1, bottom = -1, boundary = -1;
    for (int y = 0; y < 768; ++y) {
        const std::uint32_t p = shown[y * 1024 + 512];
        if (p == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // The first blue row from the top marks where the two halves meet.
        if (boundary < 0 && p == argb(255, 0, 0, 255))
            boundary = y;
    }
    ASSERT_GE(top, 0);
    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < 1024; ++x)
            n += shown[y * 1024 + x] != 0;
        return n;
    };
    const int height = bottom - top + 1;
    EXPECT_NEAR(width(top + 1), width(bottom - 1), 1);
    // A ratio is compared instead of a size, because the depth of the first corner may scale the
    // picture as a whole. The tilt alone makes it half as tall as wide, the cosine of 60 degrees.
    EXPECT_NEAR(static_cast<double>(height) / width(top + 1), 0.5, 0.02);
    EXPECT_NEAR(boundary - top, height / 2, 1);
}

TEST_F(DeviceLayerTest, aCopyOfTheDrawBufferDrawsLikeTheBufferItself)
{
    fillBackground(0);
    {
        Graphics g(buffer);
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color(255, 0, 0, 128));
        g.FillRect(0, 0, 2, 2);
        g.SetColor(Color(255, 255, 255, 255));
        g.FillRect(2, 0, 2, 2);
    }
    std::unique_ptr<ImageSurface> copy = layer->CopyDrawBuffer();
    ASSERT_NE(copy, nullptr);
    // The copy keeps the premultiplied pixel as it is in the buffer. If drawing it premultiplied
    // the pixel again, the red of 128 would come back as 64.
    EXPECT_EQ(copy->GetPixel(0, 0, 0), argb(128, 128, 0, 0));
    // The buffer is wiped after the copy was taken, so what appears below can only come from the
    // copy.
    fillBackground(0);
    Graphics g(buffer);
    g.DrawImage(copy.get(), 0, 10);
    EXPECT_EQ(at(0, 10), argb(128, 128, 0, 0));
    EXPECT_EQ(at(3, 11), 0xFFFFFFFFu);
}

// With the batch order kept (as the widget tree draws), scenes drawn once
// with batching off and once with it on reach the screen alike to the last
// bit: quads of one texture are sent together, but a quad
// never lands under something queued before it that it overlaps, whatever
// its texture, mode or transform; rectangles drawn at once land on top of
// the quads queued under them. Apart, the quads of two textures still go in
// one call per texture.
TEST_F(DeviceLayerTest, aBatchedSceneDrawsLikeTheSameSceneUnbatched)
{
    // Gradients make a shifted or wrongly sampled quad show up as a difference. Red is opaque and
    // blue is translucent, so exchanging two overlapping quads changes the result too. The colours
    // are straight, blue being 220 at an alpha of 160, so premultiply is passed as true.
    std::vector<std::uint32_t> redTexels(16 * 16), blueTexels(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) {
        const int x = i % 16, y = i / 16;
        redTexels[i] = argb(255, 200 + x * 3, y * 8, 40);
        blueTexels[i] = argb(160 + y * 5, 10, x * 9, 220);
    }
    ImageSurface* red = image(16, 16, redTexels, true);
    ImageSurface* blue = image(16, 16, blueTexels, true);
    Transform turned;
    turned.RotateDegrees(30, 0, 0, 1);
    turned.Scale(1.5f, 0.75f);
    Transform grown;
    grown.Scale(2.25f, 2.25f);
    struct Scene {
        const char* name;
        // The scenes capture the images and transforms by reference and set no batching
        // themselves, so the same calls can be replayed in both ways.
        std::function<void(Graphics&)> draw;
        int batchedCalls;   // -1: not counted
    };
    const Scene scenes[] = {
        {"two textures taking turns over each other",
         [&](Graphics& g) {
             g.DrawImage(red, 10, 10);
             g.DrawImage(blue, 18, 14);
             g.DrawImage(red, 26, 18);
             g.DrawImage(blue, 34, 22);
         },
         -1},
        {"turned and grown quads over and under plain ones",
         [&](Graphics& g) {
             g.DrawImage(blue, 40, 40);
             g.DrawImageTransformed(red, turned, 0, 48, 48);
             g.DrawImage(blue, 50, 44);
             g.SetColorizeImages(true);
             g.SetColor(Color(255, 255, 255, 120));
             g.DrawImageTransformed(blue, grown, 0, 44, 52);
             g.DrawImageTransformed(red, turned, 0, 60, 50);
         },
         -1},
        {"an additive quad under a later normal one",
         [&](Graphics& g) {
             g.DrawImage(blue, 70, 10);
             g.SetDrawMode(DrawMode::Additive);
             g.DrawImage(red, 76, 14);
             g.SetDrawMode(DrawMode::Normal);
             g.DrawImage(blue, 80, 18);
         },
         -1},
        {"rectangles between quads",
         [&](Graphics& g) {
             g.DrawImage(red, 100, 10);
             g.SetColor(Color(30, 200, 90, 160));
             g.FillRect(104, 14, 16, 6);
             g.DrawImage(blue, 108, 12);
             g.DrawRect(98, 8, 30, 24);
         },
         -1},
        {"apart, every red and every blue quad in a call of its own texture",
         [&](Graphics& g) {
             // Twenty quads with alternating textures, 40 pixels apart and in two rows that do not
             // touch. With no overlap the order is free, so they can be gathered into two calls,
             // one for each texture.
             for (int i = 0; i < 10; ++i) {
                 g.DrawImage(i % 2 ? red : blue, 10 + i * 40, 100);
                 g.DrawImageTransformed(i % 2 ? blue : red, turned, 0, 18 + i * 40, 140);
             }
         },
         2},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        std::vector<std::uint32_t> shots[2];
        int calls[2] = {0, 0};
        for (bool batching : {false, true}) {
            fillBackground(0);
            // Taking the count resets it, so the draws of the background are not charged to the
            // scene.
            layer->TakeDrawCallCount();
            {
                Graphics g(buffer);
                g.SetBatchOrderKept(true);
                g.SetBatching(batching);
                scene.draw(g);
            }
            // Counted after the Graphics has ended, so that quads still queued at the end of the
            // scene are included.
            calls[batching] = layer->TakeDrawCallCount();
            shots[batching] = snapshot();
        }
        int differing = 0;
        // Differences are added up and checked once, as a failure for each of the 786432 pixels
        // would flood the output.
        for (std::size_t i = 0; i < shots[0].size(); ++i)
            differing += shots[0][i] != shots[1][i];
        EXPECT_EQ(differing, 0);
        // Guards against a hollow success: two empty pictures would also be equal.
        EXPECT_NE(std::count(shots[0].begin(), shots[0].end(), 0u), static_cast<long>(shots[0].size()));
        if (scene.batchedCalls >= 0) {
            EXPECT_EQ(calls[1], scene.batchedCalls) << "unbatched " << calls[0];
        }
    }
}
