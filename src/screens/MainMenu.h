// The main menu: its script "main_menu" offers player selection, play, the
// bonus sets, tips, credits, options and quit.
#pragma once

#include "script/Menu.h"

namespace tilvora {

class MainMenu : public InterpreterMenu {
public:
    // fromMap: opened from the map (its own transition).
    explicit MainMenu(bool fromMap);

    // From the map the transition plays "mainmenu_transition"; otherwise the
    // application's default.
    Menu* GetTransition() override;
    void DoAction(const std::string& action, const std::string& parameter, int object) override;

    const bool fromMap;
};

// True while the bonus sets are closed to the current player: no set record
// in mode 1, or the first set of mode 1 not open (also without a player).
bool BonusLocked();

}  // namespace tilvora
