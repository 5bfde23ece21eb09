// The rules of play on a tile board, without widgets: strokes of the reveal
// and mark tools, the cell rule with its stagger, mistakes and their
// allowance, completion, the failed latch, hints earned and spent, sparkles
// and initial holes. The board widget turns what the rules report into cell
// animations and trails and tells the rules when trails arrive.
#pragma once

#include "puzzle/TileClues.h"

#include <map>
#include <random>
#include <vector>

namespace tilvora {

// Stroke kinds share bits with the kinds a cell may be changed by.
enum class StrokeKind { none = 0, reveal = 1, mark = 2 };

// What a cell became; each has its cell animation ("tile_solid", …).
enum class CellOutcome { unopened, solid, hole, invalidHole, invalidSolid, initialHole };
const char* CellAnimationName(CellOutcome outcome);

enum class TrailKind { revealedTile, incorrectlyRevealedHole, incorrectlyRevealedTile };
const char* TrailAnimationName(TrailKind kind);

struct CellPos {
    int x = 0;
    int y = 0;
    bool operator==(const CellPos&) const = default;
};

// A trail the board should start. Revealed tiles fly from the cell to the
// hint icon that was charging when they started (hintIcon, -1: the middle of
// the meter's top edge); a used hint flies from `hintSource` (screen
// coordinates) to the cell; mistakes fly to meter slot `mistakeSlot`.
struct TrailStart {
    int id = 0;                 // handed back to TrailArrived
    TrailKind kind = TrailKind::revealedTile;
    CellPos cell;
    int delay = 0;              // update ticks
    bool showSparkles = false;
    bool fromHint = false;
    int hintSourceX = 0;
    int hintSourceY = 0;
    int hintIcon = -1;
    int mistakeSlot = 0;
};

// Charges of the hint meter's icons. An icon needs `needed` charges; the
// charging icon takes the charge of each arriving revealed-tile trail.
class HintCharges {
public:
    void Reset(int iconCount, int needed, int startingHints);

    int IconCount() const { return static_cast<int>(charges_.size()); }
    int Charge(int icon) const { return charges_[icon]; }
    int Needed() const { return needed_; }
    int ChargingIcon() const { return charging_; }
    int HintsUsed() const { return used_; }
    bool IsUsable(int icon) const;
    // The first usable icon, -1 for none.
    int FirstUsable() const;

    // One charge for the charging icon; answers the icon that became usable
    // with it, or -1.
    int AddCharge();
    // Empties a usable icon; false when it was not usable.
    bool Spend(int icon);

private:
    int FirstEmpty() const;

    std::vector<int> charges_;
    int needed_ = 1;
    int charging_ = -1;
    int used_ = 0;
};

// What the rules ask of the board that shows them. The hooks default to the
// plain rules; a tutorial board narrows them.
class PlayRulesListener {
public:
    virtual ~PlayRulesListener() = default;

    // True when a cell may be changed by `kind` in the current stroke.
    virtual bool IsAllowed(int x, int y, StrokeKind kind, StrokeKind stroke);
    virtual void OnStrokeCommitted(CellPos /*start*/, CellPos /*end*/, CellPos /*step*/) {}
    virtual void OnStrokeFinished() {}

    virtual void OnCellChanged(CellPos /*cell*/, CellOutcome /*outcome*/, int /*delay*/) {}
    virtual void OnTrailStarted(const TrailStart& /*trail*/) {}
    // A mistake was counted (after the count grew); `reachedAllowance` when it
    // ended the puzzle.
    virtual void OnMistake(bool /*reachedAllowance*/) {}
    // A hint icon became usable ("Glow", the first-hint notice).
    virtual void OnHintReady(int /*icon*/) {}
    // The board is finished (completed or out of mistakes); told once.
    virtual void OnBoardFinished() {}
    // Toggle mode: the right button asks for the next tool.
    virtual void OnToolSwitchRequested() {}
    // The stroke kind or the tool changed: the cursor may need another look.
    virtual void OnCursorChanged() {}
};

struct PlayRulesSetup {
    std::vector<int> solution;  // N x N, column by column, 0 hole, 1 tile
    int size = 0;
    int tileSize = 1;           // pixels of one cell
    int mistakeAllowance = 0;
    int sparkleLimit = 0;       // "max_trails_count"
};

class PlayRules {
public:
    PlayRules(PlayRulesSetup setup, PlayRulesListener& listener, std::mt19937& random);

    int Size() const { return size_; }
    const ClueTables& Clues() const { return clues_; }
    int SolutionAt(CellPos cell) const { return solution_[Index(cell)]; }
    bool IsOpened(CellPos cell) const { return opened_[Index(cell)] != 0; }
    CellOutcome OutcomeAt(CellPos cell) const { return outcomes_[Index(cell)]; }

