// The splash pictures and the title screen.
#include "app/OpeningScreens.h"

#include "app/GameApp.h"
#include "platform/Paths.h"
#include "puzzle/ProfileManager.h"
#include "render/Assets.h"
#include "render/Color.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/ButtonWidget.h"
#include "screens/ScreenFlow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tilvora {

// ---- Splash ----------------------------------------------------------------------

DistributorScreen::DistributorScreen(std::unique_ptr<Image> picture, int screenWidth, int screenHeight,
                                     std::function<void()> onEnd)
    : OpeningScreen(screenWidth, screenHeight, std::move(onEnd)), picture_(std::move(picture))
{
    // Tests the member, since the parameter has been moved from. A missing or empty picture leaves
    // the layout at its defaults and avoids dividing by zero below.
    if (!picture_ || picture_->GetWidth() <= 0 || picture_->GetHeight() <= 0)
        return;
    const float imageWidth = static_cast<float>(picture_->GetWidth());
    const float imageHeight = static_cast<float>(picture_->GetHeight());
    // The smaller ratio fits the whole picture in. On 1024 x 768 a 640 x 400 picture has ratios
    // 1.6 and 1.92, so it is drawn at 1024 x 640 with 64 pixels left above and below.
    const float scale = std::min(static_cast<float>(w_) / imageWidth, static_cast<float>(h_) / imageHeight);
    pictureWidth = imageWidth * scale;
    pictureHeight = imageHeight * scale;
    pictureX = (static_cast<float>(w_) - pictureWidth) / 2.0f;
    pictureY = (static_cast<float>(h_) - pictureHeight) / 2.0f;
    // Rounded before comparing, so a tiny floating-point shortfall does not count as an uncovered
    // border.
    fillWhite = std::lround(pictureWidth) < w_ || std::lround(pictureHeight) < h_;
}

// Defined here, where Image is a complete type, as the unique_ptr needs to delete it.
DistributorScreen::~DistributorScreen() = default;

void DistributorScreen::Update()
{
    DynamicWidget::Update();
    if (Ended())
        return;
    updates_ += 1;
    if (updates_ >= kShownUpdates)
        end();
}

void DistributorScreen::MouseDown(float mouseX, float mouseY, int code)
{
    Menu::MouseDown(mouseX, mouseY, code);
    // Clicks in the first updates are ignored. A click after the time has run out does no harm, as
    // end() acts only once.
    if (updates_ > kClickableAfter)
        end();
}

void DistributorScreen::Draw(Graphics& graphics)
{
    if (fillWhite) {
        graphics.SetColor(Color::White());
        graphics.FillRect(0, 0, w_, h_);
    }
    if (picture_)
        graphics.DrawImageScaled(picture_.get(), pictureX, pictureY, pictureWidth, pictureHeight);
}

// ---- Title -----------------------------------------------------------------------

TitleScreen::TitleScreen(Image* background, GameApp& app) : Menu(background, false, false), app_(app)
{
    Resize(0.0f, 0.0f, app.width, app.height);
}

TitleScreen::~TitleScreen()
{
    // Cleared only if it still names this screen; the application may have dropped or replaced it
    // already.
    if (app_.titleScreen == this)
        app_.titleScreen = nullptr;
}

MyTitleScreen::MyTitleScreen(GameApp& app) : TitleScreen(tilvora::GetImage("TitleBackground"), app)
{
    logo_ = tilvora::GetImage("GameLogo");
    barBase_ = tilvora::GetImage("Loadingbar_base");
    barTop_ = tilvora::GetImage("Loadingbar_Top");
}

int MyTitleScreen::LoadingBarWidth(double progress) const
{
    if (!barTop_)
        return 0;
    progress = std::clamp(progress, 0.0, 1.0);
    return static_cast<int>(static_cast<double>(barTop_->GetWidth()) * progress);
}

void MyTitleScreen::LoadingFinished()
{
    // The button doubles as the sign that loading is done: its presence hides the bar, stops the
    // progress checks and lets Play go ahead.
    if (playButton_)
        return;
    playButton_ = new ButtonWidget(0.0f, 0.0f, "play_game_btn", "", false);
    playButton_->buttonId = kPlayButtonId;
    playButton_->buttonListener = this;
    // Centred on the middle of the width and three quarters of the height, the same point as the
    // loading bar it replaces: 512, 576 on 1024 x 768.
    playButton_->Move(static_cast<float>(width / 2 - playButton_->GetWidth() / 2),
                      static_cast<float>(height * 3 / 4 - playButton_->GetHeight() / 2));
    AddWidget(playButton_);
    MarkDirty();
    // For the start-up measurements (bench/app_process.py).
    char line[64];
    std::snprintf(line, sizeof line, "Play Button Time: %d\r\n", static_cast<int>(app_.NowMs() - app_.startTick));
    DebugOutput(line);
}

void MyTitleScreen::Update()
{
    DynamicWidget::Update();
    if (playButton_)
        return;
    // Compared with the width last drawn, so progress too small to move the bar by a pixel asks
    // for no redraw.
    const int shown = LoadingBarWidth(app_.GetLoadingProgress());
    if (shown != shownBarWidth_)
        MarkDirty();
}

void MyTitleScreen::Draw(Graphics& graphics)
{
    TitleScreen::Draw(graphics);
    if (logo_)
        graphics.DrawImage(logo_, (width - logo_->GetWidth()) / 2, height * 3 / 8 - logo_->GetHeight() / 2);
    if (playButton_ || !barBase_)
        return;
    const int barX = (width - barBase_->GetWidth()) / 2;
    const int barY = height * 3 / 4 - barBase_->GetHeight() / 2;
    graphics.DrawImage(barBase_, barX, barY);
    // Progress is read again, as it may have moved on since Update; what is really drawn is what
    // gets remembered.
    const int shown = LoadingBarWidth(app_.GetLoadingProgress());
    shownBarWidth_ = shown;
    if (barTop_ && shown >= 1)
        graphics.DrawImageCel(barTop_, static_cast<float>(barX), static_cast<float>(barY),
                              FRect(0.0f, 0.0f, static_cast<float>(shown), static_cast<float>(barTop_->GetHeight())));
}

void MyTitleScreen::ButtonDepressed(int id)
{
    if (playButton_ && id == playButton_->GetId())
        Play();
}

// With a player on the list the board opens directly. Otherwise the name entry opens first and its
// callback goes on to the board.
void MyTitleScreen::Play()
{
    if (!playButton_)
        return;  // not before loading is done
    ScreenFlow& flow = CurrentScreenFlow();
    ProfileManager* profiles = flow.Profiles();
    if (profiles && profiles->GetUsedProfileCount() > 0) {
        Remove();
        app_.CreateBoard();
        return;
    }
    // The callback runs later, when this screen may be gone, so it holds the application itself.
    // The title pointer is only compared until the application confirms it still has that screen,
    // which the destructor would have cleared.
    GameApp* app = &app_;
    flow.OpenEnterName([app, title = this] {
        // The title screen is still under the name entry.
        if (app->titleScreen == title)
            title->Remove();
        // Comes after the removal, because creating the board may forget titleScreen, and the
        // comparison above would then fail.
        app->CreateBoard();
    });
}

}  // namespace tilvora
