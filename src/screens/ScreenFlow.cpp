// The game's own flow: each operation builds the real screen and shows it.
#include "screens/ScreenFlow.h"

#include "puzzle/PlayerState.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/ConfirmMenus.h"
#include "screens/EnterNameMenu.h"
#include "screens/InfoMenus.h"
#include "screens/LevelIntroMenu.h"
#include "screens/LevelStatusMenu.h"
#include "screens/MainMenu.h"
#include "screens/MapMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/PlayerSelectMenu.h"
#include "screens/PuzzleSelectMenu.h"
#include "screens/SelectSetMenu.h"
#include "screens/SetLoadingMenu.h"
#include "screens/StoryMenus.h"
#include "script/MenuHost.h"
#include "script/OptionsHost.h"

#include <algorithm>
#include <cstdio>

namespace tilvora {

namespace {

// Turns requests for a screen into menus handed to the menu host. The selection, loading and map
// screens go through showReplacing, which also has the open menus closed; the others are just
// shown. LeaveMainMenu is the one operation that picks its destination, from the current player's
// progress. Calls reach this object unless another flow is installed, and profiles, quitting and
// throttling are passed to the application, without which they do nothing.
ScreenFlow gameFlow;
ScreenFlow* installedFlow = nullptr;
FlowApplication* flowApplication = nullptr;

// Shows a screen that takes the place of every screen shown now.
void showReplacing(Menu* menu)
{
    // The menu is already built when this runs, so its constructor could still use the old
    // screens; they are closed only after the new one has been handed over.
    MenuHost& host = CurrentMenuHost();
    host.PurgeClosedMenus();
    host.ShowMenu(menu);
    host.CloseAllMenus();
}

}  // namespace

ScreenFlow& CurrentScreenFlow() { return installedFlow ? *installedFlow : gameFlow; }
void SetScreenFlow(ScreenFlow* flow) { installedFlow = flow; }
void SetFlowApplication(FlowApplication* application) { flowApplication = application; }
FlowApplication* GetFlowApplication() { return flowApplication; }

// ---- Game state.

ProfileManager* ScreenFlow::Profiles() { return flowApplication ? flowApplication->FlowProfiles() : nullptr; }

void ScreenFlow::SaveProfiles()
{
    // Profiles() is virtual, so a flow that overrides only that has its own list saved here.
    if (ProfileManager* profiles = Profiles())
        profiles->SaveProfiles();
}

void ScreenFlow::Quit()
{
    if (flowApplication)
        flowApplication->FlowQuit();
}

// ---- Board.

void ScreenFlow::ShowMainMenu(bool fromMap) { CurrentMenuHost().ShowMenu(new MainMenu(fromMap)); }

// Where "play" leads from the main menu: back to the map from anywhere but
// the start of the introductory set, else through the story and the
// introductory set's puzzles.
void ScreenFlow::LeaveMainMenu()
{
    PlayerState* player = CurrentPlayer();
    if (!player)
        return;
    // The next screen is asked of the installed flow rather than of this object, so a replacement
    // flow receives the calls made below.
    ScreenFlow& flow = CurrentScreenFlow();
    if (player->currentCountry != 0 || player->currentMode != 0) {
        if (player->currentMode == 1) {
            // Coming from mode 1, currentCountry numbers a set of that mode, so a mode 0 set is
            // chosen from the count of completed ones. With 12 records, 4 completed gives set 4,
            // and 12 completed is held at 11, the last record. An empty list gives 0.
            const int lastRecord = static_cast<int>(player->progress[0].size()) - 1;
            player->currentCountry = std::max(0, std::min(lastRecord, player->CompletedSets(0)));
        }
        player->currentMode = 0;
        // The loading screen reads mode and set from the player when it is added to its manager,
        // so both must be stored before this call. The -1 makes it end in the puzzle selection
        // instead of a puzzle.
        flow.OpenSetLoading(-1);
        return;
    }
    const SetProgress* intro = player->FindSet(0, 0);
    if (!intro || !intro->introduced) {
        flow.OpenStoryIntro();
        return;
    }
    const int puzzles = GameCatalogue().GetPuzzleCount(0, 0);
    // Only the last puzzle is checked to decide whether the introductory set is finished; the
    // count test keeps an empty set from asking for puzzle -1.
    const PuzzleProgress* last = puzzles > 0 ? player->FindPuzzle(0, 0, puzzles - 1) : nullptr;
    if (last && last->completed) {
        // Leaving set 0 here means the next "play" takes the first branch above and skips the
        // introduction.
        player->currentCountry = 1;
        flow.OpenSetLoading(-1);
        return;
    }
    // Puzzles count from 0 while unlock counts from 1: unlock 3 resumes at puzzle 2, and 0 starts
    // at puzzle 0. A number of 0 or more makes the loading screen go straight to play.
    flow.OpenSetLoading(intro->unlock > 0 ? intro->unlock - 1 : 0);
}

// ---- Play screen.

void ScreenFlow::OpenPlayScreen(int mode, int set, int puzzle)
{
    // Checked before anything is built; an unknown puzzle leaves the present screen as it is, and
    // the caller is not told.
    if (!GameCatalogue().GetPuzzleInfo(mode, set, puzzle)) {
        std::fprintf(stderr, "No puzzle %d of set %d of mode %d to play\n", puzzle, set, mode);
        return;
    }
    auto* screen = new PlayPuzzleMenu(mode, set, puzzle);
    screen->wantsTransition = true;  // the default screen transition
    CurrentMenuHost().ShowMenu(screen);
}

// ---- Level end screens.

void ScreenFlow::OpenLevelComplete(const PuzzleResult& result, PlayArtGrid* art, bool firstCompletion)
{
    CurrentMenuHost().ShowMenu(new LevelCompleteMenu(result, art, firstCompletion));
}

void ScreenFlow::OpenLevelFail(const PuzzleResult& result) { CurrentMenuHost().ShowMenu(new LevelFailMenu(result)); }

void ScreenFlow::OpenLevelIntro(int mode, int set, int puzzle)
{
    CurrentMenuHost().ShowMenu(new LevelIntroMenu(mode, set, puzzle));
}

// ---- Selection screens.

// A selection screen replaces every screen shown before it (the play screen
// under a level end screen too); its transition pictures them first.
void ScreenFlow::OpenPuzzleSelect(int mode, int set, int justPlayed, bool defaultTransition)
{
    showReplacing(new PuzzleSelectMenu(mode, set, justPlayed, defaultTransition));
}

// SetLoadingMenu captures the screen in its constructor, which runs before showReplacing closes
// anything, so the picture shows the screen being left.
void ScreenFlow::OpenSetLoading(int puzzle) { showReplacing(new SetLoadingMenu(puzzle)); }

void ScreenFlow::OpenMap(Image* previousScreen, const std::string& setName)
{
    showReplacing(new MapMenu(previousScreen, setName));
}

void ScreenFlow::OpenSelectSet(int mode) { showReplacing(new SelectSetMenu(mode)); }

// ---- Front-end screens.

void ScreenFlow::OpenPlayerSelect() { CurrentMenuHost().ShowMenu(new PlayerSelectMenu()); }

void ScreenFlow::OpenTips() { CurrentMenuHost().ShowMenu(new TipsMenu()); }

void ScreenFlow::OpenCredits() { CurrentMenuHost().ShowMenu(new CreditsMenu()); }

void ScreenFlow::OpenStoryIntro() { CurrentMenuHost().ShowMenu(new StoryIntroMenu()); }

void ScreenFlow::OpenStoryFinal() { CurrentMenuHost().ShowMenu(new StoryFinalMenu()); }

void ScreenFlow::OpenOptions(const std::string& origin, int mode, int set)
{
    CurrentMenuHost().ShowMenu(new OptionsMenu(origin, mode, set));
}

void ScreenFlow::OpenConfirmMainMenu(Menu* covered) { CurrentMenuHost().ShowMenu(new ConfirmMainMenu(covered)); }

void ScreenFlow::OpenConfirmPuzzleSelect(int mode, int set, Menu* covered)
{
    CurrentMenuHost().ShowMenu(new ConfirmPuzzleSelectMenu(mode, set, covered));
}

void ScreenFlow::OpenConfirmQuit() { CurrentMenuHost().ShowMenu(new ConfirmQuitMenu()); }

void ScreenFlow::OpenConfirmTutorial() { CurrentMenuHost().ShowMenu(new ConfirmTutorialMenu()); }

// ---- Front end: deleting a player.

void ScreenFlow::OpenConfirmDelete(const std::string& playerName, PlayerSelectMenu* asker)
{
    CurrentMenuHost().ShowMenu(new ConfirmDeleteMenu(playerName, asker));
}

// ---- Opening.

void ScreenFlow::OpenEnterName(std::function<void()> onNamed)
{
    CurrentMenuHost().ShowMenu(new EnterNameMenu(std::move(onNamed)));
}

// ---- Background loading.

void ScreenFlow::SetThrottled(bool on)
{
    // SetLoadingMenu calls this from its loader thread, on before the asset switch and off after
    // it.
    if (flowApplication)
        flowApplication->FlowThrottle(on);
}

// ---- Settings.

bool ScreenFlow::UsesCustomCursors() { return CurrentOptionsHost().CustomCursors(); }

}  // namespace tilvora
