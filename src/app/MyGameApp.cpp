// The game's own application object.
#include "app/MyGameApp.h"

#include "files/Localization.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "script/Noise.h"

namespace tilvora {

MyGameApp::MyGameApp(AppPlatform platform) : GameApp("Tilvora 6", "v1.1", 1024, 768, std::move(platform))
{
    MakeNoiseTables();
    SetScriptHost(&scriptHost_);
}

MyGameApp::~MyGameApp()
{
    if (!quitting)
        Quit();
    WaitForLoadingThread();
    // Only a list that was read whole is written back, and never by a
    // screen saver.
    if (saveOnExit && !screenSaverMode && loadingDone && profiles_)
        profiles_->SaveProfiles();
    SetScriptHost(nullptr);
}

void MyGameApp::LoadResourcesInBackground()
{
    GameApp::LoadResourcesInBackground();
    // The game's own files, one step each; the catalogue tables are
    // read-only once this thread is done.
    PuzzleStats puzzles;
    AdvanceLoadingStep();
    GameStats grids;
    AdvanceLoadingStep();
    SetStats sets;
    AdvanceLoadingStep();
    profiles_ = std::make_unique<ProfileManager>(GameCatalogue(), dataFolder, this);
    AdvanceLoadingStep();
    MyLocalization texts;
    AdvanceLoadingStep();
    AdvanceLoadingStep();  // the art tiles are prepared with the picture board
}

}  // namespace tilvora
