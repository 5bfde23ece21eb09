// Start-up, settings, the single-instance rule, window modes, focus and
// mute, and fatal messages, on the null window system.
#include "AppTestSupport.h"

#include "audio/GameAudio.h"
#include "files/FatalMessage.h"
#include "widgets/WidgetApplication.h"
#include "platform/SingleInstance.h"

#include <sys/stat.h>

#include <cstdio>

namespace tilvora::test {
namespace {

// These tests start the application on a window system held in memory and then look at what it
// left behind: the settings file, recorded exit codes, message boxes and the options of the last
// window made. Init does the start-up work, BeginRun starts the loop, and queued window messages
// take effect when Steps or RunMainLoop runs it. The fixture's folders and its windows_ object
// outlive a single application, so a test can start a second one on what the first wrote. For the
// same reason, tests that loop over cases must reset whatever the case before left there.
class AppStartupTest : public AppFixture {};

// Returns the nine permission bits, or -1 when the path cannot be read, so a missing file cannot
// match an expected mode.
int Mode(const std::string& path)
{
    // The word struct is needed because stat also names the function called on the next line.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

TEST_F(AppStartupTest, settingsAreWrittenInProgressAtStartAndFinishedAtQuit)
{
    MyGameApp& app = MakeApp();
    app.Init();
    ASSERT_FALSE(app.quitting);
    // No settings file exists yet, so these are the built-in defaults. The whole text is compared,
    // so attribute order and the space before each line break count too.
    EXPECT_EQ(ReadText(SettingsPath()),
              "<settings voice=\"85\" version=\"0\" music=\"85\" sfx=\"85\" mouse-speed=\"0\" \n"
              "windowed=\"1\" stretch-screen=\"0\" preferred-x=\"-1\" preferred-y=\"-1\" \n"
              "wait-for-vsync=\"0\" in-progress=\"1\" custom-cursors=\"0\"/>\n");
    // Owner access only: read and write for the file, plus search for the folder below.
    EXPECT_EQ(Mode(SettingsPath()), 0600);
    EXPECT_EQ(Mode(DataFolder()), 0700);
    app.Quit();
    // Quit writes the file again with the flag cleared. That is how the next start tells a
    // finished run from a broken one.
    EXPECT_NE(ReadText(SettingsPath()).find("in-progress=\"0\""), std::string::npos);
    EXPECT_TRUE(windows_.createCount == 1 && !windows_.shown);
}

TEST_F(AppStartupTest, settingsRoundTrip)
{
    {
        // The braces keep this reference from being used after app_.reset() has deleted the
        // application behind it.
        MyGameApp& app = MakeApp();
        app.Init();
        app.musicVolume = 0.29;  // 0.29 * 100 is just below 29 in binary
        // 0.57 * 100 also lands just below the whole number, so a plain cast to int would store
        // 56. The file must say 57.
        app.effectsVolume = 0.57;
        app.voiceVolume = 0.33;
        app.mouseSpeed = 14;
        app.windowed = false;
        app.stretchScreen = true;
        app.preferredX = 12;
        app.preferredY = -5;
        app.waitForVSync = true;
        app.customCursors = true;
        app.dataVersion = 3;
        app.Quit();
        app_.reset();
    }
    // Each volume is stored as a whole percentage and each flag as 0 or 1.
    EXPECT_EQ(ReadText(SettingsPath()),
              "<settings voice=\"33\" version=\"3\" music=\"29\" sfx=\"57\" mouse-speed=\"14\" \n"
              "windowed=\"0\" stretch-screen=\"1\" preferred-x=\"12\" preferred-y=\"-5\" \n"
              "wait-for-vsync=\"1\" in-progress=\"0\" custom-cursors=\"1\"/>\n");
    // A second application in the same data folder has just the file to go by, so the values below
    // must have come through it.
    MyGameApp& app = MakeApp();
    app.Init();
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.29);
    EXPECT_DOUBLE_EQ(app.effectsVolume, 0.57);
    // The first run left ambienceVolume alone, so 0.57 can come from no other attribute.
    EXPECT_DOUBLE_EQ(app.ambienceVolume, 0.57);  // read from "sfx" too
    EXPECT_DOUBLE_EQ(app.voiceVolume, 0.33);
    EXPECT_EQ(app.mouseSpeed, 14);
    EXPECT_FALSE(app.windowed);
    EXPECT_TRUE(app.stretchScreen);
    EXPECT_EQ(app.preferredX, 12);
    EXPECT_EQ(app.preferredY, -5);
    EXPECT_TRUE(app.waitForVSync);
    EXPECT_TRUE(app.customCursors);
    EXPECT_EQ(app.dataVersion, 3);
    // This flag describes the run before, which reached Quit, while inProgress on the next line
    // describes the run that has just begun.
    EXPECT_TRUE(app.cleanPreviousExit);
    EXPECT_TRUE(app.inProgress);
    EXPECT_FALSE(app.physicallyWindowed);  // the stored full-screen choice
}

TEST_F(AppStartupTest, missingAttributesReadAsZero)
{
    // A file that lacks an attribute differs from having no file at all: without a file the
    // volumes start at 85 percent and the game is windowed, but here what is absent becomes zero
    // or false.
    WriteText(SettingsPath(), "<settings music=\"50\"/>\n");
    MyGameApp& app = MakeApp();
    app.Init();
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.5);
    EXPECT_DOUBLE_EQ(app.effectsVolume, 0.0);
    EXPECT_DOUBLE_EQ(app.voiceVolume, 0.0);
    EXPECT_DOUBLE_EQ(app.ambienceVolume, 0.0);
    EXPECT_FALSE(app.windowed);
    // Zero, and not the -1 that a first start writes.
    EXPECT_EQ(app.preferredX, 0);
    // An absent in-progress reads as 0, which counts as a clean exit.
    EXPECT_TRUE(app.cleanPreviousExit);
}

TEST_F(AppStartupTest, anUnfinishedPreviousRunIsNoticed)
{
    // This is the state a run leaves when it ends without reaching Quit.
    WriteText(SettingsPath(), "<settings windowed=\"1\" in-progress=\"1\"/>\n");
    MyGameApp& app = MakeApp();
    app.Init();
    EXPECT_FALSE(app.cleanPreviousExit);
}

TEST_F(AppStartupTest, aMalformedSettingsFileKeepsWhatWasReadAndReportsIt)
{
    // The settings element is complete before the stray closing tag, so its values are already
    // taken when the parser fails.
    WriteText(SettingsPath(), "<settings music=\"40\" windowed=\"1\"/>\n</oops>");
    MyGameApp& app = MakeApp();
    app.Init();
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.4);
    ASSERT_EQ(windows_.messageBoxes.size(), 1u);
    EXPECT_EQ(windows_.messageBoxes[0].title, "FATAL ERROR");
    // Despite its title, the message does not stop start-up.
    EXPECT_FALSE(app.quitting);
}

