// Confirmation dialogs.
#include "screens/ConfirmMenus.h"

#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/PlayerSelectMenu.h"
#include "screens/ScreenFlow.h"
#include "script/MenuHost.h"
#include "script/SafeFormat.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"

namespace tilvora {

namespace {

std::string text(const std::string& key)
{
    return CurrentScriptHost().LocalizedText(key);
}

// Closes every menu shown now, the dialog among them, and shows the next
// screen in between (so it stays). A dialog that was not shown yet is closed
// on its own.
template <typename OpenNext>
void closeAllAround(DialogMenu& dialog, OpenNext openNext, bool openFirst)
{
    MenuHost& host = CurrentMenuHost();
    // Noted before the host closes anything, because closing menus can change whether the dialog
    // has a manager.
    const bool shown = dialog.GetManager() != nullptr;
    host.PurgeClosedMenus();
    // openNext runs exactly once, before or after the closing. A callback that reads the dialog's
    // members has to use openFirst, so that it runs while the dialog has not yet been closed.
    if (openFirst)
        openNext();
    host.CloseAllMenus();
    if (!openFirst)
        openNext();
    // After the closing, a dialog that was shown is not touched again.
    if (!shown)
        dialog.Close();
}

}  // namespace

// ---- Main menu ----------------------------------------------------------------------

ConfirmMainMenu::ConfirmMainMenu(Menu* coveredMenu)
    : ShadedConfirmMenu(text("return_to_menu_title"), text("return_to_menu_text"), "button_menu", "button_cancel",
                        coveredMenu)
{
}

void ConfirmMainMenu::Confirm()
{
    // Sounds stop before the main menu opens, so one that the new screen starts is not cut off.
    CurrentScriptAudio().StopAllSounds();
    closeAllAround(*this, [] { CurrentScreenFlow().ShowMainMenu(); }, true);
}

// ---- Quit ---------------------------------------------------------------------------

ConfirmQuitMenu::ConfirmQuitMenu()
    : ShadedConfirmMenu(text("quit_title"), text("quit_text"), "button_quit", "button_cancel", nullptr)
{
}

void ConfirmQuitMenu::Confirm()
{
    CurrentScreenFlow().Quit();
}

// ---- Delete -------------------------------------------------------------------------

ConfirmDeleteMenu::ConfirmDeleteMenu(const std::string& playerName, PlayerSelectMenu* asker)
    : ShadedConfirmMenu(text("delete_title"), FormatText(text("delete_text"), {playerName}), "button_delete",
                        "button_cancel", nullptr),
      asker_(asker)
{
    // The dialog keeps a bare pointer to the asker, so it listens for the asker's removal;
    // WidgetRemoved then clears the pointer. asker may be null, and confirming then deletes
    // nothing.
    if (asker_)
        asker_->AddRemovalListener(this);
}

ConfirmDeleteMenu::~ConfirmDeleteMenu()
{
    // Unregisters so that the asker is not left with a pointer to a destroyed listener. If the
    // asker went first, asker_ is null and there is nothing to undo.
    if (asker_)
        asker_->RemoveRemovalListener(this);
}

void ConfirmDeleteMenu::WidgetRemoved(int id)
{
    // Removals are matched by id, so those of other widgets leave asker_ alone.
    if (asker_ && asker_->GetId() == id)
        asker_ = nullptr;  // nothing left to delete from
    ShadedConfirmMenu::WidgetRemoved(id);
}

void ConfirmDeleteMenu::Confirm()
{
    // The name is used only in the dialog text; what gets deleted is the profile selected in the
    // asker at this moment. The dialog closes whether or not the asker is still there.
    if (asker_)
        asker_->DeleteSelectedProfile();
    Close();
}

// ---- Puzzle selection ----------------------------------------------------------------

ConfirmPuzzleSelectMenu::ConfirmPuzzleSelectMenu(int modeIndex, int setIndex, Menu* coveredMenu)
    : ShadedConfirmMenu(text(modeIndex > 0 ? "return_to_desk_title" : "return_to_museum_title"),
                        text(modeIndex > 0 ? "return_to_desk_text" : "return_to_museum_text"),
                        modeIndex > 0 ? "button_desk" : "button_museum", "button_cancel", coveredMenu),
      mode(modeIndex),
      set(setIndex)
{
}

void ConfirmPuzzleSelectMenu::Confirm()
{
    CurrentScriptAudio().StopAllSounds();
    // The callback reads mode and set through this, which works because openFirst is true and it
    // runs before the menus are closed.
    closeAllAround(*this, [this] { CurrentScreenFlow().OpenPuzzleSelect(mode, set, -1, true); }, true);
}

// ---- Tutorial -----------------------------------------------------------------------

ConfirmTutorialMenu::ConfirmTutorialMenu()
    : ShadedConfirmMenu(text("confirm_tutorial_title"), text("confirm_tutorial_text"), "button_yes", "button_no",
                        nullptr)
{
}

void ConfirmTutorialMenu::Confirm()
{
    // Confirm and skipTutorial share this flag: the first answer counts, and further presses while
    // the dialog is going do nothing.
    if (answered_)
        return;
    // Set before the closing starts, so that a call coming back in during it finds the question
    // already answered.
    answered_ = true;
    closeAllAround(*this, [] { CurrentScreenFlow().OpenPlayScreen(0, 0, 0); }, false);
}

// "close" is not passed on to the base class; skipTutorial closes the dialog itself through
// closeAllAround.
void ConfirmTutorialMenu::DoAction(const std::string& action, const std::string& parameter, int object)
{
    // Cancel does not just close: it skips the tutorial.
    if (action == "close")
        skipTutorial();
    else
        ShadedConfirmMenu::DoAction(action, parameter, object);
}

void ConfirmTutorialMenu::skipTutorial()
{
    if (answered_)
        return;
    answered_ = true;
    ScreenFlow& flow = CurrentScreenFlow();
    // Without a current player there is no progress to change, but the screen still moves on. The
    // save follows the skip so that the skipped set is stored.
    if (PlayerState* player = CurrentPlayer()) {
        player->SkipIntroductorySet(GameCatalogue());
        flow.SaveProfiles();
    }
    // Capturing flow by reference is enough, since the callback runs inside closeAllAround, before
    // this method returns.
    closeAllAround(*this, [&flow] { flow.OpenSetLoading(-1); }, false);
}

}  // namespace tilvora
