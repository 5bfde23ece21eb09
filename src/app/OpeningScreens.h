// The screens between the logo and the game board: the distributor's splash
// pictures and the title screen, which shows the loading bar until the
// loading thread is done and then the play button.
#pragma once

#include "app/OpeningScreen.h"
#include "script/Menu.h"

#include <functional>
#include <memory>

namespace tilvora {

class ButtonWidget;
class GameApp;

// One splash picture, fitted into the screen keeping its proportions and
// centred, on white when it leaves part of the screen free. Continues after
// 400 updates, or on a click after more than 100.
class DistributorScreen : public OpeningScreen {
public:
    static constexpr int kShownUpdates = 400;
    static constexpr int kClickableAfter = 100;

    // Owns the picture; onEnd runs once, after the screen removed itself.
    DistributorScreen(std::unique_ptr<Image> picture, int screenWidth, int screenHeight,
                      std::function<void()> onEnd);
    ~DistributorScreen() override;

    void Update() override;
    void Draw(Graphics& graphics) override;
    void MouseDown(float mouseX, float mouseY, int code) override;

    // Where the picture goes, and whether white fills the rest.
    float pictureX = 0, pictureY = 0, pictureWidth = 0, pictureHeight = 0;
    bool fillWhite = false;
    int Updates() const { return updates_; }

private:
    std::unique_ptr<Image> picture_;
    int updates_ = 0;
};

// The loading screen shown while the game loads: a menu over a background.
class TitleScreen : public Menu {
public:
    TitleScreen(Image* background, GameApp& app);
    ~TitleScreen() override;

    // The loading thread is done (told once).
    virtual void LoadingFinished() {}

protected:
    GameApp& app_;
};

// The game's title: the logo, the loading bar with the real progress, and
// once loading is done the play button, which leads to the game board, or
// to the name entry when no player exists yet.
class MyTitleScreen : public TitleScreen {
public:
    static constexpr int kPlayButtonId = 1;

    explicit MyTitleScreen(GameApp& app);

    void LoadingFinished() override;
    // Redraws when the loading bar grows.
    void Update() override;
    void Draw(Graphics& graphics) override;
    void ButtonDepressed(int id) override;

    ButtonWidget* PlayButton() const { return playButton_; }
    // The loading bar's visible width for a progress (whole pixels).
    int LoadingBarWidth(double progress) const;
    // The play button's action.
    void Play();

private:
    Image* logo_ = nullptr;
    Image* barBase_ = nullptr;
    Image* barTop_ = nullptr;
    ButtonWidget* playButton_ = nullptr;
    int shownBarWidth_ = -1;
};

}  // namespace tilvora
