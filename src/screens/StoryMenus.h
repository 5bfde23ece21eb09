// The story letters: the introduction, after which the player is asked about
// the tutorial, and the ending, which leads to the credits.
#pragma once

#include "script/Menu.h"

namespace tilvora {

// "letter_start" and "letter_end" carry the current player's name. "ok"
// marks the story as told, saves and asks about the tutorial.
class StoryIntroMenu : public InterpreterMenu {
public:
    StoryIntroMenu();
    void DoAction(const std::string& action, const std::string& parameter, int object) override;

private:
    bool answered_ = false;
};

// "ok" shows the credits.
class StoryFinalMenu : public InterpreterMenu {
public:
    StoryFinalMenu();
    void DoAction(const std::string& action, const std::string& parameter, int object) override;
};

}  // namespace tilvora
