// The game's own flow: each operation builds the real screen. The screens'
// owners keep their part of this file.
#include "screens/ScreenFlow.h"

#include "puzzle/PlayerState.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/LevelIntroMenu.h"
#include "screens/LevelStatusMenu.h"
#include "screens/PlayPuzzleMenu.h"
#include "script/MenuHost.h"

#include <algorithm>
#include <cstdio>

namespace tilvora {

namespace {

ScreenFlow gameFlow;
ScreenFlow* installedFlow = nullptr;
FlowApplication* flowApplication = nullptr;

// Placeholder for a screen that is not built yet; it leaves a line in the
// log instead of opening anything.
void notBuiltYet(const char* what)
{
    std::fprintf(stderr, "Screen not available: %s\n", what);
}

}  // namespace

ScreenFlow& CurrentScreenFlow() { return installedFlow ? *installedFlow : gameFlow; }
void SetScreenFlow(ScreenFlow* flow) { installedFlow = flow; }
void SetFlowApplication(FlowApplication* application) { flowApplication = application; }
FlowApplication* GetFlowApplication() { return flowApplication; }

// ---- Game state (application owner).

ProfileManager* ScreenFlow::Profiles() { return flowApplication ? flowApplication->FlowProfiles() : nullptr; }

void ScreenFlow::SaveProfiles()
{
    if (ProfileManager* profiles = Profiles())
        profiles->SaveProfiles();
}

void ScreenFlow::Quit()
{
    if (flowApplication)
        flowApplication->FlowQuit();
}

// ---- Board (application owner).

void ScreenFlow::ShowMainMenu(bool) { notBuiltYet("main menu"); }

// Where "play" leads from the main menu: back to the map from anywhere but
// the start of the introductory set, else through the story and the
// introductory set's puzzles.
void ScreenFlow::LeaveMainMenu()
{
    PlayerState* player = CurrentPlayer();
    if (!player)
        return;
    ScreenFlow& flow = CurrentScreenFlow();
    if (player->currentCountry != 0 || player->currentMode != 0) {
        if (player->currentMode == 1) {
            const int lastRecord = static_cast<int>(player->progress[0].size()) - 1;
            player->currentCountry = std::max(0, std::min(lastRecord, player->CompletedSets(0)));
        }
        player->currentMode = 0;
        flow.OpenSetLoading(-1);
        return;
    }
    const SetProgress* intro = player->FindSet(0, 0);
    if (!intro || !intro->introduced) {
        flow.OpenStoryIntro();
        return;
    }
    const int puzzles = GameCatalogue().GetPuzzleCount(0, 0);
    const PuzzleProgress* last = puzzles > 0 ? player->FindPuzzle(0, 0, puzzles - 1) : nullptr;
    if (last && last->completed) {
        player->currentCountry = 1;
        flow.OpenSetLoading(-1);
        return;
    }
    flow.OpenSetLoading(intro->unlock > 0 ? intro->unlock - 1 : 0);
}

// ---- Play screen (play owner).

void ScreenFlow::OpenPlayScreen(int mode, int set, int puzzle)
{
    if (!GameCatalogue().GetPuzzleInfo(mode, set, puzzle)) {
        std::fprintf(stderr, "No puzzle %d of set %d of mode %d to play\n", puzzle, set, mode);
        return;
    }
    auto* screen = new PlayPuzzleMenu(mode, set, puzzle);
    screen->wantsTransition = true;  // the default screen transition
    CurrentMenuHost().ShowMenu(screen);
}

// ---- Level end screens (selection owner).

void ScreenFlow::OpenLevelComplete(const PuzzleResult& result, PlayArtGrid* art, bool firstCompletion)
{
    CurrentMenuHost().ShowMenu(new LevelCompleteMenu(result, art, firstCompletion));
}

void ScreenFlow::OpenLevelFail(const PuzzleResult& result) { CurrentMenuHost().ShowMenu(new LevelFailMenu(result)); }

void ScreenFlow::OpenLevelIntro(int mode, int set, int puzzle)
{
    CurrentMenuHost().ShowMenu(new LevelIntroMenu(mode, set, puzzle));
}

// ---- Selection screens (selection owner).

void ScreenFlow::OpenPuzzleSelect(int, int, int, bool) { notBuiltYet("puzzle select"); }

void ScreenFlow::OpenSetLoading(int) { notBuiltYet("set loading"); }

void ScreenFlow::OpenMap(Image*, const std::string&) { notBuiltYet("map"); }

void ScreenFlow::OpenSelectSet(int) { notBuiltYet("bonus sets"); }

// ---- Front-end screens (front-end owner).

void ScreenFlow::OpenPlayerSelect() { notBuiltYet("player select"); }

void ScreenFlow::OpenTips() { notBuiltYet("tips"); }

void ScreenFlow::OpenCredits() { notBuiltYet("credits"); }

void ScreenFlow::OpenStoryIntro() { notBuiltYet("story intro"); }

void ScreenFlow::OpenStoryFinal() { notBuiltYet("story final"); }

void ScreenFlow::OpenOptions(const std::string&, int, int) { notBuiltYet("options"); }

void ScreenFlow::OpenConfirmMainMenu(Menu*) { notBuiltYet("confirm main menu"); }

void ScreenFlow::OpenConfirmPuzzleSelect(int, int, Menu*) { notBuiltYet("confirm puzzle select"); }

void ScreenFlow::OpenConfirmQuit() { notBuiltYet("confirm quit"); }

void ScreenFlow::OpenConfirmTutorial() { notBuiltYet("confirm tutorial"); }

// ---- Opening (front-end owner builds the name entry).

void ScreenFlow::OpenEnterName(std::function<void()>) { notBuiltYet("enter name"); }

// ---- Background loading (application owner).

void ScreenFlow::SetThrottled(bool on)
{
    if (flowApplication)
        flowApplication->FlowThrottle(on);
}

}  // namespace tilvora
