// Script-running screens: Menu, the animated object every screen of the game
// is, and InterpreterMenu, the full-screen menu that plays a named script.
//
// A menu is shown and removed through the application (MenuHost), pauses
// when another menu covers it (its scripts and objects stop, it ignores the
// mouse and its sound loops go silent), and hands its script's actions to
// the screen class that derives from it.
#pragma once

#include "script/AnimationWidget.h"

#include <memory>
#include <string>

namespace tilvora {

class Image;

class Menu : public AnimationWidget, public PauseSource {
public:
    // With an image the menu shows it and takes its size (centred on the
    // screen when asked); without one it covers the whole screen. A modal
    // menu has priority and overlay threshold 2.
    Menu(Image* image, bool modal, bool centred);
    ~Menu() override;

    // ---- Widget.
    void AddedToParent(WidgetContainer* container) override;
    // Registers with the application, starts the script, then removes
    // itself when a removal was requested meanwhile, else takes the focus.
    void AddedToManager(WidgetManager* newManager) override;
    // Stops its sound loops and unregisters.
    void RemovedFromManager(WidgetManager* oldManager) override;
    // The last 8 typed characters go to the application's developer codes.
    void KeyChar(int character) override;
    void UpdateAll(ModalFlags& flags) override;
    void UpdateFAll(ModalFlags& flags, double fraction) override;
    bool IsPaused() const override;

    // ---- Menu operations, in slot order.
    // Asks the application to remove the menu (at once when attached, else
    // as soon as it is attached).
    virtual void Remove();
    // The screen transition that shows this menu (the application's).
    virtual Menu* GetTransition();
    // Spare hooks for screens; no screen uses them.
    virtual bool MenuQuery() { return false; }
    virtual void MenuNotice() {}

    // ---- Animator.
    void OnFinished() override;
    Widget* GetMenu() override { return this; }

    // ---- ButtonListener: a menu hears its own presses; screens with buttons
    // of their own override ButtonPressed, ButtonDepressed, ButtonEntered and
    // ButtonLeft.

    // Answers the previous value; the pause state follows at once.
    bool SetPauseWhenCovered(bool on);
    bool GetPauseWhenCovered() const { return pauseWhenCovered_; }
    // The menu's own pause.
    void SetMenuPaused(bool on);
    bool IsMenuPaused() const { return paused_; }
    // Set by the application while this is its current menu.
    void SetTop(bool top);
    bool IsTop() const { return isTop_; }
    bool IsRemoveRequested() const { return removeRequested_; }
    bool IsModal() const { return modal_; }
    const std::string& TypedKeys() const { return typedKeys_; }

    bool wantsTransition = false;
    std::unique_ptr<Image> screenshot;  // the screen before this menu, for transitions

protected:
    // Applies the side effects of a change of IsPaused: mouse-ignoring is
    // added to the flags to clear (when it was not there already) and the
    // sound loops of the menu's scripts are muted; resuming undoes both.
    void RefreshPause();
    // Mouse-ignoring while a fade runs (dialogs), kept apart from the pause's.
    void SetFadeMouseIgnored(bool on);
    bool removeRequested_ = false;

private:
    void muteSoundLoops(bool muted);
    void applyMouseIgnoring();

    bool modal_;
    bool paused_ = false;
    bool pauseWhenCovered_ = true;
    bool isTop_ = false;
    bool pauseApplied_ = false;
    bool fadeIgnoresMouse_ = false;
    bool mouseIgnoreAdded_ = false;  // the flag was added here (not there before)
    std::string typedKeys_;
};

// A full-screen menu that plays the named script from the library.
class InterpreterMenu : public Menu {
public:
    explicit InterpreterMenu(const std::string& scriptName, bool modal = false);
};

}  // namespace tilvora