TEST_F(AppStartupTest, screenSaverModeReadsButDoesNotRewriteTheSettings)
{
    const std::string text = "<settings music=\"20\" windowed=\"1\" in-progress=\"0\"/>\n";
    WriteText(SettingsPath(), text);
    // The upper-case extension checks that the executable's name is matched without regard to
    // case.
    MyGameApp& app = MakeApp("/s", "tilvora6.SCR");
    ASSERT_TRUE(app.screenSaverMode);
    app.Init();
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.2);
    // Compared whole: even an added in-progress="1" would show up here.
    EXPECT_EQ(ReadText(SettingsPath()), text);
    EXPECT_FALSE(app.physicallyWindowed);  // a screen saver fills the screen
}

TEST_F(AppStartupTest, aNewDataVersionWipesTheDataFolderAndKeepsTheVersion)
{
    // The configuration's version is 2 in each case. The title differs from the built-in one, so
    // the window's title proves that this file was read.
    WriteText(GameFolder() + "/properties/config.xml",
              "<config version=\"2\">\n<title name=\"Other Title\"/>\n</config>\n");
    const struct {
        const char* settings;  // nullptr: no settings file
        bool wiped;
    } cases[] = {
        {"<settings version=\"2\" windowed=\"1\"/>\n", false},  // the same version
        {"<settings version=\"1\" windowed=\"1\"/>\n", true},   // a new version
        // A lost settings file, one without a version, or one written by a
        // run that ended before it read the configuration (version 0) is no
        // version change: the configuration's version is adopted and
        // progress kept.
        {"<settings version=\"0\" windowed=\"1\"/>\n", false},
        {nullptr, false},
        {"<settings windowed=\"1\"/>\n", false},
    };
    for (const auto& c : cases) {
        const std::string label = c.settings ? c.settings : "no settings";
        // The cases share one data folder, so each must start from an empty one.
        std::filesystem::remove_all(DataFolder());
        if (c.settings)
            WriteText(SettingsPath(), c.settings);
        // This file stands for the player's progress: whether it survives Init shows if the folder
        // was wiped.
        WriteText(DataFolder() + "profiles.xml", "<profiles/>\n");
        MyGameApp& app = MakeApp();
        app.Init();
        EXPECT_EQ(windows_.lastOptions.title, "Other Title");
        EXPECT_EQ(std::filesystem::exists(DataFolder() + "profiles.xml"), !c.wiped) << label;
        // Whether or not the folder was wiped, the application ends up with the configuration's
        // version.
        EXPECT_EQ(app.dataVersion, 2) << label;
        // The settings carry the new version at once, so a run that ends out of
        // order does not cause a second wipe at the next start.
        std::string settings = ReadText(SettingsPath());
        EXPECT_NE(settings.find("version=\"2\""), std::string::npos) << label;
        EXPECT_NE(settings.find("in-progress=\"1\""), std::string::npos) << label;
        EXPECT_FALSE(app.quitting);
        // Ends this application before the next case refills the folder. Otherwise it would live
        // until MakeApp replaces it, after the new files are written.
        app_.reset();
    }
}

