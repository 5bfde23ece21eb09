// The game-level application: company name, the voice and ambience music
// channels with their volumes, the pause count kept on focus changes, and
// the loading steps shared by every game on this engine.
#pragma once

#include "app/GameOptionsHost.h"
#include "app/SorviAppBase.h"
#include "script/MenuHost.h"
#include "render/Shader.h"
#include "script/ScriptValue.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tilvora {

class Animator;
class Board;
class ButtonWidget;
class CatalogueAudio;
struct ScriptCommand;

// Menus are shown through the application (as dialogs under their ids);
// it keeps the list of shown menus and the current one (MenuHost).
class GameApp : public SorviAppBase, public MenuHost {
public:
    GameApp(const std::string& product, const std::string& version, int screenWidth, int screenHeight,
            AppPlatform platform = {});
    ~GameApp() override;

    void Init() override;
    void OnLoadingFinished() override;
    void LoadResourcesInBackground() override;
    void WriteSettingsAttributes(std::string& out) override;
    void OnElementStart(const std::string& name) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    // Registers the blend shaders "multiply", "overlay" and "softlight" as
    // draw modes 2-4 (made once; after a new device they load again).
    void AfterDisplayInit() override;
    bool IsGamePaused() const override { return pauseCount > 0; }
    // One game update: the sound player first, so that sounds the widgets
    // play in this update count from it; then the base update.
    void TickFrame() override;

    // Added by GameApp, in order.
    virtual int ExtraLoadingSteps() { return 0; }
    // Ends the opening: the intro assets go and the game board with the
    // main menu appears. The engine has no board of its own.
    virtual void CreateBoard() {}
    // PurgeClosedMenus and CloseAllMenus come with MenuHost.
    // Presses, wheel turns and keys stop reaching the widgets until as many
    // UnblockInput calls.
    virtual void BlockInput();
    virtual void UnblockInput();
    virtual void PauseMusicChannel();
    virtual void ResumeMusicChannel();
    // A menu button (image "menubutton") and a text button (font "text")
    // with the localised label, known to their maker by id.
    virtual ButtonWidget* NewMenuButton(int x, int y, const std::string& label, int id);
    virtual ButtonWidget* NewTextButton(int x, int y, const std::string& label, int id);
    // The game's own script commands, asked after the animator's own hook:
    // 0 not handled, 1 handled (the step ends), 2 handled (the step goes on).
    // The engine handles none.
    virtual int HandleScriptCommand(const ScriptCommand& command, Animator& animator);
    // A system value for scripts ("sysvalue"); the empty string for names
    // not answered here.
    virtual ScriptValue GetSystemValue(const std::string& name);
    // The game's title screen, shown after the splash pictures; none here.
    virtual Menu* NewTitleScreen() { return nullptr; }

    // The opening: the company logo (unless switched off), then each splash
    // step in turn. A splash step shows "splash", then "splash2" (a missing
    // picture is skipped); after them the title screen.
    void ShowFirstScreen();
    void NextSplashStep();
    // The board pauses (its overlay in front of everything) and resumes.
    void SetBoardPaused(bool paused);
    // The catalogue's sound of that name, played once.
    void PlaySoundByName(const std::string& name);

    // The selected player's name. Set from the loading thread too (the
    // profile list selects its player when it is read), hence the lock.
    std::string GetPlayerName() const;
    void SetPlayerName(const std::string& name);

    // MenuHost.
    bool AddMenu(Menu* menu) override;
    void RemoveMenu(Menu& menu) override;
    Image* CaptureScreen() override;
    // Two developer codes: "quitgame" quits, "constant" reads
    // "constants.xml" again.
    void OnTypedWord(const std::string& word) override;
    int ScreenWidth() const override { return width; }
    int ScreenHeight() const override { return height; }

    // A shader made by the application, by name (the blend shaders); none
    // when there is no such shader or the device runs none.
    Shader* FindShader(const std::string& name) const;

    // The log, on when the constant "logging" is above 0 at load time: each
    // line is appended to LogPath() with CR LF, after "[date time] " when
    // stamped. Either thread may log.
    void Log(const std::string& line, bool stamped = true);
    std::string LogPath() const;  // the product's ".log" file in the data folder

    // One finished loading step: counts towards GetLoadingProgress.
    void AdvanceLoadingStep() { loadingStepsDone += 1; }
    void ApplyChannelVolumes();

    StreamMusicInterface* GetVoiceChannel() const;
    StreamMusicInterface* GetAmbienceChannel() const;

    // Game-group files, fonts and animations counted at start-up.
    int countedLoadingSteps = 0;

    double voiceVolume = 0.85;
    double ambienceVolume = 0.85;
    int splashStep = 0;
    Menu* titleScreen = nullptr;  // the title screen while it is shown
    Board* board = nullptr;       // the game board once it exists
    // Init shows the first opening screen (harnesses that drive the tree
    // themselves turn it off).
    bool showOpeningScreens = true;
    bool gameLoaded = false;
    int pauseCount = 0;
    bool pauseOnFocusLoss = true;
    bool showCompanyLogo = true;
    std::atomic<bool> loggingOn{false};

private:
    std::unique_ptr<CatalogueAudio> catalogueAudio_;
    GameOptionsHost optionsHost_{*this};
    std::map<std::string, std::unique_ptr<Shader>> shaders_;
    mutable std::mutex playerNameLock_;
    std::mutex logLock_;
    std::string playerName_;
};

}  // namespace tilvora
