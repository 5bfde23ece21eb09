// The level introduction.
#include "screens/LevelIntroMenu.h"

#include "controls/Checkbox.h"
#include "puzzle/PlayerState.h"
#include "render/Assets.h"
#include "render/Image.h"
#include "screens/ScreenFlow.h"

namespace tilvora {

// Runs the introduction script picked by set and puzzle index, then opens the play screen by one
// of two paths. With commands to show, the script's "ok" signal opens the puzzle and requests
// removal. With none, the constructor requests removal and RemovedFromManager opens the puzzle
// afterwards. The check box the script creates writes straight to the current player's
// disableTips. Indices count from 0 here but from 1 in script names, so set 0, puzzle 2 plays
// "intro_1_3".
std::string LevelIntroMenu::ScriptFor(int set, int puzzle)
{
    return "intro_" + std::to_string(set + 1) + "_" + std::to_string(puzzle + 1);
}

LevelIntroMenu::LevelIntroMenu(int mode, int set, int puzzle)
    : InterpreterMenu(ScriptFor(set, puzzle)), mode_(mode), set_(set), puzzle_(puzzle)
{
    listener = this;
    if (Current() && Current()->commands.empty()) {
        // Nothing to show: the screen goes as soon as it is shown and the
        // puzzle opens when it has gone.
        playWhenRemoved_ = true;
        Remove();
    }
}

int LevelIntroMenu::HandleCommand(const ScriptCommand& command)
{
    if (command.name != "checkbox")
        return InterpreterMenu::HandleCommand(command);
    Image* unchecked = tilvora::GetImage("Checkbox");
    auto* box = new Checkbox(unchecked, tilvora::GetImage("Checkbox_hover"), tilvora::GetImage("Checkbox_checked"),
                             tilvora::GetImage("Checkbox_Checked_hover"), this);
    const float left = GetReal(command, "x");
    const float top = GetReal(command, "y");
    box->Resize(left, top, unchecked ? unchecked->GetWidth() : 0, unchecked ? unchecked->GetHeight() : 0);
    const PlayerState* player = CurrentPlayer();
    box->SetChecked(player && player->disableTips, false);
    // A repeated command replaces the earlier box, so checkbox_ names the latest one and
    // CheckboxChecked ignores the id of the old one.
    if (checkbox_)
        checkbox_->RemoveSelf();
    checkbox_ = box;
    AddWidget(box);
    return kHandledContinue;
}

void LevelIntroMenu::CheckboxChecked(int id, bool checked)
{
    if (!checkbox_ || id != checkbox_->GetId())
        return;
    if (PlayerState* player = CurrentPlayer())
        player->disableTips = checked;
}

void LevelIntroMenu::AnimationSignal(int owner, const std::string& message)
{
    (void)owner;
    if (message != "ok" || IsRemoveRequested())
        return;
    CurrentScreenFlow().OpenPlayScreen(mode_, set_, puzzle_);
    Remove();
}

void LevelIntroMenu::RemovedFromManager(WidgetManager* oldManager)
{
    // Read before the base class handles the removal. A menu that is only being moved also passes
    // through here, and that must not open the puzzle.
    const bool moved = IsBeingMoved();
    InterpreterMenu::RemovedFromManager(oldManager);
    if (moved || !playWhenRemoved_)
        return;
    // Cleared first, so a later removal cannot open a second play screen.
    playWhenRemoved_ = false;
    CurrentScreenFlow().OpenPlayScreen(mode_, set_, puzzle_);
}

}  // namespace tilvora
