// The game-level application object.
#include "app/GameApp.h"

#include "app/Board.h"
#include "app/LogoScreen.h"
#include "app/OpeningScreens.h"
#include "app/GameData.h"
#include "audio/CatalogueAudio.h"
#include "script/ButtonWidget.h"
#include "audio/GameAudio.h"
#include "render/Assets.h"
#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "render/Fonts.h"
#include "render/GLInterface.h"
#include "render/ImageFont.h"
#include "script/AnimationLibrary.h"
#include "script/Constants.h"
#include "script/Menu.h"
#include "script/ScriptShaders.h"
#include "widgets/WidgetManager.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/WindowSystem.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace {
// Carries a game from start-up through its opening to the running state, on top of the base
// application. Init counts the loading steps, and LoadResourcesInBackground later reports them
// through AdvanceLoadingStep. The opening screens advance on their own meanwhile, so loading may
// end before or after the title screen appears; gameLoaded covers both orders. Blend shaders
// belong to shaders_ and are lent as plain pointers to the draw modes and the script commands. The
// player name and the log each have a lock, because the loading thread uses them too.
const char* const kBlendShaders[] = {"multiply", "overlay", "softlight"};
}  // namespace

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
    // A screen saver start goes straight to the title screen, since ShowFirstScreen skips the
    // splash pictures together with the logo.
    showCompanyLogo = !screenSaverMode;
    SetMenuHost(this);
    SetOptionsHost(&optionsHost_);
}

GameApp::~GameApp()
{
    if (!quitting)
        Quit();
    // The host is cleared only while it is still this object, so another host installed in the
    // meantime stays in place.
    if (&CurrentMenuHost() == this)
        SetMenuHost(nullptr);
    if (&CurrentOptionsHost() == &optionsHost_)
        SetOptionsHost(nullptr);
    // Fonts and catalogue go while the device layer and the audio they
    // used still exist, and never under a running loader.
    WaitForLoadingThread();
    ReleaseAssetsAndFonts();
    // The draw modes and the script registry hold plain pointers into shaders_, so both are reset
    // before the map frees the shaders. The mode minus Multiply is the index into kBlendShaders:
    // Overlay is mode 3 and Multiply 2, which gives entry 1, "overlay". The table must keep the
    // order of the modes.
    for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode) {
        SetCompositeShader(mode, nullptr);
        RegisterScriptShader(kBlendShaders[mode - DrawMode::Multiply], nullptr);
    }
    shaders_.clear();   // while the device layer still exists
}

void GameApp::AfterDisplayInit()
{
    SorviAppBase::AfterDisplayInit();
    // Made once (a new device loads them again on their next use); one the
    // device could not make before is tried again.
    for (int mode = DrawMode::Multiply; mode <= DrawMode::SoftLight; ++mode) {
        const std::string name = kBlendShaders[mode - DrawMode::Multiply];
        Shader* shader = FindShader(name);
        if (!shader) {
            std::unique_ptr<Shader> made = Shader::CreateShader(name);
            shader = made.get();
            if (made)
                shaders_[name] = std::move(made);
        }
        // Runs for a shader that could not be made as well; the null pointer then replaces
        // whatever the mode held before.
        SetCompositeShader(mode, shader);
        RegisterScriptShader(name, shader);  // the "shader" command names them too
    }
}

Shader* GameApp::FindShader(const std::string& name) const
{
    auto found = shaders_.find(name);
    return found == shaders_.end() ? nullptr : found->second.get();
}

void GameApp::TickFrame()
{
    if (GameAudio* audio = GetAudio())
        audio->Player().Update();
    SorviAppBase::TickFrame();
}

namespace {

// System values that only name the platform. This build runs on Linux, so
// "windows" is false and "linux" is answered too.
constexpr std::pair<const char*, bool> platformFlags[] = {
    {"debug", false}, {"windows", false}, {"linux", true}, {"mac", false},
    {"ios", false}, {"appstore_enabled", false}, {"gamecenter_available", false},
};

}  // namespace

// Live values are answered first, then the fixed platform table. Without a display
// "support_shader" is false.
ScriptValue GameApp::GetSystemValue(const std::string& name)
{
    if (name == "support_shader") {
        GLInterface* display = GetDisplay();
        return ScriptValue(display != nullptr && display->ShadersSupported());
    }
    if (name == "mouse_x")
        return ScriptValue(mouseX);
    if (name == "mouse_y")
        return ScriptValue(mouseY);
    for (const auto& [flagName, value] : platformFlags)
        if (name == flagName)
            return ScriptValue(value);
    return ScriptValue(std::string());
}

