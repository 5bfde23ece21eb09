// A new player's records and the progress rules the screens apply.
#include "puzzle/PlayerState.h"

#include "puzzle/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace tilvora {
namespace {

using testing::StandardCatalogue;

// Gathers the unlock value of each set in one mode, in set order. Comparing the whole row in a
// single check also catches a change to a set the test did not mean to touch. The mode indexes
// progress directly, so it must be 0 or 1.
std::vector<int> unlocks(const PlayerState& state, int mode)
{
    std::vector<int> values;
    for (const SetProgress& set : state.progress[mode])
        values.push_back(set.unlock);
    return values;
}

// Counts the puzzle records in each set of a mode. The length of the result is the number of sets
// recorded, so a set that gains its record later shows up as one more entry.
std::vector<std::size_t> puzzleCounts(const PlayerState& state, int mode)
{
    std::vector<std::size_t> counts;
    for (const SetProgress& set : state.progress[mode])
        counts.push_back(set.puzzles.size());
    return counts;
}

// GoogleTest builds a new fixture object for each TEST_F, so progress changed in one test cannot
// leak into the next.
class PlayerStateTest : public ::testing::Test {
protected:
    // Must stay declared ahead of state: members are initialised in declaration order, and state
    // is built from this catalogue.
    PuzzleCatalogue catalogue = StandardCatalogue();
    PlayerState state = PlayerState::FromCatalogue(catalogue);
};

TEST_F(PlayerStateTest, newPlayerHasRecordsForEverySetButTheLast)
{
    // Mode 0 shows three sets here although its catalogue also has a set 3, which gains a record
    // only when a test finishes a puzzle in it.
    EXPECT_EQ(puzzleCounts(state, 0), (std::vector<std::size_t>{3, 2, 2}));
    EXPECT_EQ(puzzleCounts(state, 1), (std::vector<std::size_t>{2}));
    // The unlock value is the number of open puzzles in a set. A new player has the first puzzle
    // of set 0 and nothing else; the 0 in mode 1 keeps the bonus set closed.
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(unlocks(state, 1), (std::vector<int>{0}));
    EXPECT_TRUE(state.showNumbers);
    // The flags are joined with ||, so the check fails if even one of them starts switched on.
    EXPECT_FALSE(state.madeMistake || state.seenHint || state.disableTips || state.toggleMode);
    EXPECT_FALSE(state.started);
    EXPECT_EQ(state.currentCountry, 0);
    EXPECT_EQ(state.currentMode, 0);
    EXPECT_EQ(state.CompletedSets(0), 0);

    // An empty catalogue still leaves both modes indexable; they just hold no sets.
    PlayerState empty = PlayerState::FromCatalogue(PuzzleCatalogue{});
    EXPECT_TRUE(empty.progress[0].empty());
    EXPECT_TRUE(empty.progress[1].empty());
}

// Ticks are hundredths of a second and the division drops the remainder, so 7599 becomes 75. The
// rows run against one record, and each expected value depends on the best time left by the row
// before, so their order matters.
TEST_F(PlayerStateTest, finishedPuzzleKeepsTheBestWholeSecondTime)
{
    const struct { int ticks; int best; } solves[] = {
        {7599, 75},  // 75.99 s
        {8000, 75},  // slower: kept
        {7000, 70},  // faster: replaced
        {99, 0},     // under a second stores 0, which means "none"...
        {12345, 123},  // ...so the next time replaces it
    };
    for (const auto& solve : solves) {
        state.RecordPuzzleFinished(catalogue, 0, 1, 1, solve.ticks);
        EXPECT_EQ(state.FindPuzzle(0, 1, 1)->bestTimeSeconds, solve.best) << solve.ticks;
    }
}

// Recording a finish stores the time but does not set the completed flag. That is why the same
// call reports a first completion twice, until the test marks the record itself.
TEST_F(PlayerStateTest, firstCompletionIsWhetherTheRecordWasCompleted)
{
    EXPECT_TRUE(state.RecordPuzzleFinished(catalogue, 0, 1, 0, 500));
    EXPECT_TRUE(state.RecordPuzzleFinished(catalogue, 0, 1, 0, 500));  // not marked yet
    state.FindPuzzle(0, 1, 0)->completed = true;
    EXPECT_FALSE(state.RecordPuzzleFinished(catalogue, 0, 1, 0, 500));
}

TEST_F(PlayerStateTest, finishingInTheUnrecordedLastSetAddsItsRecord)
{
    EXPECT_TRUE(state.RecordPuzzleFinished(catalogue, 0, 3, 2, 1000));
    // The set gains records for all four of its puzzles, not just for puzzle 2, which was
    // finished.
    EXPECT_EQ(puzzleCounts(state, 0), (std::vector<std::size_t>{3, 2, 2, 4}));
    EXPECT_EQ(state.FindPuzzle(0, 3, 2)->bestTimeSeconds, 10);
    // Adding the record does not open the set: its unlock value is still 0.
    EXPECT_EQ(state.progress[0][3].unlock, 0);

    state.RecordPuzzleFinished(catalogue, 1, 1, 1, 300);
    EXPECT_EQ(puzzleCounts(state, 1), (std::vector<std::size_t>{2, 2}));

    // Indices outside the modes change nothing and never crash.
    EXPECT_FALSE(state.RecordPuzzleFinished(catalogue, 2, 0, 0, 100));
    // The negative index is tried once as the set and once as the puzzle, with the other arguments
    // valid, so neither refusal can hide the other.
    EXPECT_FALSE(state.RecordPuzzleFinished(catalogue, 0, -1, 0, 100));
    EXPECT_FALSE(state.RecordPuzzleFinished(catalogue, 0, 0, -1, 100));
}

// Set 0 has three puzzles. Finishing puzzle 0 raises its unlock value from 1 to 2, and puzzle 1
// raises it to 3.
TEST_F(PlayerStateTest, introductorySetOpensPuzzleByPuzzleThenTheNextSet)
{
    state.CompleteIntroductoryPuzzle(catalogue, 0);
    EXPECT_TRUE(state.FindPuzzle(0, 0, 0)->completed);
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{2, 0, 0}));

    state.CompleteIntroductoryPuzzle(catalogue, 1);
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(state.currentCountry, 0);

    // Puzzle 2 is the last one, so set 0 stays at 3. Instead set 1 opens with one puzzle and
    // becomes the current country.
    state.CompleteIntroductoryPuzzle(catalogue, 2);
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(state.currentCountry, 1);
    EXPECT_EQ(state.CompletedPuzzles(0, 0), 3);
    EXPECT_EQ(state.CompletedSets(0), 1);
}