    int RemainingTiles() const { return remaining_; }
    int Mistakes() const { return mistakes_; }
    int MistakeAllowance() const { return allowance_; }
    int SparkleCount() const { return sparkles_; }
    StrokeKind CurrentStroke() const { return stroke_; }
    CellPos StrokeStart() const { return start_; }
    CellPos StrokeCurrent() const { return current_; }
    // The step from the stroke's start toward its current cell.
    CellPos StrokeStep() const;
    // From the stroke-committed hook: the released stroke changes no cell.
    void CancelStroke() { stroke_ = StrokeKind::none; }

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    bool IsMarkToolSelected() const { return markTool_; }
    void SelectMarkTool(bool mark);
    void SetToggleMode(bool on) { toggleMode_ = on; }
    void SetSingleTool(bool on) { singleTool_ = on; }

    // Meters: the hint meter's icons and the mistake meter's slots live
    // here; the widgets that draw them read them back.
    void AttachMeters(bool hintMeter, bool mistakeMeter);
    void DetachMeters() { AttachMeters(false, false); }
    bool HasHintMeter() const { return hintMeter_; }
    bool HasMistakeMeter() const { return mistakeMeter_; }
    HintCharges& Hints() { return hints_; }
    const HintCharges& Hints() const { return hints_; }
    int MistakeArrivals() const { return mistakeArrivals_; }

    // Mouse, in board pixels (the top-left of cell (0, 0) is the origin).
    // Button: positive left, negative right, 0 middle.
    void Press(int button, int px, int py);
    // Answers whether the current cell changed.
    bool Drag(int px, int py);
    void Move(int px, int py);
    void Release(int px, int py);

    // Opens every cell of the lines without clues (no counters change).
    void OpenEmptyLines();

    // Clicks hint icon `icon`: when usable it is emptied and `reward` tiles
    // get hint trails from the source (screen coordinates). False when the
    // icon was not usable.
    bool SpendHint(int icon, int sourceX, int sourceY, int reward);
    // Hint trails from the source to up to `count` unopened tiles no other
    // hint has chosen, picked by a uniform shuffle.
    void UseHints(int sourceX, int sourceY, int count);

    // A trail told of by OnTrailStarted has arrived. Unknown ids are ignored.
    void TrailArrived(int trailId);
    int PendingTrailCount() const { return static_cast<int>(trails_.size()); }

    bool IsFinished() const { return finishedTold_; }
    // Latches once the mistakes reached the allowance and the meter shows
    // every one of them.
    bool HasFailed();

private:
    struct PendingTrail {
        TrailKind kind;
        bool countsSparkle;     // toward the hint meter or from a hint
        bool fromHint;
        CellPos cell;
    };

    int Index(CellPos cell) const { return cell.x * size_ + cell.y; }
    CellPos CellAt(int px, int py) const;
    CellPos Clamped(CellPos cell) const;
    void FollowDrag(int px, int py);
    void ApplyCell(CellPos cell, int& stagger);
    void RevealCell(CellPos cell, int delay);
    void MarkCell(CellPos cell, int delay);
    void CountMistake();
    void DecreaseRemaining();
    void Finish();
    int StartTrail(TrailStart trail, bool countsSparkle);
    // A trail to the mistake meter's next slot, when a meter is attached.
    void StartMistakeTrail(TrailKind kind, CellPos cell, int delay);
    void UpdateLines(CellPos cell);

    PlayRulesListener& listener_;
    std::mt19937& random_;
    int size_;
    int tileSize_;
    std::vector<int> solution_;
    std::vector<unsigned char> opened_;
    std::vector<CellOutcome> outcomes_;
    ClueTables clues_;

    int remaining_ = 0;
    int mistakes_ = 0;
    int allowance_ = 0;
    int sparkles_ = 0;
    int sparkleLimit_ = 0;
    bool enabled_ = false;
    bool markTool_ = false;
    bool toggleMode_ = false;
    bool singleTool_ = false;
    StrokeKind stroke_ = StrokeKind::none;
    CellPos start_;
    CellPos current_;

    bool hintMeter_ = false;
    bool mistakeMeter_ = false;
    HintCharges hints_;
    int mistakeArrivals_ = 0;
    int mistakeTrailsFlying_ = 0;
    std::map<int, PendingTrail> trails_;
    int nextTrailId_ = 1;

    bool finishedTold_ = false;
    bool failed_ = false;
};

}  // namespace tilvora
