// The rules of play on a tile board.
#include "puzzle/PlayRules.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tilvora {

namespace {

constexpr int kStaggerTicks = 11;  // delay between the cells of one stroke or hint

// Gives -1, 0 or 1, so a stroke step built from it moves at most one cell along an axis.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Floor division, so that positions left of or above the board never read
// as cell 0.
int CellIndex(int pixels, int tileSize)
{
    // With 32-pixel tiles, pixel -1 gives -((1 + 31) / 32) = -1 and pixel -33 gives -((33 + 31) /
    // 32) = -2, where plain division would give 0 and -1.
    return pixels >= 0 ? pixels / tileSize : -((-pixels + tileSize - 1) / tileSize);
}

bool Includes(StrokeKind stroke, StrokeKind kind)
{
    // The kinds are bits: reveal is 1 and mark is 2, so a stroke of kind none includes neither.
    return (static_cast<int>(stroke) & static_cast<int>(kind)) != 0;
}

}  // namespace

const char* CellAnimationName(CellOutcome outcome)
{
    switch (outcome) {
    case CellOutcome::solid: return "tile_solid";
    case CellOutcome::hole: return "tile_hole";
    case CellOutcome::invalidHole: return "tile_invalid_hole";
    case CellOutcome::invalidSolid: return "tile_invalid_solid";
    case CellOutcome::initialHole: return "init_hole";
    case CellOutcome::unopened: break;
    }
    return "";
}

const char* TrailAnimationName(TrailKind kind)
{
    switch (kind) {
    case TrailKind::revealedTile: return "revealed_tile";
    case TrailKind::incorrectlyRevealedHole: return "incorrectly_revealed_hole";
    case TrailKind::incorrectlyRevealedTile: return "incorrectly_revealed_tile";
    }
    return "";
}

// ---- hint charges -------------------------------------------------------

void HintCharges::Reset(int iconCount, int needed, int startingHints)
{
    // An icon that needs no charge could never be told from an empty one.
    needed_ = std::max(1, needed);
    charges_.assign(std::max(0, iconCount), 0);
    const int charged = std::clamp(startingHints, 0, IconCount());
    for (int i = 0; i < charged; ++i)
        charges_[i] = needed_;
    // Icons start charged from index 0, so the first uncharged one has the index startingHints:
    // with 1 of 3 charged, icon 1 charges next. With none or all of them charged the value is -1,
    // and AddCharge and Spend leave it so until the next Reset.
    charging_ = (startingHints > 0 && startingHints < IconCount()) ? startingHints : -1;
    used_ = 0;
}

bool HintCharges::IsUsable(int icon) const
{
    return icon >= 0 && icon < IconCount() && charges_[icon] >= needed_;
}

int HintCharges::FirstUsable() const
{
    for (int i = 0; i < IconCount(); ++i)
        if (IsUsable(i))
            return i;
    return -1;
}

int HintCharges::FirstEmpty() const
{
    // Looks for a charge of exactly 0, so a partly charged icon is passed over.
    for (int i = 0; i < IconCount(); ++i)
        if (charges_[i] == 0)
            return i;
    return -1;
}

int HintCharges::AddCharge()
{
    if (charging_ < 0)
        return -1;
    const int icon = charging_;
    // With needed_ at 3, the first two charges of an icon answer -1 and the third answers the
    // icon.
    if (++charges_[icon] < needed_)
        return -1;
    charging_ = FirstEmpty();
    return icon;
}

bool HintCharges::Spend(int icon)
{
    if (!IsUsable(icon))
        return false;
    // Emptied before FirstEmpty runs below, so the icon just spent can itself become the charging
    // one.
    charges_[icon] = 0;
    ++used_;
    // Charging moves to the first empty icon unless the charging icon has already collected
    // something. If icon 0 is spent while icon 2 charges, icon 0 takes over when icon 2 stands at
    // 0, but icon 2 carries on when it holds 1.
    if (charging_ >= 0 && charges_[charging_] == 0)
        charging_ = FirstEmpty();
    return true;
}

// ---- listener defaults --------------------------------------------------

bool PlayRulesListener::IsAllowed(int, int, StrokeKind kind, StrokeKind stroke)
{
    return Includes(stroke, kind);
}

// ---- rules --------------------------------------------------------------

PlayRules::PlayRules(PlayRulesSetup setup, PlayRulesListener& listener, std::mt19937& random)
    : listener_(listener),
      random_(random),
      size_(std::max(0, setup.size)),
      tileSize_(std::max(1, setup.tileSize)),
      solution_(std::move(setup.solution)),
      allowance_(setup.mistakeAllowance),
      sparkleLimit_(setup.sparkleLimit)
{
    // A short solution is padded with holes and a long one cut. The two arrays below take their
    // length from it, so one Index fits all three.
    solution_.resize(static_cast<std::size_t>(size_) * size_, 0);
    opened_.assign(solution_.size(), 0);
    outcomes_.assign(solution_.size(), CellOutcome::unopened);
    clues_ = ComputeClueTables(solution_, size_);
    remaining_ = static_cast<int>(std::count_if(solution_.begin(), solution_.end(), [](int v) { return v != 0; }));
}

