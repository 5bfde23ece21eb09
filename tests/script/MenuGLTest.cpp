// Menus drawn on a real OpenGL context and read back: a shaded confirmation
// darkens everything below it over the whole 1024 x 768 screen area; a
// dialog that hides the menu it covers stands on the dialog backdrop.
#include "render/GLTestSupport.h"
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

// A shaded confirmation after its cross-fade, drawn over white: the backdrop
// goes under the shade only while the dialog hides a covered menu and the
// catalogue has one; otherwise whatever is below stays (here the white).
TEST_F(MenuDrawTest, ADialogHidingTheMenuItCoversStandsOnTheBackdrop)
{
    const std::filesystem::path folder = std::filesystem::path(TILVORA_BINARY_DIR) / "test-scratch" / "menu-backdrop";
    std::filesystem::create_directories(folder);
    const std::vector<std::uint32_t> green(16, Argb(255, 0, 200, 0));
    ASSERT_TRUE(WritePngFile((folder / "backdrop.png").string(), green.data(), 4, 4));

    struct Case {
        const char* name;
        bool covers;
        bool backdrop;
        std::uint32_t corner;  // at the screen's corner, outside the dialog
    };
    const std::uint32_t shadedWhite = Argb(255, 105, 105, 105);
    const Case cases[] = {
        {"covering, with a backdrop", true, true, Argb(255, 0, 82, 0)},
        {"covering, without a backdrop", true, false, shadedWhite},
        {"covering nothing", false, true, shadedWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        SetConstant("dialog_fade_time", ScriptValue(2));

        auto* below = new Menu(nullptr, false, false);
        host.ShowMenu(below);
        auto* confirm = new ShadedConfirmMenu("t", "x", "ok", "cancel", c.covers ? below : nullptr);
        host.ShowMenu(confirm);
        for (int i = 0; i < 4; ++i) {
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
        }
        if (c.covers) {
            ASSERT_EQ(confirm->GetFadeState(), DialogMenu::Shown);
        }

        Fill(0, 0, 256, 256, Color(255, 255, 255, 255));
        Graphics g(buffer);
        const WidgetRect origin = confirm->LocalToScreen(0.0f, 0.0f);
        g.Translate(origin.x, origin.y);
        ModalFlags flags = manager.InitialFlags();
        confirm->DrawAll(flags, g);
        g.FlushBatch();
        EXPECT_TRUE(NearArgb(At(2, 2), c.corner, 2));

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
