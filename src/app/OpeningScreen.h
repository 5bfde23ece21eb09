// What the screens before the title have in common: they fill the screen,
// and end once, by removing themselves and then telling whoever showed them.
#pragma once

#include "script/Menu.h"

#include <functional>
#include <utility>

namespace tilvora {

class OpeningScreen : public Menu {
public:
    bool Ended() const { return ended_; }

protected:
    // onEnd runs once, after the screen has removed itself.
    OpeningScreen(int screenWidth, int screenHeight, std::function<void()> onEnd)
        : Menu(nullptr, false, false), w_(screenWidth), h_(screenHeight), onEnd_(std::move(onEnd))
    {
        Resize(0.0f, 0.0f, w_, h_);
    }

    // Later calls do nothing.
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        Remove();
        if (onEnd_)
            onEnd_();
    }

    int w_;
    int h_;

private:
    std::function<void()> onEnd_;
    bool ended_ = false;
};

}  // namespace tilvora
