// The game's own application object.
#include "app/MyGameApp.h"

#include "app/Board.h"
#include "app/GameData.h"
#include "app/OpeningScreens.h"
#include "files/Localization.h"
#include "puzzle/ArtReveal.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "screens/ScreenTransition.h"
#include "script/Constants.h"
#include "script/Noise.h"
#include "widgets/WidgetManager.h"
#include "platform/Memory.h"

#include <algorithm>

namespace tilvora {

MyGameApp::MyGameApp(AppPlatform platform) : GameApp("Tilvora 6", "v1.1", 1024, 768, std::move(platform))
{
    MakeNoiseTables();
    SetScriptHost(&scriptHost_);
    SetFlowApplication(this);
}

MyGameApp::~MyGameApp()
{
    if (!quitting)
        Quit();
    WaitForLoadingThread();
    // The board logs the play time as it goes, while the log still exists.
    if (board && board->GetParent())
        board->GetParent()->RemoveWidget(board);
    // Only a list that was read whole is written back, and never by a
    // screen saver.
    if (saveOnExit && !screenSaverMode && loadingDone && profiles_)
        profiles_->SaveProfiles();
    // Menus may still point at the players; they go before the list.
    while (!dialogs_.empty())
        CloseDialog(dialogs_.begin()->first);
    updateDepth = 0;
    while (PendingDeletions() > 0)
        FlushDeletions();
    if (GetFlowApplication() == this)
        SetFlowApplication(nullptr);
    SetScriptHost(nullptr);
}

void MyGameApp::LoadResourcesInBackground()
{
    GameApp::LoadResourcesInBackground();
    // The game's own files, one step each; the catalogue tables are
    // read-only once this thread is done. They are read afresh: a second
    // application in the same process must not find every set twice.
    LoadPuzzleCatalogue([this]() { AdvanceLoadingStep(); });
    profiles_ = std::make_unique<ProfileManager>(GameCatalogue(), dataFolder, this);
    AdvanceLoadingStep();
    MyLocalization texts;
    AdvanceLoadingStep();
    LoadArtSettings();
    AdvanceLoadingStep();
}

void MyGameApp::CreateBoard()
{
    if (board)
        return;
    titleScreen = nullptr;
    // A list whose selection named no player (a hand-edited file) goes on
    // with its first player.
    if (ProfileManager* profiles = GetProfiles(); profiles && !profiles->GetCurrentProfile()) {
        for (int index = 0; index < profiles->GetProfileCount(); ++index) {
            if (!profiles->GetProfile(index).name.empty()) {
                profiles->SelectProfile(index);
                break;
            }
        }
    }
    ReleaseIntroAssets();
    ReturnFreedMemory();
    board = new MyBoard(*this);
    GetWidgetManager()->AddWidget(board);
    GetWidgetManager()->BringToBack(board);
    board->SetPaused(pauseCount > 0);
    board->ShowMainMenu();
}

Menu* MyGameApp::NewTransition(Menu* menu)
{
    return new ScreenTransition(menu);
}

Menu* MyGameApp::NewTitleScreen()
{
    return new MyTitleScreen(*this);
}

void MyGameApp::unlockSets(bool solve)
{
    PlayerState* player = CurrentPlayer();
    if (!player)
        return;
    const PuzzleCatalogue& catalogue = GameCatalogue();
    for (int mode = 0; mode < PlayerState::kModeCount; ++mode) {
        std::vector<SetProgress>& records = player->progress[mode];
        const int sets = std::min(static_cast<int>(records.size()), catalogue.GetPuzzleSetCount(mode));
        for (int set = 0; set < sets; ++set) {
            SetProgress& record = records[set];
            const int puzzles = catalogue.GetPuzzleCount(mode, set);
            record.unlock = puzzles;
            if (!solve)
                continue;
            if (static_cast<int>(record.puzzles.size()) < puzzles)
                record.puzzles.resize(puzzles);
            for (PuzzleProgress& puzzle : record.puzzles)
                puzzle.completed = true;
        }
    }
    if (ProfileManager* profiles = GetProfiles())
        profiles->SaveProfiles();
}

void MyGameApp::OnTypedWord(const std::string& word)
{
    if (word == DeveloperCode::Unlock) {
        unlockSets(false);
    } else if (word == DeveloperCode::UnlockAndSolve) {
        unlockSets(true);
    } else if (word == DeveloperCode::FinalStory) {
        CurrentScreenFlow().OpenStoryFinal();
    } else if (word == DeveloperCode::Save) {
        // No system click sound here: the game's own button sound instead.
        PlaySoundByName("Button");
        if (ProfileManager* profiles = GetProfiles())
            profiles->SaveProfiles();
    } else if (word == DeveloperCode::QuitUnsaved) {
        saveOnExit = false;
        Quit();
    } else if (word == DeveloperCode::ReloadTexts) {
        ClearTexts();
        ClearSetTexts();
        MyLocalization texts;
    } else {
        GameApp::OnTypedWord(word);
    }
}

}  // namespace tilvora
