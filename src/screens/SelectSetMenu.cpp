// The list of bonus sets.
#include "screens/SelectSetMenu.h"

#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Fonts.h"
#include "screens/ScreenButtons.h"
#include "screens/ScreenFlow.h"
#include "script/ButtonWidget.h"
#include "script/SafeFormat.h"
#include "script/ScriptHost.h"
#include "script/TextLabel.h"

#include <algorithm>

namespace tilvora {

namespace {

// Lists the sets of one mode as buttons and opens the chosen one through the loading screen. The
// script drives the layout: each "set-column" command appends buttons, and a button's place in
// buttons_ is its set number, which setAt recovers from the widget id. Hovering ends in
// ButtonEntered for open and locked sets alike, since Update passes on the locked button pointed
// at, and the text comes from InfoText.
std::string localized(const std::string& key)
{
    return CurrentScriptHost().LocalizedText(key);
}

std::string setNameOf(int mode, int set)
{
    const SetInfo* info = GameCatalogue().GetSetInfo(mode, set);
    return info ? info->name : std::string();
}

}  // namespace

SelectSetMenu::SelectSetMenu(int mode) : InterpreterMenu("select_set"), mode_(mode)
{
    wantsTransition = true;
    listener = this;
    const PlayerState* player = CurrentPlayer();
    // Mode 0 sets are counted whatever mode is listed, and only once: the locked texts keep using
    // this number while the screen is open.
    completedSets_ = player ? player->CompletedSets(0) : 0;
}

int SelectSetMenu::HandleCommand(const ScriptCommand& command)
{
    if (command.name == "set-info") {
        infoX_ = GetInt(command, "x");
        infoY_ = GetInt(command, "y");
        infoWidth_ = GetInt(command, "width");
        // A repeated command replaces the label instead of adding a second one.
        if (info_)
            info_->RemoveSelf();
        info_ = new TextLabel("", static_cast<float>(infoX_), static_cast<float>(infoY_), "tiny", infoWidth_, 0, 0);
        AddWidget(info_);
        // Restores the text of a set pointed at before this label existed.
        if (selected_ >= 0)
            info_->SetText(InfoText(selected_));
        return kHandledContinue;
    }
    if (command.name != "set-column")
        return InterpreterMenu::HandleCommand(command);

    PlayerState* player = CurrentPlayer();
    const int records = player ? static_cast<int>(player->progress[std::clamp(mode_, 0, 1)].size()) : 0;
    // A set needs both a player record and a catalogue entry. Without a player the limit is 0, so
    // the loop below stops before it uses player.
    const int limit = std::min(records, GameCatalogue().GetPuzzleSetCount(mode_));
    const float x = GetReal(command, "x");
    const float y = GetReal(command, "y");
    const float spacing = GetReal(command, "spacing");
    const int wanted = GetInt(command, "sets");
    Font* font = GetFont("tiny");
    for (int k = 0; k < wanted; ++k) {
        // Numbering continues from the columns before: with a limit of 8, two columns of 5 hold
        // sets 0 to 4 and 5 to 7.
        const int set = static_cast<int>(buttons_.size());
        if (set >= limit)
            break;
        auto* button = new ButtonWidget(x, y + k * spacing, "menubutton", setNameOf(mode_, set) + "_short", true);
        if (font)
            button->SetStateFont(ButtonWidget::Normal, font);
        // The script's x is the column's centre, and the width is known only once the button
        // exists: x 200 and width 120 put the left edge at 140.
        button->Move(button->GetX() - button->GetWidth() / 2.0f, button->GetY());
        const SetProgress* record = player->FindSet(mode_, set);
        button->SetDisabled(!record || record->unlock == 0);
        button->buttonListener = this;
        AddWidget(button);
        // Both lists must grow together, or setAt would return the wrong set.
        buttons_.push_back(button);
        buttonIds_.push_back(button->GetId());
    }
    return kHandledContinue;
}

int SelectSetMenu::setAt(int buttonId) const
{
    for (std::size_t i = 0; i < buttonIds_.size(); ++i)
        if (buttonIds_[i] == buttonId)
            return static_cast<int>(i);
    return -1;
}

std::string SelectSetMenu::InfoText(int set) const
{
    const PuzzleCatalogue& catalogue = GameCatalogue();
    PlayerState* player = CurrentPlayer();
    const SetProgress* record = player ? player->FindSet(mode_, set) : nullptr;
    if (record && record->unlock > 0) {
        return FormatText(localized("bonus_set_info"),
                          {localized(setNameOf(mode_, set)), player->CompletedPuzzles(mode_, set),
                           catalogue.GetPuzzleCount(mode_, set)});
    }
    const SetInfo* info = catalogue.GetSetInfo(mode_, set);
    // A set that needs 8 with 6 completed has 2 remaining and takes the plural text; 7 completed
    // takes the singular. At 0 or below, or for an unknown set, the text is empty.
    const int remaining = (info ? info->unlock : 0) - completedSets_;
    if (remaining > 1)
        return FormatText(localized("bonus_set_locked_plural"), {remaining});
    if (remaining == 1)
        return FormatText(localized("bonus_set_locked_singular"), {remaining});
    return std::string();
}

void SelectSetMenu::ButtonEntered(int id)
{
    const int set = setAt(id);
    if (set < 0)
        return;
    // Kept even without a label, and not cleared when the pointer leaves, so the last text stays.
    selected_ = set;
    if (info_)
        info_->SetText(InfoText(set));
}

void SelectSetMenu::Update()
{
    DynamicWidget::Update();
    if (ButtonWidget* pointed = lockedPointer_.NewlyPointed(buttons_))
        ButtonEntered(pointed->GetId());
}

void SelectSetMenu::ButtonPressed(int id)
{
    const int set = setAt(id);
    // Ignores ids that are not set buttons, and a second press once the screen is closing.
    if (set < 0 || buttons_[set]->IsDisabled() || IsRemoveRequested())
        return;
    Remove();
    if (PlayerState* player = CurrentPlayer()) {
        // Must precede OpenSetLoading, whose screen takes the set and mode to load from the
        // player.
        player->currentCountry = set;
        player->currentMode = mode_;
    }
    CurrentScreenFlow().OpenSetLoading(-1);
}

void SelectSetMenu::AnimationSignal(int owner, const std::string& message)
{
    (void)owner;
    // The removal check keeps this signal from opening the main menu after a set has been chosen.
    if (message != "main_menu" || IsRemoveRequested())
        return;
    CurrentScreenFlow().ShowMainMenu(false);
    Remove();
}

}  // namespace tilvora
