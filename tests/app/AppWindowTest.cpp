// The loop with a real SDL window and GL context (Xvfb, or SDL's offscreen
// driver when there is no display), stepped on a manual clock.
#include "AppTestSupport.h"

#include "platform/WindowSystem.h"
#include "render/DrawMode.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/ScriptShaders.h"

namespace tilvora::test {
namespace {

class AppWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (!std::getenv("DISPLAY"))
            ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The game's blend shaders, loose beside the executable (shader
        // texts are read once per process).
        for (const char* name : {"multiply", "overlay", "softlight"})
            WriteText(GameFolder() + "/properties/" + name + ".glsl",
                      ReadText(std::string(TILVORA_SOURCE_DIR) + "/data/properties/" + name + ".glsl"));
    }

    MyGameApp& RealWindowApp()
    {
        AppPlatform platform = Platform();
        platform.windowSystem = nullptr;  // the SDL window system
        app_ = std::make_unique<MyGameApp>(std::move(platform));
        return *app_;
    }
};

TEST_F(AppWindowTest, opensTheWindowRunsTheLoopTogglesFullScreenAndQuits)
{
    MyGameApp& app = RealWindowApp();
    app.Init();
    ASSERT_FALSE(app.quitting) << "no window could be opened";
    ASSERT_TRUE(exitCodes_.empty());
    WindowSystem& windows = app.GetWindowSystem();
    ASSERT_TRUE(windows.HasMainWindow());
    // SDL's offscreen display is exactly 1024 x 768: too small for a window.
    const bool canToggle = !app.windowedImpossible;
    EXPECT_EQ(app.physicallyWindowed, canToggle);
    EXPECT_GE(app.refreshRate, 60);
    EXPECT_LE(app.refreshRate, 100);

    app.BeginRun();
    Steps(300);
    EXPECT_GT(app.updateCount, 0);
    EXPECT_GE(app.drawCount, 1);  // the first frame was presented
    app.WaitForLoadingThread();
    for (int guard = 0; guard < 10000 && !app.loadingFinishedHandled; ++guard)
        Steps(1);  // the main thread takes the hand-over on its next update
    EXPECT_TRUE(app.gameLoaded);

    for (int toggle = 1; toggle <= 2; ++toggle) {
        int draws = app.drawCount;
        app.WindowProc({WindowMessage::SysKeyDown, vk::Return, 0, 0});
        Steps(50);
        bool expectWindowed = canToggle ? toggle == 2 : false;
        EXPECT_EQ(app.physicallyWindowed, expectWindowed) << "Alt+Enter " << toggle;
        EXPECT_TRUE(windows.HasMainWindow());
        if (canToggle) {
            EXPECT_GT(app.drawCount, draws);  // the new window shows a frame
        }
    }

    app.WindowProc({WindowMessage::Close, 0, 0, 0});
    app.RunMainLoop();
    app.FinishRun();
    EXPECT_TRUE(app.quitting);
    EXPECT_NE(ReadText(SettingsPath()).find("in-progress=\"0\""), std::string::npos);
}

TEST_F(AppWindowTest, theBlendModesDrawThroughTheShadersTheApplicationRegisters)
{
    const char* names[] = {"multiply", "overlay", "softlight"};
    MyGameApp& app = RealWindowApp();
    app.Init();
    ASSERT_FALSE(app.quitting) << "no window could be opened";
    for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode) {
        Shader* shader = app.FindShader(names[mode - DrawMode::Multiply]);
        ASSERT_NE(shader, nullptr) << names[mode - DrawMode::Multiply];
        EXPECT_EQ(shader->Name(), names[mode - DrawMode::Multiply]);
        EXPECT_EQ(GetCompositeShader(mode), shader);
        EXPECT_EQ(FindScriptShader(names[mode - DrawMode::Multiply]), shader);  // scripts name them too
    }
    EXPECT_EQ(app.FindShader("no such shader"), nullptr);

    // A multiply composite of grey over white lands as the grey.
    ImageSurface* buffer = app.GetDisplay()->GetDrawBuffer();
    ASSERT_NE(buffer, nullptr);
    ImageSurface grey;
    grey.SetPixels(true, std::vector<std::uint32_t>(4, 0xFF808080u).data(), 2, 2);
    {
        Graphics g(buffer);
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color::White());
        g.FillRect(0, 0, 8, 8);
        g.SetDrawMode(DrawMode::Multiply);
        g.DrawImageComposite(&grey, 2, 2, FRect(0, 0, 2, 2));
    }
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(app.GetDisplay()->ReadSurface(*buffer->GetRenderSurface(), pixels, buffer->GetBitsWidth(),
                                              buffer->GetBitsHeight()));
    EXPECT_EQ(pixels[2 * buffer->GetBitsWidth() + 2], 0xFF808080u);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tilvora::test
