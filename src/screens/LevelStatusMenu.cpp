// The level end screens.
#include "screens/LevelStatusMenu.h"

#include "files/Localization.h"
#include "puzzle/ArtGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/ScreenButtons.h"
#include "screens/ScreenFlow.h"
#include "script/ButtonWidget.h"
#include "script/Constants.h"
#include "script/MenuHost.h"
#include "script/SafeFormat.h"
#include "script/ScriptHost.h"

namespace tilvora {

namespace {

// Publishes a puzzle's result to a script, applies the progress rules and opens the screen that
// follows. The base class sets the shared result variables, creates the buttons the script asks
// for and routes their presses to OkPressed or QuitPressed. After a solved puzzle, the constructor
// records and saves progress, the script may wait for the picture to be revealed, and the
// "summary_shown" signal checks once for a bonus. OkPressed then picks the next screen from the
// mode, the set and whether this was a first completion. After a failure, the buttons lead to a
// retry or back to a selection screen.
std::string localized(const std::string& key)
{
    return CurrentScriptHost().LocalizedText(key);
}

std::string setName(int mode, int set)
{
    const SetInfo* info = GameCatalogue().GetSetInfo(mode, set);
    return info ? info->name : std::string();
}

// The play screen under a level end screen goes when what follows is a new
// play screen or the final story: every screen shown now is closed first,
// then the next one opens (its transition still pictures the last frame).
void closeShownScreens()
{
    MenuHost& host = CurrentMenuHost();
    host.PurgeClosedMenus();
    host.CloseAllMenus();
}

// Gives the puzzle count that decides which puzzle is the last of its set. The player's own record
// comes first; the catalogue's count serves when there is no player or no record of the set.
int setPuzzleRecords(PlayerState* player, int mode, int set)
{
    const SetProgress* record = player ? player->FindSet(mode, set) : nullptr;
    return record ? static_cast<int>(record->puzzles.size()) : GameCatalogue().GetPuzzleCount(mode, set);
}

}  // namespace

// ---- LevelStatusMenu ---------------------------------------------------------------

LevelStatusMenu::LevelStatusMenu(const std::string& scriptName, const PuzzleResult& result)
    : InterpreterMenu(scriptName), mode_(result.mode), set_(result.set), puzzle_(result.puzzle)
{
    listener = this;
    const PuzzleInfo* info = GameCatalogue().GetPuzzleInfo(mode_, set_, puzzle_);
    // A negative time counts as zero. The format receives whole minutes and the remaining seconds:
    // 125 seconds give 2 and 5.
    const int seconds = std::max(0, result.seconds);
    variables.Set("puzzle_name", ScriptValue(info ? info->name : std::string()));
    variables.Set("puzzle_time", ScriptValue(FormatText(localized("complete_time"), {seconds / 60, seconds % 60})));
    variables.Set("puzzle_mistakes", ScriptValue(FormatText(localized("complete_mistakes"), {result.mistakes})));
    variables.Set("puzzle_hints", ScriptValue(FormatText(localized("complete_hints"), {result.hintsUsed})));
}

int LevelStatusMenu::HandleCommand(const ScriptCommand& command)
{
    if (command.name != "add-status-button")
        return InterpreterMenu::HandleCommand(command);
    const std::string text = GetString(command, "text");
    const std::string id = GetString(command, "id");
    ButtonWidget* button = NewNamedButton(text, GetReal(command, "x"), GetReal(command, "y"), this);
    // The script's x is the centre, and the width is known only once the button exists, so it is
    // shifted afterwards: x 400 with a width of 120 puts the left edge at 340.
    button->Move(button->GetX() - static_cast<float>(button->GetWidth()) / 2.0f, button->GetY());
    AddWidget(button);
    if (id == "ok")
        okButton_ = button->GetId();
    else if (id == "quit")
        quitButton_ = button->GetId();
    // The script may move or fade the button under its id.
    if (!id.empty())
        Register(button, id);
    return kHandledContinue;
}

void LevelStatusMenu::ButtonPressed(int id)
{
    // A press that arrives once the screen is already leaving is dropped, so a double click cannot
    // open two screens.
    if (IsRemoveRequested())
        return;
    if (id == okButton_)
        OkPressed();
    else if (id == quitButton_)
        QuitPressed();
}

void LevelStatusMenu::AnimationSignal(int owner, const std::string& message)
{
    (void)owner;
    OnSignal(message);
}

// ---- LevelCompleteMenu -------------------------------------------------------------

std::string LevelCompleteMenu::ScriptFor(int mode, int set, int puzzle)
{
    // Mode 1 has one script for every set. Elsewhere only set 0 has a special one, for puzzle
    // indices below the constant: with a constant of 3, puzzles 0 to 2 play "level_complete_first"
    // and puzzle 3 plays "level_complete".
    if (mode == 1)
        return "level_complete_extra";
    if (set != 0)
        return "level_complete";
    return puzzle < GetConstantInt("puzzles_with_journal") ? "level_complete_first" : "level_complete";
}

LevelCompleteMenu::LevelCompleteMenu(const PuzzleResult& result, PlayArtGrid* art, bool firstCompletion)
    : LevelStatusMenu(ScriptFor(result.mode, result.set, result.puzzle), result),
      firstCompletion_(firstCompletion),
      introductory_(result.mode == 0 && result.set == 0)
{
    const std::string set = setName(mode_, set_);
    variables.Set("puzzle_info", ScriptValue(GetPuzzleText(set, puzzle_)));
    variables.Set("set_name", ScriptValue(localized(set)));

    if (art) {
        // The board keeps its place on the screen inside a holder the
        // script knows as "art".
        auto* holder = new DynamicWidget(art->GetX(), art->GetY(), nullptr, 1.0f);
        holder->Resize(art->GetX(), art->GetY(), art->GetWidth(), art->GetHeight());
        // The holder has taken over the board's position, so the board must go to the holder's
        // origin; otherwise its offset would count twice.
        art->Move(0.0f, 0.0f);
        holder->AddWidget(art);
        art_ = art;
        // Reports the board's removal, so that art_ is cleared instead of pointing at a board that
        // has gone.
        art_->AddRemovalListener(this);
        AddWidget(holder);
        Register(holder, "art");
    }

    const PuzzleCatalogue& catalogue = GameCatalogue();
    PlayerState* player = CurrentPlayer();
    if (introductory_) {
        if (player)
            player->CompleteIntroductoryPuzzle(catalogue, puzzle_);
        // Counted after the rule above has run. With 5 records, puzzle 3 leads to puzzle 4, while
        // puzzle 4 has no successor and leads to set 1.
        if (puzzle_ + 1 < setPuzzleRecords(player, mode_, set_))
            nextPuzzle_ = puzzle_ + 1;
        else
            nextSet_ = 1;
    } else {
        const PuzzleProgress* before = player ? player->FindPuzzle(mode_, set_, puzzle_) : nullptr;
        // Without a record the defaults of PuzzleProgress stand in. The "was_" variables must be
        // set before RecordGameQuality runs, because they tell the script how things stood before
        // this result was recorded.
        const PuzzleProgress stored = before ? *before : PuzzleProgress();
        variables.Set("was_completed", ScriptValue(stored.completed));
        variables.Set("was_without_hints", ScriptValue(stored.withoutHints));
        variables.Set("was_without_mistakes", ScriptValue(stored.withoutMistakes));
        variables.Set("without_hints", ScriptValue(result.hintsUsed == 0));
        variables.Set("without_mistakes", ScriptValue(result.mistakes == 0));
        variables.Set("is_completed", ScriptValue(firstCompletion_));
        if (player)
            player->RecordGameQuality(catalogue, mode_, set_, puzzle_, result.hintsUsed > 0, result.mistakes > 0);
    }
    // Saved on arrival, in both branches, so the result does not depend on the player pressing a
    // button.
    CurrentScreenFlow().SaveProfiles();
}

LevelCompleteMenu::~LevelCompleteMenu()
{
    // The board may still exist here, so it must forget this listener before the screen is
    // destroyed. If it was removed earlier, art_ is already null.
    if (art_)
        art_->RemoveRemovalListener(this);
}

void LevelCompleteMenu::WidgetRemoved(int id)
{
    // From here on artRevealed answers true, so a script waiting for a board that was removed goes
    // on instead of waiting forever.
    if (art_ && art_->GetId() == id)
        art_ = nullptr;
}

bool LevelCompleteMenu::artRevealed() const
{
    return !art_ || art_->HasFinished();
}

int LevelCompleteMenu::HandleCommand(const ScriptCommand& command)
{
    if (command.name != "wait-for-art")
        return LevelStatusMenu::HandleCommand(command);
    if (artRevealed())
        return kHandledContinue;
    // The script stops at this command. UpdateF checks the board on each update and resumes the
    // script with Step once the board has finished.
    waitState = kWaitForArt;
    return kHandledYield;
}

void LevelCompleteMenu::UpdateF(double elapsedTicks)
{
    LevelStatusMenu::UpdateF(elapsedTicks);
    if (waitState == kWaitForArt && artRevealed())
        Step(true);
}

void LevelCompleteMenu::OnSignal(const std::string& message)
{
    if (message != "summary_shown" || bonusChecked_)
        return;
    // Once: a second signal must not open a bonus puzzle twice.
    bonusChecked_ = true;
    PlayerState* player = CurrentPlayer();
    if (!player)
        return;
    const std::string notice = player->OpenBonus(GameCatalogue(), mode_, set_, puzzle_, firstCompletion_,
                                                 GetConstantInt("sets_before_extra_puzzles"));
    if (!notice.empty())
        ShowNoticeMenuOver(this, notice);
}

void LevelCompleteMenu::OkPressed()
{
    ScreenFlow& flow = CurrentScreenFlow();
    PlayerState* player = CurrentPlayer();
    const PuzzleCatalogue& catalogue = GameCatalogue();
    // nextPuzzle_ is set only while the introductory set has a puzzle left, and that one opens
    // directly, without a selection screen. After the last, the player is moved to nextSet_ before
    // the loading screen opens.
    if (introductory_ && nextPuzzle_ >= 0) {
        closeShownScreens();
        flow.OpenPlayScreen(mode_, set_, nextPuzzle_);
    } else if (introductory_) {
        if (player) {
            player->currentMode = mode_;
            player->currentCountry = nextSet_;
        }
        flow.OpenSetLoading(-1);
    } else {
        // Records are read before the rule may add the set's record.
        const bool lastOfSet = puzzle_ + 1 == setPuzzleRecords(player, mode_, set_);
        if (player)
            player->LeaveLevelComplete(catalogue, mode_, set_, puzzle_, firstCompletion_);
        // The order of these cases matters: a replay goes to set loading even for the last puzzle
        // of a set. Only a first completion can lead to the bonus set list, the final story or the
        // puzzle selection.
        if (!firstCompletion_) {
            flow.OpenSetLoading(-1);
        } else if (lastOfSet && mode_ == 1) {
            flow.OpenSelectSet(1);
        } else if (lastOfSet && mode_ == 0 && set_ == catalogue.GetSetCount(0) - 1) {
            // Reached only from the last set of mode 0: with 8 sets, that is index 7.
            closeShownScreens();
            flow.OpenStoryFinal();
        } else {
            flow.OpenPuzzleSelect(mode_, set_, puzzle_, false);
        }
    }
    Remove();
}

// ---- LevelFailMenu -----------------------------------------------------------------

LevelFailMenu::LevelFailMenu(const PuzzleResult& result) : LevelStatusMenu("level_fail", result)
{
    // The constant is an exclusive limit: with a value of 2, sets 0 and 1 of mode 0 count as
    // introductory and set 2 does not.
    variables.Set("intro", ScriptValue(mode_ == 0 && set_ < GetConstantInt("max_intro_set")));
    variables.Set("bonus", ScriptValue(mode_ > 0));
}

void LevelFailMenu::OkPressed()
{
    closeShownScreens();
    CurrentScreenFlow().OpenPlayScreen(mode_, set_, puzzle_);
    Remove();
}

void LevelFailMenu::QuitPressed()
{
    // Passes -1 where the completion screen passes the puzzle just solved.
    if (mode_ == 0)
        CurrentScreenFlow().OpenPuzzleSelect(mode_, set_, -1, false);
    else
        CurrentScreenFlow().OpenSelectSet(mode_);
    Remove();
}

}  // namespace tilvora
