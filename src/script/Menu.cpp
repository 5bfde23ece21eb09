// Menus and the menu host.
#include "script/Menu.h"

#include "render/Image.h"
#include "script/DialogMenu.h"
#include "script/MenuHost.h"
#include "script/ScriptAudio.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace tilvora {

namespace {

// Stands in until SetMenuHost installs another host and again after SetMenuHost(nullptr), so
// CurrentMenuHost() can dereference installedHost without a check.
MenuHost baseHost;
MenuHost* installedHost = &baseHost;

constexpr std::size_t kTypedWordLength = 8;

// Keeps the order of the remaining entries, which matters because the back of shownMenus_ is the
// next menu to become current. A menu not in the list changes nothing.
void erase(std::vector<Menu*>& menus, Menu* menu)
{
    menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end());
}

}  // namespace

// ---- Host ------------------------------------------------------------------------

MenuHost& CurrentMenuHost()
{
    return *installedHost;
}

void SetMenuHost(MenuHost* host)
{
    installedHost = host ? host : &baseHost;
}

// The old menu steps down before the new one goes up, so the two are not top together. A previous
// menu is called through its pointer, so callers clear currentMenu_ first when that menu is going
// away.
void MenuHost::makeCurrent(Menu* menu)
{
    if (menu == currentMenu_)
        return;
    Menu* previous = currentMenu_;
    currentMenu_ = menu;
    if (previous)
        previous->SetTop(false);
    if (menu)
        menu->SetTop(true);
}

void MenuHost::MenuAttached(Menu& menu)
{
    // Erasing first keeps a menu attached twice from being listed twice; it moves to the back
    // instead.
    erase(shownMenus_, &menu);
    shownMenus_.push_back(&menu);
    makeCurrent(&menu);
}

void MenuHost::MenuDetached(Menu& menu)
{
    erase(shownMenus_, &menu);
    // With A, B, C shown and C current, detaching C makes B current, while detaching A leaves C on
    // top.
    if (currentMenu_ == &menu) {
        currentMenu_ = nullptr;
        menu.SetTop(false);
        makeCurrent(shownMenus_.empty() ? nullptr : shownMenus_.back());
    }
}

void MenuHost::MenuDestroyed(Menu& menu)
{
    // Both lists must drop the pointer, or CloseAllMenus could call a deleted menu. Unlike
    // MenuDetached, this makes no SetTop call on the menu, whose destructor is already running.
    erase(menusToClose_, &menu);
    erase(shownMenus_, &menu);
    if (currentMenu_ == &menu) {
        currentMenu_ = nullptr;
        makeCurrent(shownMenus_.empty() ? nullptr : shownMenus_.back());
    }
}

// Closes nothing itself: it retakes the list that CloseAllMenus works through, leaving out menus
// already asked to go. Menus shown later are not in it until the next call.
void MenuHost::PurgeClosedMenus()
{
    menusToClose_.clear();
    for (Menu* menu : shownMenus_)
        if (!menu->IsRemoveRequested())
            menusToClose_.push_back(menu);
}

void MenuHost::CloseAllMenus()
{
    // Removing a menu can destroy others (MenuDestroyed edits the list).
    while (!menusToClose_.empty()) {
        Menu* menu = menusToClose_.back();
        // Popped before Remove(), so the loop shrinks even when the menu outlives the call.
        menusToClose_.pop_back();
        menu->Remove();
    }
}

bool MenuHost::ShowMenu(Menu* menu)
{
    if (!menu)
        return false;
    Menu* shown = menu->wantsTransition ? menu->GetTransition() : menu;
    return AddMenu(shown ? shown : menu);
}

// On false the caller must not touch the menu again: without a menuParent it has been deleted.
bool MenuHost::AddMenu(Menu* menu)
{
    if (!menu)
        return false;
    if (!menuParent) {
        delete menu;  // nowhere to show it
        return false;
    }
    menuParent->AddWidget(menu);
    return true;
}

void MenuHost::RemoveMenu(Menu& menu)
{
    menu.RemoveSelf();
}

Widget* ShowNoticeMenuOver(Widget* menu, const std::string& noticeName)
{
    (void)menu;  // a notice covers no menu of its own
    auto* notice = new NoticeMenu(noticeName, nullptr, "menu");
    return CurrentMenuHost().ShowMenu(notice) ? notice : nullptr;
}

bool SetMenuPauseWhenCovered(Widget* menu, bool on)
{
    // A null or non-menu widget gives false, the same answer as a menu whose setting was off.
    Menu* owner = dynamic_cast<Menu*>(menu);
    return owner ? owner->SetPauseWhenCovered(on) : false;
}

// ---- Menu ------------------------------------------------------------------------

Menu::Menu(Image* image, bool modal, bool centred) : AnimationWidget(0.0f, 0.0f, image, 1.0f), modal_(modal)
{
    mouseVisible = true;
    buttonListener = this;
    if (modal) {
        SetPriority(2);
        overlayThreshold = 2;
    }
    // Without an image the menu fills the host's screen and centred has no effect. With one, a 300
    // wide menu on an 800 wide screen lands at x = 250.
    const MenuHost& host = CurrentMenuHost();
    if (!image)
        Resize(0.0f, 0.0f, host.ScreenWidth(), host.ScreenHeight());
    else if (centred)
        Move(static_cast<float>((host.ScreenWidth() - GetWidth()) / 2),
             static_cast<float>((host.ScreenHeight() - GetHeight()) / 2));
    SetPauseSource(this);
}

Menu::~Menu()
{
    CurrentMenuHost().MenuDestroyed(*this);
}

void Menu::AddedToParent(WidgetContainer* container)
{
    AnimationWidget::AddedToParent(container);
    // The menu's subtree pauses with the menu, whatever its parent says.
    SetPauseSource(this);
}