TEST_F(AppStartupTest, changedirSetsTheWorkingDirectoryWithEitherSeparator)
{
    for (const char* separator : {"=", ":"}) {
        // The space in the folder name is deliberate. It is why the option is passed with quotes
        // around the whole of it, name and separator included.
        std::string target = temp_.path() + "/elsewhere " + (separator[0] == '=' ? "a" : "b");
        std::filesystem::create_directories(target);
        MyGameApp& app = MakeApp(std::string("\"-changedir") + separator + target + "\"");
        app.Init();
        EXPECT_EQ(CurrentDirectory(), target) << separator;
        app_.reset();
    }
}

TEST_F(AppStartupTest, withoutChangedirTheProgramFolderBecomesTheWorkingDirectory)
{
    MyGameApp& app = MakeApp();
    app.Init();
    // The folder is taken from the executable path that Platform() builds, which lies in the game
    // folder.
    EXPECT_EQ(CurrentDirectory(), GameFolder());
}

TEST_F(AppStartupTest, anUnknownOptionEndsWithItsNameAndCodeZero)
{
    // A valid option comes first, so the message must pick out the wrong one, and name it without
    // its "=1".
    MyGameApp& app = MakeApp("-changedir=/tmp -bogus=1");
    app.Init();
    // The fixture's exitProcess records the code and returns, so Init carries on to its end and
    // the test can look at the result. Comparing the whole list also shows that exit was asked for
    // once.
    ASSERT_EQ(exitCodes_, std::vector<int>{0});
    ASSERT_EQ(windows_.messageBoxes.size(), 1u);
    EXPECT_EQ(windows_.messageBoxes[0].title, "FATAL ERROR");
    EXPECT_EQ(windows_.messageBoxes[0].text, "Invalid command line parameter: -bogus");
    EXPECT_EQ(windows_.createCount, 0);
}

TEST_F(AppStartupTest, screenSaverOptionsBox)
{
    MyGameApp& app = MakeApp("/c", "tilvora6.scr");
    ChangeDirectory(GameFolder());  // the options box comes before the working directory is set
    app.Init();
    EXPECT_TRUE(app.quitting);
    EXPECT_EQ(windows_.createCount, 0);
    // This path ends through the quitting flag and not through exitProcess.
    EXPECT_TRUE(exitCodes_.empty());
    // In screen-saver mode messages go to ScrError.txt instead of a box.
    std::string log = ReadText(GameFolder() + "/ScrError.txt");
    EXPECT_NE(log.find("This screen saver has no options that you can set.\n"), std::string::npos);
    EXPECT_TRUE(windows_.messageBoxes.empty());
}

TEST_F(AppStartupTest, screenSaverErrorFileIsTruncatedByTheFirstMessageOfARun)
{
    WriteText(GameFolder() + "/ScrError.txt", "old run\n");
    // The .scr extension alone, without an argument, is enough to send messages to the file.
    MyGameApp& app = MakeApp("", "tilvora6.scr");
    app.Init();
    app.ShowMessage("first", "FATAL ERROR", true);
    app.ShowMessage("second", "FATAL ERROR", true);
    std::string log = ReadText(GameFolder() + "/ScrError.txt");
    EXPECT_EQ(log.find("old run"), std::string::npos);
    // A missing "first" gives npos, the largest value, and fails here. A missing "second" would
    // pass for that same reason, so the next check is needed as well.
    EXPECT_LT(log.find("first\n"), log.find("second\n"));
    EXPECT_NE(log.find("second\n"), std::string::npos);
}

