// A script-running object that covers the whole screen above everything
// else: scripts play their overlays in it (pop-up intros and outros, for
// instance). It removes itself when its script is done.
#pragma once

#include "script/AnimationWidget.h"

#include <string>

namespace tilvora {

class OverlayAnimation : public AnimationWidget {
public:
    // Priority and overlay threshold of every overlay: above every sibling
    // of ordinary priority, after the deferred overlays below it.
    static constexpr int kPriority = 0x40000000;

    explicit OverlayAnimation(const std::string& scriptName);

    // Takes the screen's top-left corner and size before its script starts.
    void AddedToManager(WidgetManager* newManager) override;
};

}  // namespace tilvora
