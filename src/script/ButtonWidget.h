// Script-animated buttons. A button's look changes by playing short scripts
// named after its type and the event ("<type>_hover", else "button_hover");
// it plays the hover and click sounds, draws a caption over its image in the
// font of its state, and reports to its ButtonListener like every animated
// object.
#pragma once

#include "script/AnimationWidget.h"

#include <map>
#include <memory>
#include <string>

namespace tilvora {

class Font;

class ButtonWidget : public AnimationWidget {
public:
    enum State : int { Normal = 0, Over = 1, Down = 2, Disabled = 3 };

    // The image named like the type comes from the image catalogue; with
    // lookUp the caption is the localised text. Without an image the button
    // is as wide as its caption and as high as its font.
    ButtonWidget(float atX, float atY, const std::string& typeName, const std::string& caption, bool lookUp);
    ~ButtonWidget() override;

    // Stores a copy; the current font changes when it is the current state's.
    void SetStateFont(int state, const Font* font);
    const Font* GetStateFont(int state) const;
    // The font the caption is drawn in (the system font when none is set).
    Font* CaptionFont();
    void SetCaption(const std::string& text);
    const std::string& GetCaption() const { return caption_; }
    const std::string& GetTypeName() const { return typeName_; }
    int GetStateIndex() const { return stateIndex_; }
    // Sizes a button without an image to its caption.
    virtual void Layout();

    int justification = 0;      // 0 centre, 1 right, else left
    int hoverSound = 0;         // sound catalogue ids; 0 none
    int clickSound = 0;
    bool soundsOn = true;
    int captionWidthLimit = 0;  // 0: the button's width; negative: 4096
    int captionOffsetX = 0;
    int captionOffsetY = 0;
    int pressedOffsetX = 1;
    int pressedOffsetY = 1;
    // The number the maker knows the button by (the application's menu
    // buttons); listeners hear the widget's own id.
    int buttonId = 0;

    // The state script for the event, when the library has one.
    void PlayStateScript(const std::string& event);
    // Where the caption's first baseline goes, in the button's coordinates.
    void CaptionPosition(int& left, int& baseline, int& width);

    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(float mouseX, float mouseY, int code) override;
    void MouseUp(float mouseX, float mouseY, int code) override;
    void Update() override;

protected:
    bool hasContent() const override;
    void drawImage(Graphics& graphics) override;
    // Picks the state (disabled, held over, over, normal) and its font.
    void chooseState();

private:
    std::string caption_;
    Font* font_ = nullptr;
    std::unique_ptr<Font> stateFonts_[4];
    std::unique_ptr<Font> systemFont_;
    std::string typeName_;
    int stateIndex_ = Normal;
    // The two names each event's state script is looked up by (the type's
    // own, then the generic one), made once per event: hovering allocates
    // nothing. A map, so that a name stays put while its script runs.
    struct StateScriptNames {
        std::string own;
        std::string generic;
    };
    std::map<std::string, StateScriptNames, std::less<>> stateScriptNames_;
};

// A bare image button: draws one cel of its image, no caption, no click sound.
class ActiveWidget : public ButtonWidget {
public:
    // x moves left by (n + 1) * width / 2; the place is its home.
    ActiveWidget(float atX, float atY, const std::string& imageName, int n);

    void ReturnHome() { Move(homeX, homeY); }
    void MouseDown(float mouseX, float mouseY, int code) override;

    bool bringToFrontOnPress = false;
    int cel = 0;
    float homeX = 0;
    float homeY = 0;

protected:
    bool hasContent() const override { return DynamicWidget::GetImage() != nullptr; }
    void drawImage(Graphics& graphics) override;
};

// A text link: its caption word-wrapped to a width.
class HyperlinkWidget : public ButtonWidget {
public:
    explicit HyperlinkWidget(ButtonListener* listener);

    // Wraps the caption to width; the link is centred on x with its top at y.
    void LayoutAt(int atX, int atY, int width);

    int lineSpacing = -1;  // -1: the font's

protected:
    void drawImage(Graphics& graphics) override;
};

}  // namespace tilvora
