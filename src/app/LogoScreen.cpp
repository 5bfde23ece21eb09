// The company logo screen.
#include "app/LogoScreen.h"

#include "files/FatalMessage.h"
#include "render/Assets.h"
#include "render/Color.h"
#include "render/Graphics.h"
#include "render/Image.h"

#include <algorithm>
#include <utility>

namespace tilvora {

namespace {

// Runs the logo animation as a chain of flags between the letters, the ball and the screen. A
// letter that comes to rest sets settled, and the screen answers by dropping the next one; the
// first to settle also brings in the ball. The ball sets landed when it touches down, and the
// screen tilts the letter beneath it. Widgets move first in a fractional update and the screen
// reads their flags afterwards, clearing each one it acts on, while whole updates count the squash
// and the time to the end.
constexpr float kGravity = 0.1f;
constexpr const char* kLetterImages[LogoScreen::kLetterCount] = {"B", "R", "I", "M", "K"};
// Left edges relative to the middle of the screen: at a width of 1024 the first letter stands at
// 512 - 270 = 242.
constexpr float kLetterOffsets[LogoScreen::kLetterCount] = {-270.0f, -182.0f, -98.0f, -7.0f, 84.0f};
// Updates for which each squashed cel is shown, by landing; a squash lasts three times as long, so
// 18, 21 and 15 updates.
constexpr int kCelDurations[3] = {6, 7, 5};

void play(const std::function<void(const std::string&)>& playSound, const char* name)
{
    if (playSound)
        playSound(name);
}

}  // namespace

// ---- Letters ---------------------------------------------------------------------

LogoLetter::LogoLetter(float atX, float atY, Image* image) : PassiveWidget(atX, atY, image, false) {}

void LogoLetter::StartFalling(float target)
{
    falling = true;
    targetY = target;
    velocity = 12.0f;
    spring = 0.4f;
    play(playSound, "whoosh");
}

// The target moves down by targetGrowth from where the letter rested, and the ball's distance from
// the letter's top is kept so that UpdateF can carry it along.
void LogoLetter::Tilt(Image* tilted, float dx, float targetGrowth, float startVelocity, LogoBall& ball)
{
    if (tilted)
        SetImage(tilted);
    Move(GetX() + dx, GetY());
    targetY += targetGrowth;
    falling = true;
    velocity = startVelocity;
    spring = 0.04f;
    rider = &ball;
    riderOffset = ball.GetY() - GetY();
}

// Moves in two phases. Falling, the letter gains speed until its top reaches the target. Past it,
// the spring changes the velocity by the overshoot: 10 pixels below with a spring of 0.4 takes 4
// off the velocity per update, so the letter slows, turns and rises. On coming back above the
// target it is set exactly there and stops.
void LogoLetter::UpdateF(double fraction)
{
    if (velocity == 0.0f)
        return;
    const float f = static_cast<float>(fraction);
    float top = GetY() + f * velocity;
    if (falling) {
        if (top >= targetY)
            falling = false;
        else
            velocity += f * kGravity;
    } else if (top < targetY) {
        top = targetY;
        velocity = 0.0f;
        // A letter carrying the ball does not report settling again, or the screen would drop the
        // next letter a second time.
        settled = rider == nullptr;
    } else {
        velocity += (targetY - top) * f * spring;
    }
    Move(GetX(), top);
    if (rider)
        rider->SetTop(top + riderOffset);
}

// ---- Ball ------------------------------------------------------------------------

LogoBall::LogoBall(float atX, float atY, Image* image, const std::array<float, 3>& landingHeights)
    : PassiveWidget(atX, atY, image, false), landings(landingHeights)
{
}

void LogoBall::SetTop(float top)
{
    Move(GetX(), top);
}

// While squashed the ball drifts at half its horizontal speed and keeps its height, unless a
// letter carries it through SetTop. Zero horizontal velocity means it has come to rest.
void LogoBall::UpdateF(double fraction)
{
    if (velocityX == 0.0f)
        return;
    const float f = static_cast<float>(fraction);
    float left = GetX() + f * velocityX * (Squashing() ? 0.5f : 1.0f);
    float top = GetY();
    if (!Squashing()) {
        top += f * velocityY;
        velocityY += f * kGravity;
        // The ball must be on its way down: it starts 350 below the middle, already past the first
        // landing height of 101 above it, and would otherwise land at once. Its first rise is
        // about 9.6 x 9.6 / 0.2 = 461 pixels, just enough to clear that height.
        if (velocityY > 0.0f && landingCount < 3 && top >= landings[landingCount]) {
            squash = 0;
            landed = true;
            celDuration = kCelDurations[landingCount];
            // Only the last landing stops the ball. The first two leave velocityY as it is,
            // because the screen hands it to the letter as the speed of the tilt.
            if (landingCount == 2) {
                top = landings[2];
                velocityX = 0.0f;
                velocityY = 0.0f;
            }
            play(playSound, landingCount < 2 ? "bounce" : "land");
            landingCount += 1;
        }
    }
    Move(left, top);
}

void LogoBall::Update()
{
    if (!Squashing())
        return;
    squash += 1;
    if (squash % celDuration == 0)
        MarkDirty();
    if (squash < 3 * celDuration)
        return;
    // The squash is over and the ball leaves with the speed for its next hop. After the third
    // landing neither case applies and it stays where it is.
    squash = -1;
    MarkDirty();
    if (landingCount == 1) {
        velocityX = 2.76f;
        velocityY = -2.8f;
    } else if (landingCount == 2) {
        velocityX = 1.98f;
        velocityY = -3.4f;
    }
}

// Cel 0 is the ball in flight or at rest. With a duration of 6, squash 0 to 5 gives cel 1, 6 to 11
// cel 2 and 12 to 17 cel 1 again.
int LogoBall::DrawnCel() const
{
    return Squashing() ? (squash / celDuration) % 2 + 1 : 0;
}

void LogoBall::Draw(Graphics& graphics)
{
    if (Image* image = GetImage())
        graphics.DrawImage(image, 0, 0, DrawnCel());
}

// ---- Screen ----------------------------------------------------------------------

LogoScreen::LogoScreen(int screenWidth, int screenHeight, std::function<void()> onEnd,
                       std::function<void(const std::string&)> playSound)
    : OpeningScreen(screenWidth, screenHeight, std::move(onEnd)), playSound_(std::move(playSound))
{
    createdBy_ = tilvora::GetImage("createdby");
    trail_ = tilvora::GetImage("Trail");
    trademark_ = tilvora::GetImage("BrimkoTM");
    for (int i = 0; i < kLetterCount; ++i) {
        // All letters wait 550 pixels above their resting place; only the first is set falling
        // here.
        letters_[i] = new LogoLetter(static_cast<float>(w_ / 2) + kLetterOffsets[i], static_cast<float>(h_ / 2 - 550),
                                     tilvora::GetImage(kLetterImages[i]));
        letters_[i]->playSound = playSound_;
        AddWidget(letters_[i]);
    }
    letters_[0]->StartFalling(static_cast<float>(h_ / 2));
}

void LogoScreen::UpdateFAll(ModalFlags& flags, double fraction)
{
    // The screen looks at its letters and ball after they have moved.
    Menu::UpdateFAll(flags, fraction);
    if (Ended() || IsPaused())
        return;
    // The last letter has no successor, so its flag is not looked at.
    for (int i = 0; i + 1 < kLetterCount; ++i) {
        if (!letters_[i]->settled)
            continue;
        // Cleared at once, so the next letter is started a single time.
        letters_[i]->settled = false;
        letters_[i + 1]->StartFalling(static_cast<float>(h_ / 2));
        if (i == 0 && !ball_) {
            Image* image = tilvora::GetImage("Ball");
            // DrawnCel goes up to 2, so three columns are needed. Without a usable image the ball
            // still moves and lands but draws nothing.
            if (image && image->columns < 3) {
                ShowFatalMessage("Ball image needs 3 columns specified");
                image = nullptr;
            }
            const float middle = static_cast<float>(h_ / 2);
            ball_ = new LogoBall(static_cast<float>(w_ / 2 - 740), middle + 350.0f, image,
                                 {middle - 101.0f, middle - 102.0f, middle + 4.0f});
            ball_->playSound = playSound_;
            AddWidget(ball_);
        }
    }
    if (!ball_ || !ball_->landed)
        return;
    ball_->landed = false;
    // The ball has already raised landingCount, so 1 is the first landing. The third tilts
    // nothing.
    if (ball_->landingCount == 1)
        letters_[1]->Tilt(tilvora::GetImage("R_Tilt"), -4.0f, 5.0f, ball_->velocityY, *ball_);
    else if (ball_->landingCount == 2)
        letters_[3]->Tilt(tilvora::GetImage("M_Tilt"), -6.0f, 17.0f, ball_->velocityY, *ball_);
}

void LogoScreen::Update()
{
    DynamicWidget::Update();
    if (Ended())
        return;
    // Tested before counting: 500 updates are counted and the next one ends the screen.
    if (updates_ >= kEndUpdates) {
        end();
        return;
    }
    updates_ += 1;
}

void LogoScreen::MouseDown(float mouseX, float mouseY, int code)
{
    Menu::MouseDown(mouseX, mouseY, code);
    if (code == 1 || code == 2)
        end();
}

void LogoScreen::Draw(Graphics& graphics)
{
    graphics.SetColor(Color::White());
    graphics.FillRect(0, 0, w_, h_);
    if (createdBy_)
        graphics.DrawImage(createdBy_, (w_ - createdBy_->GetWidth()) / 2, h_ / 2 - 130);
    if (!ball_)
        return;
    const float ballWidth = static_cast<float>(ball_->GetWidth());
    const float ballHeight = static_cast<float>(ball_->GetHeight());
    const float centreX = ball_->GetX() + ballWidth / 2.0f;
    const float centreY = ball_->GetY() + ballHeight / 2.0f;
    const float left = static_cast<float>(w_ / 2 - 229);
    const float top = static_cast<float>(h_ / 2 - 73);
    // The turn lies 179 + 229 = 408 pixels right of the trail's left edge, which is where the
    // source columns are split below.
    const float turn = static_cast<float>(w_ / 2 + 179);
    if (trail_ && centreX > left) {
        const float trailWidth = static_cast<float>(trail_->GetWidth());
        const float trailHeight = static_cast<float>(trail_->GetHeight());
        if (centreX <= turn) {
            // Up to the turn the trail is uncovered as far as the ball's centre: 100 pixels past
            // the left edge shows 100 columns, and never more than the image has.
            const float shown = std::min(centreX - left, trailWidth);
            graphics.DrawImageCel(trail_, left, top, FRect(0.0f, 0.0f, shown, trailHeight));
        } else {
            graphics.DrawImageCel(trail_, left, top, FRect(0.0f, 0.0f, std::min(408.0f, trailWidth), trailHeight));
            // Beyond the turn the first 408 columns are shown whole, and the rest are uncovered
            // downwards to the height of the ball's centre.
            const float down = std::min(trailHeight, centreY - top);
            if (trailWidth > 408.0f && down > 0.0f)
                graphics.DrawImageCel(trail_, turn, top, FRect(408.0f, 0.0f, trailWidth - 408.0f, down));
        }
    }
    // Horizontal velocity is zero only after the last landing, so the mark appears once the ball
    // is at rest.
    if (trademark_ && ball_->velocityX == 0.0f)
        graphics.DrawImageF(trademark_, ball_->GetX() + ballWidth - 15.0f,
                            ball_->GetY() + ballHeight - static_cast<float>(trademark_->GetHeight()) - 5.0f);
}

}  // namespace tilvora
