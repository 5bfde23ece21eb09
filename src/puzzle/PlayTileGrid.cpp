// The board widgets: the board image, the clue numbers and the playable board.
#include "puzzle/PlayTileGrid.h"

#include "render/Assets.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/AnimationWidget.h"
#include "script/CommandAttributes.h"
#include "script/Constants.h"
#include "script/Controllers.h"
#include "script/ScriptCommand.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetContainer.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdio>

namespace tilvora {

namespace {

std::string SizedName(const char* pattern, int size)
{
    char name[64];
    // Expects one %d in the pattern. snprintf cuts a longer name to 63 characters and still ends
    // it properly.
    std::snprintf(name, sizeof name, pattern, size);
    return name;
}

float ConstantReal(const char* name)
{
    return GetConstant(name).toReal();
}

std::vector<int> Flatten(const GridColumns& columns)
{
    const int size = static_cast<int>(columns.size());
    std::vector<int> cells(static_cast<std::size_t>(size) * size, 0);
    // Cells are stored column by column, the same order PlayRules uses: on a board of 10, cell (2,
    // 3) is at 23. Missing entries of a short column stay 0 and surplus ones are ignored.
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size && y < static_cast<int>(columns[x].size()); ++y)
            cells[x * size + y] = columns[x][y];
    return cells;
}

// A script animation on the board or in the trail layer, its variables set
// before its script starts.
AnimationWidget* MakeAnimation(const std::string& script, float x, float y, bool removeWhenDone,
                               std::initializer_list<std::pair<const char*, int>> variables)
{
    auto* widget = new AnimationWidget(script, x, y, removeWhenDone);
    for (const auto& [name, value] : variables)
        widget->variables[name] = ScriptValue(value);
    return widget;
}

}  // namespace

std::mt19937& BoardRandom()
{
    // Seeded once, on the first call; later callers share and advance the same sequence.
    static std::mt19937 random(std::random_device{}());
    return random;
}

// ---- Grid ---------------------------------------------------------------

Grid::Grid(const GridColumns& cells, int screenHeight)
    : PassiveWidget(0, 0, nullptr, true), cells_(Flatten(cells)), size_(static_cast<int>(cells.size()))
{
    boardImage_ = tilvora::GetImage(SizedName("Grid%d", size_));
    // The highlight image is exactly one cell wide, so it sets the cell size. Without a usable
    // image the default of tileSize_ stays.
    if (Image* tile = tilvora::GetImage(SizedName("G%dTileHighlight", size_)); tile && tile->GetWidth() > 0)
        tileSize_ = tile->GetWidth();
    const GridSettings& settings = GameCatalogue().GetGridSettings(size_);
    offsetX_ = settings.offsetX;
    offsetY_ = settings.offsetY;
    const PixelPoint at = BoardPosition(screenHeight, size_, tileSize_, offsetX_, offsetY_);
    // The widget covers just the cells, so mouse positions have their origin at the top left of
    // cell (0, 0), as PlayRules expects.
    Resize(static_cast<float>(at.x), static_cast<float>(at.y), size_ * tileSize_, size_ * tileSize_);
}

void Grid::Draw(Graphics& graphics)
{
    // The picture includes the margins for the numbers, so it starts left of and above the
    // widget's origin by the two offsets.
    if (boardImage_)
        graphics.DrawImage(boardImage_, -offsetX_, -offsetY_);
}

// ---- TileGrid -----------------------------------------------------------

TileGrid::TileGrid(const PuzzleInfo& puzzle, int screenHeight) : Grid(puzzle.solution, screenHeight)
{
    clues_ = ComputeClueTables(cells_, size_);
    numbers_ = tilvora::GetImage("GridNumbers");
    numberCell_ = ComputeNumberCellSize(size_, tileSize_, offsetX_, offsetY_, GetConstantInt("max_number_count"));
    anchors_.colOffsetX = GetConstantInt(SizedName("grid_number_col_offset_x_G%d", size_));
    anchors_.colOffsetY = GetConstantInt(SizedName("grid_number_col_offset_y_G%d", size_));
    anchors_.rowOffsetX = GetConstantInt(SizedName("grid_number_row_offset_x_G%d", size_));
    anchors_.rowOffsetY = GetConstantInt(SizedName("grid_number_row_offset_y_G%d", size_));
}

