// The puzzle boards as widgets: Grid (board image and cell geometry),
// TileGrid (clue numbers) and PlayTileGrid, the playable board that shows
// the play rules with script animations on its cells, trails to the meters,
// clue numbers that animate in and fade, the stroke overlay and the shake
// of a failed board.
#pragma once

#include "puzzle/PlayRules.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Color.h"
#include "render/ImageRenderTarget.h"
#include "widgets/PassiveWidget.h"

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tilvora {

class AnimationWidget;
class Graphics;
class Image;
class WidgetContainer;

// The board image and the cell geometry of an N x N grid of cells (a
// puzzle's solution or picture, column by column).
class Grid : public PassiveWidget {
public:
    Grid(const GridColumns& cells, int screenHeight);

    int Size() const { return size_; }
    int TileSize() const { return tileSize_; }
    int OffsetX() const { return offsetX_; }
    int OffsetY() const { return offsetY_; }
    const std::vector<int>& Cells() const { return cells_; }

    // The board image, its clue panels left of and above cell (0, 0).
    void Draw(Graphics& graphics) override;

protected:
    std::vector<int> cells_;  // [x * N + y]
    int size_ = 0;
    int tileSize_ = 1;
    int offsetX_ = 0;
    int offsetY_ = 0;
    Image* boardImage_ = nullptr;
};

// A grid of tiles with the clue numbers of its rows and columns.
class TileGrid : public Grid {
public:
    TileGrid(const PuzzleInfo& puzzle, int screenHeight);

    virtual const ClueTables& Clues() const { return clues_; }

    // Board-coordinate top-left of a clue's glyph.
    PixelPoint CluePosition(bool isRow, int line, int clueIndex) const;
    int NumberCellWidth() const { return numberCell_.width; }
    int NumberCellHeight() const { return numberCell_.height; }
    Image* NumbersImage() const { return numbers_; }

protected:
    // Every clue with the row of the glyph sheet its state asks for;
    // highlighted lines are -1 for none.
    void DrawNumbers(Graphics& graphics, int highlightedColumn, int highlightedRow);
    virtual void DrawClue(Graphics& graphics, int left, int top, bool isRow, int line, int clueIndex,
                          bool highlighted);

    ClueTables clues_;
    Image* numbers_ = nullptr;  // "GridNumbers"
    NumberCellSize numberCell_;
    ClueAnchors anchors_;
};

// What the play screen gives the board: where trails fly, the notices and
// sounds of the rules, the player's first-time flags, the end of play.
class PlayBoardHost {
public:
    virtual ~PlayBoardHost() = default;
    // Screen-coordinate target of a revealed-tile trail toward hint icon
    // `icon` (-1: the meter's top middle) and of a mistake trail to `slot`.
    virtual FPoint HintTrailTarget(int icon) = 0;
    virtual FPoint MistakeTrailTarget(int slot) = 0;
    // The container trails are added to (screen coordinates).
    virtual WidgetContainer* TrailLayer() = 0;
    virtual void BoardFinished() = 0;
    virtual void SwitchTool() = 0;
    // Answers true once per player for a flag ("made-mistake",
    // "seen-hint"), setting it.
    virtual bool FirstTime(const std::string& flag) = 0;
    virtual void ShowNotice(const std::string& name) = 0;
    virtual void PlaySound(const std::string& name) = 0;
    // The hint meter's or the mistake meter's display changed.
    virtual void MetersChanged() {}
    // The cursor widget to draw instead of the system cursor (nullptr: none).
    virtual void SetBoardCursor(Widget* cursor) { (void)cursor; }
};

class PlayTileGrid : public TileGrid, protected PlayRulesListener {
public:
    PlayTileGrid(const PuzzleInfo& puzzle, const GridSettings& settings, PlayBoardHost& host,
                 std::mt19937& random, int screenHeight);
    ~PlayTileGrid() override;

    PlayRules& Rules() { return *rules_; }
    const PlayRules& Rules() const { return *rules_; }
    const ClueTables& Clues() const override { return rules_->Clues(); }

    // Play screen steps.
    void AttachMeters(bool hintMeter, bool mistakeMeter) { rules_->AttachMeters(hintMeter, mistakeMeter); }
    void DetachMeters() { rules_->DetachMeters(); }
    void MarkEmptyLines() { rules_->OpenEmptyLines(); }
    void ShowNumbers();
    void StartNumbersFade() { numbersFading_ = true; }
    bool HasFailed() { return rules_->HasFailed(); }
    int RemainingTiles() const { return rules_->RemainingTiles(); }
    bool AnyCellAnimationPending() const;
    // Cell animations, trails and number intros still running.
    bool AnythingPending() const;
    // A clicked hint icon: spends it and sends its hint trails.
    bool UseHintIcon(int icon, float sourceX, float sourceY, int reward);
    void SetCursors(Widget* revealCursor, Widget* markCursor);
    void SetCustomCursors(bool on) { customCursors_ = on; }
    void SetShowNumbers(bool on) { showStrokeNumbers_ = on; }
    void SetToggleMode(bool on) { rules_->SetToggleMode(on); }
    void SelectMarkTool(bool mark) { rules_->SelectMarkTool(mark); }
    float NumbersOpacity() const { return numbersOpacity_; }
    bool IsShaking() const { return shaking_; }
    AnimationWidget* CellAnimation(CellPos cell) const;

    // Board hooks; a tutorial board narrows them.
    virtual void PlayStarted() {}

    // Widget.
    void Draw(Graphics& graphics) override;
    void DrawOverlay(Graphics& graphics, int overlayPriority) override;
    void Update() override;
    void UpdateF(double fraction) override;
    void MouseDown(float mouseX, float mouseY, int code) override;
    void MouseUp(float mouseX, float mouseY, int code) override;
    void MouseDrag(float mouseX, float mouseY) override;
    void MouseMove(float mouseX, float mouseY) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void SetDisabled(bool disabled) override;

    // The picture reveal fades the tiles: each cell animation gets its
    // "fade-delay" (its reveal delay less revealDelay) and plays "fade_tile".
    void FadeTiles(const std::vector<int>& delays, int revealDelay);

    // Animation notices of cell animations, number intros and trails: a
    // persisting or completed cell animation or number intro has finished,
    // a completed trail has arrived.
    void AnimationPersist(int owner) override;
    void AnimationComplete(int owner) override;
    void AnimationSignal(int owner, const std::string& message) override;

protected:
    // Rules listener.
    bool IsAllowed(int x, int y, StrokeKind kind, StrokeKind stroke) override;
    void OnCellChanged(CellPos cell, CellOutcome outcome, int delay) override;
    void OnTrailStarted(const TrailStart& trail) override;
    void OnMistake(bool reachedAllowance) override;
    void OnHintReady(int icon) override;
    void OnBoardFinished() override;
    void OnToolSwitchRequested() override;
    void OnCursorChanged() override;

    FPoint CellCentreOnScreen(CellPos cell) const;
    void AnimationFinished(int owner);
    bool ShowsOverlay() const;
    void DrawStrokeCells(Graphics& graphics);
    void FinishNumbersIntro();
    void Explode();
    void StepShake(double fraction);

    PlayBoardHost& host_;
    std::mt19937& random_;
    int screenHeight_;
    std::unique_ptr<PlayRules> rules_;
    Image* tileHighlight_ = nullptr;
    Image* markHighlight_ = nullptr;
    Image* cursorHighlight_ = nullptr;
    Color highlightColor_;
    std::vector<AnimationWidget*> cellAnimations_;  // [x * N + y]
    std::set<int> pendingCells_;                    // widget ids
    std::map<int, int> trailIds_;                   // trail widget id -> rules trail id
    std::vector<AnimationWidget*> numberIntros_;
    std::set<int> pendingNumbers_;
    float numbersOpacity_ = 0;
    bool numbersFading_ = false;
    bool showStrokeNumbers_ = true;
    bool customCursors_ = false;
    Widget* cursors_[2] = {nullptr, nullptr};
    bool mouseOver_ = false;
    int buttonsHeld_ = 0;

    bool shaking_ = false;
    float restX_ = 0;
    float restY_ = 0;
    double velocityX_ = 0;
    double velocityY_ = 0;
    double springX_ = 0;
    double springY_ = 0;
    double dampening_ = 0;
};

// The board's random source (shuffles, number intro delays), seeded at start-up.
std::mt19937& BoardRandom();

}  // namespace tilvora
