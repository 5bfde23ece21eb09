// The puzzle selection of one set: an icon per puzzle (completed, open or
// locked), a preview panel with the puzzle's picture board, name and best
// time, star flags, and the set's progress shown after a completion.
#pragma once

#include "script/DynamicWidget.h"
#include "script/Menu.h"

#include <memory>
#include <string>
#include <vector>

namespace tilvora {

class AnimationWidget;
class ButtonWidget;
class ImageSurface;
class SmallArtGrid;
class TextLabel;
struct PuzzleInfo;
struct PuzzleProgress;

// The thumbnail of a completed puzzle: its picture drawn into an image of
// its own, 40 pixels wide inside a 3-pixel margin.
class PuzzleIcon : public DynamicWidget {
public:
    static constexpr int kSize = 46;

    // Centred on (centreX, centreY); a new icon sparkles. puzzle may be none.
    PuzzleIcon(float centreX, float centreY, const PuzzleInfo* puzzle, bool isNew);
    ~PuzzleIcon() override;

    ImageSurface* Picture() const { return picture_.get(); }

private:
    std::unique_ptr<ImageSurface> picture_;
};

class PuzzleSelectMenu : public InterpreterMenu {
public:
    struct IconRecord {
        ButtonWidget* button = nullptr;
        int buttonId = -1;
        SmallArtGrid* board = nullptr;  // none for a locked puzzle
        int bestTime = -1;              // seconds; -1 for a puzzle not completed
    };

    // justPlayed is -1 when no puzzle was just played; defaultTransition
    // opens the screen with the application's default transition.
    PuzzleSelectMenu(int mode, int set, int justPlayed, bool defaultTransition);

    Menu* GetTransition() override;
    void ButtonPressed(int id) override;
    void ButtonEntered(int id) override;
    void ButtonLeft(int id) override;
    void AnimationSignal(int owner, const std::string& message) override;

    // Saves the profiles and makes the icons again from the player's records.
    void BuildIcons();
    // Shows puzzle i in the preview panel (nothing for a locked puzzle).
    void ShowPreview(int puzzle);

    int Mode() const { return mode_; }
    int Set() const { return set_; }
    int OpenPuzzleCount() const { return openCount_; }
    // The set the screen shows as just completed, -1 for none.
    int CompletedSetMarker() const { return completedSetMarker_; }
    int CompletedSets() const { return completedSets_; }
    int PreviewIndex() const { return previewIndex_; }
    const std::vector<IconRecord>& Icons() const { return icons_; }
    AnimationWidget* Flash() const { return flash_; }
    AnimationWidget* PreviewPanel() const { return previewPanel_; }
    AnimationWidget* Exhibit() const { return exhibit_; }
    AnimationWidget* Stars() const { return stars_; }
    TextLabel* NameLabel() const { return nameLabel_; }
    TextLabel* TimeLabel() const { return timeLabel_; }

private:
    void makePreviewPanel();
    void makeExhibit(int completedBefore);
    void removeIcons();
    IconRecord makeIcon(int puzzle, const PuzzleProgress* progress, float x, float y);
    int iconAt(int buttonId) const;
    void choose(int puzzle);
    std::string setName() const;

    int mode_;
    int set_;
    int justPlayed_;
    bool defaultTransition_;
    int completedSetMarker_ = -1;
    int completedSets_ = 0;
    int openCount_ = 0;
    int previewIndex_ = -1;
    std::vector<IconRecord> icons_;
    AnimationWidget* previewPanel_ = nullptr;
    TextLabel* nameLabel_ = nullptr;
    TextLabel* timeLabel_ = nullptr;
    AnimationWidget* exhibit_ = nullptr;
    AnimationWidget* stars_ = nullptr;
    AnimationWidget* flash_ = nullptr;
};

}  // namespace tilvora