CellPos PlayRules::StrokeStep() const
{
    // FollowDrag keeps the current cell in the start's column or row, so one axis is enough. A
    // stroke of a single cell gives {0, 0}.
    if (start_.x == current_.x)
        return {0, Sign(current_.y - start_.y)};
    return {Sign(current_.x - start_.x), 0};
}

void PlayRules::SelectMarkTool(bool mark)
{
    if (markTool_ == mark)
        return;
    markTool_ = mark;
    listener_.OnCursorChanged();
}

void PlayRules::AttachMeters(bool hintMeter, bool mistakeMeter)
{
    hintMeter_ = hintMeter;
    mistakeMeter_ = mistakeMeter;
}

CellPos PlayRules::CellAt(int px, int py) const
{
    // The result may lie off the board. Press tests for that and FollowDrag clamps it.
    return {CellIndex(px, tileSize_), CellIndex(py, tileSize_)};
}

CellPos PlayRules::Clamped(CellPos cell) const
{
    // A board of size 0 would otherwise give std::clamp an upper bound of -1 below its lower bound
    // of 0, which is undefined.
    const int last = std::max(0, size_ - 1);
    return {std::clamp(cell.x, 0, last), std::clamp(cell.y, 0, last)};
}

void PlayRules::Press(int button, int px, int py)
{
    // A press picks the kind of stroke and its start; cells change in Release.
    const CellPos cell = CellAt(px, py);
    const bool onBoard = px >= 0 && py >= 0 && cell.x < size_ && cell.y < size_;
    if (stroke_ != StrokeKind::none) {
        stroke_ = StrokeKind::none;  // a second button cancels the stroke
    } else if (!onBoard || !enabled_ || mistakes_ >= allowance_) {
        // An allowance of 0 also ends up here, because mistakes_ starts at 0.
        stroke_ = StrokeKind::none;
    } else if (button > 0) {
        stroke_ = markTool_ ? StrokeKind::mark : StrokeKind::reveal;
    } else if (button == 0) {
        stroke_ = StrokeKind::mark;
    } else if (toggleMode_) {
        stroke_ = StrokeKind::none;
        listener_.OnToolSwitchRequested();
    } else {
        // With neither toggle mode nor a single tool, the right button marks whichever tool is
        // selected.
        stroke_ = singleTool_ ? StrokeKind::none : StrokeKind::mark;
    }
    listener_.OnCursorChanged();
    // Set even when no stroke began, because FollowDrag measures from start_ on the next drag or
    // release.
    start_ = cell;
    current_ = cell;
}

void PlayRules::FollowDrag(int px, int py)
{
    // Clamping comes first, so a drag past the edge stops at the last cell of the line. From start
    // (2, 3), a pointer over (5, 4) is 3 across and 1 down, so the current cell becomes (5, 3).
    CellPos cell = Clamped(CellAt(px, py));
    // Held on a straight line through the start; a tie goes vertical.
    if (std::abs(cell.y - start_.y) >= std::abs(cell.x - start_.x))
        cell.x = start_.x;
    else
        cell.y = start_.y;
    current_ = cell;
}

bool PlayRules::Drag(int px, int py)
{
    const CellPos before = current_;
    FollowDrag(px, py);
    return !(current_ == before);
}

void PlayRules::Move(int px, int py)
{
    // During a stroke the start must stay put. Without one, start and current follow the pointer
    // together and may lie off the board.
    if (stroke_ != StrokeKind::none)
        return;
    start_ = CellAt(px, py);
    current_ = start_;
}

void PlayRules::Release(int px, int py)
{
    // Runs before the stroke test so that the current cell matches the release point even after a
    // cancelled stroke.
    FollowDrag(px, py);
    if (stroke_ == StrokeKind::none)
        return;
    const CellPos step = StrokeStep();
    // The hook may call CancelStroke. The loop below still walks the line, but the default
    // IsAllowed refuses both kinds for a stroke of none.
    listener_.OnStrokeCommitted(start_, current_, step);
    int stagger = 0;
    // Visits both ends. It reaches current_ because that cell lies on a straight line from start_
    // in whole steps; a one-cell stroke stops after its first pass.
    for (CellPos cell = start_;; cell = {cell.x + step.x, cell.y + step.y}) {
        // Finish clears stroke_ when a cell ends the puzzle, so under the default IsAllowed the
        // cells after it stay as they are.
        ApplyCell(cell, stagger);
        if (cell == current_)
            break;
    }
    stroke_ = StrokeKind::none;
    listener_.OnCursorChanged();
    // Shrinks the finished stroke to one cell, so StrokeStart and StrokeCurrent no longer span the
    // line.
    start_ = current_;
    listener_.OnStrokeFinished();
}