TEST_F(AppStartupTest, aSecondStartRaisesTheFirstAndExitsWithoutAWindow)
{
    MyGameApp& first = RunningApp();
    // Start-up may have raised the window already, so the difference is what counts.
    int raisesBefore = windows_.raiseCount;

    // The second application gets its own window system and exit list, so its windows and codes
    // cannot be mistaken for those of the first.
    NullWindowSystem secondWindows;
    AppPlatform platform = Platform();
    platform.windowSystem = &secondWindows;
    std::vector<int> secondExit;
    platform.exitProcess = [&](int code) { secondExit.push_back(code); };
    {
        // Built directly, because MakeApp would delete the first application before making
        // another.
        MyGameApp second(std::move(platform));
        second.Init();
        EXPECT_EQ(secondExit, std::vector<int>{0});
        EXPECT_EQ(secondWindows.createCount, 0);
    }
    // The second application's end hands the process back to the first: its
    // widgets are still deleted through it and its messages still reach it.
    EXPECT_EQ(TheApp(), &first);
    EXPECT_EQ(GetWidgetApplication(), &first);
    ShowInfoMessage("Note", "after the second");
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(windows_.messageBoxes.empty());
    EXPECT_EQ(windows_.messageBoxes.back().text, "after the second");
    // The first application's loop runs in Steps, so it needs some turns to act on the second
    // start.
    Steps(5);
    EXPECT_EQ(windows_.raiseCount, raisesBefore + 1);
    EXPECT_FALSE(first.quitting);
}

TEST_F(AppStartupTest, aDisplayThatCannotStartEndsWithCodeOne)
{
    const struct {
        bool windowSystemStarts;
        bool gpuAvailable;
        const char* message;
    } cases[] = {
        {false, true, "Failed to initialize OpenGL: RESULT_FAIL no display"},
        {true, false, "Failed to initialize OpenGL: RESULT_DIRECTX_CREATE_FAIL"},
    };
    for (const auto& c : cases) {
        windows_.startSucceeds = c.windowSystemStarts;
        windows_.gpuAvailable = c.gpuAvailable;
        // windows_ and exitCodes_ belong to the fixture and still hold the results of the previous
        // case.
        windows_.messageBoxes.clear();
        exitCodes_.clear();
        MyGameApp& app = MakeApp();
        app.Init();
        EXPECT_EQ(exitCodes_, std::vector<int>{1}) << c.message;
        ASSERT_EQ(windows_.messageBoxes.size(), 1u) << c.message;
        // rfind with position 0 can match at the start alone, so this is a prefix test: further
        // text may follow the message.
        EXPECT_EQ(windows_.messageBoxes[0].text.rfind(c.message, 0), 0u) << windows_.messageBoxes[0].text;
        EXPECT_FALSE(app.initialised);
        app_.reset();
    }
}

TEST_F(AppStartupTest, aScreenTooSmallForTheWindowForcesFullScreen)
{
    // Exactly the size of the game area. That already counts as too small, as a frame would not
    // fit around it.
    windows_.screenWidth = 1024;
    windows_.screenHeight = 768;
    MyGameApp& app = RunningApp();
    EXPECT_TRUE(app.windowedImpossible);
    EXPECT_FALSE(app.physicallyWindowed);
    EXPECT_TRUE(windows_.lastOptions.fullScreen);
    windows_.Queue({WindowMessage::SysKeyDown, vk::Return, 0, 0});
    Steps(5);
    EXPECT_FALSE(app.physicallyWindowed);
    // Alt+Enter was dropped outright: the window was not even made again in full screen.
    EXPECT_EQ(windows_.createCount, 1);
}

