// The game-level application object.
#include "app/GameApp.h"

#include "audio/GameAudio.h"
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
}

void GameApp::Init()
{
    SorviAppBase::Init();
    if (quitting)
        return;
    ApplyChannelVolumes();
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
    // The audio service sends 0 while it is muted.
    if (!GetAudio())
        return;
    GetAudio()->SetVoiceVolume(voiceVolume);
    GetAudio()->SetAmbienceVolume(ambienceVolume);
}

StreamMusicInterface* GameApp::GetVoiceChannel() const
{
    return GetAudio() ? &GetAudio()->VoiceChannel() : nullptr;
}

StreamMusicInterface* GameApp::GetAmbienceChannel() const
{
    return GetAudio() ? &GetAudio()->AmbienceChannel() : nullptr;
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

void GameApp::PauseMusicChannel()
{
    if (GetAudio())
        GetAudio()->PauseMusicChannel();
}

void GameApp::ResumeMusicChannel()
{
    if (GetAudio())
        GetAudio()->ResumeMusicChannel();
}

}  // namespace tilvora
