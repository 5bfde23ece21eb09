// The game's own flow: each operation builds the real screen. The screens'
// owners keep their part of this file.
#include "screens/ScreenFlow.h"

#include "puzzle/PuzzleCatalogue.h"
#include "screens/LevelIntroMenu.h"
#include "screens/LevelStatusMenu.h"
#include "screens/MapMenu.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/PuzzleSelectMenu.h"
#include "screens/SelectSetMenu.h"
#include "screens/SetLoadingMenu.h"
#include "script/MenuHost.h"

#include <cstdio>

namespace tilvora {

namespace {

ScreenFlow gameFlow;
ScreenFlow* installedFlow = nullptr;

// Placeholder for a screen that is not built yet; it leaves a line in the
// log instead of opening anything.
void notBuiltYet(const char* what)
{
    std::fprintf(stderr, "Screen not available: %s\n", what);
}

// Shows a screen that takes the place of every screen shown now.
void showReplacing(Menu* menu)
{
    MenuHost& host = CurrentMenuHost();
    host.PurgeClosedMenus();
    host.ShowMenu(menu);
    host.CloseAllMenus();
}

}  // namespace

ScreenFlow& CurrentScreenFlow() { return installedFlow ? *installedFlow : gameFlow; }
void SetScreenFlow(ScreenFlow* flow) { installedFlow = flow; }

// ---- Game state (application owner).

ProfileManager* ScreenFlow::Profiles() { return nullptr; }

void ScreenFlow::SaveProfiles() {}

void ScreenFlow::Quit() { notBuiltYet("quit"); }

// ---- Board (application owner).

void ScreenFlow::ShowMainMenu(bool) { notBuiltYet("main menu"); }

void ScreenFlow::LeaveMainMenu() { notBuiltYet("leave main menu"); }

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

// A selection screen replaces every screen shown before it (the play screen
// under a level end screen too); its transition pictures them first.
void ScreenFlow::OpenPuzzleSelect(int mode, int set, int justPlayed, bool defaultTransition)
{
    showReplacing(new PuzzleSelectMenu(mode, set, justPlayed, defaultTransition));
}

void ScreenFlow::OpenSetLoading(int puzzle) { showReplacing(new SetLoadingMenu(puzzle)); }

void ScreenFlow::OpenMap(Image* previousScreen, const std::string& setName)
{
    showReplacing(new MapMenu(previousScreen, setName));
}

void ScreenFlow::OpenSelectSet(int mode) { showReplacing(new SelectSetMenu(mode)); }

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

// ---- Background loading (application owner).

void ScreenFlow::SetThrottled(bool) {}

}  // namespace tilvora
