// The game application as scripts and the sound player see it: the order
// of one update, the script host's player name and system values.
#include "AppTestSupport.h"

#include "audio/GameAudio.h"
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
