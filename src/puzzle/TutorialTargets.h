// The target cells of a tutorial board: which cells the tutorial script asks
// to reveal or mark, in which flash groups they blink, which clues it
// highlights, and whether a stroke keeps to the targets.
#pragma once

#include "puzzle/PlayRules.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tilvora {

class TutorialTargets {
public:
    explicit TutorialTargets(int size);

    // While on, strokes may go anywhere and targets no longer restrict them.
    bool IsFreePlay() const { return freePlay_; }
    void SetFreePlay(bool on) { freePlay_ = on; }
    // A stroke must then cover every remaining target at once.
    void SetAllAtOnce(bool on) { allAtOnce_ = on; }

    // "reveal"/"mark": the straight segment from (x1, y1) to (x2, y2), 1-based
    // column and row numbers (x2 = 0 means x1, y2 = 0 means y1), becomes
    // targets of `kind` in flash group `group`. Cells beside the board and
    // steps past a segment that is not straight or diagonal are ignored.
    void AddSegment(StrokeKind kind, int group, int x1, int y1, int x2, int y2);
    void Clear();
    int Remaining() const { return remaining_; }
    StrokeKind TargetAt(CellPos cell) const;

    // The board's allowed hook: a target of a kind the stroke includes is
    // taken (cleared and counted off).
    bool Allow(CellPos cell, StrokeKind kind, StrokeKind stroke);

    // Checked when a stroke is released, before any cell changes. `notice`
    // names the notice to show when the stroke goes astray ("incorrect_tile"
    // on a target of the other kind, "blank_tile" elsewhere); a stroke
    // that is too short for "all at once" is cancelled without one.
    struct StrokeVerdict {
        bool cancel = false;
        std::string notice;
    };
    StrokeVerdict CheckStroke(const PlayRules& rules, CellPos start, CellPos end, CellPos step, StrokeKind stroke);
    // After a stroke: whether the script waiting for its targets may go on.
    bool TargetsDone();
    void WaitForTargets(bool waiting) { waiting_ = waiting; }

    // Flash groups: targets of group g blink while flashClock / 100 == g.
    int FlashClock() const { return flashClock_; }
    int FlashGroupCount() const { return flashGroups_; }
    void SetFlashGroupCount(int count);
    void ResetFlashClock() { flashClock_ = 0; }
    // One update; answers true every 100 ticks (the board is redrawn).
    bool AdvanceFlashClock();
    // The kind of target drawn blinking on this cell now (none when it is off).
    StrokeKind FlashingTarget(CellPos cell) const;

    // Clue highlights by (is row, line, clue index); clueIndex -1 is every
    // clue of the line. A line without clues is left alone.
    void SetHighlight(const ClueTables& clues, bool isRow, int line, int clueIndex, bool on);
    bool IsHighlighted(bool isRow, int line, int clueIndex) const;

private:
    struct Target {
        StrokeKind kind = StrokeKind::none;
        unsigned groups = 0;
    };

    bool Inside(CellPos cell) const { return cell.x >= 0 && cell.y >= 0 && cell.x < size_ && cell.y < size_; }
    Target& At(CellPos cell) { return targets_[cell.x * size_ + cell.y]; }
    const Target& At(CellPos cell) const { return targets_[cell.x * size_ + cell.y]; }

    int size_;
    std::vector<Target> targets_;
    int remaining_ = 0;
    bool freePlay_ = false;
    bool allAtOnce_ = false;
    bool waiting_ = false;
    int flashClock_ = 0;
    int flashGroups_ = 2;
    std::set<std::tuple<bool, int, int>> highlights_;
};

}  // namespace tilvora
