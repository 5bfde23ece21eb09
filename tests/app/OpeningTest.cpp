// The opening: the company logo's falling letters and bouncing ball, the
// splash pictures and the way to the title screen.
#include "AppTestSupport.h"

#include "app/LogoScreen.h"
#include "app/OpeningScreens.h"
#include "render/Assets.h"

#include <string>
#include <vector>

namespace tilvora::test {
namespace {

constexpr float kMiddleY = 384.0f;  // H / 2

class OpeningTest : public AppFixture {
protected:
    // The app with the logo pictures in its catalogue; no screen shown yet.
    MyGameApp& AppWithLogoPictures()
    {
        WriteIntroImages(GameFolder(), {{"B", 88, 104, 1}, {"R", 84, 104, 1}, {"I", 91, 104, 1},
                                        {"M", 91, 104, 1}, {"K", 92, 104, 1}, {"R_Tilt", 84, 104, 1},
                                        {"M_Tilt", 91, 104, 1}, {"Ball", 100, 100, 3}, {"Trail", 463, 141, 1},
                                        {"createdby", 131, 32, 1}, {"BrimkoTM", 26, 16, 1}});
        return RunningApp();
    }

    // One game update as the loop runs it at 100 frames a second.
    void Tick()
    {
        tick_ += 1;
        app_->TickFrame();
        app_->TickSmooth(1.0);
    }

    // The sounds the logo played, with the update they came in.
    void Record(const std::string& name) { sounds_.push_back(name + "@" + std::to_string(tick_)); }

    int tick_ = 0;
    std::vector<std::string> sounds_;
};

struct LetterAt {
    float x, y;
};

TEST_F(OpeningTest, theLogoLettersFallOneAfterAnotherAndTheBallTiltsTwoOfThemOnItsWayToRest)
{
    MyGameApp& app = AppWithLogoPictures();
    int ends = 0;
    auto* logo = new LogoScreen(1024, 768, [&ends] { ends += 1; }, [this](const std::string& name) { Record(name); });
    app.ShowMenu(logo);
    // All five start above the screen, in a row; the first one falls at once.
    const float xs[] = {242, 330, 414, 505, 596};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(logo->Letter(i).GetX(), xs[i]);
        EXPECT_EQ(logo->Letter(i).GetY(), kMiddleY - 550);
    }
    EXPECT_EQ(sounds_, (std::vector<std::string>{"whoosh@0"}));
    EXPECT_EQ(logo->Ball(), nullptr);

