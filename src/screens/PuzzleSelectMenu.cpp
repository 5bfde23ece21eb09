// The puzzle selection of one set.
#include "screens/PuzzleSelectMenu.h"

#include "puzzle/ArtReveal.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "puzzle/SmallGrid.h"
#include "render/Assets.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "screens/ScreenFlow.h"
#include "screens/ScreenTransition.h"
#include "script/AnimationWidget.h"
#include "script/ButtonWidget.h"
#include "script/Constants.h"
#include "script/MenuHost.h"
#include "script/SafeFormat.h"
#include "script/ScriptHost.h"
#include "script/TextLabel.h"

#include <algorithm>

namespace tilvora {

namespace {

constexpr int kIconMargin = 3;
constexpr double kIconPictureWidth = 40.0;

std::string localized(const std::string& key)
{
    return CurrentScriptHost().LocalizedText(key);
}

// A set picture may belong to the set's dynamic group: when the loading
// screen did not bring it in, it is loaded here; a file that does not load
// leaves the screen without it.
Image* setImage(const std::string& name)
{
    Image* image = GetImage(name);
    if (!image && IsDynamicPending(AssetKind::Image, name))
        image = LoadDynamicImage(name);
    return image;
}

}  // namespace

// ---- PuzzleIcon --------------------------------------------------------------------

PuzzleIcon::PuzzleIcon(float centreX, float centreY, const PuzzleInfo* puzzle, bool isNew)
    : DynamicWidget(centreX - kSize / 2.0f, centreY - kSize / 2.0f, nullptr, 1.0f)
{
    // The icon owns its picture, while the base class is only handed a raw pointer to it through
    // SetImage.
    picture_ = std::make_unique<ImageSurface>(true);
    picture_->Resize(kSize, kSize);
    // Without a puzzle the size is 0. The drawing is then skipped, which also avoids the division
    // by size below, and the surface stays as it was created.
    const int size = puzzle ? static_cast<int>(puzzle->picture.size()) : 0;
    if (size > 0) {
        Graphics graphics(picture_.get());
        graphics.Translate(static_cast<float>(kIconMargin), static_cast<float>(kIconMargin));
        // The picture fills 40 pixels whatever its size, so the cell shrinks as the puzzle grows:
        // 10 cells give 4.0 pixels each, 16 give 2.5. It is a double because whole pixels would
        // leave the larger pictures short of the full width.
        const double cell = kIconPictureWidth / size;
        const ArtSettings& art = GameArtSettings();
        for (int x = 0; x < size; ++x)
            for (int y = 0; y < static_cast<int>(puzzle->picture[x].size()); ++y)
                DrawArtCell(graphics, art, cell, puzzle->picture[x][y], x, y);
        graphics.FlushBatch();
    }
    SetImage(picture_.get());
    if (isNew) {
        auto* sparkles = new AnimationWidget("new_puzzle_sparkles", 0.0f, 0.0f, false);
        sparkles->variables.Set("width", ScriptValue(kSize));
        sparkles->variables.Set("height", ScriptValue(kSize));
        AddWidget(sparkles);
    }
}

PuzzleIcon::~PuzzleIcon()
{
    // The sparkles go before the picture.
    RemoveAllWidgets();
    // picture_ is destroyed before the base class destructor runs, so the base must not be left
    // pointing at it.
    SetImage(nullptr);
}

// ---- PuzzleSelectMenu --------------------------------------------------------------

PuzzleSelectMenu::PuzzleSelectMenu(int mode, int set, int justPlayed, bool defaultTransition)
    : InterpreterMenu("puzzle_select"),
      mode_(mode),
      set_(set),
      justPlayed_(justPlayed),
      defaultTransition_(defaultTransition)
{
    wantsTransition = true;
    listener = this;
    const PuzzleCatalogue& catalogue = GameCatalogue();
    PlayerState* player = CurrentPlayer();
    const std::string name = setName();
    // A set or puzzle the catalogue does not have (a hand-edited profile)
    // gets no progress records made up for it.
    const bool setExists = set_ >= 0 && set_ < catalogue.GetPuzzleSetCount(mode_);
    // The rest of the class tests only justPlayed_ >= 0, so an index without a catalogue entry is
    // turned into -1 once, here.
    if (!catalogue.GetPuzzleInfo(mode_, set_, justPlayed_))
        justPlayed_ = -1;

    // Background and set picture.
    AddWidget(new DynamicWidget(0.0f, 0.0f, tilvora::GetImage("bg_puzzleselect"), 1.0f));
    AddWidget(new DynamicWidget(static_cast<float>(GetConstantInt("set_preview_x")),
                                static_cast<float>(GetConstantInt("set_preview_y")), setImage(name + "_select"), 1.0f));
    variables.Set("set_name", ScriptValue(name));
    variables.Set("mode", ScriptValue(mode_));

    // The preview panel with its labels.
    makePreviewPanel();

    // The puzzle just played.
    const int completedBefore = player ? player->CompletedPuzzles(mode_, set_) : 0;
    // completedSetMarker_ equal to set_ means that this visit completed the set. It has to be
    // settled before makeExhibit, which passes it to the script, and AnimationSignal tests it
    // again to choose where to go next.
    if (justPlayed_ >= 0 && player && player->ShowCompletionOnPuzzleSelect(catalogue, mode_, set_, justPlayed_))
        completedSetMarker_ = set_;

    // The exhibit of the map sets.
    if (mode_ == 0)
        makeExhibit(completedBefore);

    // The stars.
    completedSets_ = player ? player->CompletedSets(0) : 0;
    // Must exist before BuildIcons, because ShowPreview sets variables on it and plays its script.
    stars_ = new AnimationWidget(0.0f, 0.0f, nullptr, 1.0f);
    stars_->variables.Set("completed_sets", ScriptValue(completedSets_));
    AddWidget(stars_);

    // Opening the set.
    if (player && setExists)
        player->OpenPuzzleSelect(catalogue, mode_, set_);
    // Looked up after OpenPuzzleSelect, so that what that call does to the player's progress is
    // included in the count below.
    const SetProgress* record = player ? player->FindSet(mode_, set_) : nullptr;
    // Sets below GetSetCount open step by step, up to the record's unlock value, and none of their
    // puzzles is open without a record. A set at or above that count has all its puzzles open:
    // with a count of 10, set 10 with 16 puzzles gets 16.
    openCount_ = set_ < catalogue.GetSetCount(mode_) ? (record ? record->unlock : 0)
                                                     : catalogue.GetPuzzleCount(mode_, set_);

    // The icons.
    BuildIcons();
}

void PuzzleSelectMenu::makePreviewPanel()
{
    previewPanel_ = new AnimationWidget(static_cast<float>(GetConstantInt("puzzle_preview_left")),
                                        static_cast<float>(GetConstantInt("puzzle_preview_top")),
                                        tilvora::GetImage("ui_Preview"), 1.0f);
    // The labels are children of the panel, so they are placed by its own width and not by the
    // screen. The panel is made before the icons because makeIcon measures it and adds the boards
    // to it.
    const float panelMiddle = previewPanel_->GetWidth() / 2.0f;
    nameLabel_ = new TextLabel("", panelMiddle - 4.0f, static_cast<float>(GetConstantInt("puzzle_preview_name_y")),
                               "tiny3", 0, 0, 0);
    timeLabel_ = new TextLabel("", panelMiddle, static_cast<float>(GetConstantInt("puzzle_preview_time_y")), "tiny",
                               0, 0, 0);
    previewPanel_->AddWidget(nameLabel_);
    previewPanel_->AddWidget(timeLabel_);
    AddWidget(previewPanel_);
}

// The set's progress as the exhibit's script shows it: where it stood and
// whether this visit completed the set.
void PuzzleSelectMenu::makeExhibit(int completedBefore)
{
    exhibit_ = new AnimationWidget("puzzle_preview", 0.0f, 0.0f, false);
    // If puzzle 4 was just played and five are now completed, the script gets 4 as the old level
    // and 5 as the new one. When no puzzle was just played both are the completed count, so there
    // is no step between them.
    exhibit_->variables.Set("old_complete_level", ScriptValue(justPlayed_ >= 0 ? justPlayed_ : completedBefore));
    exhibit_->variables.Set("new_complete_level", ScriptValue(completedBefore));
    exhibit_->variables.Set("completed_set", ScriptValue(completedSetMarker_ == set_));
    exhibit_->variables.Set("set_name", ScriptValue(setName()));
    AddWidget(exhibit_);
}

std::string PuzzleSelectMenu::setName() const
{
    const SetInfo* info = GameCatalogue().GetSetInfo(mode_, set_);
    return info ? info->name : std::string();
}

Menu* PuzzleSelectMenu::GetTransition()
{
    if (defaultTransition_)
        return InterpreterMenu::GetTransition();
    return new ScreenTransition(this, "puzzle_select_transition");
}

void PuzzleSelectMenu::removeIcons()
{
    for (IconRecord& icon : icons_) {
        icon.button->RemoveSelf();
        // The board is a child of the preview panel and not of the button, so it has to be removed
        // separately.
        if (icon.board)
            icon.board->RemoveSelf();
    }
    icons_.clear();
    if (flash_)
        flash_->RemoveSelf();
    flash_ = nullptr;
    // The old index would point into the cleared list. It would also make ShowPreview return early
    // when the same puzzle is shown again after a rebuild, leaving its new board hidden.
    previewIndex_ = -1;
}

// Completed: the thumbnail on the button; open: a plain button; both with a
// hidden picture board in the preview panel. Locked: a disabled button.
PuzzleSelectMenu::IconRecord PuzzleSelectMenu::makeIcon(int puzzle, const PuzzleProgress* progress, float x, float y)
{
    const PuzzleInfo* info = GameCatalogue().GetPuzzleInfo(mode_, set_, puzzle);
    // A record beyond the catalogue (an older profile) cannot be played.
    const bool open = puzzle < openCount_ && info;
    const bool completed = open && progress && progress->completed;
    IconRecord icon;
    if (completed) {
        icon.button = new ButtonWidget(x, y, "ui_Puzzle_Complete", "", false);
        icon.button->AddWidget(new PuzzleIcon(icon.button->GetWidth() / 2.0f, icon.button->GetHeight() / 2.0f, info,
                                              puzzle == justPlayed_));
        // Filled in only for completed puzzles. ShowPreview takes a negative time to mean that the
        // puzzle is unbeaten.
        icon.bestTime = progress->bestTimeSeconds;
    } else if (open) {
        icon.button = new ButtonWidget(x, y, "ui_Puzzle_Current", "", false);
    } else {
        icon.button = new ButtonWidget(x, y, "ui_Puzzle_Incomplete", "", false);
        icon.button->SetDisabled(true);
    }
    icon.button->buttonListener = this;
    icon.buttonId = icon.button->GetId();
    AddWidget(icon.button);
    // Only open puzzles get a board, and the rest of the class uses a null board as the sign that
    // an icon cannot be previewed, hovered or chosen.
    if (open) {
        icon.board = new SmallArtGrid(info->picture, 0.0f, 0.0f, completed);
        // Centred in the panel, its frame included.
        icon.board->Move((previewPanel_->GetWidth() - icon.board->GetWidth()) / 2.0f,
                         (previewPanel_->GetHeight() - icon.board->GetHeight()) / 2.0f);
        icon.board->SetVisible(false);
        previewPanel_->AddWidget(icon.board);
    }
    return icon;
}

// Runs once from the constructor and again on "transition_complete", so it first removes whatever
// an earlier run has built.
void PuzzleSelectMenu::BuildIcons()
{
    CurrentScreenFlow().SaveProfiles();
    removeIcons();
    for (const char* name : {"ui_Puzzle_Incomplete", "ui_Puzzle_Complete", "ui_Puzzle_Current",
                             "ui_Puzzle_Current_Over", "ui_Puzzle_Over"})
        tilvora::GetImage(name);

    PlayerState* player = CurrentPlayer();
    const SetProgress* record = player ? player->FindSet(mode_, set_) : nullptr;
    // The player's record decides the number of icons, and it may list more puzzles than the
    // catalogue has. makeIcon gives those extra ones a disabled button.
    const int count = record ? static_cast<int>(record->puzzles.size()) : GameCatalogue().GetPuzzleCount(mode_, set_);
    const int left = GetConstantInt("puzzle_icon_left");
    const int top = GetConstantInt("puzzle_icon_top");
    const int stepX = GetConstantInt("puzzle_icon_spacing_x");
    const int stepY = GetConstantInt("puzzle_icon_spacing_y");
    // At least 1, since the value is used below as a divisor. With 5 in a row, icon 7 lands in
    // column 7 % 5 = 2 and row 7 / 5 = 1, both counted from 0.
    const int perRow = std::max(1, GetConstantInt("puzzle_icon_row_count"));
    int highestCompleted = -1;
    int firstUnsolved = -1;
    for (int i = 0; i < count; ++i) {
        const PuzzleProgress* progress = record ? &record->puzzles[i] : nullptr;
        icons_.push_back(makeIcon(i, progress, static_cast<float>(left + (i % perRow) * stepX),
                                  static_cast<float>(top + (i / perRow) * stepY)));
        // Locked icons count neither as completed nor as unsolved, so the preview and the flash
        // are chosen among open puzzles.
        if (!icons_.back().board)
            continue;
        if (progress && progress->completed)
            highestCompleted = i;
        else if (firstUnsolved < 0)
            firstUnsolved = i;
    }

    // The puzzle just played wins over the highest completed one. If neither exists the panel
    // stays without a board until the mouse enters an open icon.
    const int shown = justPlayed_ >= 0 ? justPlayed_ : highestCompleted;
    if (shown >= 0)
        ShowPreview(shown);
    const int unlock = record ? record->unlock : openCount_;
    // The flash marks the first open puzzle still to be solved. With unlock at 6 and puzzles 0 to
    // 4 completed, u is 5 and icon 5 flashes. Once puzzle 5 is completed too, u falls back to the
    // last open one, again 5, and the completed test below then leaves the screen without a flash.
    // With nothing open u is -1.
    const int u = firstUnsolved >= 0 ? firstUnsolved : std::min(openCount_, count) - 1;
    if (u >= 0 && u < count && !(record && record->puzzles[u].completed) && u <= unlock) {
        flash_ = new AnimationWidget("new_puzzle_flash", icons_[u].button->GetX(), icons_[u].button->GetY(), false);
        AddWidget(flash_);
    }
}

void PuzzleSelectMenu::ShowPreview(int puzzle)
{
    if (puzzle == previewIndex_ || puzzle < 0 || puzzle >= static_cast<int>(icons_.size()) || !icons_[puzzle].board)
        return;
    // One board is visible at a time: the previous one is hidden before previewIndex_ moves on.
    if (previewIndex_ >= 0 && icons_[previewIndex_].board)
        icons_[previewIndex_].board->SetVisible(false);
    previewIndex_ = puzzle;
    const IconRecord& icon = icons_[puzzle];
    icon.board->SetVisible(true);

    if (icon.bestTime < 0) {
        nameLabel_->SetText(localized("exhibit_name_unbeaten"));
        timeLabel_->SetText(localized("exhibit_time_unbeaten"));
    } else {
        const PuzzleInfo* info = GameCatalogue().GetPuzzleInfo(mode_, set_, puzzle);
        nameLabel_->SetText(localized(info ? info->name : std::string()));
        // The best time is split into minutes and seconds: 125 seconds are passed as 2 and 5.
        timeLabel_->SetText(FormatText(localized("exhibit_time"), {icon.bestTime / 60, icon.bestTime % 60}));
    }
    PlayerState* player = CurrentPlayer();
    const PuzzleProgress* progress = player ? player->FindPuzzle(mode_, set_, puzzle) : nullptr;
    const PuzzleProgress flags = progress ? *progress : PuzzleProgress();
    // The star variables are set before the script is played or queued, so that it runs with the
    // flags of this puzzle. Without a progress record the flags are those of a default
    // PuzzleProgress.
    stars_->variables.Set("show_complete_star", ScriptValue(flags.completed));
    stars_->variables.Set("show_hint_star", ScriptValue(flags.withoutHints));
    stars_->variables.Set("show_mistake_star", ScriptValue(flags.withoutMistakes));
    stars_->PlayOrQueue("update_puzzle_select_stars");
}

int PuzzleSelectMenu::iconAt(int buttonId) const
{
    for (std::size_t i = 0; i < icons_.size(); ++i)
        if (icons_[i].buttonId == buttonId)
            return static_cast<int>(i);
    return -1;
}

void PuzzleSelectMenu::ButtonEntered(int id)
{
    const int i = iconAt(id);
    if (i < 0 || !icons_[i].board)
        return;
    ShowPreview(i);
    icons_[i].button->PlayOrQueue("puzzle_mouse_over");
}

// Only the button's own animation is undone. The preview keeps showing the last puzzle entered.
void PuzzleSelectMenu::ButtonLeft(int id)
{
    const int i = iconAt(id);
    if (i >= 0 && icons_[i].board)
        icons_[i].button->PlayOrQueue("puzzle_mouse_leave");
}

void PuzzleSelectMenu::ButtonPressed(int id)
{
    const int i = iconAt(id);
    // choose asks for the menu's removal, but a further press may still arrive before it is gone.
    // Without this check that press would open a second screen.
    if (i >= 0 && icons_[i].board && !IsRemoveRequested())
        choose(i);
}

void PuzzleSelectMenu::choose(int puzzle)
{
    const PlayerState* player = CurrentPlayer();
    const int introSet = GetConstantInt("max_intro_set");
    const bool tipsOn = player && !player->disableTips;
    // The limit is compared as set first, then puzzle. With max_intro_set 1 and max_intro_puzzle
    // 3, all of set 0 and puzzles 0 to 2 of set 1 count as early, while puzzle 3 of set 1 goes
    // straight to the play screen.
    const bool early = set_ < introSet || (set_ == introSet && puzzle < GetConstantInt("max_intro_puzzle"));
    if (mode_ == 0 && tipsOn && early)
        CurrentScreenFlow().OpenLevelIntro(mode_, set_, puzzle);
    else
        CurrentScreenFlow().OpenPlayScreen(mode_, set_, puzzle);
    Remove();
}

void PuzzleSelectMenu::AnimationSignal(int owner, const std::string& message)
{
    (void)owner;
    // Scripts can still send signals after a removal was requested, and handling them would open
    // another screen on top of the one already chosen.
    if (IsRemoveRequested())
        return;
    ScreenFlow& flow = CurrentScreenFlow();
    if (message == "world_map") {
        if (mode_ == 1) {
            flow.OpenSelectSet(1);
        } else {
            // The captured picture stays owned here and is freed at the end of this block, so
            // OpenMap can use the pointer only during the call.
            std::unique_ptr<Image> picture(CurrentMenuHost().CaptureScreen());
            flow.OpenMap(picture.get(), std::string());
        }
        Remove();
    } else if (message == "puzzle_animation_complete") {
        if (completedSetMarker_ != set_)
            return;
        // Moves the player on to the next set, kept within the list. With 10 sets, completing set
        // 4 gives 5, and completing the last one, 9, gives min(10, 9) = 9. The outer max keeps the
        // result at 0 if the count is 0.
        if (PlayerState* player = CurrentPlayer())
            player->currentCountry = std::max(0, std::min(set_ + 1, GameCatalogue().GetSetCount(mode_) - 1));
        std::unique_ptr<Image> picture(CurrentMenuHost().CaptureScreen());
        // Unlike "world_map", this passes the name of the set just completed along with the
        // picture.
        flow.OpenMap(picture.get(), setName());
        Remove();
    } else if (message == "transition_complete") {
        // The final story opens only when this visit completed the last set of mode 0. The menu is
        // not removed in this branch, and its icons are rebuilt in either case.
        if (mode_ == 0 && completedSetMarker_ == set_ && set_ == GameCatalogue().GetSetCount(0) - 1)
            flow.OpenStoryFinal();
        BuildIcons();
    } else if (message == "bring_puzzle_forward") {
        BringToFront(previewPanel_);
    }
}

}  // namespace tilvora