// Unlock values may only rise here. For a new player, finishing puzzle 0 gives set 0 the value 2
// and finishing puzzle 2 gives set 1 the value 1; the higher values set below must survive both.
TEST_F(PlayerStateTest, replayingTheIntroductorySetNeverClosesWhatIsOpen)
{
    state.progress[0][0].unlock = 3;
    state.progress[0][1].unlock = 2;

    state.CompleteIntroductoryPuzzle(catalogue, 0);
    EXPECT_EQ(state.progress[0][0].unlock, 3);

    state.CompleteIntroductoryPuzzle(catalogue, 2);
    EXPECT_EQ(state.progress[0][1].unlock, 2);
}

// All rows write to the same record, so each result has to overwrite the last one in both
// directions: the second game clears withoutHints and the third sets it again.
TEST_F(PlayerStateTest, gameQualityReplacesTheEarlierRecord)
{
    const struct { bool usedHint; bool mistake; bool withoutHints; bool withoutMistakes; } games[] = {
        {false, false, true, true},
        {true, false, false, true},  // hints after a hint-free solve clear the flag
        {false, true, true, false},
        {true, true, false, false},
    };
    for (const auto& game : games) {
        state.RecordGameQuality(catalogue, 0, 1, 0, game.usedHint, game.mistake);
        const PuzzleProgress* record = state.FindPuzzle(0, 1, 0);
        EXPECT_EQ(record->withoutHints, game.withoutHints);
        EXPECT_EQ(record->withoutMistakes, game.withoutMistakes);
    }
}