PixelPoint TileGrid::CluePosition(bool isRow, int line, int clueIndex) const
{
    const std::vector<ClueLine>& lines = isRow ? Clues().rows : Clues().columns;
    const int count = static_cast<int>(lines[line].size());
    // Without the number sheet the glyph size counts as 0, so positions can still be computed;
    // DrawClue then draws nothing.
    const int gw = numbers_ ? numbers_->GetWidth() : 0;
    const int gh = numbers_ ? numbers_->GetHeight() : 0;
    if (isRow)
        return RowCluePosition(line, clueIndex, count, tileSize_, anchors_, numberCell_, gw, gh);
    return ColumnCluePosition(line, clueIndex, count, tileSize_, anchors_, numberCell_, gw, gh);
}

void TileGrid::DrawNumbers(Graphics& graphics, int highlightedColumn, int highlightedRow)
{
    const ClueTables& clues = Clues();
    // Lines count from 0, so a caller passes -1 to highlight no column or row.
    for (int line = 0; line < size_; ++line) {
        for (int j = 0; j < static_cast<int>(clues.columns[line].size()); ++j) {
            const PixelPoint at = CluePosition(false, line, j);
            DrawClue(graphics, at.x, at.y, false, line, j, line == highlightedColumn);
        }
        for (int j = 0; j < static_cast<int>(clues.rows[line].size()); ++j) {
            const PixelPoint at = CluePosition(true, line, j);
            DrawClue(graphics, at.x, at.y, true, line, j, line == highlightedRow);
        }
    }
}

void TileGrid::DrawClue(Graphics& graphics, int left, int top, bool isRow, int line, int clueIndex,
                        bool highlighted)
{
    if (!numbers_)
        return;
    const ClueRun& clue = (isRow ? Clues().rows : Clues().columns)[line][clueIndex];
    if (clue.length < 1 || clue.length > 25)
        return;  // no glyph
    // Satisfied wins over highlighted, so a finished clue keeps its look while the pointer is on
    // its line.
    const ClueGlyphRow row = clue.satisfied ? ClueGlyphRow::satisfied
                             : highlighted  ? ClueGlyphRow::highlighted
                                            : ClueGlyphRow::normal;
    graphics.DrawImage(numbers_, left, top, ClueGlyphCel(row, clue.length, size_));
}

// ---- PlayTileGrid -------------------------------------------------------

PlayTileGrid::PlayTileGrid(const PuzzleInfo& puzzle, const GridSettings& settings, PlayBoardHost& host,
                           std::mt19937& random, int screenHeight)
    : TileGrid(puzzle, screenHeight), host_(host), random_(random), screenHeight_(screenHeight)
{
    PlayRulesSetup setup;
    // The rules get their own copy, in which hints rewrite chosen tiles to 3. cells_ keeps the
    // puzzle's values, and Explode reads them later.
    setup.solution = cells_;
    setup.size = size_;
    setup.tileSize = tileSize_;
    setup.mistakeAllowance = settings.mistakes;
    setup.sparkleLimit = GetConstantInt("max_trails_count");
    // The listener is this object, still under construction. That works because the PlayRules
    // constructor stores the reference and calls no hook.
    rules_ = std::make_unique<PlayRules>(std::move(setup), static_cast<PlayRulesListener&>(*this), random_);
    tileHighlight_ = tilvora::GetImage(SizedName("G%dTileHighlight", size_));
    markHighlight_ = tilvora::GetImage(SizedName("G%dMarkHighlight", size_));
    cursorHighlight_ = tilvora::GetImage(SizedName("G%dCursorHighlight", size_));
    highlightColor_ = Color(GetConstantInt("highlight_color_red"), GetConstantInt("highlight_color_green"),
                            GetConstantInt("highlight_color_blue"), GetConstantInt("highlight_color_alpha"));
    // One slot for each cell, in the same column order as cells_; null means the cell has no
    // animation.
    cellAnimations_.assign(cells_.size(), nullptr);
    // Has to follow the creation of rules_, which SetDisabled uses. Play opens when
    // FinishNumbersIntro enables the board.
    SetDisabled(true);
}

