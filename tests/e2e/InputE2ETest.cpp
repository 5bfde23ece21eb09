// The game's window driven by real X input: a private Xvfb server, xdotool
// moving the pointer and pressing keys, and a widget that records what
// reaches it in game coordinates. Also in a window resized by the player
// and in a letter-boxed full screen; F11 writes a screenshot of the screen.
#include "GameWindowTest.h"

#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/ImageFile.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilvora::test {
namespace {

// Covers the whole game screen in four coloured quarters and records input.
class ProbeWidget : public Widget {
public:
    ProbeWidget(int w, int h)
    {
        Resize(0, 0, w, h);
        wantsFocus = true;
    }
    void Draw(Graphics& g) override
    {
        const Color colours[] = {Color(200, 40, 40), Color(40, 200, 40), Color(40, 40, 200), Color(220, 220, 60)};
        for (int quarter = 0; quarter < 4; ++quarter) {
            g.SetColor(colours[quarter]);
            g.FillRect((quarter % 2) * width / 2, (quarter / 2) * height / 2, width / 2, height / 2);
        }
    }
    void MouseDown(float x, float y, int code) override { log.push_back(Text("down", x, y, code)); }
    void MouseUp(float x, float y, int code) override { log.push_back(Text("up", x, y, code)); }
    void MouseDrag(float x, float y) override { drags.push_back(Text("drag", x, y, 0)); }
    void KeyChar(int c) override { chars += static_cast<char>(c); }

    std::vector<std::string> log;
    std::vector<std::string> drags;
    std::string chars;

private:
    static std::string Text(const char* what, float x, float y, int code)
    {
        return std::string(what) + " " + std::to_string(static_cast<int>(x)) + "," +
               std::to_string(static_cast<int>(y)) + (std::string(what) == "drag" ? "" : " " + std::to_string(code));
    }
};

class InputE2E : public GameWindowTest {
protected:
    void StartApp(bool windowed)
    {
        WriteSettings(std::string("windowed=\"") + (windowed ? "1" : "0") +
                      "\" music=\"85\" sfx=\"85\" voice=\"85\" preferred-x=\"-1\" preferred-y=\"-1\"");
        GameWindowTest::StartApp(InstallGame(false), [](MyGameApp& app) {
            app.startLoadingThread = false;
            app.showOpeningScreens = false;  // the probe is the only screen
        });
        if (HasFatalFailure())
            return;
        probe_ = new ProbeWidget(app_->width, app_->height);
        app_->GetWidgetManager()->AddWidget(probe_);
        Wait(300);
    }

    // Press at a, drag through b, release at c (client coordinates).
    void Stroke(int ax, int ay, int bx, int by, int cx, int cy, int button)
    {
        MoveTo(ax, ay);
        Xdo({"mousedown", std::to_string(button)});
        MoveTo(bx, by);
        MoveTo(cx, cy);
        Xdo({"mouseup", std::to_string(button)});
    }

