// Player records and the rules that change them.
#include "puzzle/PlayerState.h"

#include "puzzle/PuzzleCatalogue.h"

#include <algorithm>

namespace tilvora {

namespace {

PlayerState* currentPlayer = nullptr;
BasicPlayerState* currentBasicState = nullptr;

bool isModeIndex(int mode)
{
    return mode >= 0 && mode < PlayerState::kModeCount;
}

template <typename T>
bool isIndexOf(int index, const std::vector<T>& list)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

SetProgress newSetProgress(const PuzzleCatalogue& catalogue, int mode, int set)
{
    SetProgress record;
    record.puzzles.resize(static_cast<std::size_t>(catalogue.GetPuzzleCount(mode, set)));
    return record;
}

}  // namespace

// --- BasicPlayerState ---

BasicPlayerState::~BasicPlayerState()
{
    ForgetCurrentPlayer(this);
}

void BasicPlayerState::MakeCurrent()
{
    currentBasicState = this;
}

// --- PlayerState ---

PlayerState PlayerState::FromCatalogue(const PuzzleCatalogue& catalogue)
{
    PlayerState state;
    for (int mode = 0; mode < kModeCount; ++mode) {
        // The last set's record is added when one of its puzzles is first finished.
        int records = catalogue.GetPuzzleSetCount(mode) - 1;
        for (int set = 0; set < records; ++set)
            state.progress[mode].push_back(newSetProgress(catalogue, mode, set));
    }
    if (!state.progress[0].empty())
        state.progress[0][0].unlock = 1;
    return state;
}

void PlayerState::MakeCurrent()
{
    BasicPlayerState::MakeCurrent();
    currentPlayer = this;
}

SetProgress* PlayerState::FindSet(int mode, int set)
{
    if (!isModeIndex(mode) || !isIndexOf(set, progress[mode]))
        return nullptr;
    return &progress[mode][set];
}

PuzzleProgress* PlayerState::FindPuzzle(int mode, int set, int puzzle)
{
    SetProgress* record = FindSet(mode, set);
    if (!record || !isIndexOf(puzzle, record->puzzles))
        return nullptr;
    return &record->puzzles[puzzle];
}

int PlayerState::CompletedPuzzles(int mode, int set) const
{
    if (!isModeIndex(mode) || !isIndexOf(set, progress[mode]))
        return 0;
    const auto& puzzles = progress[mode][set].puzzles;
    return static_cast<int>(std::count_if(puzzles.begin(), puzzles.end(),
                                          [](const PuzzleProgress& p) { return p.completed; }));
}

int PlayerState::CompletedSets(int mode) const
{
    if (!isModeIndex(mode))
        return 0;
    int count = 0;
    for (const SetProgress& record : progress[mode]) {
        if (record.puzzles.empty())
            continue;
        if (std::all_of(record.puzzles.begin(), record.puzzles.end(),
                        [](const PuzzleProgress& p) { return p.completed; }))
            ++count;
    }
    return count;
}

SetProgress* PlayerState::ensureSet(const PuzzleCatalogue& catalogue, int mode, int set)
{
    if (!isModeIndex(mode) || set < 0)
        return nullptr;
    std::vector<SetProgress>& sets = progress[mode];
    while (sets.size() <= static_cast<std::size_t>(set))
        sets.push_back(newSetProgress(catalogue, mode, static_cast<int>(sets.size())));
    return &sets[set];
}

// A set record read from an older profile may list fewer puzzles than the
// catalogue; it grows rather than letting an index run past it.
PuzzleProgress* PlayerState::ensurePuzzle(const PuzzleCatalogue& catalogue, int mode, int set,
                                          int puzzle)
{
    SetProgress* record = ensureSet(catalogue, mode, set);
    if (!record || puzzle < 0)
        return nullptr;
    if (record->puzzles.size() <= static_cast<std::size_t>(puzzle))
        record->puzzles.resize(static_cast<std::size_t>(puzzle) + 1);
    return &record->puzzles[puzzle];
}

bool PlayerState::RecordPuzzleFinished(const PuzzleCatalogue& catalogue, int mode, int set,
                                       int puzzle, int elapsedTicks)
{
    PuzzleProgress* record = ensurePuzzle(catalogue, mode, set, puzzle);
    if (!record)
        return false;
    const int seconds = std::max(elapsedTicks, 0) / 100;
    if (record->bestTimeSeconds == 0 || seconds < record->bestTimeSeconds)
        record->bestTimeSeconds = seconds;
    return !record->completed;
}

// Replaying an earlier puzzle never closes puzzles or sets that are open.
void PlayerState::CompleteIntroductoryPuzzle(const PuzzleCatalogue& catalogue, int puzzle)
{
    PuzzleProgress* record = ensurePuzzle(catalogue, 0, 0, puzzle);
    if (!record)
        return;
    record->completed = true;
    SetProgress& introSet = progress[0][0];
    if (static_cast<std::size_t>(puzzle) + 1 < introSet.puzzles.size()) {
        introSet.unlock = std::max(introSet.unlock, puzzle + 2);
        return;
    }
    SetProgress* nextSet = ensureSet(catalogue, 0, 1);
    nextSet->unlock = std::max(nextSet->unlock, 1);
    currentCountry = 1;
}

void PlayerState::RecordGameQuality(const PuzzleCatalogue& catalogue, int mode, int set,
                                    int puzzle, bool usedHint, bool madeAnyMistake)
{
    PuzzleProgress* record = ensurePuzzle(catalogue, mode, set, puzzle);
    if (!record)
        return;
    record->withoutHints = !usedHint;
    record->withoutMistakes = !madeAnyMistake;
}

void PlayerState::LeaveLevelComplete(const PuzzleCatalogue& catalogue, int mode, int set,
                                     int puzzle, bool firstCompletion)
{
    if (!isModeIndex(mode))
        return;
    currentMode = mode;
    currentCountry = set;
    if (!firstCompletion)
        return;
    PuzzleProgress* record = ensurePuzzle(catalogue, mode, set, puzzle);
    if (!record)
        return;
    record->completed = true;
    const bool isLastPuzzle =
        static_cast<std::size_t>(puzzle) + 1 == progress[mode][set].puzzles.size();
    const int nextSet = std::min(set + 1, catalogue.GetSetCount(mode) - 1);
    if (isLastPuzzle && set < nextSet)
        ensureSet(catalogue, mode, nextSet)->unlock += 1;
}

bool PlayerState::ShowCompletionOnPuzzleSelect(const PuzzleCatalogue& catalogue, int mode,
                                               int set, int puzzle)
{
    PuzzleProgress* record = ensurePuzzle(catalogue, mode, set, puzzle);
    if (!record)
        return false;
    record->completed = true;
    SetProgress& setRecord = progress[mode][set];
    if (puzzle != setRecord.unlock - 1)
        return false;
    if (setRecord.unlock < catalogue.GetPuzzleCount(mode, set)) {
        setRecord.unlock += 1;
        return false;
    }
    return true;
}

void PlayerState::OpenPuzzleSelect(const PuzzleCatalogue& catalogue, int mode, int set)
{
    SetProgress* record = ensureSet(catalogue, mode, set);
    if (!record)
        return;
    if (mode == 0)
        currentCountry = set;
    if (set < catalogue.GetSetCount(mode))
        record->unlock = std::min(record->unlock, catalogue.GetPuzzleCount(mode, set));
    record->introduced = true;
}

std::string PlayerState::OpenBonus(const PuzzleCatalogue& catalogue, int mode, int set,
                                   int puzzle, bool firstCompletion, int setsBeforeExtraPuzzles)
{
    const SetProgress* record = FindSet(mode, set);
    if (!firstCompletion || !record ||
        static_cast<std::size_t>(puzzle) + 1 != record->puzzles.size())
        return {};
    if (mode == 0 && set + 1 == setsBeforeExtraPuzzles) {
        SetProgress* bonusSet = ensureSet(catalogue, 1, 0);
        if (bonusSet)
            bonusSet->unlock += 1;
        return "unlocked_bonus";
    }
    if (mode == 1 && set == catalogue.GetSetCount(1) - 1)
        return "completed_bonus";
    return {};
}

void PlayerState::MarkStoryIntroduced()
{
    if (!progress[0].empty())
        progress[0][0].introduced = true;
}

void PlayerState::SkipIntroductorySet(const PuzzleCatalogue& catalogue)
{
    const int count = catalogue.GetPuzzleCount(0, 0);
    SetProgress* introSet = ensureSet(catalogue, 0, 0);
    if (!introSet)
        return;
    if (count > 0)
        ensurePuzzle(catalogue, 0, 0, count - 1);
    for (PuzzleProgress& puzzle : introSet->puzzles)
        puzzle.completed = true;
    introSet->unlock = std::max(introSet->unlock, count);
    SetProgress* nextSet = ensureSet(catalogue, 0, 1);
    nextSet->unlock = std::max(nextSet->unlock, 1);
    currentCountry = 1;
    currentMode = 0;
}

bool PlayerState::NoteMistake()
{
    const bool isFirst = !madeMistake;
    madeMistake = true;
    return isFirst;
}

bool PlayerState::NoteChargedHint()
{
    const bool isFirst = !seenHint;
    seenHint = true;
    return isFirst;
}

BasicPlayerState* CurrentPlayerState()
{
    return currentBasicState;
}

PlayerState* CurrentPlayer()
{
    return currentPlayer;
}

void ForgetCurrentPlayer(const BasicPlayerState* state)
{
    if (currentBasicState == state)
        currentBasicState = nullptr;
    if (currentPlayer == state)
        currentPlayer = nullptr;
}

}  // namespace tilvora