TEST_F(PlayerStateTest, leavingLevelCompleteOpensTheNextListedSet)
{
    // Starting in the other mode shows that the call sets currentMode from its argument.
    state.currentMode = 1;
    state.LeaveLevelComplete(catalogue, 0, 1, 0, true);
    EXPECT_EQ(state.currentMode, 0);
    EXPECT_EQ(state.currentCountry, 1);
    EXPECT_TRUE(state.FindPuzzle(0, 1, 0)->completed);
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{1, 0, 0}));  // not the last puzzle

    // Set 1 has two puzzles, so index 1 is its last, and a first completion there opens one puzzle
    // in set 2.
    state.LeaveLevelComplete(catalogue, 0, 1, 1, true);  // last puzzle of set 1
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{1, 0, 1}));

    state.LeaveLevelComplete(catalogue, 0, 1, 1, false);  // a replay opens nothing more
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{1, 0, 1}));

    // Set 2 is the last one "sets.xml" lists: there is no next set to open.
    state.LeaveLevelComplete(catalogue, 0, 2, 1, true);
    EXPECT_EQ(unlocks(state, 0), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(state.currentCountry, 2);

    // Puzzle 0 of set 2 is still unmarked at this point, because only puzzle 1 was finished above.
    PuzzleProgress* replayed = state.FindPuzzle(0, 2, 0);
    state.LeaveLevelComplete(catalogue, 0, 2, 0, false);
    EXPECT_FALSE(replayed->completed);  // only a first completion marks it
}

TEST_F(PlayerStateTest, puzzleSelectAfterACompletionOpensTheNextPuzzle)
{
    SetProgress& set = state.progress[0][2];
    set.unlock = 1;

    // With an unlock value of 1, puzzle 0 is the last open one, so completing it opens puzzle 1.
    EXPECT_FALSE(state.ShowCompletionOnPuzzleSelect(catalogue, 0, 2, 0));
    EXPECT_TRUE(set.puzzles[0].completed);
    EXPECT_EQ(set.unlock, 2);

    EXPECT_TRUE(state.ShowCompletionOnPuzzleSelect(catalogue, 0, 2, 1));  // nothing left to open
    EXPECT_EQ(set.unlock, 2);

    // Puts the set back with both puzzles open but puzzle 0 unmarked. The last open index is now
    // 1, so completing index 0 marks it and leaves the unlock value alone.
    set.unlock = 2;
    set.puzzles[0].completed = false;
    EXPECT_FALSE(state.ShowCompletionOnPuzzleSelect(catalogue, 0, 2, 0));  // not the last open one
    EXPECT_EQ(set.unlock, 2);
    EXPECT_TRUE(set.puzzles[0].completed);
}

TEST_F(PlayerStateTest, openingPuzzleSelect)
{
    state.progress[0][1].unlock = 9;
    state.OpenPuzzleSelect(catalogue, 0, 1);
    EXPECT_EQ(state.currentCountry, 1);
    EXPECT_EQ(state.progress[0][1].unlock, 2);  // cut to the set's puzzle count
    EXPECT_TRUE(state.progress[0][1].introduced);

    // Creates the record for set 3, which a new player lacks; without it, the index on the next
    // line would be out of range.
    state.RecordPuzzleFinished(catalogue, 0, 3, 0, 100);
    state.progress[0][3].unlock = 9;
    state.OpenPuzzleSelect(catalogue, 0, 3);  // not listed in "sets.xml": not cut
    EXPECT_EQ(state.progress[0][3].unlock, 9);
    EXPECT_EQ(state.currentCountry, 3);

    state.progress[1][0].unlock = 1;
    state.OpenPuzzleSelect(catalogue, 1, 0);  // bonus sets leave the country alone
    EXPECT_EQ(state.currentCountry, 3);
    EXPECT_EQ(state.progress[1][0].unlock, 1);
    EXPECT_TRUE(state.progress[1][0].introduced);
}