std::string GameApp::GetPlayerName() const
{
    // The result is copied while the lock is held, so a change from the other thread cannot touch
    // the caller's string.
    std::lock_guard<std::mutex> guard(playerNameLock_);
    return playerName_;
}

void GameApp::SetPlayerName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(playerNameLock_);
    playerName_ = name;
}

void GameApp::Init()
{
    SorviAppBase::Init();
    // The base start-up may already have decided to quit; the code below dereferences the audio
    // service and must not run then.
    if (quitting)
        return;
    ApplyChannelVolumes();
    // The catalogue loads sounds and tracks through the audio service and
    // moves the loading bar; fonts take their glyph sheets from it.
    catalogueAudio_ = std::make_unique<CatalogueAudio>(*GetAudio());
    InstallAssetServices(catalogueAudio_.get(), [this]() { AdvanceLoadingStep(); });
    Assets startup(true);
    // The custom cursors come from the start-up images; a missing one keeps
    // the system cursor of its kind.
    const char* const cursorNames[] = {"custom_pointer", "custom_hand", "custom_dragging", "custom_text"};
    // The position in cursorNames is the cursor kind, so the order of the names matters: kind 0 is
    // the pointer.
    for (int kind = 0; kind < 4; ++kind)
        cursorImages[kind] = GetImage(cursorNames[kind]);
    RefreshCursor();
    Fonts fontCount(true);
    fontCount.Load();
    AnimationStats animationCount(true);
    animationCount.LoadAnimations();
    countedLoadingSteps = startup.loadingSteps + fontCount.GetCount() + animationCount.Counted();
    // The extra 1 is the step that LoadResourcesInBackground reports after reading the constants.
    // With 40 files, 5 fonts, 10 animations and no extra steps the total is 56. A step added to
    // the loading must be counted here too, or the progress no longer ends at the total.
    loadingStepsTotal = countedLoadingSteps + ExtraLoadingSteps() + 1;
    if (showOpeningScreens)
        ShowFirstScreen();
}

void GameApp::OnLoadingFinished()
{
    // While the opening still shows the logo or a splash picture there is no title screen, and the
    // cast gives null; NextSplashStep passes the news on later.
    if (auto* title = dynamic_cast<TitleScreen*>(titleScreen))
        title->LoadingFinished();
    gameLoaded = true;
    // What the loading thread decoded and let go of.
    ReturnFreedMemory();
}

void GameApp::ShowFirstScreen()
{
    if (!showCompanyLogo) {
        // NextSplashStep raises this to 101, which is past both splash steps, so the title screen
        // comes next.
        splashStep = 100;
        NextSplashStep();
        return;
    }
    ShowMenu(new LogoScreen(width, height, [this] { NextSplashStep(); }, [this](const std::string& name) {
        if (GameAudio* audio = GetAudio())
            audio->PlayEffect(GetSoundId(name));
    }));
}

void GameApp::NextSplashStep()
{
    splashStep += 1;
    if (splashStep <= 2) {
        const char* file = splashStep == 1 ? "splash" : "splash2";
        std::unique_ptr<Image> picture = CreateImageFromFile(file, file, true, 1, 1, 0, {});
        if (!picture) {
            // A missing picture moves on at once: without "splash" the step goes from 1 to 2 and
            // "splash2" is tried.
            NextSplashStep();
            return;
        }
        ShowMenu(new DistributorScreen(std::move(picture), width, height, [this] { NextSplashStep(); }));
        return;
    }
    titleScreen = NewTitleScreen();
    // A game without a title screen ends its opening here with nothing shown.
    if (!titleScreen)
        return;
    Menu* title = titleScreen;
    ShowMenu(title);
    // Loading that finished during the splash pictures found no title screen to tell, so a late
    // title screen hears of it here.
    if (auto* loading = dynamic_cast<TitleScreen*>(title); loading && gameLoaded && titleScreen == title)
        loading->LoadingFinished();
}

void GameApp::SetBoardPaused(bool paused)
{
    if (board)
        board->SetPaused(paused);
}

void GameApp::PlaySoundByName(const std::string& name)
{
    if (GameAudio* audio = GetAudio())
        audio->PlaySound(GetSoundId(name));
}

void GameApp::LoadResourcesInBackground()
{
    Assets gameGroup(false);
    ApplyVolumes();
    ApplyChannelVolumes();
    Fonts fonts;
    // The callback is set before Load, because the steps are reported while the fonts load.
    fonts.onProgress = [this]() { AdvanceLoadingStep(); };
    fonts.Load();
    // The object is created for what its constructor does: it reads the constants, which the
    // "logging" test below depends on.
    Constants constants;
    AdvanceLoadingStep();
    AnimationStats animations;
    animations.onProgress = [this]() { AdvanceLoadingStep(); };
    animations.LoadAnimations();
    if (GetConstantInt("logging") > 0) {
        loggingOn = true;
        Log("Started " + productName + ", version " + productVersion);
    }
}