    // Each letter starts to fall in the update in which the one before it
    // comes to rest on the middle line; the ball comes with the first.
    std::vector<int> settledAt(5, -1);
    std::vector<int> landingsAt;
    std::vector<int> celsAfterFirstLanding;
    int ballAt = -1;
    while (tick_ < 500) {
        Tick();
        for (int i = 0; i < 5; ++i)
            if (settledAt[i] < 0 && logo->Letter(i).velocity == 0.0f && logo->Letter(i).GetY() == kMiddleY &&
                !logo->Letter(i).falling)
                settledAt[i] = tick_;
        if (ballAt < 0 && logo->Ball())
            ballAt = tick_;
        LogoBall* ball = logo->Ball();
        if (ball && static_cast<int>(landingsAt.size()) < ball->landingCount) {
            landingsAt.push_back(tick_);
            EXPECT_GE(ball->GetY(), ball->landings[ball->landingCount - 1]);
            if (ball->landingCount == 1) {
                LogoLetter& tilted = logo->Letter(1);
                EXPECT_EQ(tilted.GetImage(), GetImage("R_Tilt"));
                EXPECT_EQ(tilted.targetY, kMiddleY + 5);
                EXPECT_EQ(tilted.spring, 0.04f);
                EXPECT_EQ(tilted.rider, ball);
                EXPECT_FLOAT_EQ(tilted.GetX(), 330 - 4);
            } else if (ball->landingCount == 2) {
                LogoLetter& tilted = logo->Letter(3);
                EXPECT_EQ(tilted.GetImage(), GetImage("M_Tilt"));
                EXPECT_EQ(tilted.targetY, kMiddleY + 17);
                EXPECT_FLOAT_EQ(tilted.GetX(), 505 - 6);
            }
        }
        if (landingsAt.size() == 1 && celsAfterFirstLanding.size() < 20)
            celsAfterFirstLanding.push_back(ball->DrawnCel());
    }
    for (int i = 0; i < 5; ++i)
        ASSERT_GT(settledAt[i], 0) << "letter " << i;
    EXPECT_EQ(ballAt, settledAt[0]);
    std::vector<std::string> expectedSounds = {"whoosh@0"};
    for (int i = 1; i < 5; ++i)
        expectedSounds.push_back("whoosh@" + std::to_string(settledAt[i - 1]));
    ASSERT_EQ(landingsAt.size(), 3u);
    expectedSounds.push_back("bounce@" + std::to_string(landingsAt[0]));
    expectedSounds.push_back("bounce@" + std::to_string(landingsAt[1]));
    expectedSounds.push_back("land@" + std::to_string(landingsAt[2]));
    std::vector<std::string> sorted = sounds_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(a.find('@') + 1)) < std::stoi(b.substr(b.find('@') + 1));
    });
    EXPECT_EQ(sounds_, sorted);  // played in time order
    std::sort(sorted.begin(), sorted.end());
    std::sort(expectedSounds.begin(), expectedSounds.end());
    EXPECT_EQ(sorted, expectedSounds);

    // The first squash shows cels 1, 2, 1 for 6 updates each, then the ball.
    std::vector<int> expectedCels;
    for (int cel : {1, 2, 1})
        expectedCels.insert(expectedCels.end(), 6, cel);
    expectedCels.insert(expectedCels.end(), 2, 0);
    EXPECT_EQ(celsAfterFirstLanding, expectedCels);

    // At rest: the tilted letters lower by 5 and 17, the ball on the line
    // 4 pixels below the middle, motionless.
    const float restY[] = {kMiddleY, kMiddleY + 5, kMiddleY, kMiddleY + 17, kMiddleY};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(logo->Letter(i).GetY(), restY[i]) << "letter " << i;
        EXPECT_EQ(logo->Letter(i).velocity, 0.0f) << "letter " << i;
    }
    LogoBall* ball = logo->Ball();
    EXPECT_EQ(ball->GetY(), kMiddleY + 4);
    EXPECT_EQ(ball->velocityX, 0.0f);
    EXPECT_EQ(ball->velocityY, 0.0f);
    EXPECT_EQ(ball->GetWidth(), 100);  // one cel

    // 500 updates have passed: the next one ends the screen, once.
    EXPECT_EQ(ends, 0);
    EXPECT_NE(app.FindDialog(logo->GetId()), nullptr);
    Tick();
    Tick();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(app.FindDialog(logo->GetId()), nullptr);
}

TEST_F(OpeningTest, aLeftClickEndsTheLogoAndOtherButtonsDoNot)
{
    MyGameApp& app = RunningApp();
    const struct {
        int code;
        bool ends;
    } cases[] = {{-1, false}, {0, false}, {-2, false}, {1, true}, {2, true}};
    for (const auto& c : cases) {
        int ends = 0;
        auto* logo = new LogoScreen(1024, 768, [&ends] { ends += 1; }, {});
        app.ShowMenu(logo);
        logo->MouseDown(500, 300, c.code);
        logo->MouseDown(500, 300, c.code);
        EXPECT_EQ(ends, c.ends ? 1 : 0) << c.code;
        logo->Remove();
        app.FlushDeletions();
    }
}

