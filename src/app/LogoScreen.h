// The company logo: five letters fall into place one after another, a ball
// bounces in over two of them, tilting each, and comes to rest at the end
// of the name while a trail is revealed behind it. Ends on a left click or
// after 500 updates.
//
// Positions are top-left corners in logical pixels; velocities are pixels
// per update. Motion is integrated in the fractional updates with the
// elapsed time f in updates: f x velocity is added to a position and
// f x 0.1 to a falling velocity.
#pragma once

#include "app/OpeningScreen.h"
#include "widgets/PassiveWidget.h"

#include <array>
#include <functional>
#include <string>

namespace tilvora {

class LogoBall;

class LogoLetter : public PassiveWidget {
public:
    LogoLetter(float atX, float atY, Image* image);

    // Falls towards targetY from where it is, with a whoosh.
    void StartFalling(float targetY);
    // Falls with the given velocity and spring constant, the ball riding on
    // it at its present offset.
    void Tilt(Image* tilted, float dx, float targetGrowth, float velocity, LogoBall& rider);

    void UpdateF(double fraction) override;

    bool falling = false;
    bool settled = false;  // just settled; the screen clears it
    float targetY = 0.0f;
    float velocity = 0.0f;
    float spring = 0.0f;
    LogoBall* rider = nullptr;
    float riderOffset = 0.0f;
    std::function<void(const std::string&)> playSound;
};

class LogoBall : public PassiveWidget {
public:
    // atX, atY: the start; landing heights: the tops at which the three
    // landings happen.
    LogoBall(float atX, float atY, Image* image, const std::array<float, 3>& landingHeights);

    void UpdateF(double fraction) override;
    void Update() override;
    void Draw(Graphics& graphics) override;

    bool Squashing() const { return squash >= 0; }
    int DrawnCel() const;
    void SetTop(float top);

    float velocityX = 4.41f;
    float velocityY = -9.6f;
    std::array<float, 3> landings{};
    int squash = -1;   // updates into the squash; -1 when not squashing
    int landingCount = 0;
    int celDuration = 6;
    bool landed = false;  // just landed; the screen clears it
    std::function<void(const std::string&)> playSound;
};

class LogoScreen : public OpeningScreen {
public:
    static constexpr int kLetterCount = 5;
    static constexpr int kEndUpdates = 500;

    // onEnd runs once, after the screen has removed itself. Sounds go to
    // playSound (by catalogue name).
    LogoScreen(int screenWidth, int screenHeight, std::function<void()> onEnd,
               std::function<void(const std::string&)> playSound);

    void UpdateFAll(ModalFlags& flags, double fraction) override;
    void Update() override;
    void Draw(Graphics& graphics) override;
    void MouseDown(float mouseX, float mouseY, int code) override;

    LogoLetter& Letter(int index) { return *letters_[index]; }
    LogoBall* Ball() const { return ball_; }
    int Updates() const { return updates_; }

private:
    std::function<void(const std::string&)> playSound_;
    Image* createdBy_ = nullptr;
    Image* trail_ = nullptr;
    Image* trademark_ = nullptr;
    std::array<LogoLetter*, kLetterCount> letters_{};
    LogoBall* ball_ = nullptr;
    int updates_ = 0;
};

}  // namespace tilvora
