// Target cells, flash groups and clue highlights of a tutorial board.
#include "puzzle/TutorialTargets.h"

#include <algorithm>
#include <cstdlib>

namespace tilvora {

namespace {

// Keeps a record for each board cell, holding the wanted stroke kind and a bit mask of flash
// groups, while remaining_ counts the cells that still have a kind. AddSegment fills the records.
// CheckStroke judges a whole stroke without changing them and arms waiting_; Allow then clears
// them cell by cell, and TargetsDone reports once when the count is down to zero.
// AdvanceFlashClock moves the clock from which FlashingTarget picks the lit group.
constexpr int kFlashTicks = 100;  // ticks each flash group stays lit
// Group numbers are bit positions in one unsigned, so they must stay below 32.
constexpr int kMaxFlashGroups = 32;

bool Includes(StrokeKind stroke, StrokeKind kind)
{
    return (static_cast<int>(stroke) & static_cast<int>(kind)) != 0;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

}  // namespace

// size_ is declared before targets_ and so is ready here; a negative size gives an empty board.
TutorialTargets::TutorialTargets(int size) : size_(std::max(0, size)), targets_(size_ * size_) {}

void TutorialTargets::AddSegment(StrokeKind kind, int group, int x1, int y1, int x2, int y2)
{
    if (x2 == 0)
        x2 = x1;
    if (y2 == 0)
        y2 = y1;
    group = std::clamp(group, 0, kMaxFlashGroups - 1);
    const int stepX = Sign(x2 - x1);
    const int stepY = Sign(y2 - y1);
    // A segment that is not straight or diagonal would never reach its end;
    // it stops after as many steps as its longer side has.
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= steps; ++i) {
        // The script's numbers are 1-based: (2, 3) to (2, 5) gives stepY 1 and two steps, marking
        // cells (1, 2), (1, 3) and (1, 4).
        const CellPos cell{x1 - 1 + i * stepX, y1 - 1 + i * stepY};
        if (!Inside(cell))
            continue;
        Target& target = At(cell);
        // A cell crossed by two segments counts once, takes the later kind and keeps the flash
        // groups of both.
        if (target.kind == StrokeKind::none)
            ++remaining_;
        target.kind = kind;
        target.groups |= 1u << group;
    }
    flashGroups_ = std::max(flashGroups_, group + 1);
}

void TutorialTargets::Clear()
{
    std::fill(targets_.begin(), targets_.end(), Target{});
    remaining_ = 0;
    flashGroups_ = 2;
}

StrokeKind TutorialTargets::TargetAt(CellPos cell) const
{
    return Inside(cell) ? At(cell).kind : StrokeKind::none;
}

bool TutorialTargets::Allow(CellPos cell, StrokeKind kind, StrokeKind stroke)
{
    if (!Includes(stroke, kind) || !Inside(cell))
        return false;
    Target& target = At(cell);
    if (!freePlay_ && !Includes(target.kind, kind))
        return false;
    // Only a real target counts off, so free play cannot drive the count
    // below zero.
    if (target.kind != StrokeKind::none)
        --remaining_;
    // Clears kind and groups together, so a second call on this cell cannot count it off again.
    target = Target{};
    return true;
}

TutorialTargets::StrokeVerdict TutorialTargets::CheckStroke(const PlayRules& rules, CellPos start, CellPos end,
                                                            CellPos step, StrokeKind stroke)
{
    StrokeVerdict verdict;
    int cells = 0;
    // end must be reachable from start by repeated steps, since only meeting it, a zero step or a
    // wrong cell ends the walk.
    for (CellPos cell = start;; cell = {cell.x + step.x, cell.y + step.y}) {
        ++cells;
        if (!freePlay_ && Inside(cell) && !rules.IsOpened(cell) && !Includes(At(cell).kind, stroke)) {
            verdict.cancel = true;
            verdict.notice = At(cell).kind != StrokeKind::none ? "incorrect_tile" : "blank_tile";
            return verdict;
        }
        if (cell == end || (step.x == 0 && step.y == 0))
            break;
    }
    if (!freePlay_ && allAtOnce_ && cells < remaining_) {
        verdict.cancel = true;
        return verdict;
    }
    waiting_ = remaining_ > 0;
    return verdict;
}

bool TutorialTargets::TargetsDone()
{
    if (!waiting_ || remaining_ > 0)
        return false;
    waiting_ = false;
    return true;
}

void TutorialTargets::SetFlashGroupCount(int count)
{
    flashGroups_ = std::clamp(count, 1, kMaxFlashGroups);
    // Keeps the clock inside a shorter cycle: 250 with 2 groups becomes 50.
    flashClock_ %= flashGroups_ * kFlashTicks;
}

bool TutorialTargets::AdvanceFlashClock()
{
    // With 2 groups the clock runs from 0 to 199; the ticks to 100 and back to 0 answer true, as
    // the lit group changes there.
    flashClock_ = (flashClock_ + 1) % (flashGroups_ * kFlashTicks);
    return flashClock_ % kFlashTicks == 0;
}

StrokeKind TutorialTargets::FlashingTarget(CellPos cell) const
{
    if (!Inside(cell) || remaining_ <= 0)
        return StrokeKind::none;
    const Target& target = At(cell);
    const int group = flashClock_ / kFlashTicks;
    return (target.groups >> group) & 1u ? target.kind : StrokeKind::none;
}

void TutorialTargets::SetHighlight(const ClueTables& clues, bool isRow, int line, int clueIndex, bool on)
{
    const std::vector<ClueLine>& lines = isRow ? clues.rows : clues.columns;
    if (line < 0 || line >= static_cast<int>(lines.size()) || lines[line].empty())
        return;
    const int count = static_cast<int>(lines[line].size());
    const int first = clueIndex < 0 ? 0 : clueIndex;
    // An index past the end leaves first above last: clue 5 of 3 gives 5 and 2, and nothing
    // changes.
    const int last = clueIndex < 0 ? count - 1 : std::min(clueIndex, count - 1);
    for (int i = first; i <= last; ++i) {
        if (on)
            highlights_.insert({isRow, line, i});
        else
            highlights_.erase({isRow, line, i});
    }
}

bool TutorialTargets::IsHighlighted(bool isRow, int line, int clueIndex) const
{
    return highlights_.count({isRow, line, clueIndex}) != 0;
}

}  // namespace tilvora
