// The introduction shown before some early puzzles, with a check box that
// switches further introductions off. An introduction without a script
// goes straight on to the puzzle.
#pragma once

#include "controls/ControlListeners.h"
#include "script/Menu.h"

#include <string>

namespace tilvora {

class Checkbox;

class LevelIntroMenu : public InterpreterMenu, public CheckboxListener {
public:
    LevelIntroMenu(int mode, int set, int puzzle);

    // "intro_<set + 1>_<puzzle + 1>".
    static std::string ScriptFor(int set, int puzzle);

    // "checkbox" with x, y.
    int HandleCommand(const ScriptCommand& command) override;
    void AnimationSignal(int owner, const std::string& message) override;
    void CheckboxChecked(int id, bool checked) override;
    void RemovedFromManager(WidgetManager* oldManager) override;

    bool PlaysWhenRemoved() const { return playWhenRemoved_; }
    Checkbox* GetCheckbox() const { return checkbox_; }

private:
    int mode_;
    int set_;
    int puzzle_;
    Checkbox* checkbox_ = nullptr;
    bool playWhenRemoved_ = false;
};

}  // namespace tilvora