PlayTileGrid::~PlayTileGrid()
{
    // The host may still hold a cursor this board chose, so it is cleared before the board goes.
    if (customCursors_)
        host_.SetBoardCursor(nullptr);
}

AnimationWidget* PlayTileGrid::CellAnimation(CellPos cell) const
{
    if (cell.x < 0 || cell.y < 0 || cell.x >= size_ || cell.y >= size_)
        return nullptr;
    return cellAnimations_[cell.x * size_ + cell.y];
}

bool PlayTileGrid::AnyCellAnimationPending() const
{
    // Initial holes don't enter this set, so their animations hold nothing up.
    return !pendingCells_.empty();
}

bool PlayTileGrid::AnythingPending() const
{
    // Covers cell animations, trails the rules still await and number intros.
    return AnyCellAnimationPending() || rules_->PendingTrailCount() > 0 || !pendingNumbers_.empty();
}

void PlayTileGrid::SetDisabled(bool disabled)
{
    TileGrid::SetDisabled(disabled);
    // The widget and the rules each keep a flag, and both must agree: Press reads the one in the
    // rules. Release doesn't read it, so a stroke already begun can still be committed.
    rules_->SetEnabled(!disabled);
}

// ---- numbers ------------------------------------------------------------

void PlayTileGrid::ShowNumbers()
{
    // No strokes are accepted until the last number has appeared.
    SetDisabled(true);
    const ClueTables& clues = Clues();
    for (int line = 0; line < size_; ++line) {
        for (int isRow = 0; isRow < 2; ++isRow) {
            const ClueLine& runs = isRow ? clues.rows[line] : clues.columns[line];
            for (int j = 0; j < static_cast<int>(runs.size()); ++j) {
                const PixelPoint at = CluePosition(isRow != 0, line, j);
                // Added to the fixed 10 below, this spreads the starts over delays of 10 to 159,
                // so the numbers appear in random order.
                std::uniform_int_distribution<int> delay(0, 149);
                AnimationWidget* intro = MakeAnimation(
                    "intro_number", 0, 0, false,
                    {{"x", at.x}, {"y", at.y}, {"frame", ClueGlyphCel(ClueGlyphRow::normal, runs[j].length, size_)},
                     {"delay", 10 + delay(random_)}});
                numberIntros_.push_back(intro);
                // AnimationFinished takes the id out again, and the last one out ends the intro.
                pendingNumbers_.insert(intro->GetId());
                AddWidget(intro);
            }
        }
    }
    // Without clues no animation would ever report back, and the board would stay disabled.
    if (pendingNumbers_.empty())
        FinishNumbersIntro();
}

void PlayTileGrid::FinishNumbersIntro()
{
    std::vector<AnimationWidget*> intros;
    // Empties the member before the removals. If RemoveSelf leads back into AnimationComplete,
    // that erases from numberIntros_ and not from the list being walked here.
    intros.swap(numberIntros_);
    pendingNumbers_.clear();
    for (AnimationWidget* intro : intros)
        intro->RemoveSelf();
    // From here on Draw paints the numbers itself in place of the intro animations.
    numbersOpacity_ = 1.0f;
    SetDisabled(false);
}

// ---- updates ------------------------------------------------------------

void PlayTileGrid::Update()
{
    TileGrid::Update();
    if (numbersFading_ && numbersOpacity_ > 0) {
        // A full fade from 1 takes about 100 updates. The repaint has to be requested, since
        // nothing else on the board need change meanwhile.
        numbersOpacity_ -= 0.01f;
        MarkDirty();
    }
}

void PlayTileGrid::UpdateF(double fraction)
{
    TileGrid::UpdateF(fraction);
    if (shaking_)
        StepShake(fraction);
}

// ---- drawing ------------------------------------------------------------