TEST_F(AppStartupTest, altEnterTogglesFullScreen)
{
    MyGameApp& app = RunningApp();
    ASSERT_TRUE(app.physicallyWindowed);
    EXPECT_EQ(windows_.lastOptions.width, 1024);
    EXPECT_EQ(windows_.lastOptions.height, 768);
    EXPECT_EQ(windows_.lastOptions.title, "Tilvora 6");
    // Centred on the 1280 x 1024 work area at 0.382 of the free height.
    EXPECT_EQ(windows_.windowX, 128);
    // 1024 - 768 leaves 256 free rows, and 256 * 0.382 = 97.79 is cut to 97.
    EXPECT_EQ(windows_.windowY, static_cast<int>(256 * 0.382));

    windows_.Queue({WindowMessage::SysKeyDown, vk::Return, 0, 0});
    Steps(5);
    EXPECT_FALSE(app.physicallyWindowed);
    EXPECT_TRUE(windows_.lastOptions.fullScreen);
    // Each switch makes a new window and does not alter the old one, so createCount counts the
    // switches.
    EXPECT_EQ(windows_.createCount, 2);

    windows_.Queue({WindowMessage::SysKeyDown, vk::Return, 0, 0});
    Steps(5);
    EXPECT_TRUE(app.physicallyWindowed);
    EXPECT_EQ(windows_.createCount, 3);

    // Enter without Alt is an ordinary key.
    windows_.Queue({WindowMessage::KeyDown, vk::Return, 0, 0});
    Steps(5);
    EXPECT_EQ(windows_.createCount, 3);
    EXPECT_EQ(Widgets().lastKeyDown, vk::Return);
}

// The first window appears as it is made, already where it stays, and the
// rest of start-up happens behind it; windows made again later (Alt+Enter)
// are shown only once ready.
TEST_F(AppStartupTest, theFirstWindowIsMappedWhereItStaysAsItIsMade)
{
    // With the second frame the outer size is 1028 x 790, which leaves 252 x 234 free. The outer
    // corner goes to 126, 89 and the client to 128, 109. So x stays as it was and y moves from 97
    // to 109 once the frame is known.
    const struct {
        FrameBorders borders;
        int madeX, madeY;    // client corner asked for at creation (no frame known yet)
        int finalX, finalY;  // after the frame is known
    } cases[] = {
        {{0, 0, 0, 0}, 128, static_cast<int>(256 * 0.382), 128, static_cast<int>(256 * 0.382)},
        {{2, 20, 2, 2}, 128, static_cast<int>(256 * 0.382), 126 + 2, static_cast<int>(234 * 0.382) + 20},
    };
    for (const auto& c : cases) {
        windows_.borders = c.borders;
        // The count belongs to the shared window system and would otherwise carry over from the
        // first case.
        windows_.createCount = 0;
        std::remove(SettingsPath().c_str());  // the case before left full screen behind
        MyGameApp& app = MakeApp();
        app.startLoadingThread = false;
        app.Init();
        ASSERT_FALSE(app.quitting);
        EXPECT_EQ(windows_.createCount, 1);
        EXPECT_TRUE(windows_.lastOptions.visible);
        EXPECT_TRUE(windows_.shown);  // before Start
        EXPECT_EQ(windows_.lastOptions.x, c.madeX);
        EXPECT_EQ(windows_.lastOptions.y, c.madeY);
        EXPECT_EQ(windows_.windowX, c.finalX);
        EXPECT_EQ(windows_.windowY, c.finalY);
        // Written once the window is up: in progress, the mouse speed as read.
        EXPECT_NE(ReadText(SettingsPath()).find("in-progress=\"1\""), std::string::npos);
        EXPECT_NE(ReadText(SettingsPath()).find("mouse-speed=\"0\""), std::string::npos);

        app.BeginRun();
        windows_.Queue({WindowMessage::SysKeyDown, vk::Return, 0, 0});
        Steps(5);
        ASSERT_EQ(windows_.createCount, 2);
        // The new window is made hidden and shown in a separate step, so the options say hidden
        // while the window is up.
        EXPECT_FALSE(windows_.lastOptions.visible);
        EXPECT_TRUE(windows_.shown);
        app.Quit();
    }
}

TEST_F(AppStartupTest, aStoredPositionIsClampedInsideTheWorkArea)
{
    // Both values lie outside the 1280 x 1024 work area, one past the left edge and one past the
    // bottom.
    WriteText(SettingsPath(), "<settings windowed=\"1\" preferred-x=\"-300\" preferred-y=\"2000\"/>\n");
    windows_.borders = {2, 20, 2, 2};
    RunningApp();
    // Outer top-left (4, 1024 - 4 - 790), then the client sits inside the borders.
    EXPECT_EQ(windows_.windowX, 4 + 2);
    // 1024 - 4 - 790 puts the outer top at 230, and the 20 rows of title bar put the client at
    // 250.
    EXPECT_EQ(windows_.windowY, 1024 - 4 - (768 + 22) + 20);
}

