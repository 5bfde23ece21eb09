// The OpenGL device: exact blend results, texture formats, orientation of
// render targets and the back buffer, scissor and programs. Values are
// round(255 x exact result), which llvmpipe reproduces exactly.
#include "platform/GpuDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tilvora;

namespace {

// Draws small quads through a GpuDevice, reads pixels back and compares them with exact colours.
// SetUp gives each test a new device and a cleared 64 x 64 texture target, bound with a projection
// that makes one unit one pixel. The usual path is texels() to upload a 2 x 2 texture, quad() to
// draw it so that each texel covers one pixel, and pixel() to fetch the result in the packing of
// argb(). Blend mode, scissor, program and bound target persist from one draw to the next, so a
// test has to set them before the draws that depend on them.
constexpr int kSize = 64;

std::uint32_t argb(int a, int r, int g, int b)
{
    // The casts come before the shifts because 255 << 24 does not fit a signed int. Nothing is
    // masked, so each channel has to lie in 0..255 or it spills into its neighbour.
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// Pixel-space projection: x right, y down, z = 0 onto the target's pixels,
// depth 0..1, with the half-pixel convention of the device layer.
void pixelProjection(int width, int height, float out[16])
{
    // The offsets sit in the fourth entry of each row: x becomes 2x/width - 1 and y becomes 1 -
    // 2y/height, so with a width of 64, x = 0 maps to -1 and x = 64 to 1. The half-pixel shift is
    // not in the matrix; quad() applies it to the corners.
    const float m[16] = {2.0f / width, 0, 0, -1, 0, -2.0f / height, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, out);
}

class GpuDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = CreateOffscreenGpuDevice(kSize, kSize);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // device without checking it again.
        ASSERT_NE(device, nullptr) << "no OpenGL 3.3 context";
        texture = device->CreateTexture(kSize, kSize, GpuTextureFormat::A8R8G8B8);
        target = device->CreateTarget(texture);
        ASSERT_NE(target, 0u);
        bind(target);
        device->Clear(0, 0, kSize, kSize);
    }

    void bind(GpuTargetId id)
    {
        // Id 0 selects the back buffer, which was created at the same size, so the same projection
        // serves both kinds of target.
        device->BindTarget(id, kSize, kSize);
        float projection[16];
        pixelProjection(kSize, kSize, projection);
        device->SetProjection(projection);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetView(identity);
    }

    // A quad over pixels (x, y, w, h) with the device layer's -0.5 shift.
    void quad(float x, float y, float w, float h, std::uint32_t color, GpuTextureId t0 = 0, GpuTextureId t1 = 0)
    {
        GpuVertex v[4];
        const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
        // Bit 0 of i selects the right edge and bit 1 the bottom edge, giving top left, top right,
        // bottom left, bottom right, the order a strip needs to cover the rectangle with two
        // triangles. The texture coordinates follow the same bits, so the top row of a texture
        // lands at the top.
        for (int i = 0; i < 4; ++i) {
            v[i].x = xs[i] - 0.5f;
            v[i].y = ys[i] - 0.5f;
            v[i].color = color;
            v[i].u = v[i].u2 = (i & 1) ? 1.0f : 0.0f;
            v[i].v = v[i].v2 = (i & 2) ? 1.0f : 0.0f;
        }
        device->Draw(GpuPrimitive::TriangleStrip, v, 4, nullptr, 0, t0, t1, false);
    }

    std::uint32_t pixel(int x, int y)
    {
        std::uint32_t value = 0;
        device->ReadPixels(x, y, 1, 1, &value);
        return value;
    }

    // A 2 x 2 texture read with nearest... drawn 1:1 so each texel lands on one pixel.
    GpuTextureId texels(const std::uint32_t (&values)[4])
    {
        GpuTextureId t = device->CreateTexture(2, 2, GpuTextureFormat::A8R8G8B8);
        device->UploadTexture(t, 0, 0, 2, 2, values, GpuTextureFormat::A8R8G8B8);
        return t;
    }

    std::unique_ptr<GpuDevice> device;
    GpuTextureId texture = 0;
    GpuTargetId target = 0;
};

