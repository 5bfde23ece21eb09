// What the options dialog changes reaches the application: volumes at once,
// the window mode, stretch and cursors when applied, written to
// "settings.xml"; where windowed mode is impossible it stays full screen.
#include "AppTestSupport.h"

#include "script/OptionsHost.h"

namespace tilvora::test {
namespace {

class OptionsHostTest : public AppFixture {};

TEST_F(OptionsHostTest, theOptionsReachTheApplicationAndItsSettingsFile)
{
    MyGameApp& app = RunningApp();
    OptionsHost& host = CurrentOptionsHost();
    EXPECT_EQ(host.VersionText(), app.productVersion);

    host.SetMusicVolume(0.3);
    host.SetSoundVolume(0.45);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.3);
    EXPECT_DOUBLE_EQ(app.GetEffectsVolume(), 0.45);
    EXPECT_DOUBLE_EQ(host.MusicVolume(), 0.3);

    ASSERT_TRUE(app.windowed);
    ASSERT_TRUE(host.CanRunWindowed());
    host.ApplyDisplaySettings(false, true, true);
    EXPECT_FALSE(app.windowed);
    EXPECT_FALSE(host.IsWindowed());
    EXPECT_TRUE(app.stretchScreen);
    EXPECT_TRUE(app.customCursors);
    const std::string written = ReadText(SettingsPath());
    for (const char* attribute : {"music=\"30\"", "sfx=\"45\"", "windowed=\"0\"", "stretch-screen=\"1\"",
                                  "custom-cursors=\"1\""})
        EXPECT_NE(written.find(attribute), std::string::npos) << attribute << " in " << written;

    app.windowedImpossible = true;
    EXPECT_FALSE(host.CanRunWindowed());
    host.ApplyDisplaySettings(true, false, false);
    EXPECT_FALSE(app.windowed);
    EXPECT_FALSE(app.customCursors);

    // The application takes its host with it.
    app_.reset();
    EXPECT_EQ(CurrentOptionsHost().VersionText(), "");
}

}  // namespace
}  // namespace tilvora::test
