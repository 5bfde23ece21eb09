// The list of bonus sets: its script places the info box and the columns
// of set buttons; hovering a set tells how far it is, or how many map sets
// remain before it opens.
#pragma once

#include "screens/ScreenButtons.h"
#include "script/Menu.h"

#include <string>
#include <vector>

namespace tilvora {

class ButtonWidget;
class TextLabel;

class SelectSetMenu : public InterpreterMenu {
public:
    explicit SelectSetMenu(int mode);

    // "set-info" (x, y, width) and "set-column" (x, y, spacing, sets).
    int HandleCommand(const ScriptCommand& command) override;
    void ButtonPressed(int id) override;
    void ButtonEntered(int id) override;
    // A locked set pointed at tells how far it is.
    void Update() override;
    void AnimationSignal(int owner, const std::string& message) override;

    // The info text of set i.
    std::string InfoText(int set) const;

    int Mode() const { return mode_; }
    const std::vector<ButtonWidget*>& SetButtons() const { return buttons_; }
    TextLabel* InfoLabel() const { return info_; }
    int SelectedSet() const { return selected_; }

private:
    int setAt(int buttonId) const;

    int mode_;
    int completedSets_ = 0;
    std::vector<ButtonWidget*> buttons_;
    std::vector<int> buttonIds_;
    int infoX_ = 0;
    int infoY_ = 0;
    int infoWidth_ = 0;
    TextLabel* info_ = nullptr;
    int selected_ = -1;
    LockedButtonPointer lockedPointer_;
};

}  // namespace tilvora