void PlayTileGrid::Draw(Graphics& graphics)
{
    TileGrid::Draw(graphics);
    if (numbersOpacity_ > 0) {
        // The state is restored after, rather than drawn through a copy, so
        // that the numbers stay in the screen's batch.
        const GraphicsState saved = graphics.GetState();
        // While the board shakes the numbers keep still on the screen.
        if (shaking_)
            graphics.Translate(restX_ - x, restY_ - y);
        if (numbersOpacity_ < 1) {
            graphics.SetColorizeImages(true);
            // At opacity 0.5 the alpha is 127. Colorizing must be on for the colour to affect
            // images.
            graphics.SetColor(Color(255, 255, 255, static_cast<int>(numbersOpacity_ * 255)));
        }
        const bool highlight = ShowsOverlay();
        // The rules track the cell under the pointer even without a stroke, so hovering highlights
        // that cell's clues too.
        const CellPos current = rules_->StrokeCurrent();
        DrawNumbers(graphics, highlight ? current.x : -1, highlight ? current.y : -1);
        // Takes back the shift and the tint together, so neither reaches what is drawn next.
        graphics.SetState(saved);
    }
    if (GetManager() && ShowsOverlay())
        GetManager()->AddDeferredOverlay(this, 0);
}

bool PlayTileGrid::ShowsOverlay() const
{
    // While a button is held the stroke alone decides, so a cancelled stroke hides the overlay
    // until the buttons are up. The pointer may leave the board during a stroke without hiding it.
    if (buttonsHeld_ > 0)
        return rules_->CurrentStroke() != StrokeKind::none;
    return mouseOver_ && rules_->IsEnabled();
}

void PlayTileGrid::DrawOverlay(Graphics& graphics, int /*overlayPriority*/)
{
    // Asked again because this runs later than the Draw that requested it.
    if (!ShowsOverlay())
        return;
    const CellPos current = rules_->StrokeCurrent();
    const int board = size_ * tileSize_;
    const int left = current.x * tileSize_;
    const int top = current.y * tileSize_;
    const GraphicsState saved = graphics.GetState();
    graphics.SetColor(highlightColor_);
    // The four bars form a cross that leaves the current cell itself clear. With 10 cells of 20
    // pixels and the pointer in cell (3, 5), the left bar ends at 60 and the right one starts at
    // 80 with a width of 200 - 60 - 20 = 120. The left and upper bars reach into the number
    // margins.
    graphics.FillRect(-offsetX_, top, left + offsetX_, tileSize_);
    graphics.FillRect(left, -offsetY_, tileSize_, top + offsetY_);
    graphics.FillRect(left + tileSize_, top, board - left - tileSize_, tileSize_);
    graphics.FillRect(left, top + tileSize_, tileSize_, board - top - tileSize_);
    graphics.SetColor(Color(255, 255, 255, 255));
    // The stroke's cells and numbers are images of one sheet: they go to the
    // device together.
    graphics.SetBatching(true);
    DrawStrokeCells(graphics);
    graphics.SetState(saved);
}

void PlayTileGrid::DrawStrokeCells(Graphics& graphics)
{
    // With no button held the stroke counts as none, which leaves the plain cursor highlight and
    // no length numbers.
    const StrokeKind stroke = buttonsHeld_ > 0 ? rules_->CurrentStroke() : StrokeKind::none;
    Image* strokeImage = stroke == StrokeKind::reveal ? tileHighlight_
                         : stroke == StrokeKind::mark ? markHighlight_
                                                      : cursorHighlight_;
    const CellPos start = rules_->StrokeStart();
    const CellPos current = rules_->StrokeCurrent();
    const CellPos step = rules_->StrokeStep();
    int k = 0;
    // Walks the same cells as PlayRules::Release, so the preview shows the line a release would
    // commit.
    for (CellPos cell = start;; cell = {cell.x + step.x, cell.y + step.y}, ++k) {
        Image* image = cell == current ? cursorHighlight_ : strokeImage;
        if (image)
            graphics.DrawImage(image, cell.x * tileSize_, cell.y * tileSize_);
        // k counts from 0, so cell k shows k + 1. The limit stops at 25, the longest length
        // DrawClue has a glyph for.
        if (stroke != StrokeKind::none && showStrokeNumbers_ && numbers_ && k < 25) {
            const int cel = ClueGlyphCel(ClueGlyphRow::strokeLength, k + 1, size_);
            // Half the difference between cell and glyph centres the number: a 12-pixel glyph in a
            // 20-pixel cell starts 4 pixels in.
            graphics.DrawImage(numbers_, cell.x * tileSize_ + (tileSize_ - numbers_->GetWidth()) / 2,
                               cell.y * tileSize_ + (tileSize_ - numbers_->GetHeight()) / 2, cel);
        }
        if (cell == current || (step.x == 0 && step.y == 0))
            break;
    }
}

