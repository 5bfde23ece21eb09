// A script-running object that covers the whole screen above everything else:
// scripts use it to draw over every layer. It removes itself when its script
// finishes.
#pragma once

#include "script/AnimationWidget.h"

#include <string>

namespace tilvora {

class OverlayAnimation : public AnimationWidget {
public:
    // Above every sibling of ordinary priority; deferred overlays below this
    // priority are drawn before it.
    static constexpr int kPriority = 0x40000000;

    explicit OverlayAnimation(const std::string& scriptName);

    // Takes the screen's top-left corner and size before its script starts.
    void AddedToManager(WidgetManager* newManager) override;
};

}  // namespace tilvora