std::string GameApp::LogPath() const
{
    return dataFolder + productName + ".log";
}

void GameApp::Log(const std::string& line, bool stamped)
{
    // Tested before the lock is taken, so logging that is switched off costs no waiting.
    if (!loggingOn)
        return;
    std::lock_guard<std::mutex> guard(logLock_);
    std::string text;
    if (stamped) {
        std::time_t now = std::time(nullptr);
        char date[16] = "";
        char time[16] = "";
        // If the local time cannot be had, both texts stay empty and the line starts with "[ ] ".
        if (const std::tm* local = std::localtime(&now)) {
            std::strftime(date, sizeof date, "%m/%d/%y", local);
            std::strftime(time, sizeof time, "%H:%M:%S", local);
        }
        text = std::string("[") + date + " " + time + "] ";
    }
    AppendToFile(LogPath(), text + line + "\r\n", false);
}

// ---- Menus --------------------------------------------------------------------

bool GameApp::AddMenu(Menu* menu)
{
    if (!menu)
        return false;
    ShowDialog(menu->GetId(), menu, menu->IsModal());
    return true;
}

void GameApp::RemoveMenu(Menu& menu)
{
    // Another menu may be shown under the same id. Closing by id would then close that one, so a
    // menu that is not the registered dialog removes itself.
    if (FindDialog(menu.GetId()) == &menu)
        CloseDialog(menu.GetId());
    else
        menu.RemoveSelf();
}

Image* GameApp::CaptureScreen()
{
    GLInterface* display = GetDisplay();
    // Ownership passes to the caller, who must free the image; null means there is no display.
    return display ? display->CopyDrawBuffer().release() : nullptr;
}

void GameApp::OnTypedWord(const std::string& word)
{
    if (word == "quitgame")
        Quit();
    else if (word == "constant")
        Constants{};
}

void GameApp::BlockInput()
{
    inputBlockCount += 1;
}

void GameApp::UnblockInput()
{
    // Surplus calls stop at 0. A negative count would swallow the next BlockInput and leave input
    // open.
    if (inputBlockCount > 0)
        inputBlockCount -= 1;
}

int GameApp::HandleScriptCommand(const ScriptCommand&, Animator&)
{
    return 0;
}

void GameApp::WriteSettingsAttributes(std::string& out)
{
    std::string base;
    SorviAppBase::WriteSettingsAttributes(base);
    char voice[32];
    // The small addend guards the cut to a whole number: 0.29 * 100.0 is slightly below 29 in
    // floating point and would be saved as 28.
    std::snprintf(voice, sizeof voice, "voice=\"%d\" ", static_cast<int>(voiceVolume * 100.0 + 1e-9));
    // The base text is built in its own string so that the voice attribute can stand before it;
    // whatever out held is replaced.
    out = voice + base;
}

void GameApp::OnElementStart(const std::string& name)
{
    SorviAppBase::OnElementStart(name);
    if (name != "settings")
        return;
    // Volumes are stored as whole percentages, so 85 becomes 0.85. They are only stored here;
    // ApplyChannelVolumes hands them to the audio service.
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
    // Pauses are counted, not just switched: a game already paused once goes to 2 here and back to
    // 1 when the focus returns, so its board stays paused.
    pauseCount += 1;
    // The kind is reset first, as RefreshCursor takes the cursor from it.
    cursorKind = 0;
    RefreshCursor();
    SetBoardPaused(true);
}

void GameApp::OnFocusGained()
{
    ApplyMouseSpeed(false);
    if (pauseCount > 0)
        pauseCount -= 1;
    SetBoardPaused(pauseCount > 0);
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

ButtonWidget* GameApp::NewMenuButton(int x, int y, const std::string& label, int id)
{
    auto* button = new ButtonWidget(static_cast<float>(x), static_cast<float>(y), "menubutton", label, true);
    button->buttonId = id;
    return button;
}

// No image: the button is as large as its caption in the "text" font.
ButtonWidget* GameApp::NewTextButton(int x, int y, const std::string& label, int id)
{
    auto* button = new ButtonWidget(static_cast<float>(x), static_cast<float>(y), "", label, true);
    if (Font* font = GetFont("text"))
        button->SetStateFont(ButtonWidget::Normal, font);
    // The layout takes the size from the caption, so it must follow the choice of font.
    button->Layout();
    button->buttonId = id;
    return button;
}

}  // namespace tilvora