// ---- mouse --------------------------------------------------------------

void PlayTileGrid::MouseDown(float mouseX, float mouseY, int code)
{
    TileGrid::MouseDown(mouseX, mouseY, code);
    // Counted before Press, whose cursor hook may lead to questions about the overlay. A second
    // button pressed during a stroke raises this to 2 and cancels the stroke in the rules.
    ++buttonsHeld_;
    rules_->Press(code, static_cast<int>(mouseX), static_cast<int>(mouseY));
    MarkDirty();
}

void PlayTileGrid::MouseUp(float mouseX, float mouseY, int code)
{
    TileGrid::MouseUp(mouseX, mouseY, code);
    // Held at 0 in case a release arrives for a press this board didn't see.
    buttonsHeld_ = std::max(0, buttonsHeld_ - 1);
    // The stroke is committed when the last button comes up. After a cancelled stroke Release just
    // updates the current cell.
    if (buttonsHeld_ == 0)
        rules_->Release(static_cast<int>(mouseX), static_cast<int>(mouseY));
    MarkDirty();
}

void PlayTileGrid::MouseDrag(float mouseX, float mouseY)
{
    TileGrid::MouseDrag(mouseX, mouseY);
    // Dragging within one cell changes nothing visible, so it asks for no repaint.
    if (rules_->Drag(static_cast<int>(mouseX), static_cast<int>(mouseY)))
        MarkDirty();
}

void PlayTileGrid::MouseMove(float mouseX, float mouseY)
{
    TileGrid::MouseMove(mouseX, mouseY);
    // Move returns nothing, so the cell is compared before and after to repaint only on a change.
    // During a stroke Move leaves it alone.
    const CellPos before = rules_->StrokeCurrent();
    rules_->Move(static_cast<int>(mouseX), static_cast<int>(mouseY));
    if (!(rules_->StrokeCurrent() == before))
        MarkDirty();
}

void PlayTileGrid::MouseEnter()
{
    TileGrid::MouseEnter();
    // Set before OnCursorChanged, which reads it to decide between the board's cursor and the
    // arrow.
    mouseOver_ = true;
    OnCursorChanged();
    MarkDirty();
}

void PlayTileGrid::MouseLeave()
{
    TileGrid::MouseLeave();
    // Cleared first so that OnCursorChanged removes the board's cursor and brings the arrow back.
    mouseOver_ = false;
    OnCursorChanged();
    MarkDirty();
}

void PlayTileGrid::SetCursors(Widget* revealCursor, Widget* markCursor)
{
    // Index 0 is reveal and 1 is mark, the order OnCursorChanged picks from.
    cursors_[0] = revealCursor;
    cursors_[1] = markCursor;
}

void PlayTileGrid::OnCursorChanged()
{
    WidgetApplication* application = GetWidgetApplication();
    if (mouseOver_ && customCursors_) {
        const StrokeKind stroke = rules_->CurrentStroke();
        // A running stroke outranks the selected tool: marking with the right button shows the
        // mark cursor even while the reveal tool is selected.
        const bool reveal =
            stroke == StrokeKind::reveal || (stroke == StrokeKind::none && !rules_->IsMarkToolSelected());
        host_.SetBoardCursor(cursors_[reveal ? 0 : 1]);
        if (application)
            application->SetCursorKind(CursorKind::None);
        return;
    }
    host_.SetBoardCursor(nullptr);
    // Only a hidden pointer is turned back into the arrow, so a kind set elsewhere is kept.
    if (application && application->GetCursorKind() == CursorKind::None)
        application->SetCursorKind(CursorKind::Arrow);
}

