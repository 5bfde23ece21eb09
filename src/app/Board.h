// The game board: a widget over the whole logical screen that stays while
// the game's menus come and go. It keeps the current player's play clock,
// covers everything with the pause overlay while the game is paused, logs
// the play time when it goes, and leads to the main menu and away from it.
#pragma once

#include "widgets/Widget.h"

#include <string>

namespace tilvora {

class BasicPlayerState;
class GameApp;
class PlayerState;

class Board : public Widget {
public:
    explicit Board(GameApp& app);
    ~Board() override;

    // One game update: the play clock.
    void Update() override;
    // The pause overlay, while paused.
    void Draw(Graphics& graphics) override;
    // Leaving the tree writes the play time to the log.
    void RemovedFromManager(WidgetManager* oldManager) override;

    // A paused board is drawn in front of everything and takes the mouse.
    void SetPaused(bool paused);
    bool IsPausedBoard() const { return paused_; }

    virtual void ShowMainMenu();
    virtual void LeaveMainMenu();
    virtual PlayerState* CurrentPlayer();

protected:
    GameApp& app_;

private:
    bool paused_ = false;
    bool playTimeLogged_ = false;
};

// The game's board.
class MyBoard : public Board {
public:
    explicit MyBoard(GameApp& app) : Board(app) {}
};

// One hundredth of a second more on the player's clock: the hundredths wrap
// into minutes at 6000 and the minutes into hours at 60.
void AdvancePlayClock(BasicPlayerState& player);

// "Total play time: h:mm:ss".
std::string PlayTimeLine(const BasicPlayerState& player);

}  // namespace tilvora