void PlayRules::ApplyCell(CellPos cell, int& stagger)
{
    const int index = Index(cell);
    // An opened cell is final and takes no stagger: three cells with the middle one already open
    // get delays 0 and 11.
    if (opened_[index])
        return;
    // Reveal is asked first, so it wins if a listener allows both kinds for the cell.
    if (listener_.IsAllowed(cell.x, cell.y, StrokeKind::reveal, stroke_))
        RevealCell(cell, stagger);
    else if (listener_.IsAllowed(cell.x, cell.y, StrokeKind::mark, stroke_))
        MarkCell(cell, stagger);
    else
        return;
    stagger += kStaggerTicks;
    UpdateLines(cell);
}

void PlayRules::RevealCell(CellPos cell, int delay)
{
    const int index = Index(cell);
    // Marked before the listener is told, so a hook that calls IsOpened sees the new state.
    opened_[index] = 1;
    // Tests for nonzero rather than 1, because UseHints rewrites a chosen tile to 3.
    if (solution_[index] != 0) {
        outcomes_[index] = CellOutcome::solid;
        listener_.OnCellChanged(cell, CellOutcome::solid, delay);
        if (hintMeter_) {
            TrailStart trail;
            trail.kind = TrailKind::revealedTile;
            trail.cell = cell;
            trail.delay = delay;
            // Taken when the trail starts and used for its target. AddCharge credits the icon that
            // is charging on arrival, which may be another one by then.
            trail.hintIcon = hints_.ChargingIcon();
            StartTrail(trail, true);
        }
        // Comes after the trail has started, so the listener hears of the last tile's trail before
        // OnBoardFinished.
        DecreaseRemaining();
    } else {
        outcomes_[index] = CellOutcome::invalidHole;
        listener_.OnCellChanged(cell, CellOutcome::invalidHole, delay);
        // Must precede CountMistake: the slot is the count so far, so the first mistake flies to
        // slot 0.
        StartMistakeTrail(TrailKind::incorrectlyRevealedHole, cell, delay);
        CountMistake();
    }
}

void PlayRules::MarkCell(CellPos cell, int delay)
{
    const int index = Index(cell);
    opened_[index] = 1;
    if (solution_[index] == 0) {
        outcomes_[index] = CellOutcome::hole;
        listener_.OnCellChanged(cell, CellOutcome::hole, delay);
        return;
    }
    outcomes_[index] = CellOutcome::invalidSolid;
    listener_.OnCellChanged(cell, CellOutcome::invalidSolid, delay);
    StartMistakeTrail(TrailKind::incorrectlyRevealedTile, cell, delay);
    CountMistake();
    // A wrongly marked tile is open and can't be revealed later, so it leaves the remaining count
    // too. If this mistake already finished the board, the latch in Finish prevents a second
    // report.
    DecreaseRemaining();
}

void PlayRules::StartMistakeTrail(TrailKind kind, CellPos cell, int delay)
{
    if (!mistakeMeter_)
        return;
    TrailStart trail;
    trail.kind = kind;
    trail.cell = cell;
    trail.delay = delay;
    trail.mistakeSlot = mistakes_;  // the slot of this mistake, counted next
    StartTrail(trail, false);
}

int PlayRules::StartTrail(TrailStart trail, bool countsSparkle)
{
    if (countsSparkle) {
        trail.showSparkles = sparkles_ < sparkleLimit_;
        if (trail.showSparkles)
            ++sparkles_;
    }
    trail.id = nextTrailId_++;
    if (!countsSparkle)
        ++mistakeTrailsFlying_;
    // Stored before the listener hears of the trail, so an arrival reported from inside the hook
    // is still recognised.
    trails_[trail.id] = {trail.kind, countsSparkle, trail.fromHint, trail.cell};
    listener_.OnTrailStarted(trail);
    return trail.id;
}

void PlayRules::CountMistake()
{
    ++mistakes_;
    const bool reachedAllowance = mistakes_ >= allowance_;
    // Finishing first means the listener gets OnBoardFinished before OnMistake(true).
    if (reachedAllowance)
        Finish();
    listener_.OnMistake(reachedAllowance);
}

void PlayRules::DecreaseRemaining()
{
    if (--remaining_ == 0)
        Finish();
}

void PlayRules::Finish()
{
    // Clearing the stroke stops the rest of a Release loop, and clearing enabled_ makes Press
    // refuse new strokes. Both happen even when the finish was already told.
    stroke_ = StrokeKind::none;
    enabled_ = false;
    if (finishedTold_)
        return;
    finishedTold_ = true;
    listener_.OnBoardFinished();
}

