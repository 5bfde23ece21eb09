// An animated object that shows a live integer as text through a format
// template, counting toward the live value a step at a time (a score that
// rolls up) and sounding each rise or fall.
#pragma once

#include "script/DynamicWidget.h"

#include <string>

namespace tilvora {

class Font;

class NumericalTextWidget : public DynamicWidget {
public:
    // The template is a %-format with one integer; valueHandle a property
    // reference to the live value; justification -1 left, 0 centre, 1 right.
    NumericalTextWidget(std::string formatTemplate, int valueHandle, Font* font, float atX, float atY,
                        int justification, int delayTicks = 1, float speed = 1);

    int ShownValue() const { return shown_; }
    const std::string& GetText() const { return text_; }
    // Sound ids played on a rise / a fall (0: none), through the scripts' audio.
    int upSound = 0;
    int downSound = 0;

    void Update() override;

protected:
    bool hasContent() const override { return font_ != nullptr; }
    void drawImage(Graphics& graphics) override;

private:
    void format();
    void moveTowardLiveValue();

    std::string template_;
    int valueHandle_;
    Font* font_;
    int justification_;
    int delay_;
    float speed_;
    int counter_ = 0;
    int shown_ = 0;
    std::string text_;
};

}  // namespace tilvora
