// The tips and credits screens: script-run pages that lead back to the main
// menu with the action "mainmenu".
#pragma once

#include "script/Menu.h"

namespace tilvora {

class TipsMenu : public InterpreterMenu {
public:
    TipsMenu();
    void DoAction(const std::string& action, const std::string& parameter, int object) override;
};

// Saves the profiles first; gives its script "time" (the player's total play
// time in the localised format "credits_time") and "version".
class CreditsMenu : public InterpreterMenu {
public:
    CreditsMenu();
    void DoAction(const std::string& action, const std::string& parameter, int object) override;
};

}  // namespace tilvora