TEST_F(AppStartupTest, aMovedWindowRemembersItsPositionOnlyWhenNormal)
{
    windows_.borders = {3, 25, 3, 3};
    MyGameApp& app = RunningApp();
    // The frame takes 3 columns on the left and 25 rows on top, so 203, 125 becomes 200, 100.
    windows_.Queue({WindowMessage::Move, 0, 203, 125});  // client position
    Steps(4);
    EXPECT_EQ(app.preferredX, 200);  // the outer corner is stored
    EXPECT_EQ(app.preferredY, 100);

    // A size code of 1 means minimised and 0 restored. Windows parks minimised windows at -32000,
    // and storing that would lose the real position.
    windows_.Queue({WindowMessage::Size, 1, 0, 0});
    windows_.Queue({WindowMessage::Move, 0, -32000, -32000});
    Steps(8);
    EXPECT_EQ(app.preferredX, 200);  // not while minimised

    // Restored first, so that full screen is the one reason left for ignoring the next move.
    windows_.Queue({WindowMessage::Size, 0, 0, 0});
    windows_.Queue({WindowMessage::SysKeyDown, vk::Return, 0, 0});
    windows_.Queue({WindowMessage::Move, 0, 0, 0});
    Steps(12);
    ASSERT_FALSE(app.physicallyWindowed);
    EXPECT_EQ(app.preferredX, 200);  // nor in full screen
}

TEST_F(AppStartupTest, focusAndMinimiseMuteUntilNoCauseRemains)
{
    MyGameApp& app = RunningApp();
    GameAudio& audio = *app.GetAudio();
    const std::string track = std::string(TILVORA_SOURCE_DIR) + "/tests/audio/fixtures/bell.ogg";
    ASSERT_TRUE(audio.MusicChannel().LoadMusic(1, track));
    ASSERT_TRUE(audio.VoiceChannel().LoadMusic(2, track));
    audio.MusicChannel().PlayMusic(1, 0, false);
    audio.VoiceChannel().PlayMusic(2, 0, false);
    // Both helpers ask about both channels, so they are not opposites: if just one channel were
    // paused, each would return false.
    auto paused = [&]() { return audio.MusicChannel().IsPaused(1) && audio.VoiceChannel().IsPaused(2); };
    auto playing = [&]() { return !audio.MusicChannel().IsPaused(1) && !audio.VoiceChannel().IsPaused(2); };
    // Activating first gives a known start with no cause of muting, whatever start-up left.
    windows_.Queue({WindowMessage::ActivateApp, 1, 0, 0});
    Steps(5);
    ASSERT_TRUE(app.active);
    ASSERT_EQ(app.muteCount, 0);
    EXPECT_FALSE(audio.IsMuted());
    EXPECT_TRUE(playing());

    app.Mute();  // another cause, e.g. a modal operation
    windows_.Queue({WindowMessage::ActivateApp, 0, 0, 0});
    Steps(5);
    EXPECT_FALSE(app.active);
    EXPECT_EQ(app.pauseCount, 1);
    // One from Mute and one from losing the focus. The focus also adds a pause, which Mute does
    // not.
    EXPECT_EQ(app.muteCount, 2);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(audio.IsMuted());

    windows_.Queue({WindowMessage::ActivateApp, 1, 0, 0});
    Steps(5);
    EXPECT_TRUE(app.active);
    EXPECT_EQ(app.pauseCount, 0);
    EXPECT_EQ(app.muteCount, 1);
    EXPECT_TRUE(paused());  // still held by the other cause
    EXPECT_TRUE(audio.IsMuted());

    // Takes away the last cause: the count falls from 1 to 0 and sound returns.
    app.Unmute();
    EXPECT_TRUE(playing());
    EXPECT_FALSE(audio.IsMuted());
    // Back at the default of 85 percent, so muting did not overwrite the chosen volumes.
    EXPECT_DOUBLE_EQ(audio.GetEffectsVolume(), 0.85);
    EXPECT_DOUBLE_EQ(audio.GetVoiceVolume(), 0.85);
}

