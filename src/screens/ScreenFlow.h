// How the game's screens lead to one another. A screen never names the class
// of the screen it opens: it asks the installed flow, which the game fills
// with the real menus and tests replace with one that records the calls.
//
// Every opening operation builds the screen and shows it through the menu
// host (CurrentMenuHost().ShowMenu), so a screen that wants a transition gets
// it. The caller closes itself where its own rules say so.
#pragma once

#include <functional>
#include <string>

namespace tilvora {

class Image;
class Menu;
class PlayArtGrid;
class PlayerSelectMenu;
class ProfileManager;

// The results a finished puzzle hands to its level end screen.
struct PuzzleResult {
    int mode = 0;
    int set = 0;
    int puzzle = 0;
    int seconds = 0;
    int mistakes = 0;
    int hintsUsed = 0;
};

class ScreenFlow {
public:
    virtual ~ScreenFlow() = default;

    // ---- The game's state as screens see it.
    // The profile list (nullptr before the loading thread has read it).
    virtual ProfileManager* Profiles();
    // Writes the profile list (nothing without one).
    virtual void SaveProfiles();
    // The application quits (the exit save follows).
    virtual void Quit();

    // ---- The game board's navigation.
    // The main menu (fromMap: opened from the map, with its own transition).
    virtual void ShowMainMenu(bool fromMap = false);
    // The main menu's "play": the story, the loading screen or the map.
    virtual void LeaveMainMenu();

    // ---- Play and level end.
    virtual void OpenPlayScreen(int mode, int set, int puzzle);
    // The picture board passes to the level complete screen.
    virtual void OpenLevelComplete(const PuzzleResult& result, PlayArtGrid* art, bool firstCompletion);
    virtual void OpenLevelFail(const PuzzleResult& result);
    virtual void OpenLevelIntro(int mode, int set, int puzzle);

    // ---- Selection. justPlayed is -1 when no puzzle was just played;
    // defaultTransition asks for the default transition instead of the
    // selection's own. previousScreen is owned by the caller (copied).
    virtual void OpenPuzzleSelect(int mode, int set, int justPlayed, bool defaultTransition);
    virtual void OpenSetLoading(int puzzle);
    virtual void OpenMap(Image* previousScreen, const std::string& setName);
    virtual void OpenSelectSet(int mode);

    // ---- Front end.
    virtual void OpenPlayerSelect();
    virtual void OpenTips();
    virtual void OpenCredits();
    virtual void OpenStoryIntro();
    virtual void OpenStoryFinal();
    // origin "main-menu" when opened from the main menu; mode and set of the
    // running game otherwise.
    virtual void OpenOptions(const std::string& origin, int mode, int set);
    virtual void OpenConfirmMainMenu(Menu* covered);
    virtual void OpenConfirmPuzzleSelect(int mode, int set, Menu* covered);
    virtual void OpenConfirmQuit();
    virtual void OpenConfirmTutorial();

    // ---- Opening.
    // The first player's name entry over the title screen; onNamed runs once
    // the player exists (the game board follows).
    virtual void OpenEnterName(std::function<void()> onNamed);

    // ---- Background loading. While a screen loads assets on a thread of
    // its own the main loop throttles itself; called from that thread.
    virtual void SetThrottled(bool on);

    // ---- Front end: deleting the player of the asking selection's slot.
    virtual void OpenConfirmDelete(const std::string& playerName, PlayerSelectMenu* asker);

    // ---- Settings screens read.
    // The player's custom-cursor setting: boards then draw a tool cursor
    // widget in place of the system cursor (the application's).
    virtual bool UsesCustomCursors();
};

// The installed flow (never null: the game's own when none is installed).
ScreenFlow& CurrentScreenFlow();
void SetScreenFlow(ScreenFlow* flow);  // nullptr reinstalls the game's own; not owned

// What the game's own flow needs of the application: the profile list and
// quitting. The game application installs itself; without one there is no
// list and nothing quits.
class FlowApplication {
public:
    virtual ~FlowApplication() = default;
    virtual ProfileManager* FlowProfiles() = 0;
    virtual void FlowQuit() = 0;
    // The main loop throttles itself while on (any thread may call).
    virtual void FlowThrottle(bool on) = 0;
};
void SetFlowApplication(FlowApplication* application);  // not owned
FlowApplication* GetFlowApplication();

}  // namespace tilvora
