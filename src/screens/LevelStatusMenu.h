// The screens at the end of a puzzle: the results published to the
// screen's script, the progress rules they run and where each button
// leads. LevelCompleteMenu follows a solved puzzle and shows its picture
// being revealed; LevelFailMenu follows a failed one.
#pragma once

#include "script/Menu.h"
#include "widgets/RemovalListener.h"

#include <string>

namespace tilvora {

class PlayArtGrid;
struct PuzzleResult;

class LevelStatusMenu : public InterpreterMenu {
public:
    // Publishes "puzzle_name", "puzzle_time", "puzzle_mistakes" and "puzzle_hints".
    LevelStatusMenu(const std::string& scriptName, const PuzzleResult& result);

    // "add-status-button": a named button centred on x; id "ok" or "quit".
    int HandleCommand(const ScriptCommand& command) override;
    void ButtonPressed(int id) override;
    void AnimationSignal(int owner, const std::string& message) override;

    virtual void OkPressed() = 0;
    virtual void QuitPressed() = 0;

    int Mode() const { return mode_; }
    int Set() const { return set_; }
    int Puzzle() const { return puzzle_; }
    // Widget numbers of the buttons the script made; -1 for none.
    int OkButtonId() const { return okButton_; }
    int QuitButtonId() const { return quitButton_; }

protected:
    // Script signals of the screen and its objects.
    virtual void OnSignal(const std::string& message) { (void)message; }

    int mode_;
    int set_;
    int puzzle_;

private:
    int okButton_ = -1;
    int quitButton_ = -1;
};

class LevelCompleteMenu : public LevelStatusMenu, private RemovalListener {
public:
    static constexpr int kWaitForArt = 14;

    // art may be none; the screen takes it over from its parent.
    LevelCompleteMenu(const PuzzleResult& result, PlayArtGrid* art, bool firstCompletion);
    ~LevelCompleteMenu() override;

    // The script this screen plays for the puzzle.
    static std::string ScriptFor(int mode, int set, int puzzle);

    // "wait-for-art", then the status buttons.
    int HandleCommand(const ScriptCommand& command) override;
    void UpdateF(double elapsedTicks) override;

    void OkPressed() override;
    void QuitPressed() override {}

    bool IsFirstCompletion() const { return firstCompletion_; }
    bool IsIntroductory() const { return introductory_; }
    int NextPuzzle() const { return nextPuzzle_; }
    int NextSet() const { return nextSet_; }
    PlayArtGrid* Art() const { return art_; }

protected:
    void OnSignal(const std::string& message) override;

private:
    void WidgetRemoved(int id) override;
    bool artRevealed() const;

    bool firstCompletion_;
    bool introductory_;
    int nextPuzzle_ = -1;
    int nextSet_ = -1;
    PlayArtGrid* art_ = nullptr;
    bool bonusChecked_ = false;
};

class LevelFailMenu : public LevelStatusMenu {
public:
    // Also publishes "intro" and "bonus".
    explicit LevelFailMenu(const PuzzleResult& result);

    // Retry: the same puzzle again.
    void OkPressed() override;
    // Back to the puzzle selection (mode 0) or the bonus set list.
    void QuitPressed() override;
};

}  // namespace tilvora
