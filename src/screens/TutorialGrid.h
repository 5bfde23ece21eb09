// The board of the first puzzles: a playable board that runs a tutorial
// script of its own ("tutorial_%d"), which talks to the player through
// pop-ups and links, makes target cells flash, and allows only the strokes
// it asks for until it ends and leaves the player to play freely.
#pragma once

#include "puzzle/PlayTileGrid.h"
#include "puzzle/TutorialTargets.h"
#include "script/AnimationWidget.h"
#include "widgets/RemovalListener.h"

#include <map>
#include <memory>
#include <string>

namespace tilvora {

class HyperlinkWidget;
class ImageSurface;
class Menu;
class PassiveWidget;
class TextLabel;

class TutorialGrid : public Animation<PlayTileGrid, int, int, int>, public RemovalListener {
public:
    // The owner's wait: "ok" until the pop-up's button is pressed, "do-tiles"
    // until the targets are done.
    static constexpr int kWaitTutorial = 13;

    TutorialGrid(const PuzzleInfo& puzzle, const GridSettings& settings, PlayBoardHost& host, std::mt19937& random,
                 int screenHeight, int puzzleIndex);
    ~TutorialGrid() override;

    const std::string& ScriptName() const { return scriptName_; }
    TutorialTargets& Targets() { return targets_; }
    Menu* Popup() const { return popup_; }
    HyperlinkWidget* Link(const std::string& id) const;

    // Board hooks.
    void PlayStarted() override;

    // Animator.
    int HandleCommand(const ScriptCommand& command) override;
    void OnFinished() override;
    void OnEmptyScript() override;

    // Widget.
    void Update() override;
    void Draw(Graphics& graphics) override;
    void DrawOverlay(Graphics& graphics, int overlayPriority) override;
    void ButtonDepressed(int id) override;
    void WidgetRemoved(int id) override;

protected:
    bool IsAllowed(int x, int y, StrokeKind kind, StrokeKind stroke) override;
    void OnStrokeCommitted(CellPos start, CellPos end, CellPos step) override;
    void OnStrokeFinished() override;
    void DrawClue(Graphics& graphics, int left, int top, bool isRow, int line, int clueIndex,
                  bool highlighted) override;

private:
    enum class Waiting { nothing, ok, tiles };
    struct LinkEntry {
        HyperlinkWidget* link = nullptr;
        std::string popupText;
    };

    void openPopup(const ScriptCommand& command);
    void closePopup();
    void markTargets(const ScriptCommand& command, StrokeKind kind);
    void highlight(const ScriptCommand& command, bool on);
    void addLink(const ScriptCommand& command);
    void removeLink(const std::string& id);
    void resume(Waiting what);
    WidgetContainer* linkLayer();
    bool insideHeldStroke(CellPos cell) const;

    std::string scriptName_;
    TutorialTargets targets_;
    Waiting waiting_ = Waiting::nothing;
    Menu* popup_ = nullptr;
    Widget* popupText_ = nullptr;      // the hidden text object of the pop-up
    std::unique_ptr<ImageSurface> popupPicture_;
    std::map<std::string, LinkEntry> links_;
    PassiveWidget* linkLayer_ = nullptr;
    std::string shownLink_;   // the link whose notice is open
    Widget* linkNotice_ = nullptr;
};

}  // namespace tilvora
