// Player selection: eight name slots on the title background, edited in
// place, with the buttons menu, delete and play.
#pragma once

#include "script/ButtonWidget.h"
#include "script/Menu.h"

#include <array>
#include <string>

namespace tilvora {

class PlayerSelectMenu;
class ProfileManager;

// One profile slot. While it is edited and has the keyboard focus, letters
// (and spaces after the first character) are typed into it, up to ten
// characters; backspace removes the last one and Enter accepts the name.
class ProfileNameWidget : public ButtonWidget {
public:
    ProfileNameWidget(PlayerSelectMenu* owner, int index, const std::string& name);

    // The selected look (cels 2) and "enter_your_name" while empty. Only a
    // slot that was empty takes typing: a player's name is never retyped,
    // which would start that player afresh.
    void StartEditing();
    // The typed name was accepted.
    void StopTyping() { typing_ = false; }
    bool IsTyping() const { return typing_; }
    // The normal look; "no_name" when empty.
    void Deselect();
    // Empties the slot (its player was deleted).
    void Clear();
    bool IsEditing() const { return editing_; }
    int GetIndex() const { return index_; }

    bool WantsFocus() override { return typing_; }
    void KeyChar(int character) override;
    void KeyDown(int key) override;

    std::string name;
    bool empty;

private:
    void showText();

    PlayerSelectMenu* owner_;
    int index_;
    bool editing_ = false;
    bool typing_ = false;
};

class PlayerSelectMenu : public Menu {
public:
    static constexpr int kSlotCount = 8;

    PlayerSelectMenu();

    // Pressing a slot that is not the selected one.
    void SelectSlot(int index);
    // The slot's OK button or Enter.
    void AcceptEdit(int index);
    // Stores and selects the selected slot's player and shows the three
    // buttons, or hides them when no named slot is selected.
    void RefreshButtons();
    // The delete confirmation's OK: the selected slot is cleared.
    void DeleteSelectedProfile();

    int GetSelected() const { return selected_; }
    ProfileNameWidget* Slot(int index) const { return slots_[index]; }
    ButtonWidget* OkButton(int index) const { return okButtons_[index]; }
    ButtonWidget* MenuButton() const { return menuButton_; }
    ButtonWidget* DeleteButton() const { return deleteButton_; }
    ButtonWidget* PlayButton() const { return playButton_; }

    void ButtonPressed(int id) override;
    void ButtonDepressed(int id) override;

protected:
    bool hasContent() const override { return true; }
    void drawImage(Graphics& graphics) override;

private:
    ButtonWidget* newButton(const std::string& name, float centreX, float top);
    int slotOf(int id) const;
    int okButtonOf(int id) const;
    void focusMenu();

    std::array<ProfileNameWidget*, kSlotCount> slots_{};
    std::array<ButtonWidget*, kSlotCount> okButtons_{};
    ButtonWidget* menuButton_ = nullptr;
    ButtonWidget* deleteButton_ = nullptr;
    ButtonWidget* playButton_ = nullptr;
    int selected_ = -1;
};

}  // namespace tilvora
