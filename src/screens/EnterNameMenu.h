// The first name entry: a small modal dialog the title screen shows when
// play is pressed and no player exists yet.
#pragma once

#include "controls/ControlListeners.h"
#include "script/Menu.h"

#include <functional>
#include <string>

namespace tilvora {

class ButtonWidget;
class EditWidget;

class EnterNameMenu : public Menu, public EditListener {
public:
    // nameEntered runs once the profile is made and the dialog is on its way
    // out (the owner goes on: the game board comes next).
    explicit EnterNameMenu(std::function<void()> nameEntered);

    // Makes the profile from a non-empty (trimmed) name, removes the dialog
    // and lets the owner go on; answers false for an empty name.
    bool SubmitName();

    EditWidget* GetEdit() const { return edit_; }
    ButtonWidget* GetButton() const { return button_; }

    // The field takes the keyboard focus the menu is given (it is attached
    // after the menu, so at the first update or key).
    void Update() override;
    void KeyChar(int character) override;
    void KeyDown(int key) override;
    void ButtonDepressed(int id) override;

    // EditListener: the rule of profile names; Enter presses the button.
    void EditEntered(int id, const std::string& text) override;
    bool AllowCharacter(int id, char character) override;
    bool TextChanged(int id, const std::string& text) override;

protected:
    bool hasContent() const override { return true; }
    void drawImage(Graphics& graphics) override;

private:
    bool focusEdit();

    std::function<void()> nameEntered_;
    EditWidget* edit_ = nullptr;
    ButtonWidget* button_ = nullptr;
    bool submitted_ = false;
};

}  // namespace tilvora