void PlayRules::UpdateLines(CellPos cell)
{
    // A cell touches one column and one row, so two lines are enough. opened_ must already hold
    // the cell.
    UpdateClueSatisfaction(clues_.columns[cell.x], ColumnLine(solution_, opened_, size_, cell.x));
    UpdateClueSatisfaction(clues_.rows[cell.y], RowLine(solution_, opened_, size_, cell.y));
}

void PlayRules::OpenEmptyLines()
{
    auto openLine = [this](bool column, int line) {
        for (int k = 0; k < size_; ++k) {
            const CellPos cell = column ? CellPos{line, k} : CellPos{k, line};
            const int index = Index(cell);
            // A cell where an empty column crosses an empty row is reached twice but opened and
            // reported once.
            if (opened_[index])
                continue;
            opened_[index] = 1;
            outcomes_[index] = CellOutcome::initialHole;
            listener_.OnCellChanged(cell, CellOutcome::initialHole, 0);
        }
    };
    for (int i = 0; i < size_; ++i) {
        if (clues_.columns[i].empty())
            openLine(true, i);
        if (clues_.rows[i].empty())
            openLine(false, i);
    }
}

bool PlayRules::SpendHint(int icon, int sourceX, int sourceY, int reward)
{
    // The charge goes before the trails start, so an unusable icon starts none.
    if (!hints_.Spend(icon))
        return false;
    UseHints(sourceX, sourceY, reward);
    return true;
}

void PlayRules::UseHints(int sourceX, int sourceY, int count)
{
    std::vector<CellPos> candidates;
    for (int x = 0; x < size_; ++x)
        for (int y = 0; y < size_; ++y)
            if (solution_[Index({x, y})] == 1 && !opened_[Index({x, y})])
                candidates.push_back({x, y});
    // Each entry swaps with one at 0..i, itself included, which makes all orders equally likely
    // for a uniform generator. Lists of 0 or 1 entries skip the loop.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        std::uniform_int_distribution<std::size_t> pick(0, i);
        std::swap(candidates[i], candidates[pick(random_)]);
    }
    // With 2 tiles left, a reward of 3 starts 2 trails.
    count = std::clamp(count, 0, static_cast<int>(candidates.size()));
    for (int i = 0; i < count; ++i) {
        TrailStart trail;
        trail.kind = TrailKind::revealedTile;
        trail.cell = candidates[i];
        trail.delay = i * kStaggerTicks;
        trail.fromHint = true;
        trail.hintSourceX = sourceX;
        trail.hintSourceY = sourceY;
        StartTrail(trail, true);
        // Still nonzero, so the cell counts as a tile whether the player or the arriving trail
        // opens it.
        solution_[Index(candidates[i])] = 3;  // chosen: no later hint takes it
    }
}

void PlayRules::TrailArrived(int trailId)
{
    const auto it = trails_.find(trailId);
    if (it == trails_.end())
        return;
    // Copied because the erase destroys the entry. Erasing before the work below makes a second
    // arrival of the same id do nothing.
    const PendingTrail trail = it->second;
    trails_.erase(it);
    if (trail.countsSparkle)
        --sparkles_;
    if (!trail.countsSparkle) {
        --mistakeTrailsFlying_;
        if (mistakeMeter_)
            ++mistakeArrivals_;
        return;
    }
    if (trail.fromHint) {
        // The hinted cell opens as if revealed, without feeding the meter.
        const StrokeKind savedStroke = std::exchange(stroke_, StrokeKind::reveal);
        const bool savedMeter = std::exchange(hintMeter_, false);
        int stagger = 0;
        // ApplyCell passes stroke_ to IsAllowed, hence the borrowed reveal stroke. If the player
        // opened the cell while the trail flew, nothing changes here.
        ApplyCell(trail.cell, stagger);
        // A board the hint finished keeps no stroke, or the rest of a held
        // stroke would still change cells.
        stroke_ = finishedTold_ ? StrokeKind::none : savedStroke;
        hintMeter_ = savedMeter;
        return;
    }
    if (!hintMeter_)
        return;
    const int ready = hints_.AddCharge();
    if (ready >= 0)
        listener_.OnHintReady(ready);
}

bool PlayRules::HasFailed()
{
    // The latch keeps the answer true even if the meters are detached later. Waiting for flying
    // mistake trails lets the meter show the last mistake first.
    if (!failed_)
        failed_ = mistakes_ >= allowance_ && mistakeTrailsFlying_ == 0 && mistakeMeter_ &&
                  mistakeArrivals_ >= allowance_;
    return failed_;
}

}  // namespace tilvora
