// A screen transition: a menu above every other that plays a named script
// over a picture of the screen before it ("screenshot") and, when it is
// given the new menu, shows that menu and enters it as "menu", so that the
// script can move, fade or reveal both. It goes when its script is done.
#pragma once

#include "script/Menu.h"

#include <string>

namespace tilvora {

class Transition : public Menu {
public:
    static constexpr int kPriority = 100000;

    // menu may be none; the transition owns it until it is shown.
    Transition(const std::string& scriptName, Menu* menu, bool pauseWhenCovered);
    ~Transition() override;

    void AddedToManager(WidgetManager* newManager) override;

private:
    Menu* menu_;
    bool menuShown_ = false;
};

}  // namespace tilvora
