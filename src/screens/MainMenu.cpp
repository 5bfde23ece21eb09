// The main menu.
#include "screens/MainMenu.h"

#include "puzzle/PlayerState.h"
#include "screens/ScreenFlow.h"
#include "screens/ScreenTransition.h"

namespace tilvora {

// Runs the main menu script and turns its actions into screen changes. The constructor publishes
// the bonus lock and the way the menu was opened, so the script sees the lock as it stood at that
// moment. DoAction opens the next screen and then requests the menu's removal, except for the
// options and quit dialogs.
bool BonusLocked()
{
    PlayerState* player = CurrentPlayer();
    if (!player)
        return true;
    const SetProgress* first = player->FindSet(1, 0);
    return !first || first->unlock == 0;
}

MainMenu::MainMenu(bool openedFromMap) : InterpreterMenu("main_menu"), fromMap(openedFromMap)
{
    wantsTransition = true;
    SetPauseWhenCovered(false);
    variables.Set("lock_bonus", ScriptValue(BonusLocked()));
    variables.Set("from_map", ScriptValue(fromMap));
}

Menu* MainMenu::GetTransition()
{
    if (!fromMap)
        return InterpreterMenu::GetTransition();
    return new ScreenTransition(this, "mainmenu_transition");
}

void MainMenu::DoAction(const std::string& action, const std::string&, int)
{
    ScreenFlow& flow = CurrentScreenFlow();
    if (action == "options") {
        // Returns before Remove, so the menu stays underneath while the dialog is open. An unknown
        // action also leaves it in place.
        flow.OpenOptions("main-menu", 0, 0);
        return;
    }
    if (action == "quit") {
        flow.OpenConfirmQuit();
        return;
    }
    if (action == "player_select_link")
        flow.OpenPlayerSelect();
    else if (action == "play")
        flow.LeaveMainMenu();
    else if (action == "bonus")
        flow.OpenSelectSet(1);
    else if (action == "tips")
        flow.OpenTips();
    else if (action == "credits")
        flow.OpenCredits();
    else
        return;
    Remove();
}

}  // namespace tilvora
