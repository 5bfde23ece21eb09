// The confirmation dialogs of the front end, each with its localised title
// and text and the names of its two buttons.
#pragma once

#include "script/DialogMenu.h"

namespace tilvora {

class PlayerSelectMenu;

// Back to the main menu from a running game: every sound stops and every
// shown menu closes.
class ConfirmMainMenu : public ShadedConfirmMenu {
public:
    explicit ConfirmMainMenu(Menu* coveredMenu);
    void Confirm() override;
};

class ConfirmQuitMenu : public ShadedConfirmMenu {
public:
    ConfirmQuitMenu();
    void Confirm() override;
};

// Deleting a player: the asking player selection deletes its selected
// profile on OK.
class ConfirmDeleteMenu : public ShadedConfirmMenu {
public:
    ConfirmDeleteMenu(const std::string& playerName, PlayerSelectMenu* asker);
    ~ConfirmDeleteMenu() override;
    void Confirm() override;
    void WidgetRemoved(int id) override;

private:
    PlayerSelectMenu* asker_;
};

// Back to the puzzle selection of a set (the bonus list's wording in mode 1,
// the map's otherwise): every sound stops and every shown menu closes.
class ConfirmPuzzleSelectMenu : public ShadedConfirmMenu {
public:
    ConfirmPuzzleSelectMenu(int mode, int set, Menu* coveredMenu);
    void Confirm() override;

    const int mode;
    const int set;
};

// After the story: yes plays the tutorial puzzle; no skips the introductory
// set and goes to the first set of the map.
class ConfirmTutorialMenu : public ShadedConfirmMenu {
public:
    ConfirmTutorialMenu();
    void Confirm() override;
    void DoAction(const std::string& action, const std::string& parameter, int object) override;

private:
    void skipTutorial();
    bool answered_ = false;
};

}  // namespace tilvora
