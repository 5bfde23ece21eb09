// Menus drawn on a real OpenGL context and read back: a shaded confirmation
// darkens everything below it over the whole 1024 x 768 screen area.
#include "platform/GpuDevice.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/AnimationLibrary.h"
#include "script/DialogMenu.h"
#include "script/MenuHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tilvora {
namespace {

std::uint32_t argb(int a, int r, int g, int b)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2)
{
    for (int shift : {24, 16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " vs 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

class MenuDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = std::make_unique<GLInterface>();
        auto gpu = CreateOffscreenGpuDevice(256, 256);
        ASSERT_NE(gpu, nullptr);
        DisplayInfo display{256, 256, 256, 256, 60};
        ASSERT_EQ(layer->Init(std::move(gpu), display, true, false), GLInterface::RESULT_OK);
        buffer = layer->GetDrawBuffer();
        ASSERT_NE(buffer, nullptr);
        ClearAnimations();
    }
    void TearDown() override
    {
        SetRenderDevice(nullptr);
        layer.reset();
    }
    void Fill(int x, int y, int w, int h, Color color)
    {
        Graphics g(buffer);
        g.SetDrawMode(DrawMode::None);
        g.SetColor(color);
        g.FillRect(x, y, w, h);
        g.FlushBatch();
    }
    std::uint32_t At(int x, int y)
    {
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(layer->ReadSurface(*buffer->GetRenderSurface(), pixels, 256, 256));
        return pixels.at(static_cast<std::size_t>(y) * 256 + x);
    }

    std::unique_ptr<GLInterface> layer;
    ImageSurface* buffer = nullptr;
};

TEST_F(MenuDrawTest, AShadedConfirmationDarkensTheScreenBelowWithBlackAtAlpha150)
{
    Fill(0, 0, 256, 256, Color(255, 255, 255, 255));
    Fill(100, 100, 10, 10, Color(200, 0, 0, 255));
    ShadedConfirmMenu confirm("t", "x", "ok", "cancel", nullptr);
    confirm.Move(300.0f, 200.0f);  // the shade starts at the screen's corner, not the dialog's
    Graphics g(buffer);
    g.Translate(confirm.GetX(), confirm.GetY());
    ModalFlags flags;
    confirm.DrawAll(flags, g);
    g.FlushBatch();
    // 150 of 255 black over the picture: each channel keeps 105 / 255.
    EXPECT_TRUE(near(At(0, 0), argb(255, 105, 105, 105)));
    EXPECT_TRUE(near(At(255, 255), argb(255, 105, 105, 105)));
    EXPECT_TRUE(near(At(105, 105), argb(255, 82, 0, 0)));
}

}  // namespace
}  // namespace tilvora
