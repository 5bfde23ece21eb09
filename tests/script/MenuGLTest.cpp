// Menus drawn on a real OpenGL context and read back: a shaded confirmation
// darkens everything below it over the whole 1024 x 768 screen area.
#include "render/GLTestSupport.h"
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

using test::Argb;
using test::NearArgb;

class MenuDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = std::make_unique<GLInterface>();
        ASSERT_TRUE(test::StartOffscreen(*layer, 256, 256));
        buffer = layer->GetDrawBuffer();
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
        return test::ReadPixels(*layer, *buffer, 256, 256).at(static_cast<std::size_t>(y) * 256 + x);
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
    EXPECT_TRUE(NearArgb(At(0, 0), Argb(255, 105, 105, 105), 2));
    EXPECT_TRUE(NearArgb(At(255, 255), Argb(255, 105, 105, 105), 2));
    EXPECT_TRUE(NearArgb(At(105, 105), Argb(255, 82, 0, 0), 2));
}

}  // namespace
}  // namespace tilvora