// The colours are premultiplied, so no channel exceeds its alpha. The order is row by row: (0,0),
// (1,0), (0,1), (1,1).
const std::uint32_t kTexels[4] = {argb(128, 128, 64, 32), argb(255, 255, 0, 0), argb(0, 0, 0, 0),
                                  argb(40, 10, 20, 30)};

}  // namespace

// No SetBlend call comes first, so this also pins down the blend mode that a new device starts
// with.
TEST_F(GpuDeviceTest, premultipliedNormalOverOpaque)
{
    GpuTextureId t = texels(kTexels);
    quad(0, 0, 2, 2, argb(255, 200, 100, 50));
    quad(0, 0, 2, 2, 0xFFFFFFFF, t);
    // The source is added to the base scaled by 1 - alpha: red is 128 + 200 x 127/255 = 227.6,
    // which rounds to 228.
    EXPECT_EQ(pixel(0, 0), argb(255, 228, 114, 57));
    EXPECT_EQ(pixel(1, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(pixel(0, 1), argb(255, 200, 100, 50));
    EXPECT_EQ(pixel(1, 1), argb(255, 179, 104, 72));
    EXPECT_EQ(device->TakeError(), "");
}

TEST_F(GpuDeviceTest, blendModes)
{
    GpuTextureId t = texels(kTexels);
    // Subtractive takes the source from the base in all four channels, alpha included, and stops
    // at 0: 200 - 128 = 72, but 200 - 255 gives 0. Additive stops at 255, so 200 + 128 gives 255.
    // None replaces the pixel outright.
    const struct { GpuBlend blend; std::uint32_t expected[4]; } cases[] = {
        {GpuBlend::Subtractive, {argb(127, 72, 36, 18), argb(0, 0, 100, 50), argb(255, 200, 100, 50), argb(215, 190, 80, 20)}},
        {GpuBlend::Additive, {argb(255, 255, 164, 82), argb(255, 255, 100, 50), argb(255, 200, 100, 50), argb(255, 210, 120, 80)}},
        {GpuBlend::None, {argb(128, 128, 64, 32), argb(255, 255, 0, 0), argb(0, 0, 0, 0), argb(40, 10, 20, 30)}},
    };
    for (const auto& c : cases) {
        // The opaque base is painted again without blending, so that no case builds on the pixels
        // of the one before.
        device->SetBlend(GpuBlend::None);
        quad(0, 0, 2, 2, argb(255, 200, 100, 50));
        device->SetBlend(c.blend);
        quad(0, 0, 2, 2, 0xFFFFFFFF, t);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixel(i & 1, i >> 1), c.expected[i]) << int(c.blend) << " texel " << i;
    }
}

TEST_F(GpuDeviceTest, vertexColourModulatesAndSecondTextureMultiplies)
{
    GpuTextureId t = texels(kTexels);
    device->SetBlend(GpuBlend::None);
    quad(0, 0, 2, 2, argb(128, 128, 128, 128), t);
    // Each channel is the product of texel and vertex colour over 255: 128 x 128 / 255 = 64.25,
    // stored as 64.
    EXPECT_EQ(pixel(0, 0), argb(64, 64, 32, 16));
    EXPECT_EQ(pixel(1, 1), argb(20, 5, 10, 15));

    const std::uint32_t half[4] = {argb(128, 128, 128, 128), argb(128, 128, 128, 128), argb(128, 128, 128, 128),
                                   argb(128, 128, 128, 128)};
    GpuTextureId mask = texels(half);
    quad(0, 0, 2, 2, 0xFFFFFFFF, t, mask);
    EXPECT_EQ(pixel(1, 0), argb(128, 128, 0, 0));
}

TEST_F(GpuDeviceTest, fourBitTexturesExpandByRepeatingNibbles)
{
    // The nibbles are alpha, red, green, blue from the top down. In 0xF800 the red nibble 8
    // becomes 0x88, which is 136, and the alpha nibble F becomes 255.
    const std::uint16_t words[4] = {0xF800, 0x80F0, 0x0000, 0xFFFF};
    GpuTextureId t = device->CreateTexture(2, 2, GpuTextureFormat::A4R4G4B4);
    ASSERT_TRUE(device->UploadTexture(t, 0, 0, 2, 2, words, GpuTextureFormat::A4R4G4B4));
    device->SetBlend(GpuBlend::None);
    quad(0, 0, 2, 2, 0xFFFFFFFF, t);
    EXPECT_EQ(pixel(0, 0), argb(255, 136, 0, 0));
    EXPECT_EQ(pixel(1, 0), argb(136, 0, 255, 0));
    EXPECT_EQ(pixel(1, 1), argb(255, 255, 255, 255));
}

TEST_F(GpuDeviceTest, rowsAreTopFirstInTargetsAndOnTheBackBuffer)
{
    device->SetBlend(GpuBlend::None);
    quad(3, 1, 2, 1, argb(255, 255, 0, 0));
    std::uint32_t row[kSize];
    ASSERT_TRUE(device->ReadPixels(0, 1, kSize, 1, row));
    EXPECT_EQ(row[2], 0u);
    EXPECT_EQ(row[3], argb(255, 255, 0, 0));
    EXPECT_EQ(row[4], argb(255, 255, 0, 0));
    EXPECT_EQ(row[5], 0u);
    EXPECT_EQ(pixel(3, 0), 0u);
    EXPECT_EQ(pixel(3, 2), 0u);

    // The target's texture drawn onto the back buffer keeps its orientation.
    bind(0);
    device->Clear(0, 0, kSize, kSize);
    // The target was unbound first because OpenGL leaves the result undefined when a texture is
    // sampled while it is being drawn into.
    quad(0, 0, kSize, kSize, 0xFFFFFFFF, texture);
    // A vertical flip would move the red from row 1 to row 62 of the 64.
    EXPECT_EQ(pixel(3, 1), argb(255, 255, 0, 0));
    EXPECT_EQ(pixel(3, 2), 0u);
}

TEST_F(GpuDeviceTest, scissorAndClearUseTopLeftCoordinates)
{
    device->SetBlend(GpuBlend::None);
    // The arguments are x, y, width, height, so columns 2 to 4 and rows 1 to 2 can be drawn; the
    // checks below take pixels on both sides of these edges.
    device->SetScissor(true, 2, 1, 3, 2);
    quad(0, 0, 8, 8, argb(255, 0, 255, 0));
    device->SetScissor(false, 0, 0, 0, 0);
    EXPECT_EQ(pixel(1, 1), 0u);
    EXPECT_EQ(pixel(2, 1), argb(255, 0, 255, 0));
    EXPECT_EQ(pixel(4, 2), argb(255, 0, 255, 0));
    EXPECT_EQ(pixel(4, 3), 0u);
    device->Clear(2, 2, 1, 1);
    EXPECT_EQ(pixel(2, 2), 0u);
    EXPECT_EQ(pixel(3, 2), argb(255, 0, 255, 0));
}

TEST_F(GpuDeviceTest, customPixelFunctionsAndTheirConstants)
{
    std::string errors;
    GpuProgramId program = device->CreateProgram(
        "uniform float Level;\nvec4 PS(vec4 color, vec2 uv, vec2 uv2) { return vec4(Level, 0.0, 0.0, 1.0); }\n", "",
        errors);
    ASSERT_NE(program, 0u) << errors;
    const float level = 0.6f;
    EXPECT_TRUE(device->SetProgramFloats(program, "Level", &level, 1));
    EXPECT_FALSE(device->SetProgramFloats(program, "Missing", &level, 1));
    device->UseProgram(program);
    device->SetBlend(GpuBlend::None);
    quad(0, 0, 1, 1, 0xFFFFFFFF);
    // Level 0.6 gives 0.6 x 255 = 153 in red. The white vertex colour has no effect because this
    // function ignores its color argument.
    EXPECT_EQ(pixel(0, 0), argb(255, 153, 0, 0));
    device->UseProgram(0);

    std::string broken;
    // The undeclared name makes compilation fail, which shows as program id 0 and a non-empty
    // error text.
    EXPECT_EQ(device->CreateProgram("vec4 PS(vec4 c, vec2 a, vec2 b) { return nonsense; }", "", broken), 0u);
    EXPECT_FALSE(broken.empty());
}