// A move within the widget tree skips the host calls here and in RemovedFromManager, so it changes
// neither the order of shown menus nor the current one.
void Menu::AddedToManager(WidgetManager* newManager)
{
    const bool moved = IsBeingMoved();
    if (!moved)
        CurrentMenuHost().MenuAttached(*this);
    AnimationWidget::AddedToManager(newManager);
    if (moved)
        return;
    // Carries out a Remove() that came before the menu had a manager and could only set the flag.
    if (removeRequested_)
        CurrentMenuHost().RemoveMenu(*this);
    else if (GetManager())
        GetManager()->SetFocus(this);
}

void Menu::RemovedFromManager(WidgetManager* oldManager)
{
    const bool moved = IsBeingMoved();
    if (!moved && pauseApplied_) {
        // Loops stop below; leave none of them muted for another owner.
        muteSoundLoops(false);
        pauseApplied_ = false;
        applyMouseIgnoring();
    }
    AnimationWidget::RemovedFromManager(oldManager);
    if (!moved)
        CurrentMenuHost().MenuDetached(*this);
}

// Keeps a sliding window of the last eight characters: after "abcdefgh", typing "i" leaves
// "bcdefghi". The host is told at the eighth key and at each one after it.
void Menu::KeyChar(int character)
{
    typedKeys_.push_back(static_cast<char>(character));
    if (typedKeys_.size() > kTypedWordLength)
        typedKeys_.erase(0, typedKeys_.size() - kTypedWordLength);
    if (typedKeys_.size() == kTypedWordLength)
        CurrentMenuHost().OnTypedWord(typedKeys_);
}

bool Menu::IsPaused() const
{
    if (const WidgetApplication* application = GetWidgetApplication(); application && application->IsGamePaused())
        return true;
    if (paused_)
        return true;
    // MenusUnpaused() lifts only this pause for being covered; the application's pause and paused_
    // are tested earlier and still hold.
    return pauseWhenCovered_ && GetManager() != nullptr && !isTop_ && !CurrentMenuHost().MenusUnpaused();
}

void Menu::UpdateAll(ModalFlags& flags)
{
    // Polled on each update because the application's pause and MenusUnpaused() can change without
    // a call to this menu.
    RefreshPause();
    AnimationWidget::UpdateAll(flags);
}

void Menu::UpdateFAll(ModalFlags& flags, double fraction)
{
    RefreshPause();
    AnimationWidget::UpdateFAll(flags, fraction);
}

void Menu::RefreshPause()
{
    const bool paused = IsPaused();
    if (paused == pauseApplied_)
        return;
    // Must be set before applyMouseIgnoring(), which reads it. The early return above limits the
    // muting and flag work to real changes of state.
    pauseApplied_ = paused;
    muteSoundLoops(paused);
    applyMouseIgnoring();
}

void Menu::SetFadeMouseIgnored(bool on)
{
    fadeIgnoresMouse_ = on;
    applyMouseIgnoring();
}

void Menu::applyMouseIgnoring()
{
    // Pause and fade share one flag, so ending the pause during a fade keeps the mouse ignored. If
    // flagsRemove already holds Mouse from elsewhere, mouseIgnoreAdded_ stays false and the flag
    // is not cleared here later.
    const bool wanted = pauseApplied_ || fadeIgnoresMouse_;
    if (wanted == mouseIgnoreAdded_ || (wanted && (flagsRemove & WidgetFlag::Mouse) != 0))
        return;
    if (wanted)
        flagsRemove |= WidgetFlag::Mouse;
    else
        flagsRemove &= ~WidgetFlag::Mouse;
    mouseIgnoreAdded_ = wanted;
    if (GetManager())
        GetManager()->RecomputeUnderPointers();
}

void Menu::muteSoundLoops(bool muted)
{
    // The loops of every script in the menu: its own and its objects'.
    std::vector<int> ids = SoundLoopIds();
    // Walks the whole subtree with an explicit stack; children that are not Animators add no ids
    // but are still searched for their own children.
    std::vector<const WidgetContainer*> pending(1, this);
    while (!pending.empty()) {
        const WidgetContainer* container = pending.back();
        pending.pop_back();
        for (const Widget* child : container->GetChildren()) {
            if (const auto* scripts = dynamic_cast<const Animator*>(child)) {
                const std::vector<int> more = scripts->SoundLoopIds();
                ids.insert(ids.end(), more.begin(), more.end());
            }
            pending.push_back(child);
        }
    }
    if (!ids.empty())
        CurrentScriptAudio().SetSoundLoopsMuted(muted, ids);
}

// Answers the old setting so that a caller can put it back; the new one takes effect at once.
bool Menu::SetPauseWhenCovered(bool on)
{
    const bool previous = pauseWhenCovered_;
    pauseWhenCovered_ = on;
    RefreshPause();
    return previous;
}

void Menu::SetMenuPaused(bool on)
{
    paused_ = on;
    RefreshPause();
}

void Menu::SetTop(bool top)
{
    isTop_ = top;
    RefreshPause();
}

void Menu::Remove()
{
    removeRequested_ = true;
    if (GetManager())
        CurrentMenuHost().RemoveMenu(*this);
}

Menu* Menu::GetTransition()
{
    return CurrentMenuHost().NewTransition(this);
}

void Menu::OnFinished()
{
    if (removeWhenDone)
        Remove();
}

// ---- InterpreterMenu -------------------------------------------------------------

InterpreterMenu::InterpreterMenu(const std::string& scriptName, bool modal) : Menu(nullptr, modal, false)
{
    PlayAnimation(scriptName);
}

}  // namespace tilvora
