// The tutorial board.
#include "screens/TutorialGrid.h"

#include "files/Localization.h"
#include "render/Assets.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "screens/TextboxPopup.h"
#include "script/ButtonWidget.h"
#include "script/DynamicWidget.h"
#include "script/MenuHost.h"
#include "script/ObjectCommands.h"
#include "script/TextLabel.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdio>

namespace tilvora {

namespace {

// Runs a script on a playable board and lets the two wait for each other. HandleCommand turns
// script commands into pop-ups, links, highlights and target cells; a command that must wait notes
// its reason in waiting_ and yields. Button presses, removed widgets and finished strokes then
// call resume, which steps the script on if the reason matches. Strokes are checked against
// targets_ until the script finishes and free play begins. Pop-up, notice and link layer belong to
// the widget tree, so the board holds plain pointers and clears them when it hears of a removal.
constexpr int kPopupButtonRoom = 110;  // the OK button sits 74 px above the bottom

// The text of a command's "text" attribute as shown: looked up when
// "lookup" (default true) names a text, else as written.
std::string ShownText(Animator& scripts, const ScriptCommand& command)
{
    const std::string text = scripts.GetString(command, "text");
    if (scripts.GetBool(command, "lookup", true) && HasText(text))
        return GetText(text);
    return text;
}

// Puzzle indexes count from 0 and script names from 1, so index 0 gives "tutorial_1".
std::string TutorialScriptName(int puzzleIndex)
{
    char name[32];
    std::snprintf(name, sizeof name, "tutorial_%d", puzzleIndex + 1);
    return name;
}

}  // namespace

TutorialGrid::TutorialGrid(const PuzzleInfo& puzzle, const GridSettings& settings, PlayBoardHost& host,
                           std::mt19937& random, int screenHeight, int puzzleIndex)
    : Animation<PlayTileGrid, int, int, int>(puzzle, settings, host, random, screenHeight),
      scriptName_(TutorialScriptName(puzzleIndex)),
      targets_(Size())
{
}

// The board stops listening before it removes anything, so no removal is reported to a
// half-destroyed object. An open link notice is only let go, not closed.
TutorialGrid::~TutorialGrid()
{
    if (linkNotice_)
        linkNotice_->RemoveRemovalListener(this);
    if (popup_) {
        popup_->RemoveRemovalListener(this);
        popup_->Remove();
    }
    if (linkLayer_) {
        linkLayer_->RemoveRemovalListener(this);
        linkLayer_->RemoveSelf();
    }
}

HyperlinkWidget* TutorialGrid::Link(const std::string& id) const
{
    const auto entry = links_.find(id);
    return entry == links_.end() ? nullptr : entry->second.link;
}

// ---- the script ----------------------------------------------------------------

void TutorialGrid::PlayStarted()
{
    targets_.SetFreePlay(false);
    SetDisabled(false);
    // The script's pop-ups cover the board's menu, and the script has to go on behind them.
    // OnFinished turns the pause back on.
    SetMenuPauseWhenCovered(false);
    // Started last, so that a script that ends at once has its OnFinished settings kept, not
    // overwritten by the lines above.
    PlayAnimation(scriptName_);
}

void TutorialGrid::OnFinished()
{
    targets_.SetFreePlay(true);
    SetMenuPauseWhenCovered(true);
}

// With no commands to ask for strokes the board would stay limited to targets, so free play begins
// directly.
void TutorialGrid::OnEmptyScript()
{
    OnFinished();
}

// Signals may come when nobody waits for them, for example targets completed while the script
// waits for "ok". Only the signal that matches the present wait moves the script on.
void TutorialGrid::resume(Waiting what)
{
    if (waiting_ != what || waitState != kWaitTutorial)
        return;
    // Cleared before Step, because Step may reach the next waiting command, which sets waiting_
    // anew.
    waiting_ = Waiting::nothing;
    Step(true);
}

int TutorialGrid::HandleCommand(const ScriptCommand& command)
{
    const std::string& name = command.name;
    if (name == "popup") {
        openPopup(command);
    } else if (name == "ok") {
        if (!popup_)
            return kHandledContinue;  // nothing to wait for
        // The button was created disabled, so the player can't dismiss the pop-up before the
        // script reaches "ok".
        if (auto* popup = dynamic_cast<TextboxPopup*>(popup_); popup && popup->OkButton())
            popup->OkButton()->SetDisabled(false);
        waiting_ = Waiting::ok;
        waitState = kWaitTutorial;
        return kHandledYield;
    } else if (name == "reveal" || name == "mark") {
        markTargets(command, name == "reveal" ? StrokeKind::reveal : StrokeKind::mark);
    } else if (name == "do-tiles") {
        // The targets may have been completed before this command; waiting then could last for
        // good, as no further target stroke is due.
        if (targets_.Remaining() <= 0)
            return kHandledContinue;
        targets_.WaitForTargets(true);
        waiting_ = Waiting::tiles;
        waitState = kWaitTutorial;
        return kHandledYield;
    } else if (name == "clear-tiles") {
        targets_.Clear();
        MarkDirty();
    } else if (name == "set-flash-groups") {
        targets_.SetFlashGroupCount(GetInt(command, "count"));
    } else if (name == "highlight" || name == "unhighlight") {
        highlight(command, name == "highlight");
    } else if (name == "set") {
        if (!HasAttribute(command, "reveal-mode"))
            return kNotHandled;  // the engine's own "set"
        targets_.SetAllAtOnce(GetString(command, "reveal-mode") == "all");
    } else if (name == "flash") {
        // The last argument is the shared flash clock's place within 100: at 230 it is 30,
        // whenever the object starts.
        if (auto* object = dynamic_cast<DynamicWidget*>(FindObject(command, "id")))
            object->StartFlash(50, 0, targets_.FlashClock() % 100);
    } else if (name == "reset-timer") {
        targets_.ResetFlashClock();
    } else if (name == "add-link") {
        addLink(command);
    } else if (name == "remove-link") {
        removeLink(GetString(command, "id"));
    } else {
        return kNotHandled;
    }
    return kHandledContinue;
}

void TutorialGrid::openPopup(const ScriptCommand& command)
{
    // The old pop-up and its text object point at popupPicture_, which is replaced next, so both
    // must go first.
    closePopup();
    // The text object of the command (its text box: the text in its frame),
    // kept hidden; the pop-up shows its picture with room for the OK button.
    popupPicture_.reset(MakeTextBoxPicture(*this, command, kPopupButtonRoom));
    auto* text = new DynamicWidget(GetReal(command, "x"), GetReal(command, "y"), popupPicture_.get());
    text->SetVisible(false);
    text->mouseVisible = false;
    popupText_ = text;
    AddObject(popupText_, GetString(command, "id"));

    // The command's position is relative to the board, but the pop-up is shown by the menu host in
    // screen coordinates.
    const WidgetRect at = LocalToScreen(GetReal(command, "x"), GetReal(command, "y"));
    popup_ = new TextboxPopup(static_cast<int>(at.x), static_cast<int>(at.y), popupPicture_.get(), this);
    popup_->AddRemovalListener(this);
    CurrentMenuHost().ShowMenu(popup_);
}

// Listening ends before Remove, so this closing doesn't come back through WidgetRemoved and resume
// the script. A caller that wants the script to go on calls resume itself.
void TutorialGrid::closePopup()
{
    if (popup_) {
        popup_->RemoveRemovalListener(this);
        popup_->Remove();
        popup_ = nullptr;
    }
    if (popupText_) {
        popupText_->RemoveSelf();
        popupText_ = nullptr;
    }
}

void TutorialGrid::markTargets(const ScriptCommand& command, StrokeKind kind)
{
    targets_.AddSegment(kind, GetInt(command, "group"), GetInt(command, "x1"), GetInt(command, "y1"),
                        GetInt(command, "x2"), GetInt(command, "y2"));
    MarkDirty();
}

void TutorialGrid::highlight(const ScriptCommand& command, bool on)
{
    const bool isRow = HasAttribute(command, "row");
    const int line = GetInt(command, isRow ? "row" : "col") - 1;
    const int clue = HasAttribute(command, "position") ? GetInt(command, "position") - 1 : -1;
    if (clue < -1)
        return;  // a position before the first clue
    targets_.SetHighlight(Clues(), isRow, line, clue, on);
    MarkDirty();
}

// Made when the first link needs it and reused afterwards. Returns null while the board has no
// parent, and addLink then adds nothing.
WidgetContainer* TutorialGrid::linkLayer()
{
    if (!linkLayer_) {
        // The links stand in screen coordinates, over the board's screen.
        WidgetContainer* screen = GetParent();
        if (!screen)
            return nullptr;
        linkLayer_ = new PassiveWidget(0, 0, nullptr, false);
        linkLayer_->Resize(0, 0, CurrentMenuHost().ScreenWidth(), CurrentMenuHost().ScreenHeight());
        linkLayer_->SetPriority(5);
        // The layer is a child of the screen and not of the board, so it can be removed without
        // the board; WidgetRemoved then drops it.
        linkLayer_->AddRemovalListener(this);
        screen->AddWidget(linkLayer_);
    }
    return linkLayer_;
}

void TutorialGrid::addLink(const ScriptCommand& command)
{
    WidgetContainer* layer = linkLayer();
    if (!layer)
        return;
    const std::string id = GetString(command, "id");
    removeLink(id);
    auto* link = new HyperlinkWidget(this);
    link->SetCaption(ShownText(*this, command));
    if (Font* font = GetFont(GetString(command, "font")))
        link->SetStateFont(ButtonWidget::Normal, font);
    if (Font* over = GetFont(GetString(command, "font-over")))
        link->SetStateFont(ButtonWidget::Over, over);
    link->LayoutAt(GetInt(command, "x"), GetInt(command, "y"), GetInt(command, "width"));
    layer->AddWidget(link);
    links_[id] = LinkEntry{link, GetString(command, "popup-text")};
}

// An unknown id is ignored, and the link whose notice is open stays. The test for an empty
// shownLink_ keeps a link with an empty id from passing for the shown one.
void TutorialGrid::removeLink(const std::string& id)
{
    const auto entry = links_.find(id);
    if (entry == links_.end() || (!shownLink_.empty() && shownLink_ == id))
        return;
    entry->second.link->RemoveSelf();
    links_.erase(entry);
}

// The board is the listener of both the OK button and the links, so a press is told apart by
// widget id.
void TutorialGrid::ButtonDepressed(int id)
{
    Animation<PlayTileGrid, int, int, int>::ButtonDepressed(id);
    if (auto* popup = dynamic_cast<TextboxPopup*>(popup_); popup && popup->OkButton() && popup->OkButton()->GetId() == id) {
        // Closed before resuming: the script may open its next pop-up at once, and closing
        // afterwards would take that one away.
        closePopup();
        resume(Waiting::ok);
        return;
    }
    for (const auto& [name, entry] : links_) {
        if (entry.link->GetId() != id)
            continue;
        // An earlier notice must stop reporting here, since only the newest one is tracked.
        if (linkNotice_)
            linkNotice_->RemoveRemovalListener(this);
        linkNotice_ = ShowNoticeMenuOver(GetMenu(), entry.popupText);
        // If no notice could be shown, no link counts as shown.
        shownLink_ = linkNotice_ ? name : std::string();
        if (linkNotice_)
            linkNotice_->AddRemovalListener(this);
        return;
    }
}

void TutorialGrid::WidgetRemoved(int id)
{
    if (popup_ && popup_->GetId() == id) {
        popup_ = nullptr;  // closed by someone else: the script goes on
        if (popupText_) {
            popupText_->RemoveSelf();
            popupText_ = nullptr;
        }
        // Last in this branch, because the resumed script may set popup_ and popupText_ again.
        resume(Waiting::ok);
    } else if (linkNotice_ && linkNotice_->GetId() == id) {
        linkNotice_ = nullptr;
        shownLink_.clear();
    } else if (linkLayer_ && linkLayer_->GetId() == id) {
        linkLayer_ = nullptr;
        // The link widgets are children of the layer, so their pointers are dropped along with it.
        links_.clear();
    }
}

// ---- the rules, narrowed ---------------------------------------------------------

bool TutorialGrid::IsAllowed(int x, int y, StrokeKind kind, StrokeKind stroke)
{
    return targets_.Allow({x, y}, kind, stroke);
}

// Asks the targets about the whole stroke once it is committed. A notice is shown only together
// with a cancellation; an accepted stroke is left to the board.
void TutorialGrid::OnStrokeCommitted(CellPos start, CellPos end, CellPos step)
{
    const TutorialTargets::StrokeVerdict verdict =
        targets_.CheckStroke(Rules(), start, end, step, Rules().CurrentStroke());
    if (!verdict.cancel)
        return;
    if (!verdict.notice.empty())
        host_.ShowNotice(verdict.notice);
    Rules().CancelStroke();
}

void TutorialGrid::OnStrokeFinished()
{
    // Has no effect unless "do-tiles" is waiting; if targets are done earlier, that command finds
    // none remaining and passes straight on.
    if (targets_.TargetsDone())
        resume(Waiting::tiles);
}

void TutorialGrid::DrawClue(Graphics& graphics, int left, int top, bool isRow, int line, int clueIndex,
                            bool highlighted)
{
    PlayTileGrid::DrawClue(graphics, left, top, isRow, line, clueIndex,
                           highlighted || targets_.IsHighlighted(isRow, line, clueIndex));
}

// ---- flashing targets ------------------------------------------------------------

void TutorialGrid::Update()
{
    PlayTileGrid::Update();
    if (targets_.AdvanceFlashClock())
        MarkDirty();
}

void TutorialGrid::Draw(Graphics& graphics)
{
    PlayTileGrid::Draw(graphics);
    // The base asks for the overlay only while it shows the stroke feedback.
    if (GetManager() && targets_.Remaining() > 0 && !ShowsOverlay())
        GetManager()->AddDeferredOverlay(this, 0);
}

// A stroke may be dragged in either direction, so the ends are sorted: from (4,2) to (1,2) it
// covers x 1 to 4 in row 2. Without a held button or a current stroke no cell is inside.
bool TutorialGrid::insideHeldStroke(CellPos cell) const
{
    if (buttonsHeld_ <= 0 || rules_->CurrentStroke() == StrokeKind::none)
        return false;
    const CellPos a = rules_->StrokeStart();
    const CellPos b = rules_->StrokeCurrent();
    return cell.x >= std::min(a.x, b.x) && cell.x <= std::max(a.x, b.x) && cell.y >= std::min(a.y, b.y) &&
           cell.y <= std::max(a.y, b.y);
}

void TutorialGrid::DrawOverlay(Graphics& graphics, int overlayPriority)
{
    PlayTileGrid::DrawOverlay(graphics, overlayPriority);
    if (targets_.Remaining() <= 0)
        return;
    for (int x = 0; x < size_; ++x) {
        for (int y = 0; y < size_; ++y) {
            const StrokeKind kind = targets_.FlashingTarget({x, y});
            // Cells under the held stroke are skipped, so the flash doesn't cover the stroke
            // feedback the base has just drawn.
            if (kind == StrokeKind::none || insideHeldStroke({x, y}))
                continue;
            Image* image = kind == StrokeKind::reveal ? tileHighlight_ : markHighlight_;
            if (image)
                graphics.DrawImage(image, x * tileSize_, y * tileSize_);
        }
    }
}

}  // namespace tilvora
