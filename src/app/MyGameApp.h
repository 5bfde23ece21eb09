// The game's own application object: "Tilvora 6", version v1.1, a logical
// screen of 1024 x 768.
#pragma once

#include "app/GameApp.h"
#include "app/GameScriptHost.h"
#include "puzzle/ProfileManager.h"
#include "screens/ScreenFlow.h"

#include <memory>

namespace tilvora {

// The developer codes, eight letters typed into any menu.
namespace DeveloperCode {
constexpr const char* Unlock = "opensets";         // every set of both modes open to its last puzzle
constexpr const char* UnlockAndSolve = "solveall"; // the same, and every puzzle of them completed
constexpr const char* FinalStory = "endstory";     // the final story screen
constexpr const char* Save = "savegame";           // a click, and the profiles are saved
constexpr const char* QuitUnsaved = "quitfast";    // quits without the exit save
constexpr const char* ReloadTexts = "newtexts";    // the localisation file is read again
}  // namespace DeveloperCode

class MyGameApp : public GameApp, public ProfileHost, public FlowApplication {
public:
    explicit MyGameApp(AppPlatform platform = {});
    ~MyGameApp() override;

    int ExtraLoadingSteps() override { return 6; }
    void LoadResourcesInBackground() override;
    // The intro assets go, the board appears and shows the main menu.
    void CreateBoard() override;
    Menu* NewTitleScreen() override;
    // The game's screens open with a screen transition.
    Menu* NewTransition(Menu* menu) override;
    // The game's developer codes; any other word goes to the engine's.
    void OnTypedWord(const std::string& word) override;

    // The profile list, once the loading thread has read it (nullptr before;
    // without a loading thread, once its work has run).
    ProfileManager* GetProfiles() const { return loadingDone || !loadingStarted ? profiles_.get() : nullptr; }

    // ProfileHost: the selected player's name becomes the application's.
    void SetPlayerName(const std::string& name) override { GameApp::SetPlayerName(name); }
    bool IsScreenSaver() const override { return screenSaverMode; }

    // FlowApplication.
    ProfileManager* FlowProfiles() override { return GetProfiles(); }
    void FlowQuit() override { Quit(); }
    void FlowThrottle(bool on) override { throttled = on; }

    bool saveOnExit = true;  // the profiles are written once more at exit

private:
    // The current player's set records of both modes opened to the sets'
    // last puzzles (and with solve, every puzzle completed); then saved.
    void unlockSets(bool solve);

    GameScriptHost scriptHost_{*this};
    std::unique_ptr<ProfileManager> profiles_;
};

}  // namespace tilvora
