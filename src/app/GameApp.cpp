// The game-level application object.
#include "app/GameApp.h"

#include "app/AudioStandIn.h"
#include "platform/WindowSystem.h"

#include <cstdio>

namespace tilvora {

GameApp::GameApp(const std::string& product, const std::string& version, int screenWidth, int screenHeight,
                 AppPlatform platform)
    : SorviAppBase(std::move(platform))
{
    productName = product;
    windowTitle = product;
    productVersion = version;
    width = screenWidth;
    height = screenHeight;
    companyName = "Brimko";
    voiceVolume = 0.85;
    ambienceVolume = 0.85;
    pauseOnFocusLoss = true;
    showCompanyLogo = !screenSaverMode;
}

GameApp::~GameApp()
{
    if (!quitting)
        Quit();
    voiceChannel_.reset();
    ambienceChannel_.reset();
}

void GameApp::Init()
{
    SorviAppBase::Init();
    if (quitting)
        return;
    voiceChannel_ = NewMusicInterface();
    ambienceChannel_ = NewMusicInterface();
    ApplyChannelVolumes();
    if (music_)
        music_->SetVolume(1.0);
    // The asset catalogue's start-up pass, the custom cursor images and the
    // counting of fonts and animations join here as those parts arrive.
    loadingStepsTotal = ExtraLoadingSteps() + 1;
}

void GameApp::OnLoadingFinished()
{
    gameLoaded = true;
}

void GameApp::LoadResourcesInBackground()
{
    // The asset catalogue's loading pass, the fonts, the constants and the
    // animation library load here as those parts arrive.
    ApplyVolumes();
    AdvanceLoadingStep();
}

void GameApp::WriteSettingsAttributes(std::string& out)
{
    std::string base;
    SorviAppBase::WriteSettingsAttributes(base);
    char voice[32];
    std::snprintf(voice, sizeof voice, "voice=\"%d\" ", static_cast<int>(voiceVolume * 100.0 + 1e-9));
    out = voice + base;
}

void GameApp::OnElementStart(const std::string& name)
{
    SorviAppBase::OnElementStart(name);
    if (name != "settings")
        return;
    voiceVolume = GetAttributeInt("voice") / 100.0;
    ambienceVolume = GetAttributeInt("sfx") / 100.0;
}

void GameApp::ApplyChannelVolumes()
{
    bool muted = IsMuted();
    if (voiceChannel_)
        voiceChannel_->SetVolume(muted ? 0.0 : voiceVolume);
    if (ambienceChannel_)
        ambienceChannel_->SetVolume(muted ? 0.0 : ambienceVolume);
}

void GameApp::Mute()
{
    SorviAppBase::Mute();
    ApplyChannelVolumes();
    if (voiceChannel_)
        voiceChannel_->PauseAll();
    if (ambienceChannel_)
        ambienceChannel_->PauseAll();
}

void GameApp::Unmute()
{
    SorviAppBase::Unmute();
    if (muteCount == 0) {
        if (voiceChannel_)
            voiceChannel_->ResumeAll();
        if (ambienceChannel_)
            ambienceChannel_->ResumeAll();
    }
    ApplyChannelVolumes();
}

void GameApp::OnFocusLost()
{
    ApplyMouseSpeed(true);
    if (previewParent != 0 || !pauseOnFocusLoss)
        return;
    pauseCount += 1;
    cursorKind = 0;
    RefreshCursor();
}

void GameApp::OnFocusGained()
{
    ApplyMouseSpeed(false);
    if (pauseCount > 0)
        pauseCount -= 1;
}

void GameApp::Quit()
{
    bool wasQuitting = quitting;
    SorviAppBase::Quit();
    if (wasQuitting || !quitting)
        return;
    if (voiceChannel_)
        voiceChannel_->StopAll();
    if (ambienceChannel_)
        ambienceChannel_->StopAll();
}

void GameApp::PauseMusicChannel()
{
    if (music_)
        music_->PauseAll();
}

void GameApp::ResumeMusicChannel()
{
    if (music_) {
        music_->SetVolume(IsMuted() ? 0.0 : musicVolume);
        music_->ResumeAll();
    }
}

}  // namespace tilvora