TEST_F(PlayerStateTest, bonusOpensAfterTheNamedSet)
{
    const int setsBefore = 2;  // finishing mode-0 set 1 opens the bonus set
    // The three calls that must open nothing come first, so the single check for 0 after them
    // covers them all.
    EXPECT_EQ(state.OpenBonus(catalogue, 0, 1, 1, false, setsBefore), "");  // replay
    EXPECT_EQ(state.OpenBonus(catalogue, 0, 1, 0, true, setsBefore), "");   // not the last puzzle
    EXPECT_EQ(state.OpenBonus(catalogue, 0, 2, 1, true, setsBefore), "");   // another set
    EXPECT_EQ(state.progress[1][0].unlock, 0);

    EXPECT_EQ(state.OpenBonus(catalogue, 0, 1, 1, true, setsBefore), "unlocked_bonus");
    EXPECT_EQ(state.progress[1][0].unlock, 1);

    // Finishing the last puzzle of the bonus set itself gives a different text and leaves its
    // unlock value at 1.
    EXPECT_EQ(state.OpenBonus(catalogue, 1, 0, 1, true, setsBefore), "completed_bonus");
    EXPECT_EQ(state.progress[1][0].unlock, 1);
}

TEST_F(PlayerStateTest, storyAndFirstTimeFlags)
{
    state.MarkStoryIntroduced();
    EXPECT_TRUE(state.progress[0][0].introduced);
    EXPECT_FALSE(state.progress[0][1].introduced);

    // The call returns true just for the first mistake, while the flag stays on afterwards.
    // Charged hints follow the same pattern.
    EXPECT_TRUE(state.NoteMistake());
    EXPECT_FALSE(state.NoteMistake());
    EXPECT_TRUE(state.madeMistake);
    EXPECT_TRUE(state.NoteChargedHint());
    EXPECT_FALSE(state.NoteChargedHint());
    EXPECT_TRUE(state.seenHint);
}

TEST_F(PlayerStateTest, completedSetsSkipSetsWithoutPuzzleRecords)
{
    state.progress[0][1].puzzles[0].completed = true;
    state.progress[0][1].puzzles[1].completed = true;
    // With no puzzles, 0 of 0 are completed, which a plain comparison would take for a finished
    // set. The expected count of 1 shows that it is skipped.
    state.progress[0].push_back(SetProgress{});  // a set read with no puzzles
    EXPECT_EQ(state.CompletedSets(0), 1);
    EXPECT_EQ(state.CompletedPuzzles(0, 1), 2);
    // A set or mode outside the recorded ones counts as 0.
    EXPECT_EQ(state.CompletedPuzzles(0, 9), 0);
    EXPECT_EQ(state.CompletedSets(3), 0);
}

TEST_F(PlayerStateTest, makeCurrentAndForget)
{
    {
        PlayerState other = PlayerState::FromCatalogue(catalogue);
        other.MakeCurrent();
        EXPECT_EQ(CurrentPlayer(), &other);
        state.MakeCurrent();
        EXPECT_EQ(CurrentPlayer(), &state);
        // Makes other current again just before its scope ends. Otherwise state would be current,
        // and the check below would not test what destruction does to the current player.
        other.MakeCurrent();
    }
    EXPECT_EQ(CurrentPlayer(), nullptr);  // a destroyed state is never left current
}

}  // namespace
}  // namespace tilvora