// ---- rules to widgets ---------------------------------------------------

bool PlayTileGrid::IsAllowed(int x, int y, StrokeKind kind, StrokeKind stroke)
{
    return PlayRulesListener::IsAllowed(x, y, kind, stroke);
}

FPoint PlayTileGrid::CellCentreOnScreen(CellPos cell) const
{
    const WidgetRect origin = LocalToScreen(0, 0);
    // The half cell is an integer division, so a 25-pixel tile has its centre at 12. OnCellChanged
    // uses the same sum in board coordinates.
    return {origin.x + (cell.x * tileSize_ + tileSize_ / 2), origin.y + (cell.y * tileSize_ + tileSize_ / 2)};
}

void PlayTileGrid::OnCellChanged(CellPos cell, CellOutcome outcome, int delay)
{
    const float cx = static_cast<float>(cell.x * tileSize_ + tileSize_ / 2);
    const float cy = static_cast<float>(cell.y * tileSize_ + tileSize_ / 2);
    AnimationWidget* animation =
        MakeAnimation(CellAnimationName(outcome), cx, cy, false, {{"delay", delay}, {"dim", size_}});
    // A reference into the array, so the assignment below updates the cell's slot.
    AnimationWidget*& slot = cellAnimations_[cell.x * size_ + cell.y];
    // A cell shows one animation at a time, so an earlier one goes before the slot is reused.
    if (slot)
        slot->RemoveSelf();
    slot = animation;
    // Initial holes are scenery and aren't waited for, unlike cells the player or a hint opened.
    if (outcome != CellOutcome::initialHole)
        pendingCells_.insert(animation->GetId());
    AddWidget(animation);
}

void PlayTileGrid::OnTrailStarted(const TrailStart& trail)
{
    const FPoint cellCentre = CellCentreOnScreen(trail.cell);
    FPoint source = cellCentre;
    FPoint target;
    // Must be tested before the kind, because a hint trail is also of kind revealedTile but flies
    // to the cell instead of from it.
    if (trail.fromHint) {
        source = {static_cast<float>(trail.hintSourceX), static_cast<float>(trail.hintSourceY)};
        target = cellCentre;
    } else if (trail.kind == TrailKind::revealedTile) {
        target = host_.HintTrailTarget(trail.hintIcon);
    } else {
        target = host_.MistakeTrailTarget(trail.mistakeSlot);
    }
    AnimationWidget* widget = MakeAnimation(TrailAnimationName(trail.kind), 0, 0, true,
                                            {{"delay", trail.delay},
                                             {"source_x", static_cast<int>(source.x)},
                                             {"source_y", static_cast<int>(source.y)},
                                             {"target_x", static_cast<int>(target.x)},
                                             {"target_y", static_cast<int>(target.y)}});
    if (trail.kind == TrailKind::revealedTile)
        widget->variables["show_sparkles"] = ScriptValue(trail.showSparkles);
    widget->listener = this;  // arrivals come back here, wherever the trail flies
    // Widget ids and the rules' trail ids are separate numbers. AnimationComplete uses this map to
    // turn one into the other.
    trailIds_[widget->GetId()] = trail.id;
    WidgetContainer* layer = host_.TrailLayer();
    (layer ? layer : static_cast<WidgetContainer*>(this))->AddWidget(widget);
}

void PlayTileGrid::AnimationPersist(int owner)
{
    // A cell animation or a number intro that persists has finished (it
    // stays on the board).
    AnimationFinished(owner);
}

void PlayTileGrid::AnimationFinished(int owner)
{
    pendingCells_.erase(owner);
    // erase answers 1 only for a number intro, so a cell animation that ends later can't trigger
    // the end of the intro again.
    if (pendingNumbers_.erase(owner) && pendingNumbers_.empty())
        FinishNumbersIntro();
}

