// The game application as scripts and the sound player see it: the order
// of one update, the script host's player name and system values.
#include "AppTestSupport.h"

#include "audio/GameAudio.h"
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

}  // namespace
}  // namespace tilvora::test
