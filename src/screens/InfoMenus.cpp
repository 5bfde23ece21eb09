// Tips and credits.
#include "screens/InfoMenus.h"

#include "puzzle/PlayerState.h"
#include "screens/ScreenFlow.h"
#include "script/OptionsHost.h"
#include "script/SafeFormat.h"
#include "script/ScriptHost.h"

namespace tilvora {

namespace {

// "mainmenu": back to the main menu; the page goes.
bool leaveForMainMenu(Menu& page, const std::string& action)
{
    // The answer tells the caller whether the action was used up; on false both pages hand it to
    // InterpreterMenu, so their other actions keep working.
    if (action != "mainmenu")
        return false;
    // The main menu is asked for before the page is removed.
    CurrentScreenFlow().ShowMainMenu();
    page.Remove();
    return true;
}

}  // namespace

TipsMenu::TipsMenu() : InterpreterMenu("tips")
{
    wantsTransition = true;
}

void TipsMenu::DoAction(const std::string& action, const std::string& parameter, int object)
{
    if (!leaveForMainMenu(*this, action))
        InterpreterMenu::DoAction(action, parameter, object);
}

CreditsMenu::CreditsMenu() : InterpreterMenu("credits")
{
    wantsTransition = true;
    // Opening the credits also saves the profiles.
    CurrentScreenFlow().SaveProfiles();
    const BasicPlayerState* player = CurrentPlayerState();
    // Without a player the time shown is 0 hours and 0 minutes.
    const int hours = player ? player->hours : 0;
    const int minutes = player ? player->minutes : 0;
    const std::string format = CurrentScriptHost().LocalizedText("credits_time");
    // Hours and minutes fill the localised format in that order, and the finished text is stored
    // under the name "time" in the page's variables.
    variables.Set("time", ScriptValue(FormatText(format, {hours, minutes})));
    variables.Set("version", ScriptValue(CurrentOptionsHost().VersionText()));
}

void CreditsMenu::DoAction(const std::string& action, const std::string& parameter, int object)
{
    if (!leaveForMainMenu(*this, action))
        InterpreterMenu::DoAction(action, parameter, object);
}

}  // namespace tilvora
