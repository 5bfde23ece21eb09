// The screen on which one puzzle is played: its own script stages the scene,
// then the HUD and the board are built, "play_intro" brings them in through
// the screen's script commands, play runs with the timer and the tools, and
// the end of the puzzle hands over to the level complete or fail screen.
#pragma once

#include "puzzle/PlayTileGrid.h"
#include "screens/ScreenFlow.h"
#include "script/Menu.h"
#include "widgets/RemovalListener.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tilvora {

class ButtonWidget;
class DynamicWidget;
class HintMeter;
class ImageSurface;
class MistakeMeter;
class PassiveWidget;
class PlayArtGrid;
class TextLabel;

class PlayPuzzleMenu : public InterpreterMenu, public PlayBoardHost {
public:
    enum State : int { Staging = 0, Intro = 1, Playing = 2, Completed = 3, Failed = 4, Ended = 5 };
    // The owner's wait: "wait-for-numbers" until the board is enabled.
    static constexpr int kWaitForNumbers = 14;
    // Typed while playing, it ends the puzzle as if solved.
    static constexpr const char* kDeveloperCode = "plumbago";

    PlayPuzzleMenu(int mode, int set, int puzzle);
    ~PlayPuzzleMenu() override;

    // The scene script of a set: "<set>_play" for a set listed in
    // "sets.xml", else "default_play".
    static std::string SceneScriptName(int mode, int set);

    int GetState() const { return state_; }
    int ElapsedTicks() const { return ticks_; }
    int Mode() const { return mode_; }
    int Set() const { return set_; }
    int Puzzle() const { return puzzle_; }
    PlayTileGrid* Board() const { return board_; }
    HintMeter* GetHintMeter() const { return hintMeter_; }
    MistakeMeter* GetMistakeMeter() const { return mistakeMeter_; }
    PlayArtGrid* ArtBoard() const { return art_; }
    bool IsIntroductory() const { return introductory_; }
    int ToolCount() const { return static_cast<int>(tools_.size()); }
    int SelectedTool() const { return selectedTool_; }
    ButtonWidget* ToolButton(int tool) const;
    ButtonWidget* OptionsButton() const { return optionsButton_; }
    ButtonWidget* MenuButton() const { return menuButton_; }
    // "" for a tool that does not exist.
    std::string ToolLabelText(int tool) const;
    std::string TimerText() const;

    // Selects tool i (see the tool rules); SwitchTool selects the next one.
    void SelectTool(int tool);
    // Ends the puzzle now in the outcome the board shows (completed unless failed).
    void EndPuzzle();

    // ---- Menu.
    int HandleCommand(const ScriptCommand& command) override;
    void OnFinished() override;
    void OnEmptyScript() override;
    void Update() override;
    void GotFocus() override;
    void KeyDown(int key) override;
    void KeyChar(int character) override;
    void MouseDown(float mouseX, float mouseY, int code) override;
    void ButtonPressed(int id) override;
    void ButtonDepressed(int id) override;
    void AnimationSignal(int owner, const std::string& message) override;
    void AnimationComplete(int owner) override;

    // ---- PlayBoardHost.
    FPoint HintTrailTarget(int icon) override;
    FPoint MistakeTrailTarget(int slot) override;
    WidgetContainer* TrailLayer() override;
    void BoardFinished() override {}
    void SwitchTool() override;
    bool FirstTime(const std::string& flag) override;
    void ShowNotice(const std::string& name) override;
    void PlaySound(const std::string& name) override;
    void MetersChanged() override;
    void SetBoardCursor(Widget* cursor) override;

private:
    struct Tool {
        ButtonWidget* button = nullptr;
        TextLabel* label = nullptr;
        std::string cursorAnimation;
    };
    // Told when a flying piece of an exploded board or the picture board goes.
    struct Watch : RemovalListener {
        explicit Watch(PlayPuzzleMenu& owner) : menu(owner) {}
        void WidgetRemoved(int id) override { menu.WatchedWidgetRemoved(id); }
        PlayPuzzleMenu& menu;
    };

    void playSetMusic();
    void endStaging();
    void endIntro();
    void buildHud();
    void buildTools(int nx, int ny);
    void buildBoard(int startingHints);
    Widget* hudWidget(Widget* widget);
    void refreshToolHighlight();
    bool puzzleShouldEnd();
    void updateTimer();
    void updateCursor();
    void finishReveal();
    void explosionHandled();
    void openFailScreen();
    void WatchedWidgetRemoved(int id);
    // A screen-sized picture of the widgets, each drawn at its place.
    std::unique_ptr<ImageSurface> pictureOf(const std::vector<Widget*>& widgets);
    // A still picture of the widgets (each drawn at its place) replaces them.
    void flatten(const std::vector<Widget*>& widgets);
    // A screen-sized picture of the widgets as a new object of the script.
    void addPicture(const ScriptCommand& command, const std::vector<Widget*>& widgets, float opacity);
    int screenWidth() const;
    int screenHeight() const;
    bool toggleMode() const;

    int mode_;
    int set_;
    int puzzle_;
    const PuzzleInfo* info_ = nullptr;
    int size_ = 0;
    PassiveWidget* overlayLayer_ = nullptr;
    PlayTileGrid* board_ = nullptr;
    PlayArtGrid* art_ = nullptr;
    TextLabel* timerLabel_ = nullptr;
    int ticks_ = 0;
    int state_ = Staging;
    int selectedTool_ = 0;
    int shownRevealHighlight_ = -1;  // the last tool highlight shown; -1 none yet
    bool firstCompletion_ = false;
    bool introductory_ = false;
    std::vector<Tool> tools_;
    std::vector<Widget*> hud_;
    HintMeter* hintMeter_ = nullptr;
    MistakeMeter* mistakeMeter_ = nullptr;
    ButtonWidget* optionsButton_ = nullptr;
    ButtonWidget* menuButton_ = nullptr;
    std::vector<AnimationWidget*> cursors_;
    Widget* activeCursor_ = nullptr;
    int explosionId_ = -1;
    bool explosionDone_ = false;
    std::set<int> flyingPieces_;
    int artId_ = -1;
    PuzzleResult result_;
    Watch watch_{*this};
};

}  // namespace tilvora
