// A player's progress: the engine's part (play time, script globals) and the
// game's part (per-set and per-puzzle records, settings, "seen" flags), with
// the rules that change progress as the screens call them.
#pragma once

#include "script/VariableTable.h"

#include <array>
#include <string>
#include <vector>

namespace tilvora {

class PuzzleCatalogue;

// The part of a profile the engine knows.
class BasicPlayerState {
public:
    virtual ~BasicPlayerState();

    // Makes this state the one whose globals the script layer uses (the
    // application's script host answers CurrentPlayerState()->globals).
    virtual void MakeCurrent();

    bool started = false;
    int hours = 0;  // play time; read and written with the profile, never changed by rules
    int minutes = 0;
    int centiseconds = 0;
    VariableTable globals;  // the player's script globals; not stored in the file
};

struct PuzzleProgress {
    bool completed = false;
    int bestTimeSeconds = 0;  // 0 means none
    bool withoutHints = false;
    bool withoutMistakes = false;
};

struct SetProgress {
    std::vector<PuzzleProgress> puzzles;
    int unlock = 0;  // puzzles open to play, counted from the first; 0 locked
    bool introduced = false;
};

class PlayerState : public BasicPlayerState {
public:
    static constexpr int kModeCount = 2;

    PlayerState() = default;  // no set records; see FromCatalogue
    // A new player sized from the puzzle table: every set of a mode but the
    // last gets a record, and the first set of mode 0 is open.
    static PlayerState FromCatalogue(const PuzzleCatalogue& catalogue);

    // Also makes this the game's current player.
    void MakeCurrent() override;

    std::array<std::vector<SetProgress>, kModeCount> progress;
    bool madeMistake = false;
    bool seenHint = false;
    bool disableTips = false;
    bool toggleMode = false;
    bool showNumbers = true;
    int currentCountry = 0;  // the set last played or shown
    int currentMode = 0;
    int musicTurn = 0;       // advanced per set music pick; not stored

    // nullptr when the indices are outside the records.
    SetProgress* FindSet(int mode, int set);
    PuzzleProgress* FindPuzzle(int mode, int set, int puzzle);

    int CompletedPuzzles(int mode, int set) const;
    // Sets whose puzzles are all completed; sets without puzzle records do not count.
    int CompletedSets(int mode) const;

    // --- Progress rules, in the order the screens meet them ---

    // Puzzle finished successfully (play screen). Adds missing set records
    // up to the set, keeps the best whole-second time, and answers whether
    // this is the first completion. The caller saves the profiles.
    bool RecordPuzzleFinished(const PuzzleCatalogue& catalogue, int mode, int set, int puzzle,
                              int elapsedTicks);

    // Level complete in the introductory set (mode 0, set 0): the puzzle is
    // completed and the next puzzle opens; after the last one, set 1 opens
    // and becomes the current country.
    void CompleteIntroductoryPuzzle(const PuzzleCatalogue& catalogue, int puzzle);

    // Level complete in any other set: this game's hint and mistake record
    // replaces the earlier one.
    void RecordGameQuality(const PuzzleCatalogue& catalogue, int mode, int set, int puzzle,
                           bool usedHint, bool madeAnyMistake);

    // Leaving the level-complete screen of any other set. On a first
    // completion the puzzle is completed; finishing the last puzzle of a set
    // opens one more puzzle of the next set listed in "sets.xml".
    void LeaveLevelComplete(const PuzzleCatalogue& catalogue, int mode, int set, int puzzle,
                            bool firstCompletion);

    // Puzzle-select screen after a completion: the puzzle is completed and,
    // when it was the last open one, the next one opens. Answers true when
    // the set counts as just completed (nothing left to open).
    bool ShowCompletionOnPuzzleSelect(const PuzzleCatalogue& catalogue, int mode, int set,
                                      int puzzle);

    // Opening a set's puzzle-select screen.
    void OpenPuzzleSelect(const PuzzleCatalogue& catalogue, int mode, int set);

    // After the level-complete summary of a first completion of the last
    // puzzle of a set: the notice to show ("unlocked_bonus",
    // "completed_bonus") or "" for none. Opens one more bonus puzzle when
    // mode-0 set number setsBeforeExtraPuzzles was finished.
    std::string OpenBonus(const PuzzleCatalogue& catalogue, int mode, int set, int puzzle,
                          bool firstCompletion, int setsBeforeExtraPuzzles);

    // The introduction story was shown. The caller saves the profiles.
    void MarkStoryIntroduced();

    // The tutorial declined after the story: every puzzle of the
    // introductory set (mode 0, set 0) is completed and open, set 1 opens
    // and becomes the current country of mode 0. Nothing open is closed
    // again. The caller saves the profiles.
    void SkipIntroductorySet(const PuzzleCatalogue& catalogue);

    // First mistake and first charged hint; true when the flag was new.
    bool NoteMistake();
    bool NoteChargedHint();

private:
    // The record of the set, adding records (sized from the catalogue) up
    // to it when the mode has fewer; nullptr for a bad mode or set.
    SetProgress* ensureSet(const PuzzleCatalogue& catalogue, int mode, int set);
    // The record of the puzzle, growing the set's list when it is short.
    PuzzleProgress* ensurePuzzle(const PuzzleCatalogue& catalogue, int mode, int set, int puzzle);
};

// The state whose globals the scripts use, or nullptr.
BasicPlayerState* CurrentPlayerState();
// The game's current player, or nullptr.
PlayerState* CurrentPlayer();
// Clears the current player (and the script layer's player globals) when
// it is state; used when a state is destroyed or replaced.
void ForgetCurrentPlayer(const BasicPlayerState* state);

}  // namespace tilvora