void PlayTileGrid::AnimationComplete(int owner)
{
    if (const auto trail = trailIds_.find(owner); trail != trailIds_.end()) {
        const int trailId = trail->second;
        // Removed before the rules hear of it, because TrailArrived can call back into this widget
        // and open a cell.
        trailIds_.erase(trail);
        rules_->TrailArrived(trailId);
        // Told after the rules have counted the arrival, so the meters read the new values.
        host_.MetersChanged();
        return;
    }
    // The completed widget must not be reached through its slot any more, or CellAnimation,
    // FadeTiles and Explode would use it.
    for (AnimationWidget*& animation : cellAnimations_)
        if (animation && animation->GetId() == owner)
            animation = nullptr;
    numberIntros_.erase(std::remove_if(numberIntros_.begin(), numberIntros_.end(),
                                       [owner](AnimationWidget* intro) { return intro->GetId() == owner; }),
                        numberIntros_.end());
    // Comes last because it may end the intro, which calls RemoveSelf on the intros still listed;
    // the completed one has to be off the list by then.
    AnimationFinished(owner);
}

void PlayTileGrid::FadeTiles(const std::vector<int>& delays, int revealDelay)
{
    // Delays are matched by index in column order. Cells beyond the shorter of the two lists don't
    // fade.
    for (std::size_t index = 0; index < cellAnimations_.size() && index < delays.size(); ++index) {
        AnimationWidget* animation = cellAnimations_[index];
        if (!animation)
            continue;
        // Rebases the delay to the moment of the reveal: a delay of 40 with a reveal delay of 15
        // leaves 25.
        const ScriptValue fadeDelay(delays[index] - revealDelay);
        // Scripts cannot read a hyphenated name; both spellings are set.
        animation->variables["fade-delay"] = fadeDelay;
        animation->variables["fade_delay"] = fadeDelay;
        animation->PlayOrQueue("fade_tile");
    }
}

void PlayTileGrid::OnMistake(bool reachedAllowance)
{
    // The order matters: on the mistake that ends the puzzle FirstTime isn't asked, and no notice
    // covers the failure.
    if (!reachedAllowance && host_.FirstTime("made-mistake"))
        host_.ShowNotice("mistake_intro");
}

void PlayTileGrid::OnHintReady(int /*icon*/)
{
    host_.PlaySound("Glow");
    // The sound plays for each icon that becomes usable, the notice just when the host answers
    // that this is the first.
    if (host_.FirstTime("seen-hint"))
        host_.ShowNotice("hint_intro");
    host_.MetersChanged();
}

void PlayTileGrid::OnBoardFinished()
{
    // Goes straight to the base class, since Finish has already disabled the rules before calling
    // this hook.
    TileGrid::SetDisabled(true);
    host_.BoardFinished();
}

void PlayTileGrid::OnToolSwitchRequested()
{
    host_.SwitchTool();
}

bool PlayTileGrid::UseHintIcon(int icon, float sourceX, float sourceY, int reward)
{
    const bool used =
        rules_->SpendHint(icon, static_cast<int>(sourceX), static_cast<int>(sourceY), reward);
    // A click on an icon that wasn't usable changes no charge, so the meters need no update.
    if (used)
        host_.MetersChanged();
    return used;
}

// ---- failure ------------------------------------------------------------

void PlayTileGrid::AnimationSignal(int owner, const std::string& message)
{
    // The message comes from an animation's script, which thereby sets the moment of the
    // explosion. Other messages go on to the base class.
    if (message == "explode") {
        Explode();
        return;
    }
    TileGrid::AnimationSignal(owner, message);
}

