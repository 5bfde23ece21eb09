// The story letters.
#include "screens/StoryMenus.h"

#include "puzzle/PlayerState.h"
#include "screens/ScreenFlow.h"
#include "script/SafeFormat.h"
#include "script/ScriptHost.h"

namespace tilvora {

// Two letter menus whose constructors put the letter's text into script variables. Each then waits
// for the script's "ok" action and hands any other action to the base menu. The introduction
// records its first "ok" before it does anything else, so a repeated one changes nothing; the
// ending opens the credits and removes itself.
StoryIntroMenu::StoryIntroMenu() : InterpreterMenu("story_intro")
{
    wantsTransition = true;
    ScriptHost& host = CurrentScriptHost();
    const std::string name = host.PlayerName();
    variables.Set("letter_start", ScriptValue(FormatText(host.LocalizedText("intro_letter_start"), {name, name})));
    variables.Set("letter_end", ScriptValue(FormatText(host.LocalizedText("intro_letter_end"), {name})));
}

void StoryIntroMenu::DoAction(const std::string& action, const std::string& parameter, int object)
{
    if (action != "ok") {
        InterpreterMenu::DoAction(action, parameter, object);
        return;
    }
    // One question, however often the script sends "ok".
    if (answered_)
        return;
    answered_ = true;
    ScreenFlow& flow = CurrentScreenFlow();
    // There may be no current player; saving and the tutorial question go ahead all the same.
    if (PlayerState* player = CurrentPlayer())
        player->MarkStoryIntroduced();
    flow.SaveProfiles();
    flow.OpenConfirmTutorial();
}

StoryFinalMenu::StoryFinalMenu() : InterpreterMenu("story_final")
{
    ScriptHost& host = CurrentScriptHost();
    variables.Set("letter_start",
                  ScriptValue(FormatText(host.LocalizedText("final_letter_start"), {host.PlayerName()})));
    variables.Set("letter_end", ScriptValue(host.LocalizedText("final_letter_end")));
}

void StoryFinalMenu::DoAction(const std::string& action, const std::string& parameter, int object)
{
    if (action != "ok") {
        InterpreterMenu::DoAction(action, parameter, object);
        return;
    }
    // The credits are asked for first because Remove takes this menu away.
    CurrentScreenFlow().OpenCredits();
    Remove();
}

}  // namespace tilvora
