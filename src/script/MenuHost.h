// What menus need of the application that shows them: the list of shown
// menus with the current (top) one, showing and removing a menu, the screen
// size, the typed developer codes and screen transitions. The game
// application installs itself; without it (tests, tools) the base host keeps
// the list and shows menus in `menuParent`.
#pragma once

#include <string>
#include <vector>

namespace tilvora {

class Image;
class Menu;
class Widget;
class WidgetContainer;

class MenuHost {
public:
    virtual ~MenuHost() = default;

    // A menu that joins the widget tree becomes the current menu (the one
    // before it is covered); when the current menu leaves, the most recently
    // shown remaining menu becomes current.
    void MenuAttached(Menu& menu);
    void MenuDetached(Menu& menu);
    // A menu going away for good (also forgets it as a menu to close).
    void MenuDestroyed(Menu& menu);
    const std::vector<Menu*>& ShownMenus() const { return shownMenus_; }
    Menu* CurrentMenu() const { return currentMenu_; }

    // Closing every shown menu in two steps, so that a screen can open its
    // successor in between: PurgeClosedMenus takes the menus shown now as the
    // ones to close (dropping those already on their way out), and
    // CloseAllMenus removes them. Menus shown after the first step stay.
    virtual void PurgeClosedMenus();
    virtual void CloseAllMenus();

    // Shows a menu, wrapped in its transition when it wants one. A menu
    // that cannot be shown is deleted (answer false).
    virtual bool ShowMenu(Menu* menu);
    // Shows the menu itself (a transition shows its menu so). The base host
    // adds it to `menuParent`.
    virtual bool AddMenu(Menu* menu);
    // Takes a menu out of the tree (it is deleted at the next clean-up point).
    virtual void RemoveMenu(Menu& menu);
    // A screen transition to the menu; the base host has none (the menu itself).
    virtual Menu* NewTransition(Menu* menu) { return menu; }
    // The picture of the screen as it is now (owned by the caller), none when
    // there is no display.
    virtual Image* CaptureScreen() { return nullptr; }
    // Eight typed characters (the developer codes).
    virtual void OnTypedWord(const std::string& word) { (void)word; }
    // While set, menus do not pause when covered.
    virtual bool MenusUnpaused() const { return menusUnpaused; }
    virtual int ScreenWidth() const { return screenWidth; }
    virtual int ScreenHeight() const { return screenHeight; }

    WidgetContainer* menuParent = nullptr;
    bool menusUnpaused = false;
    int screenWidth = 1024;
    int screenHeight = 768;

private:
    void makeCurrent(Menu* menu);

    std::vector<Menu*> shownMenus_;   // attached menus, in showing order
    std::vector<Menu*> menusToClose_;
    Menu* currentMenu_ = nullptr;
};

// The installed host (never null: a base host when none is installed).
MenuHost& CurrentMenuHost();
void SetMenuHost(MenuHost* host);  // nullptr reinstalls the base host; not owned

// For script objects inside a menu (menu is the object's GetMenu()): the
// notice menu of the notice-menu command, and the menu's pause-when-covered
// switch (answers the previous value; false without a menu).
Widget* ShowNoticeMenuOver(Widget* menu, const std::string& noticeName);
bool SetMenuPauseWhenCovered(Widget* menu, bool on);

}  // namespace tilvora