void PlayTileGrid::Explode()
{
    shaking_ = true;
    // The rest position is where the spring pulls the board back to, and where Draw keeps the
    // numbers meanwhile.
    restX_ = x;
    restY_ = y;
    // The minus signs make the first kick go left and up when the constants are positive.
    velocityX_ = -ConstantReal("explosion_grid_speed_horiz");
    velocityY_ = -ConstantReal("explosion_grid_speed_vert");
    springX_ = ConstantReal("explosion_grid_spring_horiz");
    springY_ = ConstantReal("explosion_grid_spring_vert");
    dampening_ = ConstantReal("explosion_grid_dampening");

    WidgetContainer* layer = host_.TrailLayer();
    for (int cellX = 0; cellX < size_; ++cellX) {
        for (int cellY = 0; cellY < size_; ++cellY) {
            const int index = cellX * size_ + cellY;
            AnimationWidget* animation = cellAnimations_[index];
            // Just tiles of the puzzle fly off, wrongly marked ones included. Animations of holes
            // stay on the board.
            if (!animation || cells_[index] == 0)
                continue;
            Widget* tile = animation->FindObjectByName("tile");
            // The cast gives null if the script has no object "tile" or it is of another type.
            // Such a cell loses its animation without a flying piece.
            auto* piece = dynamic_cast<DynamicWidget*>(tile);
            if (piece && layer) {
                const WidgetRect at = piece->LocalToScreen(0, 0);
                // A copy flies in the trail layer because the piece belongs to the cell animation,
                // which is removed below. It starts at the piece's place on the screen with the
                // same image and frame.
                auto* copy = new DynamicWidget(at.x, at.y, piece->GetImage(), 1.0f);
                copy->SetFrame(piece->GetFrame());
                copy->RemoveWhenDone(true);
                layer->AddWidget(copy);
                std::uniform_int_distribution<int> quarter(0, 3);
                std::uniform_int_distribution<int> side(0, 1);
                std::uniform_int_distribution<int> extra(25, 39);
                // The sideways distance is 4 to 7 times 25, so 100, 125, 150 or 175 pixels, to the
                // left or right with equal chance.
                const int d = (quarter(random_) + 4) * (side(random_) ? 1 : -1) * 25;
                // Higher tiles have further to fall and take longer: at y = 200 on a screen 600
                // high the time is 40 plus 25 to 39, so 65 to 79.
                const int time = extra(random_) + (screenHeight_ - static_cast<int>(at.y)) / 10;
                ScriptCommand arc;
                arc.name = "arc";
                arc.attributes["x"] = std::to_string(static_cast<int>(at.x) + d);
                // The arc ends at the bottom edge of the screen.
                arc.attributes["y"] = std::to_string(screenHeight_);
                arc.attributes["min_dy"] = "-50";
                arc.attributes["max_dy"] = "-150";
                arc.attributes["time"] = std::to_string(time);
                // The attributes are finished numbers, so the command needs no variables to
                // resolve.
                VariableTable none;
                HandleMotionCommand(*copy, CommandAttributes(arc, none));
            }
            animation->RemoveSelf();
            // Leaves the slot empty so that later users of the array skip this cell.
            cellAnimations_[index] = nullptr;
            pendingCells_.erase(animation->GetId());
        }
    }
}

void PlayTileGrid::StepShake(double fraction)
{
    const float previousX = x;
    // The position moves by the old velocity, and the velocity is then updated from the new
    // position. With rest 100, velocity -10, spring 0.1, dampening 0.9 and a fraction of 1, x goes
    // to 90 and the velocity to (-10 + 10 * 0.1) * 0.9 = -8.1.
    const double newX = x + velocityX_ * fraction;
    const double newY = y + velocityY_ * fraction;
    velocityX_ = (velocityX_ + fraction * (restX_ - newX) * springX_) * dampening_;
    velocityY_ = (velocityY_ + fraction * (restY_ - newY) * springY_) * dampening_;
    // Ends the shake when the board, having swung out to the right, comes back left across its
    // rest position. The first kick doesn't count, since it starts at rest and not to the right of
    // it. The cast asks for at least one whole pixel: with rest 100, a previous x of 100.6 reads
    // as 100 and the shake goes on.
    if (velocityX_ < 0 && restX_ < static_cast<int>(previousX) && restX_ >= newX) {
        shaking_ = false;
        // Puts both axes exactly back, whatever the vertical swing is doing, so no offset remains
        // after the shake.
        Move(restX_, restY_);
        return;
    }
    Move(static_cast<float>(newX), static_cast<float>(newY));
}

}  // namespace tilvora
