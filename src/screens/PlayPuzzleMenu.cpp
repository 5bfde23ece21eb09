// The play screen.
#include "screens/PlayPuzzleMenu.h"

#include "files/Localization.h"
#include "puzzle/ArtGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "screens/PlayHud.h"
#include "screens/ScreenButtons.h"
#include "screens/ScreenFlow.h"
#include "screens/TutorialGrid.h"
#include "script/ButtonWidget.h"
#include "script/Constants.h"
#include "script/MenuHost.h"
#include "script/SafeFormat.h"
#include "script/ScriptAudio.h"
#include "script/TextLabel.h"
#include "widgets/WidgetManager.h"

#include <cstdio>
#include <typeinfo>

namespace tilvora {

namespace {

constexpr int kSpaceKey = 32;
// Above the scene and the board: trails and the pieces of an exploded
// board fly over everything; the tool cursor is drawn above them.
constexpr int kOverlayPriority = 10;
constexpr int kCursorPriority = 20;
constexpr double kMusicFadeOutSpeed = 0.004;
constexpr double kMusicFadeInSpeed = 0.002;

// A named button (its caption the localised name) or, for a tool, the
// picture alone; centred horizontally on the point, its top at it.
ButtonWidget* CentredButton(const std::string& name, float centreX, float top, bool withCaption)
{
    ButtonWidget* button = withCaption ? NewNamedButton(name, centreX, top, nullptr)
                                       : new ButtonWidget(centreX, top, name, std::string(), false);
    // The final position is set after construction because centring needs the button's width.
    button->Move(centreX - button->GetWidth() / 2.0f, top);
    return button;
}

TextLabel* CentredLabel(const std::string& text, float centreX, float top, const std::string& font)
{
    // Centred horizontally on the point, its top at it.
    auto* label = new TextLabel(text, centreX, top, font, 0, 0, 0, -1);
    label->mouseVisible = false;
    return label;
}

std::unique_ptr<ImageSurface> ScreenSizedSurface(int width, int height)
{
    auto picture = std::make_unique<ImageSurface>(true);
    picture->Resize(width, height);
    return picture;
}

}  // namespace

// An unknown puzzle leaves info_ null and size_ at 0. The screen still opens, but buildBoard then
// makes no board, which is why the methods below test board_ before using it.
PlayPuzzleMenu::PlayPuzzleMenu(int mode, int set, int puzzle)
    : InterpreterMenu(SceneScriptName(mode, set)), mode_(mode), set_(set), puzzle_(puzzle)
{
    info_ = GameCatalogue().GetPuzzleInfo(mode, set, puzzle);
    size_ = info_ ? static_cast<int>(info_->solution.size()) : 0;
    introductory_ = mode == 0 && set == 0;
    // The busy board, its numbers and everything flying over it are drawn
    // batched: quads of one texture go to the device together.
    flagsAdd |= WidgetFlag::Batch;

    overlayLayer_ = new PassiveWidget(0, 0, nullptr, false);
    overlayLayer_->Resize(0, 0, screenWidth(), screenHeight());
    overlayLayer_->SetPriority(kOverlayPriority);
    AddWidget(overlayLayer_);

    playSetMusic();
    const PlayerState* player = CurrentPlayer();
    // Gives the scene script the number of puzzles completed in this set, or 0 without a player.
    variables["progress"] = ScriptValue(player ? player->CompletedPuzzles(mode, set) : 0);
}

// Members are destroyed before the base class tears down the widget tree. The listeners are
// therefore taken off first, or a later removal would call a watch_ that no longer exists.
PlayPuzzleMenu::~PlayPuzzleMenu()
{
    // The watched widgets go with this menu's tree after this body has run.
    if (overlayLayer_)
        for (Widget* child : overlayLayer_->GetChildren())
            child->RemoveRemovalListener(&watch_);
    if (art_)
        art_->RemoveRemovalListener(&watch_);
    if (board_)
        board_->SetCustomCursors(false);
    CurrentScreenFlow().SaveProfiles();
}

std::string PlayPuzzleMenu::SceneScriptName(int mode, int set)
{
    const SetInfo* info = GameCatalogue().GetSetInfo(mode, set);
    return info ? info->name + "_play" : std::string("default_play");
}

int PlayPuzzleMenu::screenWidth() const { return CurrentMenuHost().ScreenWidth(); }

int PlayPuzzleMenu::screenHeight() const { return CurrentMenuHost().ScreenHeight(); }

bool PlayPuzzleMenu::toggleMode() const
{
    const PlayerState* player = CurrentPlayer();
    return player && player->toggleMode;
}

// Each visit moves the player's musicTurn on by one, and the turn picks the track. With 3 tracks,
// turn 4 plays index 1. Adding the count before the second remainder keeps the index in range for
// a negative turn too: -1 becomes 2. Without a player the first track plays.
void PlayPuzzleMenu::playSetMusic()
{
    const SetInfo* info = GameCatalogue().GetSetInfo(mode_, set_);
    PlayerState* player = CurrentPlayer();
    if (!info || info->music.empty())
        return;  // the music that plays goes on
    int turn = 0;
    if (player)
        turn = ++player->musicTurn;
    const int count = static_cast<int>(info->music.size());
    const int id = info->music[((turn % count) + count) % count];
    ScriptAudio& audio = CurrentScriptAudio();
    audio.FadeOutAllMusic(kMusicFadeOutSpeed);
    audio.FadeInMusic(id, kMusicFadeInSpeed, true);
}

// ---- states ----------------------------------------------------------------

void PlayPuzzleMenu::OnFinished()
{
    // One callback serves both scripts: the end of the staging script starts the intro, and the
    // end of the intro starts play. In later states it does nothing.
    if (state_ == Staging)
        endStaging();
    else if (state_ == Intro)
        endIntro();
}

void PlayPuzzleMenu::OnEmptyScript()
{
    // A missing script does not hold the screen in its staging or intro.
    OnFinished();
}

void PlayPuzzleMenu::endStaging()
{
    // Both OnFinished and the check in Update can lead here, so the state test keeps the HUD and
    // board from being built twice.
    if (state_ != Staging)
        return;
    // The HUD and board must exist before the intro runs, because its commands draw and show them.
    // The state changes before PlayAnimation, so that commands and an empty-script callback
    // already find Intro.
    buildHud();
    state_ = Intro;
    PlayAnimation("play_intro");
}

void PlayPuzzleMenu::endIntro()
{
    if (state_ != Intro)
        return;
    // The HUD widgets have been hidden since they were made; the intro can show pictures of them
    // through "add-hud" until the real ones take over here.
    for (Widget* widget : hud_)
        widget->SetVisible(true);
    state_ = Playing;
    if (board_)
        board_->PlayStarted();
}

// Adds a widget hidden and records it in hud_. That list is what "add-hud" draws, endIntro shows
// and EndPuzzle flattens, in the order of the calls. A button that already has a listener keeps
// it.
Widget* PlayPuzzleMenu::hudWidget(Widget* widget)
{
    // The HUD's buttons (options, menu, tools) report their clicks here.
    if (auto* button = dynamic_cast<ButtonWidget*>(widget); button && !button->buttonListener)
        button->buttonListener = this;
    widget->SetVisible(false);
    AddWidget(widget);
    hud_.push_back(widget);
    return widget;
}

void PlayPuzzleMenu::buildHud()
{
    const bool withoutHints = introductory_ && puzzle_ < GetConstantInt("puzzles_without_hints");
    Image* notepad = tilvora::GetImage("notepad");
    const int notepadWidth = notepad ? notepad->GetWidth() : 0;
    const int notepadHeight = notepad ? notepad->GetHeight() : 0;
    const int nx = screenWidth() - notepadWidth;
    const int ny = screenHeight() - notepadHeight;
    // Layout constants are offsets from the notepad's top left corner, and the notepad sits in the
    // bottom right corner of the screen.
    auto at = [](int origin, const char* constant) { return static_cast<float>(origin + GetConstantInt(constant)); };

    // The notepad goes in first so that pictures made from hud_ have it beneath the labels, meters
    // and buttons.
    hudWidget(new PassiveWidget(static_cast<float>(nx), static_cast<float>(ny), notepad, false));

    const SetInfo* setInfo = GameCatalogue().GetSetInfo(mode_, set_);
    hudWidget(CentredLabel(setInfo ? GetText(setInfo->name) : std::string(), at(nx, "exhibit_text_x"),
                           at(ny, "exhibit_text_y"), "hud_text"));

    const PlayerState* player = CurrentPlayer();
    const PuzzleProgress* progress =
        player ? const_cast<PlayerState*>(player)->FindPuzzle(mode_, set_, puzzle_) : nullptr;
    const bool completed = progress && progress->completed;
    // The puzzle's own name is shown only once the player has completed it; until then a
    // placeholder text stands in.
    hudWidget(CentredLabel(GetText(completed && info_ ? info_->name : std::string("unbeaten_puzzle_name")),
                           at(nx, "puzzle_text_x"), at(ny, "puzzle_text_y"), "tiny"));

    timerLabel_ = CentredLabel(TimerText(), at(nx, "timer_text_x"), at(ny, "timer_text_y"), "hud_text");
    hudWidget(timerLabel_);

    const GridSettings& settings = GameCatalogue().GetGridSettings(size_);
    const int startingHints = withoutHints ? 0 : GetConstantInt("starting_hints");
    hintMeter_ = new HintMeter(at(nx, "hint_meter_x"), at(ny, "hint_meter_y"), settings, startingHints);
    // A full icon's click reaches the board only during play. The board spends the hint and is
    // given the icon's screen centre and the reward of the grid settings.
    hintMeter_->onHintClicked = [this](int icon, FPoint centre) {
        if (state_ == Playing && board_ && hintMeter_)
            board_->UseHintIcon(icon, centre.x, centre.y, hintMeter_->HintReward());
    };
    hudWidget(hintMeter_);
    mistakeMeter_ = new MistakeMeter(at(nx, "mistake_meter_x"), at(ny, "mistake_meter_y"), size_, settings.mistakes);
    hudWidget(mistakeMeter_);

    const float middle = static_cast<float>(nx + notepadWidth / 2);
    optionsButton_ = CentredButton("options_title", middle + GetConstantInt("puzzle_options_button_x_offset"),
                                   at(ny, "puzzle_options_button_y_offset"), true);
    hudWidget(optionsButton_);
    const char* menuName = introductory_ ? "button_menu" : mode_ == 1 ? "button_desk" : "button_museum";
    menuButton_ = CentredButton(menuName, middle + GetConstantInt("puzzle_menu_button_x_offset"),
                                at(ny, "puzzle_menu_button_y_offset"), true);
    hudWidget(menuButton_);

    // The order matters: buildBoard reads tools_ for the single-tool rule and the cursors, and
    // SelectTool needs both the tools and the board to bring them into step.
    buildTools(nx, ny);
    buildBoard(startingHints);
    SelectTool(0);
}

void PlayPuzzleMenu::buildTools(int nx, int ny)
{
    // The first introductory puzzles have the reveal tool alone. The size of tools_ then tells the
    // rest of the class whether there are one or two tools.
    const bool singleTool = introductory_ && puzzle_ < GetConstantInt("puzzles_without_shovel");
    auto makeTool = [&](const char* button, const char* buttonX, const char* buttonY, const char* text,
                        const char* textX, const char* textY, const char* cursor) {
        Tool tool;
        tool.button = CentredButton(button, static_cast<float>(nx + GetConstantInt(buttonX)),
                                    static_cast<float>(ny + GetConstantInt(buttonY)), false);
        tool.label = CentredLabel(GetText(text), static_cast<float>(nx + GetConstantInt(textX)),
                                  static_cast<float>(ny + GetConstantInt(textY)), "hud_text2");
        tool.cursorAnimation = cursor;
        hudWidget(tool.button);
        hudWidget(tool.label);
        return tool;
    };
    // The mark tool's widgets are made first; the reveal tool is tool 0.
    Tool mark;
    if (!singleTool)
        mark = makeTool("mark_tool_btn", "right_click_x", "right_click_y", "puzzle_right_click", "left_click_text_x",
                        "left_click_text_y", "shovelcursor");
    // The index in tools_ carries meaning: 0 reveals and 1 marks. SelectTool, the highlight and
    // the board's cursors depend on it, whatever order the widgets were made in.
    tools_.push_back(makeTool("tile_tool_btn", "left_click_x", "left_click_y", "puzzle_left_click",
                              "right_click_text_x", "right_click_text_y", "brushcursor"));
    if (!singleTool)
        tools_.push_back(mark);
}

void PlayPuzzleMenu::buildBoard(int startingHints)
{
    if (!info_)
        return;
    const GridSettings& settings = GameCatalogue().GetGridSettings(size_);
    // The first introductory puzzles use the tutorial board, which also receives the puzzle's
    // index; the others use the plain board.
    if (introductory_ && puzzle_ < GetConstantInt("tutorials"))
        board_ = new TutorialGrid(*info_, settings, *this, BoardRandom(), screenHeight(), puzzle_);
    else
        board_ = new PlayTileGrid(*info_, settings, *this, BoardRandom(), screenHeight());
    // The board stays hidden until the intro's "show-grid" command.
    board_->SetVisible(false);
    AddWidget(board_);
    board_->AttachMeters(true, true);
    // The rules get as many hint icons as the meter has, so that Show can match them one to one.
    board_->Rules().Hints().Reset(hintMeter_->IconCount(), settings.hints, startingHints);
    board_->Rules().SetSingleTool(tools_.size() == 1);
    board_->SetToggleMode(toggleMode());
    const PlayerState* player = CurrentPlayer();
    board_->SetShowNumbers(!player || player->showNumbers);
    // The second cursor stays null when there is only one tool.
    Widget* cursors[2] = {nullptr, nullptr};
    for (std::size_t i = 0; i < tools_.size() && i < 2; ++i) {
        auto* cursor = new AnimationWidget(tools_[i].cursorAnimation, 0, 0, false);
        cursor->SetVisible(false);
        cursor->mouseVisible = false;
        cursor->SetPriority(kCursorPriority);
        AddWidget(cursor);
        cursors_.push_back(cursor);
        cursors[i] = cursor;
    }
    board_->SetCursors(cursors[0], cursors[1]);
    board_->SetCustomCursors(CurrentScreenFlow().UsesCustomCursors());
    // The meters were built before the rules were reset, so they are brought into line with them
    // once here.
    MetersChanged();
}

// ---- script commands ---------------------------------------------------------

int PlayPuzzleMenu::HandleCommand(const ScriptCommand& command)
{
    // These commands act on the HUD and board, which do not exist while the staging script runs,
    // so they are handled only during the intro.
    if (state_ != Intro)
        return kNotHandled;
    const std::string& name = command.name;
    if (name == "init-grid-holes") {
        if (board_)
            board_->MarkEmptyLines();
    } else if (name == "add-grid") {
        addPicture(command, {board_}, GetReal(command, "opacity", 1.0f));
    } else if (name == "add-hud") {
        // Without an opacity attribute the picture of the HUD is fully opaque.
        const bool given = !RawAttribute(command, "opacity").empty();
        addPicture(command, hud_, given ? GetReal(command, "opacity") : 1.0f);
    } else if (name == "show-grid") {
        if (board_)
            board_->SetVisible(true);
    } else if (name == "enable-grid") {
        if (board_)
            board_->SetDisabled(false);
    } else if (name == "show-numbers") {
        if (board_)
            board_->ShowNumbers();
    } else if (name == "wait-for-numbers") {
        // The script stops at this command. Update steps it on once the board is no longer
        // disabled, or at the next update if there is no board.
        waitState = kWaitForNumbers;
        return kHandledYield;
    } else {
        return kNotHandled;
    }
    return kHandledContinue;
}

// Draws the widgets into one picture of the screen's size and hands it to the script as an object
// with the command's id, so the script can animate it. The widgets themselves stay as they are,
// and null entries are skipped.
void PlayPuzzleMenu::addPicture(const ScriptCommand& command, const std::vector<Widget*>& widgets, float opacity)
{
    std::unique_ptr<ImageSurface> picture = ScreenSizedSurface(screenWidth(), screenHeight());
    {
        Graphics graphics(picture.get());
        for (Widget* widget : widgets) {
            if (!widget)
                continue;
            // Each widget is drawn through its own copy of the graphics, so its translation does
            // not add to the next widget's.
            Graphics placed(graphics);
            placed.Translate(widget->GetX(), widget->GetY());
            ModalFlags flags = GetManager() ? GetManager()->InitialFlags() : ModalFlags();
            widget->DrawAll(flags, placed);
        }
        // Batched quads have to reach the picture before its graphics goes out of scope and the
        // picture is handed over.
        graphics.FlushBatch();
    }
    auto* object = new DynamicWidget(GetReal(command, "x"), GetReal(command, "y"), nullptr, opacity);
    object->SetOwnedImage(picture.release());
    object->mouseVisible = false;
    AddObject(object, GetString(command, "id"));
}

// Replaces live widgets with one still picture. They are drawn in list order, later ones on top,
// and removed only after that. Their positions are used as they stand and the still is placed at
// 0, 0, so the widgets should be direct children of this menu. Callers must drop their own
// pointers to them.
void PlayPuzzleMenu::flatten(const std::vector<Widget*>& widgets)
{
    std::unique_ptr<ImageSurface> picture = ScreenSizedSurface(screenWidth(), screenHeight());
    {
        Graphics graphics(picture.get());
        for (Widget* widget : widgets) {
            if (!widget)
                continue;
            Graphics placed(graphics);
            placed.Translate(widget->GetX(), widget->GetY());
            ModalFlags flags = GetManager() ? GetManager()->InitialFlags() : ModalFlags();
            widget->DrawAll(flags, placed);
        }
        graphics.FlushBatch();
    }
    for (Widget* widget : widgets)
        if (widget)
            widget->RemoveSelf();
    auto* still = new DynamicWidget(0, 0, nullptr, 1.0f);
    still->SetOwnedImage(picture.release());
    still->mouseVisible = false;
    AddWidget(still);
}

// ---- per update ----------------------------------------------------------------

void PlayPuzzleMenu::Update()
{
    DynamicWidget::Update();
    if (state_ == Staging && IsDone())
        endStaging();  // a scene script that was empty from the start
    // The comparison depends on the order in which the states are declared; moving one changes
    // where the settings, tool keys and tool buttons still work.
    if (board_ && state_ <= Playing) {
        // The player's settings are followed live (the options dialog may change them).
        const PlayerState* player = CurrentPlayer();
        board_->SetToggleMode(toggleMode());
        board_->SetShowNumbers(!player || player->showNumbers);
    }
    switch (state_) {
    case Playing:
        refreshToolHighlight();
        // The end is tested before the clock moves on, so the update that ends the puzzle does not
        // add a tick to the recorded time.
        if (puzzleShouldEnd()) {
            EndPuzzle();
            break;
        }
        ticks_ += 1;
        // The clock runs at 100 ticks to a second, so the label's text is rebuilt once a second.
        if (ticks_ % 100 == 0)
            updateTimer();
        break;
    case Completed:
        // The board stays alive under the picture until the reveal has finished, then both are
        // flattened.
        if (art_ && art_->HasFinished())
            finishReveal();
        break;
    default:
        break;
    }
    // Last, so that play starting here has its first update next time.
    if (waitState == kWaitForNumbers && (!board_ || !board_->IsDisabled()))
        Step(true);
    updateCursor();
}

// A failed board ends at once. Otherwise there must be no tiles left, no cell animation pending
// and fewer mistakes than allowed. With an allowance of 3, a third mistake that clears the last
// tile gives false here until HasFailed becomes true.
bool PlayPuzzleMenu::puzzleShouldEnd()
{
    if (!board_)
        return false;
    if (board_->HasFailed())
        return true;
    // A board whose mistakes reached the allowance ends failed, once the
    // meter shows the last mistake, even when that mistake uncovered the last tile.
    const PlayRules& rules = board_->Rules();
    return board_->RemainingTiles() == 0 && !board_->AnyCellAnimationPending() &&
           rules.Mistakes() < rules.MistakeAllowance();
}

std::string PlayPuzzleMenu::TimerText() const
{
    // At 100 ticks a second a minute is 6000 ticks: 7530 ticks give 1 minute and 75 % 60 = 15
    // seconds.
    return FormatText(GetText("puzzle_time"), {ticks_ / 6000, ticks_ / 100 % 60});
}

void PlayPuzzleMenu::updateTimer()
{
    if (timerLabel_)
        timerLabel_->SetText(TimerText());
}

void PlayPuzzleMenu::refreshToolHighlight()
{
    if (!board_ || tools_.empty())
        return;
    // A stroke in progress decides the highlight; between strokes the selected tool does. Marking
    // while the reveal tool is selected therefore lights the mark button until the stroke ends.
    const StrokeKind stroke = board_->Rules().CurrentStroke();
    const bool reveal = stroke == StrokeKind::reveal || (stroke == StrokeKind::none && selectedTool_ == 0);
    // The buttons are touched only when the highlight changes, not at every update.
    if (static_cast<int>(reveal) == shownRevealHighlight_)
        return;
    shownRevealHighlight_ = reveal ? 1 : 0;
    // A disabled button is how the active tool is shown.
    tools_[0].button->SetDisabled(reveal);
    if (tools_.size() == 2)
        tools_[1].button->SetDisabled(!reveal);
}

void PlayPuzzleMenu::updateCursor()
{
    if (!activeCursor_ || !GetManager())
        return;
    // The pointer is in screen coordinates while the cursor widgets are children of this menu, so
    // the position is converted before the move.
    if (const PointerState* pointer = GetManager()->FindPointer(0)) {
        const WidgetRect local = ScreenToLocal(static_cast<float>(pointer->x), static_cast<float>(pointer->y));
        activeCursor_->Move(local.x, local.y);
    }
}

// ---- tools -------------------------------------------------------------------

ButtonWidget* PlayPuzzleMenu::ToolButton(int tool) const
{
    return tool >= 0 && tool < ToolCount() ? tools_[tool].button : nullptr;
}

std::string PlayPuzzleMenu::ToolLabelText(int tool) const
{
    return tool >= 0 && tool < ToolCount() ? tools_[tool].label->GetText() : std::string();
}

// In toggle mode the buttons can be clicked and only the chosen tool carries the left-click label.
// Otherwise the buttons ignore the mouse, and the labels name the left button for tool 0 and the
// right one for tool 1. An index without a tool is ignored.
void PlayPuzzleMenu::SelectTool(int tool)
{
    if (tool < 0 || tool >= ToolCount())
        return;
    selectedTool_ = tool;
    const bool toggle = toggleMode();
    for (Tool& each : tools_) {
        // All buttons are enabled first, so that just the chosen one ends up disabled, which is
        // its highlight.
        each.button->SetDisabled(false);
        each.button->mouseVisible = toggle;
        if (toggle)
            each.label->SetText(std::string());
    }
    tools_[tool].button->SetDisabled(true);
    if (toggle) {
        tools_[tool].label->SetText(GetText("puzzle_left_click"));
    } else {
        tools_[0].label->SetText(GetText("puzzle_left_click"));
        if (ToolCount() == 2)
            tools_[1].label->SetText(GetText("puzzle_right_click"));
    }
    // Keeps the remembered highlight equal to the buttons just set, or refreshToolHighlight could
    // skip a change that is needed.
    shownRevealHighlight_ = tool == 0 ? 1 : 0;
    if (board_)
        board_->SelectMarkTool(tool != 0);
    // The buttons' mouseVisible may have changed beneath a pointer that did not move, so what lies
    // under the pointers is worked out again.
    if (GetManager())
        GetManager()->RecomputeUnderPointers();
}

void PlayPuzzleMenu::SwitchTool()
{
    // Two tools alternate between 0 and 1, and a single tool is selected again. Before the HUD is
    // built and after the puzzle ends there are no tools, so nothing happens.
    if (ToolCount() > 0)
        SelectTool((selectedTool_ + 1) % ToolCount());
}

void PlayPuzzleMenu::GotFocus()
{
    InterpreterMenu::GotFocus();
    // Toggle mode may have changed in the options dialog, so labels and buttons are set anew when
    // focus returns. Without toggle mode the selection goes back to tool 0.
    if (state_ == Playing)
        SelectTool(toggleMode() ? selectedTool_ : 0);
    else if (state_ == Completed || state_ == Failed)
        SetPauseWhenCovered(false);
}

void PlayPuzzleMenu::KeyDown(int key)
{
    InterpreterMenu::KeyDown(key);
    if (key == kSpaceKey && toggleMode() && state_ <= Playing)
        SwitchTool();
}

void PlayPuzzleMenu::KeyChar(int character)
{
    InterpreterMenu::KeyChar(character);
    // This takes the normal way out: unless the board has already failed, the puzzle is recorded
    // as completed even with tiles left.
    if (state_ == Playing && TypedKeys() == kDeveloperCode)
        EndPuzzle();
}

void PlayPuzzleMenu::MouseDown(float mouseX, float mouseY, int code)
{
    InterpreterMenu::MouseDown(mouseX, mouseY, code);
    // In toggle mode a negative button code switches tools wherever on the screen it arrives.
    if (code < 0 && toggleMode() && state_ <= Playing)
        SwitchTool();
}

void PlayPuzzleMenu::ButtonPressed(int id)
{
    InterpreterMenu::ButtonPressed(id);
    // The button ids are compared with each tool's; after EndPuzzle tools_ is empty and the loop
    // finds nothing.
    for (int i = 0; i < ToolCount(); ++i)
        if (tools_[i].button->GetId() == id && state_ <= Playing)
            SelectTool(i);
}

void PlayPuzzleMenu::ButtonDepressed(int id)
{
    InterpreterMenu::ButtonDepressed(id);
    // EndPuzzle sets both button pointers to null, so they are tested before their ids are read.
    if (optionsButton_ && id == optionsButton_->GetId()) {
        CurrentScreenFlow().OpenOptions("playing", mode_, set_);
    } else if (menuButton_ && id == menuButton_->GetId()) {
        if (introductory_)
            CurrentScreenFlow().OpenConfirmMainMenu(this);
        else
            CurrentScreenFlow().OpenConfirmPuzzleSelect(mode_, set_, this);
    }
}

// ---- the board's host ----------------------------------------------------------

FPoint PlayPuzzleMenu::HintTrailTarget(int icon)
{
    // Once EndPuzzle has dropped the meters, a trail target is simply the point 0, 0.
    return hintMeter_ ? hintMeter_->TrailTarget(icon) : FPoint{};
}

FPoint PlayPuzzleMenu::MistakeTrailTarget(int slot)
{
    return mistakeMeter_ ? mistakeMeter_->TrailTarget(slot) : FPoint{};
}

WidgetContainer* PlayPuzzleMenu::TrailLayer()
{
    return overlayLayer_;
}

// Only the two flags below are known. Another flag, or having no player, counts as not the first
// time.
bool PlayPuzzleMenu::FirstTime(const std::string& flag)
{
    PlayerState* player = CurrentPlayer();
    if (!player)
        return false;
    if (flag == "made-mistake")
        return player->NoteMistake();
    if (flag == "seen-hint")
        return player->NoteChargedHint();
    return false;
}

void PlayPuzzleMenu::ShowNotice(const std::string& name)
{
    ShowNoticeMenuOver(this, name);
}

void PlayPuzzleMenu::PlaySound(const std::string& name)
{
    CurrentScriptAudio().PlaySound(tilvora::GetSoundId(name), 0, 1.0);
}

// Pushes the rules' state into the meter widgets. The mistake meter follows arrivals, not
// mistakes, so a slot changes when its trail lands.
void PlayPuzzleMenu::MetersChanged()
{
    if (!board_)
        return;
    if (hintMeter_)
        hintMeter_->Show(board_->Rules().Hints());
    if (mistakeMeter_)
        mistakeMeter_->ShowArrivals(board_->Rules().MistakeArrivals());
}

void PlayPuzzleMenu::SetBoardCursor(Widget* cursor)
{
    if (cursor == activeCursor_)
        return;
    if (activeCursor_)
        activeCursor_->SetVisible(false);
    activeCursor_ = cursor;
    if (activeCursor_) {
        activeCursor_->SetVisible(true);
        // The new cursor is placed at once; otherwise it would show at its old position until the
        // next update.
        updateCursor();
    }
}

// ---- the end of the puzzle ------------------------------------------------------

void PlayPuzzleMenu::EndPuzzle()
{
    // EndPuzzle runs once: every path below leaves Playing, so later calls return here.
    if (state_ != Playing || !board_)
        return;
    const bool failed = board_->HasFailed();
    board_->StartNumbersFade();
    // The explosion needs the meter's parent and centre, and both must be read before the HUD is
    // flattened and mistakeMeter_ becomes null.
    WidgetContainer* meterParent = mistakeMeter_ ? mistakeMeter_->GetParent() : nullptr;
    const FPoint meterCentre = mistakeMeter_ ? mistakeMeter_->TrailTarget(-1) : FPoint{};
    SetPauseWhenCovered(false);
    board_->SetDisabled(true);
    // The board lets go of the meters before their widgets are removed below.
    board_->DetachMeters();
    SetBoardCursor(nullptr);
    board_->SetCustomCursors(false);

    PuzzleResult result;
    result.mode = mode_;
    result.set = set_;
    result.puzzle = puzzle_;
    // The result holds whole seconds, so 7530 ticks become 75, while the player's record further
    // down receives the ticks.
    result.seconds = ticks_ / 100;
    result.mistakes = board_->Rules().Mistakes();
    result.hintsUsed = hintMeter_ ? hintMeter_->HintsUsed() : 0;
    result_ = result;

    std::vector<Widget*> hud;
    // The swap empties hud_, and the pointers below are cleared, so nothing later reaches a widget
    // that flatten has removed.
    hud.swap(hud_);
    hintMeter_ = nullptr;
    mistakeMeter_ = nullptr;
    optionsButton_ = nullptr;
    menuButton_ = nullptr;
    timerLabel_ = nullptr;
    tools_.clear();
    flatten(hud);

    if (failed) {
        state_ = Failed;
        // The explosion's "explode" goes on to the board and leads to the fail screen.
        if (meterParent) {
            // The meter's centre was taken in screen coordinates and is converted to this menu's.
            // The script also receives it as whole numbers in meter_x and meter_y.
            const WidgetRect local = ScreenToLocal(meterCentre.x, meterCentre.y);
            auto* explosion = new AnimationWidget("explosion", local.x, local.y, true);
            explosion->variables["meter_x"] = ScriptValue(static_cast<int>(local.x));
            explosion->variables["meter_y"] = ScriptValue(static_cast<int>(local.y));
            explosion->mouseVisible = false;
            explosion->listener = this;
            // The id is stored before the explosion joins the tree, so that its signals are
            // recognised from the start.
            explosionId_ = explosion->GetId();
            meterParent->AddWidget(explosion);
        } else {
            // Without a meter to explode, the failure goes straight on to the step that waits for
            // flying pieces.
            explosionHandled();
        }
        return;
    }
    state_ = Completed;
    char sound[32];
    // The sound depends on the board's size: a size of 15 plays "reveal15".
    std::snprintf(sound, sizeof sound, "reveal%d", size_);
    PlaySound(sound);
    // The picture is built from the live board, so board_ is kept until finishReveal. info_ cannot
    // be null here because a board is made only when it is set.
    art_ = new PlayArtGrid(*info_, *board_, BoardRandom(), screenHeight());
    art_->mouseVisible = false;
    artId_ = art_->GetId();
    // The picture is also handed to the level-complete screen, so it may be removed from
    // elsewhere; the listener then clears art_.
    art_->AddRemovalListener(&watch_);
    AddWidget(art_);
    // Recording comes before the dialog, which is told whether this was the first completion, and
    // before the profiles are saved.
    if (PlayerState* player = CurrentPlayer())
        firstCompletion_ = player->RecordPuzzleFinished(GameCatalogue(), mode_, set_, puzzle_, ticks_);
    if (PuzzleInfo* puzzle = GameCatalogue().GetPuzzleInfo(mode_, set_, puzzle_))
        puzzle->tested = true;
    CurrentScreenFlow().OpenLevelComplete(result_, art_, firstCompletion_);
    CurrentScreenFlow().SaveProfiles();
}

void PlayPuzzleMenu::finishReveal()
{
    // The picture stays in the still when it is still on this screen.
    std::vector<Widget*> widgets{board_};
    // A picture that now has another parent is left out, since flatten would remove it from there.
    if (art_ && art_->GetParent() == this)
        widgets.push_back(art_);
    flatten(widgets);
    board_ = nullptr;
    state_ = Ended;
}

void PlayPuzzleMenu::AnimationSignal(int owner, const std::string& message)
{
    if (owner != explosionId_ || explosionId_ < 0) {
        InterpreterMenu::AnimationSignal(owner, message);
        return;
    }
    // The board hears the signal first, because on "explode" it sends its pieces into the overlay
    // layer and explosionHandled looks for them there.
    if (board_)
        board_->AnimationSignal(owner, message);
    if (message == "explode")
        explosionHandled();
}

void PlayPuzzleMenu::AnimationComplete(int owner)
{
    if (owner == explosionId_ && explosionId_ >= 0) {
        // An explosion script that never said "explode" still ends the puzzle.
        if (!explosionDone_)
            AnimationSignal(owner, "explode");
        return;
    }
    InterpreterMenu::AnimationComplete(owner);
}

void PlayPuzzleMenu::explosionHandled()
{
    // The signal and the animation's end can both lead here, so explosionDone_ lets the step run
    // only once.
    if (explosionDone_ || state_ != Failed)
        return;
    explosionDone_ = true;
    // The pieces the board sent flying are the plain pictures in the layer.
    for (Widget* child : overlayLayer_->GetChildren()) {
        // The type must be exactly DynamicWidget, so widgets of derived classes in the layer are
        // not waited for. Pieces already being removed are skipped too.
        if (typeid(*child) != typeid(DynamicWidget) || child->IsRemoving())
            continue;
        flyingPieces_.insert(child->GetId());
        child->AddRemovalListener(&watch_);
    }
    // With no pieces in the air no removal would ever open the fail screen, so it opens now.
    if (flyingPieces_.empty())
        openFailScreen();
}

void PlayPuzzleMenu::WatchedWidgetRemoved(int id)
{
    if (id == artId_) {
        art_ = nullptr;
        artId_ = -1;
        return;
    }
    // erase returns 0 for an id that is not a flying piece, so only the removal of the last piece
    // opens the fail screen.
    if (flyingPieces_.erase(id) && flyingPieces_.empty())
        openFailScreen();
}

void PlayPuzzleMenu::openFailScreen()
{
    if (state_ != Failed)
        return;
    // The state changes first, so a removal reported while the screen opens or the board is
    // flattened cannot open it a second time.
    state_ = Ended;
    CurrentScreenFlow().OpenLevelFail(result_);
    flatten({board_});
    board_ = nullptr;
}

}  // namespace tilvora
