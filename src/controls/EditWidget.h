// A one-line text field: caret, selection (Shift with the arrows, dragging,
// double click on a word), undo of the last change, clipboard, a maximum
// length, horizontal scrolling and a blinking caret. Only characters the
// field's font can draw and its listener allows get in.
#pragma once

#include "widgets/ColorWidget.h"

#include <memory>
#include <string>

namespace tilvora {

class EditListener;
class Font;

class EditWidget : public ColorWidget {
public:
    // Colour indexes.
    static constexpr int Background = 0;
    static constexpr int Border = 1;
    static constexpr int TextColour = 2;
    static constexpr int SelectionColour = 3;
    static constexpr int SelectedText = 4;

    explicit EditWidget(EditListener* listener);
    ~EditWidget() override;

    // The caret goes to the end and the whole text is selected.
    void SetText(const std::string& text, bool resetScroll);
    const std::string& GetText() const { return text_; }
    // A copy is kept; null returns to the system font.
    void SetFont(const Font* font);
    Font* GetFont();
    void ResizeField(float atX, float atY, int newWidth, int newHeight) { Resize(atX, atY, newWidth, newHeight); }

    int GetCaret() const { return caret_; }
    int GetAnchor() const { return anchor_; }   // -1: no selection
    int GetScroll() const { return scroll_; }
    bool IsCaretShown() const { return caretShown_; }
    // The text index a click at x (field coordinates) puts the caret at.
    int HitIndex(float atX);

    EditListener* listener;
    int maxLength = -1;      // -1: none
    int blinkPeriod = 40;    // updates

    void KeyDown(int key) override;
    void KeyChar(int character) override;
    void MouseDown(float mouseX, float mouseY, int code) override;
    void MouseDrag(float mouseX, float mouseY) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Update() override;
    void Draw(Graphics& graphics) override;
    void GotFocus() override;

private:
    struct Snapshot {
        std::string text;
        int caret = 0;
        int anchor = -1;
    };
    Snapshot snapshot() const { return {text_, caret_, anchor_}; }
    // The common end of every key: length, caret, blink, scroll, the
    // listener's veto and the undo copy.
    void finishEdit(const Snapshot& before);
    bool hasSelection() const { return anchor_ >= 0 && anchor_ != caret_; }
    void deleteSelection();
    void insertText(const std::string& text);
    std::string filtered(const std::string& text);
    bool drawable(char character);
    int widthOf(int from, int to);
    void moveCaret(int to, bool extend);
    int wordStep(int from, int direction) const;
    void selectWordAtCaret();
    void scrollToCaret();
    bool keyHeld(int key) const;

    std::string text_;
    Snapshot undo_;
    Font* font_ = nullptr;
    std::unique_ptr<Font> ownFont_;
    int caret_ = 0;
    int anchor_ = -1;
    bool doubleClickSelecting_ = false;
    int scroll_ = 0;
    int blinkCounter_ = 0;
    bool caretShown_ = true;
    int pressIndex_ = 0;
};

}  // namespace tilvora