TEST_F(AppStartupTest, mouseButtonsReachTheWidgetsWithTheirCodes)
{
    using M = WindowMessage;
    // The sign tells left from right and the size tells single from double click, with 0 for the
    // middle button. Since 0 is a real code, 99 marks that nothing arrived.
    const struct {
        M press;
        M release;
        int down;  // code passed with the press, 99 none
        int up;    // code passed with the release, 99 none
    } cases[] = {
        {M::LButtonDown, M::LButtonUp, 1, 1},    {M::LButtonDblClk, M::LButtonUp, 2, 1},
        {M::RButtonDown, M::RButtonUp, -1, -1},  {M::RButtonDblClk, M::RButtonUp, -2, -1},
        {M::MButtonDown, M::MButtonUp, 0, 0},
        {M::MButtonDblClk, M::MButtonUp, 99, 99},  // a middle double click is ignored, and so its release
    };
    RunningApp();
    windows_.mouseInClient = true;
    for (const auto& c : cases) {
        Widgets().lastButtonDown = 99;
        Widgets().lastButtonUp = 99;
        windows_.Queue({c.press, 0, 30, 40});
        Steps(4);
        EXPECT_EQ(Widgets().lastButtonDown, c.down) << static_cast<int>(c.press);
        // The mouse is captured from an accepted press until its release, so the release is seen
        // even outside the window. An ignored press must not capture.
        EXPECT_EQ(windows_.mouseCaptured, c.down != 99) << static_cast<int>(c.press);
        windows_.Queue({c.release, 0, 31, 42});
        Steps(4);
        EXPECT_EQ(Widgets().lastButtonUp, c.up) << static_cast<int>(c.release);
        EXPECT_FALSE(windows_.mouseCaptured);
    }
    EXPECT_EQ(Widgets().mouseX, 31);
    EXPECT_EQ(Widgets().mouseY, 42);
    // The wheel turns for the widget under the mouse.
    windows_.Queue({WindowMessage::MouseWheel, -240, 0, 0});
    Steps(4);
    EXPECT_EQ(Widgets().wheelNotches, -2);
}

TEST_F(AppStartupTest, theTimerNoticesTheMouseLeavingTheWindow)
{
    MyGameApp& app = RunningApp();
    windows_.mouseInClient = true;
    windows_.Queue({WindowMessage::MouseMove, 0, 5, 5});
    Steps(4);
    ASSERT_TRUE(app.mouseInside);
    // No message announces the leaving. The flag changes and the timer has to find out by asking.
    windows_.mouseInClient = false;
    int exits = Widgets().mouseExits;
    // At 1 ms a step this is 60 ms, about six timer periods, yet the exit must be reported once.
    Steps(60);  // the update timer fires every 10 ms of clock time
    EXPECT_FALSE(app.mouseInside);
    EXPECT_EQ(Widgets().mouseExits, exits + 1);
}

TEST_F(AppStartupTest, closeQuitsOnceAndWritesTheSettings)
{
    MyGameApp& app = RunningApp();
    // The second Close is already waiting when the first one is handled, and must do no harm.
    windows_.Queue({WindowMessage::Close, 0, 0, 0});
    windows_.Queue({WindowMessage::Close, 0, 0, 0});
    app.RunMainLoop();
    EXPECT_TRUE(app.quitting);
    EXPECT_FALSE(windows_.shown);
    EXPECT_NE(ReadText(SettingsPath()).find("in-progress=\"0\""), std::string::npos);
}

TEST_F(AppStartupTest, screenSaverEndsOnTheFourthMoveOrAKey)
{
    for (bool byKey : {false, true}) {
        MyGameApp& app = MakeApp("", "tilvora6.scr");
        app.startLoadingThread = false;
        app.Init();
        app.BeginRun();
        // The first move just sets the starting point and is not counted, so the three that follow
        // still leave the screen saver running.
        windows_.Queue({WindowMessage::MouseMove, 0, 500, 400});  // where the cursor was
        for (int i = 1; i <= 3; ++i)
            windows_.Queue({WindowMessage::MouseMove, 0, 500 + i, 400});
        Steps(10);
        EXPECT_FALSE(app.quitting);
        // Either the fourth counted move or a key after three moves. Each pass has a fresh
        // application, so the count starts again.
        windows_.Queue(byKey ? WindowEvent{WindowMessage::KeyDown, 'A', 0, 0}
                             : WindowEvent{WindowMessage::MouseMove, 0, 510, 400});
        Steps(10);
        EXPECT_TRUE(app.quitting) << (byKey ? "key" : "move");
        app_.reset();
    }
}

}  // namespace
}  // namespace tilvora::test