    ProbeWidget* probe_ = nullptr;
};

TEST_F(InputE2E, pressDragAndReleaseArriveInGameCoordinatesInAWindow)
{
    StartApp(true);
    Rect present = app_->GetDisplay()->GetPresentRect();
    ASSERT_EQ(present, Rect(0, 0, 1024, 768));

    Stroke(100, 200, 300, 250, 400, 260, 1);
    EXPECT_EQ(probe_->log, (std::vector<std::string>{"down 100,200 1", "up 400,260 1"}));
    ASSERT_FALSE(probe_->drags.empty());
    EXPECT_EQ(probe_->drags.back(), "drag 400,260");

    probe_->log.clear();
    Stroke(500, 500, 510, 510, 520, 520, 3);  // right button
    EXPECT_EQ(probe_->log, (std::vector<std::string>{"down 500,500 -1", "up 520,520 -1"}));

    // Keys reach the focused widget; a letter arrives as a character.
    Xdo({"type", "--delay", "50", "ab"});
    EXPECT_EQ(probe_->chars, "ab");
}

TEST_F(InputE2E, aWindowResizedByThePlayerScalesThePointer)
{
    StartApp(true);
    std::string id = WindowId();
    ASSERT_FALSE(id.empty());
    Xdo({"windowsize", id, "512", "384"}, 300);
    ASSERT_TRUE(Pump([this] { return app_->GetDisplay()->GetPresentRect() == Rect(0, 0, 512, 384); }, 3000));

    Stroke(50, 100, 150, 125, 200, 130, 1);
    EXPECT_EQ(probe_->log, (std::vector<std::string>{"down 100,200 1", "up 400,260 1"}));
    ASSERT_FALSE(probe_->drags.empty());
    EXPECT_EQ(probe_->drags.back(), "drag 400,260");
}

TEST_F(InputE2E, fullScreenIsLetterBoxedAndThePointerMapsIntoTheGame)
{
    StartApp(false);
    ASSERT_FALSE(app_->physicallyWindowed);
    ASSERT_TRUE(Pump([this] { return app_->GetDisplay()->GetPresentRect().width == 1280; }, 3000));
    // 1280 x 1024 shows the 4:3 game at 1280 x 960 between two bars of 32.
    EXPECT_EQ(app_->GetDisplay()->GetPresentRect(), Rect(0, 32, 1280, 960));

    Stroke(125, 282, 400, 300, 640, 512, 1);
    EXPECT_EQ(probe_->log, (std::vector<std::string>{"down 100,200 1", "up 512,384 1"}));
    ASSERT_FALSE(probe_->drags.empty());
    EXPECT_EQ(probe_->drags.back(), "drag 512,384");

    // A press on the black bar lies outside the game and reaches nothing.
    probe_->log.clear();
    Stroke(10, 5, 10, 6, 10, 7, 1);
    EXPECT_TRUE(probe_->log.empty());
}

TEST_F(InputE2E, f11WritesAScreenshotThatMatchesTheScreen)
{
    StartApp(true);
    MoveTo(10, 10);
    Xdo({"key", "ctrl+alt+d"});  // the debug-key chord
    ASSERT_TRUE(app_->debugKeysEnabled);
    Xdo({"key", "F11"}, 300);
    ASSERT_TRUE(IsRegularFile(app_->dataFolder + "_screenshots/image1.png"));
    Xdo({"key", "F11"}, 300);
    EXPECT_TRUE(IsRegularFile(app_->dataFolder + "_screenshots/image2.png"));

    std::unique_ptr<ImageData> shot = LoadImage(app_->dataFolder + "_screenshots/image1.png", false);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->width, 1024);
    ASSERT_EQ(shot->height, 768);
    // The X server's own picture of the window holds the same pixels.
    int wx = 0, wy = 0;
    app_->GetWindowSystem().GetWindowPosition(wx, wy);
    std::string grab = temp_ + "/screen.png";
    ASSERT_EQ(XSession::Run({"import", "-window", "root", "-crop",
                             "1024x768+" + std::to_string(wx) + "+" + std::to_string(wy), "+repage", grab}),
              0);
    std::unique_ptr<ImageData> screen = LoadImage(grab, false);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->width, 1024);
    const std::uint32_t expected[] = {0xFFC82828, 0xFF28C828, 0xFF2828C8, 0xFFDCDC3C};
    const int points[][2] = {{100, 100}, {900, 100}, {100, 700}, {900, 700}};
    for (int i = 0; i < 4; ++i) {
        std::size_t at = static_cast<std::size_t>(points[i][1]) * 1024 + points[i][0];
        EXPECT_EQ(shot->pixels[at], expected[i]) << i;
        EXPECT_EQ(screen->pixels[at], shot->pixels[at]) << i;
    }
    int differing = 0;
    for (std::size_t i = 0; i < shot->pixels.size(); ++i)
        differing += (shot->pixels[i] & 0xFFFFFF) != (screen->pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);

    // F3 puts "FPS: n" in light text on a dark panel in the top left corner.
    Xdo({"key", "F3"}, 300);
    ASSERT_TRUE(app_->frameRateOverlay);
    Xdo({"key", "F11"}, 300);
    std::unique_ptr<ImageData> withOverlay = LoadImage(app_->dataFolder + "_screenshots/image3.png", false);
    ASSERT_NE(withOverlay, nullptr);
    int light = 0;
    int dark = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            std::uint32_t pixel = withOverlay->pixels[static_cast<std::size_t>(y) * 1024 + x];
            int green = (pixel >> 8) & 0xFF;
            light += green > 160;
            dark += green < 40;
        }
    }
    EXPECT_GT(light, 15);  // glyph pixels (the red quarter has green 40 before the panel)
    EXPECT_GT(dark, 200);  // the panel darkens the quarter
}

}  // namespace
}  // namespace tilvora::test
