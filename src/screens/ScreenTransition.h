// The transition the game's screens open with: a Transition that plays the
// named script over a picture of the screen before, then shows the new
// screen ("transition" when no name is given).
#pragma once

#include "script/Transition.h"

#include <string>

namespace tilvora {

class ScreenTransition : public Transition {
public:
    static constexpr const char* kDefaultScript = "transition";

    // menu may be none; the transition owns it until it is shown.
    explicit ScreenTransition(Menu* menu, const std::string& scriptName = std::string());

    const std::string& ScriptName() const { return scriptName_; }

private:
    std::string scriptName_;
};

}  // namespace tilvora
