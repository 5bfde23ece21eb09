// Menus drawn on a real OpenGL context and read back: a shaded confirmation
// darkens everything below it over the whole 1024 x 768 screen area; a
// dialog that hides the menu it covers stands on the dialog backdrop.
#include "platform/GpuDevice.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/Assets.h"
#include "render/Image.h"
#include "render/ImageFile.h"
#include "script/Constants.h"
#include "script/AnimationLibrary.h"
#include "script/DialogMenu.h"
#include "script/MenuHost.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tilvora {
namespace {

// Draws confirmation menus into an offscreen surface of 256 x 256 and compares single pixels with
// colours packed as alpha, red, green, blue from the top byte down. The fixture sets up the layer
// and its draw buffer; Fill paints what lies below, the test draws the menu through a Graphics of
// its own and flushes it, and At reads the result back. Only the top left part of the 1024 x 768
// screen area can be checked this way. The packing does not mask, so each part has to be within 0
// to 255.
std::uint32_t argb(int a, int r, int g, int b)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2)
{
    // Each channel is compared alone, which leaves room for rounding in the blend: with tolerance
    // 2, an expected 105 accepts 103 to 107. The parts are signed so that a difference below zero
    // does not wrap.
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
        // A fatal failure in SetUp skips the test body, so the tests can use the buffer without
        // checking it.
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
        // Flushed before returning, so the fill is on the surface before a later Graphics draws
        // over it.
        g.FlushBatch();
    }
    std::uint32_t At(int x, int y)
    {
        // Reads the whole surface on each call and picks one pixel, row by row: (105, 105) is
        // element 105 * 256 + 105 = 26985. A vector that came back too short makes at() throw.
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(layer->ReadSurface(*buffer->GetRenderSurface(), pixels, 256, 256));
        return pixels.at(static_cast<std::size_t>(y) * 256 + x);
    }

    std::unique_ptr<GLInterface> layer;
    // Obtained from the layer and not released here; not to be used once TearDown has reset the
    // layer.
    ImageSurface* buffer = nullptr;
};

TEST_F(MenuDrawTest, AShadedConfirmationDarkensTheScreenBelowWithBlackAtAlpha150)
{
    Fill(0, 0, 256, 256, Color(255, 255, 255, 255));
    Fill(100, 100, 10, 10, Color(200, 0, 0, 255));
    ShadedConfirmMenu confirm("t", "x", "ok", "cancel", nullptr);
    confirm.Move(300.0f, 200.0f);  // the shade starts at the screen's corner, not the dialog's
    Graphics g(buffer);
    // Puts the menu's own origin at (300, 200), outside the surface. A shade that started there
    // would leave all three pixels checked below unchanged.
    g.Translate(confirm.GetX(), confirm.GetY());
    ModalFlags flags;
    confirm.DrawAll(flags, g);
    g.FlushBatch();
    // 150 of 255 black over the picture: each channel keeps 105 / 255.
    EXPECT_TRUE(near(At(0, 0), argb(255, 105, 105, 105)));
    EXPECT_TRUE(near(At(255, 255), argb(255, 105, 105, 105)));
    // Inside the red patch: 200 * 105 / 255 is about 82.
    EXPECT_TRUE(near(At(105, 105), argb(255, 82, 0, 0)));
}

// A shaded confirmation after its cross-fade, drawn over white: the backdrop
// goes under the shade only while the dialog hides a covered menu and the
// catalogue has one; otherwise whatever is below stays (here the white).
TEST_F(MenuDrawTest, ADialogHidingTheMenuItCoversStandsOnTheBackdrop)
{
    const std::filesystem::path folder = std::filesystem::path(TILVORA_BINARY_DIR) / "test-scratch" / "menu-backdrop";
    std::filesystem::create_directories(folder);
    const std::vector<std::uint32_t> green(16, argb(255, 0, 200, 0));
    ASSERT_TRUE(WritePngFile((folder / "backdrop.png").string(), green.data(), 4, 4));

    struct Case {
        const char* name;
        bool covers;
        bool backdrop;
        std::uint32_t corner;  // at the screen's corner, outside the dialog
    };
    const std::uint32_t shadedWhite = argb(255, 105, 105, 105);
    const Case cases[] = {
        {"covering, with a backdrop", true, true, argb(255, 0, 82, 0)},
        {"covering, without a backdrop", true, false, shadedWhite},
        {"covering nothing", false, true, shadedWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the backdrop an earlier case loaded; otherwise the case without one would still
        // find it.
        ReleaseAllAssets();
        if (c.backdrop) {
            ASSERT_NE(GetOrLoadImage("DialogBackdrop", (folder / "backdrop").string()), nullptr);
        }
        test::TestApplication app;
        WidgetManager manager(&app);
        manager.Resize(1024, 768);
        MenuHost host;
        host.menuParent = &manager;
        SetMenuHost(&host);
        // A fade this short is over within the four updates below, which the covering cases
        // assert.
        SetConstant("dialog_fade_time", ScriptValue(2));

        auto* below = new Menu(nullptr, false, false);
        host.ShowMenu(below);
        auto* confirm = new ShadedConfirmMenu("t", "x", "ok", "cancel", c.covers ? below : nullptr);
        host.ShowMenu(confirm);
        for (int i = 0; i < 4; ++i) {
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
        }
        // Without a covered menu there is no cross-fade to wait for.
        if (c.covers) {
            ASSERT_EQ(confirm->GetFadeState(), DialogMenu::Shown);
        }

        // Only the dialog is drawn after this, not the menu below, so white at the corner means
        // that no backdrop was painted.
        Fill(0, 0, 256, 256, Color(255, 255, 255, 255));
        Graphics g(buffer);
        const WidgetRect origin = confirm->LocalToScreen(0.0f, 0.0f);
        g.Translate(origin.x, origin.y);
        ModalFlags flags = manager.InitialFlags();
        confirm->DrawAll(flags, g);
        g.FlushBatch();
        // Green 200 under the shade gives 82, white gives 105 in each channel.
        EXPECT_TRUE(near(At(2, 2), c.corner));

        // The menus are removed and flushed while the host and manager they were shown through
        // still exist. The host and the constants are then reset so that the next case starts
        // without them.
        manager.RemoveAllWidgets();
        app.Flush();
        SetMenuHost(nullptr);
        ClearConstants();
    }
    ReleaseAllAssets();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tilvora
