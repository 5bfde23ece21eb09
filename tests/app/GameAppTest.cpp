// The game application as scripts, the sound player and the profile list
// see it: the order of one update, the script host's player name and
// system values, the profiles' host and the exit save, the clean-up at exit,
// the log and the debug files in the data folder.
#include "AppTestSupport.h"

#include "audio/GameAudio.h"
#include "puzzle/ProfileManager.h"
#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptHost.h"
#include "script/VariableTable.h"

#include <vector>

namespace tilvora::test {
namespace {

class GameAppTest : public AppFixture {};

// Notes the sound player's frame whenever the widgets update.
class SoundFrameProbe : public Widget {
public:
    explicit SoundFrameProbe(SoundPlayer& player) : player_(player) {}
    void Update() override { framesSeen.push_back(player_.Frame()); }
    std::vector<long> framesSeen;

private:
    SoundPlayer& player_;
};

TEST_F(GameAppTest, theSoundPlayerIsUpdatedBeforeTheWidgets)
{
    MyGameApp& app = RunningApp();
    auto* probe = new SoundFrameProbe(app.GetAudio()->Player());
    app.GetWidgetManager()->AddWidget(probe);
    const long before = app.GetAudio()->Player().Frame();
    for (int i = 0; i < 3; ++i)
        app.TickFrame();
    // A sound a widget plays in an update is stamped with that update's frame.
    EXPECT_EQ(probe->framesSeen, (std::vector<long>{before + 1, before + 2, before + 3}));
}

TEST_F(GameAppTest, scriptsSeeThePlayerAndTheSystemValuesThroughTheApplication)
{
    MyGameApp& app = RunningApp();
    ScriptHost& host = CurrentScriptHost();
    app.SetPlayerName("Ada");
    EXPECT_EQ(DisplayText("Well done, [player]!", false), "Well done, Ada!");
    app.SetPlayerName("");
    EXPECT_EQ(host.PlayerName(), "");

    windows_.Queue({WindowMessage::MouseMove, 0, 300, 200});
    Steps(2);
    VariableTable table;
    const struct {
        const char* expression;
        const char* shown;
    } cases[] = {
        {"sysvalue(linux)", "true"},
        {"sysvalue(windows)", "false"},
        {"sysvalue(mac)", "false"},
        {"sysvalue(ios)", "false"},
        {"sysvalue(debug)", "false"},
        {"sysvalue(appstore_enabled)", "false"},
        {"sysvalue(gamecenter_available)", "false"},
        {"sysvalue(support_shader)", "true"},  // the null device takes shaders
        {"sysvalue(mouse_x)", "300"},
        {"sysvalue(mouse_y)", "200"},
        {"sysvalue(anything_else)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.expression, table).toString(), c.shown) << c.expression;
}

TEST_F(GameAppTest, theProfileListRunsWithTheApplicationAndIsSavedAtExit)
{
    MyGameApp& app = MakeApp();
    app.Init();
    app.BeginRun();
    app.WaitForLoadingThread();
    ASSERT_NE(app.GetProfiles(), nullptr);
    app.GetProfiles()->CreateProfile("Ada");
    EXPECT_EQ(app.GetPlayerName(), "Ada");
    EXPECT_EQ(DisplayText("Hello [player]", false), "Hello Ada");
    ASSERT_FALSE(std::filesystem::exists(DataFolder() + "profiles.xml"));  // nothing saved it yet
    app_.reset();
    EXPECT_NE(ReadText(DataFolder() + "profiles.xml").find("name=\"Ada\""), std::string::npos);
}

TEST_F(GameAppTest, aScreenSaverNeverSavesTheProfiles)
{
    MyGameApp& app = MakeApp("/s", "tilvora6.scr");
    ASSERT_TRUE(app.screenSaverMode);
    app.Init();
    app.BeginRun();
    app.WaitForLoadingThread();
    ASSERT_NE(app.GetProfiles(), nullptr);
    app.GetProfiles()->CreateProfile("Bo");
    EXPECT_EQ(app.GetPlayerName(), "Bo");
    EXPECT_FALSE(app.GetProfiles()->SaveProfiles());
    app_.reset();
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "profiles.xml"));
}

TEST_F(GameAppTest, anExitBeforeLoadingSavesNoProfiles)
{
    MyGameApp& app = RunningApp();  // no loading thread: the list was never read
    EXPECT_EQ(app.GetProfiles(), nullptr);
    app_.reset();
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "profiles.xml"));
}