TEST_F(OpeningTest, aBallPictureWithoutThreeCelsIsReportedAndTheLogoGoesOn)
{
    WriteIntroImages(GameFolder(), {{"Ball", 100, 100, 1}});
    MyGameApp& app = RunningApp();
    auto* logo = new LogoScreen(1024, 768, {}, {});
    app.ShowMenu(logo);
    while (!logo->Ball() && tick_ < 200)
        Tick();
    ASSERT_NE(logo->Ball(), nullptr);
    EXPECT_NE(windows_.messageBoxes.size(), 0u);
    EXPECT_NE(windows_.messageBoxes.back().text.find("Ball image needs 3 columns specified"), std::string::npos);
    for (int i = 0; i < 400; ++i)
        Tick();
    EXPECT_EQ(logo->Ball()->landingCount, 3);
}

TEST_F(OpeningTest, splashPicturesAreFittedAndShownInTurnThenTheTitle)
{
    // Only the second picture exists; half as high as wide.
    std::vector<std::uint32_t> pixels(200 * 100, 0xFF204080u);
    ASSERT_TRUE(WritePngFile(GameFolder() + "/splash2.png", pixels.data(), 200, 100));
    MyGameApp& app = MakeApp();
    app.showOpeningScreens = true;
    app.Init();
    app.BeginRun();
    auto* logo = dynamic_cast<LogoScreen*>(app.CurrentMenu());
    ASSERT_NE(logo, nullptr);
    logo->MouseDown(10, 10, 1);
    // The first picture is missing: straight to the second.
    EXPECT_EQ(app.splashStep, 2);
    auto* splash = dynamic_cast<DistributorScreen*>(app.CurrentMenu());
    ASSERT_NE(splash, nullptr);
    EXPECT_FLOAT_EQ(splash->pictureWidth, 1024);
    EXPECT_FLOAT_EQ(splash->pictureHeight, 512);
    EXPECT_FLOAT_EQ(splash->pictureX, 0);
    EXPECT_FLOAT_EQ(splash->pictureY, 128);
    EXPECT_TRUE(splash->fillWhite);
    // A click counts only after 100 updates.
    for (int i = 0; i < 100; ++i)
        Tick();
    splash->MouseDown(10, 10, 1);
    EXPECT_EQ(app.CurrentMenu(), splash);
    Tick();
    splash->MouseDown(10, 10, -1);
    EXPECT_EQ(app.splashStep, 3);
    EXPECT_NE(dynamic_cast<MyTitleScreen*>(app.titleScreen), nullptr);
    EXPECT_EQ(app.CurrentMenu(), app.titleScreen);
}

TEST_F(OpeningTest, anUnclickedSplashEndsAfter400UpdatesAndAFullScreenPictureNeedsNoWhite)
{
    std::vector<std::uint32_t> pixels(512 * 384, 0xFF204080u);
    ASSERT_TRUE(WritePngFile(GameFolder() + "/splash.png", pixels.data(), 512, 384));
    MyGameApp& app = MakeApp();
    app.showOpeningScreens = true;
    app.showCompanyLogo = false;
    app.Init();
    app.BeginRun();
    EXPECT_EQ(app.splashStep, 101);  // without the logo the splashes are passed over
    EXPECT_NE(app.titleScreen, nullptr);

    MyGameApp& again = MakeApp();
    again.showOpeningScreens = true;
    again.Init();
    again.BeginRun();
    dynamic_cast<LogoScreen*>(again.CurrentMenu())->MouseDown(1, 1, 1);
    auto* splash = dynamic_cast<DistributorScreen*>(again.CurrentMenu());
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->fillWhite);
    EXPECT_FLOAT_EQ(splash->pictureWidth, 1024);
    for (int i = 0; i < 399; ++i)
        Tick();
    EXPECT_EQ(again.CurrentMenu(), splash);
    Tick();
    EXPECT_EQ(again.splashStep, 3);
    EXPECT_NE(again.titleScreen, nullptr);
}

}  // namespace
}  // namespace tilvora::test
