// The play screen's meters: the hint meter with its charging icons, the
// mistake meter with one slot per allowed mistake. Both show what the play
// rules hold; the hint meter hands a clicked full icon to its owner.
#pragma once

#include "puzzle/PlayRules.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/ImageRenderTarget.h"
#include "script/DynamicWidget.h"

#include <functional>
#include <string>
#include <vector>

namespace tilvora {

class Font;

// A hint icon: cel 0 empty, rising cels while it charges, the last cel full
// (and then clickable).
class HintIcon : public DynamicWidget {
public:
    HintIcon(float atX, float atY, int chargesNeeded);

    void SetCharge(int charge);
    int Charge() const { return charge_; }
    bool IsFull() const { return charge_ >= needed_; }

private:
    int needed_;
    int charge_ = 0;
};

class HintMeter : public DynamicWidget {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 120;

    // A meter of "max_hints" icons for a board's grid settings.
    HintMeter(float atX, float atY, const GridSettings& settings, int startingHints);

    // The icons follow the charges (the rules' model of this meter).
    void Show(const HintCharges& charges);
    HintIcon* Icon(int index) const;
    int IconCount() const { return static_cast<int>(icons_.size()); }
    // Screen centre of icon `index`; -1: the middle of the meter's top edge.
    FPoint TrailTarget(int index) const;
    int HintsUsed() const { return hintsUsed_; }
    int HintReward() const { return hintReward_; }
    int StartingHints() const { return startingHints_; }
    int ChargesNeeded() const { return chargesNeeded_; }

    // Told when a full icon is clicked, with the icon's screen centre.
    std::function<void(int icon, FPoint centre)> onHintClicked;

    void Draw(Graphics& graphics) override;
    void MouseDown(float mouseX, float mouseY, int code) override;

private:
    std::vector<HintIcon*> icons_;
    int hintsUsed_ = 0;
    int hintReward_ = 0;
    int chargesNeeded_ = 1;
    int startingHints_ = 0;
    std::string title_;
    Font* titleFont_ = nullptr;
};

class MistakeMeter : public DynamicWidget {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 200;

    MistakeMeter(float atX, float atY, int boardSize, int allowance);

    // The slots used so far (arrived mistake trails).
    void ShowArrivals(int arrivals);
    int Arrivals() const { return arrivals_; }
    int SlotCount() const { return static_cast<int>(icons_.size()); }
    // Screen centre of slot `index`, or of the meter when there is no such slot.
    FPoint TrailTarget(int index) const;

    void Draw(Graphics& graphics) override;

private:
    std::vector<DynamicWidget*> icons_;
    int arrivals_ = 0;
    int allowance_;
    std::string title_;
    Font* titleFont_ = nullptr;
};

}  // namespace tilvora