// Sets its flag when destroyed.
class FlaggedWidget : public Widget {
public:
    explicit FlaggedWidget(bool& deleted) : deleted_(deleted) {}
    ~FlaggedWidget() override { deleted_ = true; }

private:
    bool& deleted_;
};

TEST_F(GameAppTest, theExitDeletesWidgetsTheirParentsQueued)
{
    MyGameApp& app = RunningApp();
    bool parentDeleted = false, childDeleted = false, grandchildDeleted = false;
    auto* parent = new FlaggedWidget(parentDeleted);
    auto* child = new FlaggedWidget(childDeleted);
    child->AddWidget(new FlaggedWidget(grandchildDeleted));
    parent->AddWidget(child);
    app.GetWidgetManager()->AddWidget(parent);
    app_.reset();
    EXPECT_TRUE(parentDeleted);
    EXPECT_TRUE(childDeleted);
    EXPECT_TRUE(grandchildDeleted);
}

TEST_F(GameAppTest, theLogAndTheDebugFilesGoToTheDataFolder)
{
    WriteText(GameFolder() + "/properties/constants.xml", "<constants><define logging=\"1\"/></constants>\n");
    MyGameApp& app = MakeApp();
    app.Init();
    app.BeginRun();
    app.WaitForLoadingThread();
    EXPECT_TRUE(app.loggingOn);
    EXPECT_EQ(app.LogPath(), DataFolder() + "Tilvora 6.log");
    const std::string log = ReadText(app.LogPath());
    EXPECT_EQ(log.substr(0, 1), "[");
    EXPECT_NE(log.find("] Started Tilvora 6, version v1.1\r\n"), std::string::npos) << log;

    const std::string shot = app.SaveScreenshot();
    EXPECT_EQ(shot, DataFolder() + "_screenshots/image1.png");
    EXPECT_TRUE(std::filesystem::exists(shot));
    const std::string report = app.WriteImageReportOfDevice();
    EXPECT_EQ(report, DataFolder() + "_dump/imagelist.html");
    EXPECT_TRUE(std::filesystem::exists(report));
    // Opened with the desktop's opener, as a path.
    EXPECT_EQ(openedUrls_, std::vector<std::string>{report});
    EXPECT_FALSE(std::filesystem::exists(GameFolder() + "/_screenshots"));
    EXPECT_FALSE(std::filesystem::exists(GameFolder() + "/_dump"));
}

// The game's own script commands: the application is asked after the
// animator's hook and before the engine's commands.
class HookApp : public MyGameApp {
public:
    using MyGameApp::MyGameApp;
    int HandleScriptCommand(const ScriptCommand& command, Animator&) override
    {
        seen.push_back(command.name);
        if (command.name == "game-go")
            return 2;
        return command.name == "game-yield" ? 1 : 0;
    }
    std::vector<std::string> seen;
};

TEST_F(GameAppTest, scriptCommandsReachTheApplicationThroughItsScriptHost)
{
    HookApp app(Platform());
    ClearAnimations();
    AnimationStats library;
    library.LoadBuffer(R"x(<animations><animation name="main"><game-go/><define x="1"/><game-yield/>
                          <define y="2"/></animation></animations>)x", "test.xml");
    {
        WidgetManager manager(&app);
        auto* widget = new AnimationWidget("main", 0, 0, false);
        manager.AddWidget(widget);
        EXPECT_EQ(app.seen, (std::vector<std::string>{"game-go", "define", "game-yield"}));
        EXPECT_TRUE(widget->variables.Contains("x"));
        EXPECT_FALSE(widget->variables.Contains("y"));  // the step ended at the game's command
        EXPECT_FALSE(widget->IsDone());
        manager.RemoveAllWidgets();
        app.FlushDeletions();
    }
    ClearAnimations();
}

}  // namespace
}  // namespace tilvora::test
