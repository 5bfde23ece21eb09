// The edit field.
#include "controls/EditWidget.h"

#include "controls/ControlListeners.h"
#include "platform/Clipboard.h"
#include "platform/WindowEvent.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/SysFont.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace tilvora {

namespace {

// A letter typed with Ctrl reaches KeyChar as its place in the alphabet: C is 3, V is 22, X is 24,
// Z is 26.
constexpr int kCtrlC = 3;
constexpr int kCtrlV = 22;
constexpr int kCtrlX = 24;
constexpr int kCtrlZ = 26;
constexpr int kTextLeft = 4;

bool isWordCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '\0';
}

// Control codes (DEL included) never enter the text.
bool printable(char c)
{
    // Where char is signed, codes from 128 up are negative; without the cast they would fail the >
    // 31 test and accented letters would be refused.
    const auto code = static_cast<unsigned char>(c);
    return code > 31 && code != 127;
}

void setCursor(int kind)
{
    if (WidgetApplication* application = GetWidgetApplication())
        application->SetCursorKind(kind);
}

}  // namespace

EditWidget::EditWidget(EditListener* editListener) : listener(editListener)
{
    wantsFocus = true;
    SetColor(Background, Color(255, 255, 255, 255));
    SetColor(Border, Color(0, 0, 0, 255));
    SetColor(TextColour, Color(0, 0, 0, 255));
    SetColor(SelectionColour, Color(0, 0, 160, 255));
    SetColor(SelectedText, Color(255, 255, 255, 255));
}

// Defined here because the header only forward-declares Font, and unique_ptr needs the complete
// type to delete it.
EditWidget::~EditWidget() = default;

void EditWidget::SetFont(const Font* font)
{
    // The copy is made before the assignment releases the old font, so passing the field's own
    // GetFont() works. Null only clears both pointers; GetFont creates the system font at its next
    // call.
    ownFont_ = font ? font->Duplicate() : nullptr;
    font_ = ownFont_.get();
    scrollToCaret();
    MarkDirty();
}

Font* EditWidget::GetFont()
{
    if (!font_) {
        ownFont_ = std::make_unique<SysFont>("Arial Unicode MS", 10.0f, false, false, false);
        font_ = ownFont_.get();
    }
    return font_;
}

// Replaces the text without asking the listener, even about characters. The undo copy becomes the
// new text itself, so Ctrl+Z cannot bring back what was there before the call.
void EditWidget::SetText(const std::string& text, bool resetScroll)
{
    text_ = text;
    if (maxLength >= 0 && static_cast<int>(text_.size()) > maxLength)
        text_.resize(static_cast<std::size_t>(maxLength));
    caret_ = static_cast<int>(text_.size());
    anchor_ = 0;
    if (resetScroll)
        scroll_ = 0;
    scrollToCaret();
    undo_ = snapshot();
    MarkDirty();
}

bool EditWidget::drawable(char character)
{
    // A width of 0 counts as a character the font lacks.
    return GetFont()->CharWidth(character) > 0;
}

int EditWidget::widthOf(int from, int to)
{
    // Both ends are clamped, and to is never below from, so substr cannot throw and an inverted
    // range measures as empty.
    from = std::clamp(from, 0, static_cast<int>(text_.size()));
    to = std::clamp(to, from, static_cast<int>(text_.size()));
    return static_cast<int>(GetFont()->StringWidth(std::string_view(text_).substr(from, to - from)));
}

bool EditWidget::keyHeld(int key) const
{
    // Without a manager every key counts as up, so Shift and Ctrl have no effect.
    return manager && manager->IsKeyDown(key);
}

// Characters a paste or the keyboard may bring in: printable, drawable in
// the font, allowed by the listener.
std::string EditWidget::filtered(const std::string& text)
{
    std::string kept;
    for (char c : text) {
        if (!printable(c) || !drawable(c))
            continue;
        if (listener && !listener->AllowCharacter(id, c))
            continue;
        kept += c;
    }
    return kept;
}

void EditWidget::deleteSelection()
{
    if (!hasSelection())
        return;
    const int from = std::min(anchor_, caret_);
    const int to = std::max(anchor_, caret_);
    text_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    // The caret lands where the removed text began. The anchor must go too, as it may now lie
    // beyond the shortened text.
    caret_ = from;
    anchor_ = -1;
}

void EditWidget::insertText(const std::string& text)
{
    deleteSelection();
    anchor_ = -1;
    text_.insert(static_cast<std::size_t>(caret_), text);
    caret_ += static_cast<int>(text.size());
}

// With extend the first move drops the anchor at the old caret and later moves keep it, so the
// selection grows or shrinks around that point. Without extend the anchor is cleared.
void EditWidget::moveCaret(int to, bool extend)
{
    to = std::clamp(to, 0, static_cast<int>(text_.size()));
    if (extend && anchor_ < 0)
        anchor_ = caret_;
    else if (!extend)
        anchor_ = -1;
    caret_ = to;
}

// Ctrl with an arrow: over a run of non-word characters, then to the end of the word.
int EditWidget::wordStep(int from, int direction) const
{
    // In "one, two" a step right from 0 stops at 3, and the next skips the comma and space and
    // stops at 8. A step left from 8 stops at 5, the next at 0.
    const int length = static_cast<int>(text_.size());
    int at = from;
    if (direction < 0) {
        while (at > 0 && !isWordCharacter(text_[static_cast<std::size_t>(at - 1)]))
            --at;
        while (at > 0 && isWordCharacter(text_[static_cast<std::size_t>(at - 1)]))
            --at;
    } else {
        while (at < length && !isWordCharacter(text_[static_cast<std::size_t>(at)]))
            ++at;
        while (at < length && isWordCharacter(text_[static_cast<std::size_t>(at)]))
            ++at;
    }
    return at;
}

void EditWidget::KeyDown(int key)
{
    // Codes 65 to 89 are the letter keys A to Y. Their text arrives through KeyChar, so the
    // listener's AllowKey is not asked about them.
    if (key >= 65 && key <= 89)
        return;
    if (key == vk::Shift || key == vk::Control)
        return;
    if (listener && !listener->AllowKey(id, key))
        return;
    // Taken before any change, since finishEdit compares against it and may restore it. Each case
    // that breaks out of the switch must end there; the ones that return have changed nothing.
    const Snapshot before = snapshot();
    const bool shift = keyHeld(vk::Shift);
    const bool ctrl = keyHeld(vk::Control);
    switch (key) {
    case vk::Back:
        if (hasSelection())
            deleteSelection();
        else if (caret_ > 0) {
            text_.erase(static_cast<std::size_t>(caret_ - 1), 1);
            --caret_;
        }
        break;
    case vk::Delete:
        if (hasSelection())
            deleteSelection();
        else if (caret_ < static_cast<int>(text_.size()))
            text_.erase(static_cast<std::size_t>(caret_), 1);
        break;
    case vk::Home:
        moveCaret(0, shift);
        break;
    case vk::End:
        moveCaret(static_cast<int>(text_.size()), shift);
        break;
    case vk::Left:
    case vk::Right: {
        const int direction = key == vk::Left ? -1 : 1;
        if (!shift && hasSelection()) {
            // Without Shift a selection collapses toward the movement.
            caret_ = direction < 0 ? std::min(anchor_, caret_) : std::max(anchor_, caret_);
            anchor_ = -1;
        } else {
            moveCaret(ctrl ? wordStep(caret_, direction) : caret_ + direction, shift);
        }
        break;
    }
    case vk::Return:
        if (listener) {
            // The listener may remove the field: nothing here touches it afterwards.
            EditListener* to = listener;
            const std::string text = text_;
            to->EditEntered(id, text);
        }
        return;
    default:
        return;
    }
    finishEdit(before);
}

void EditWidget::KeyChar(int character)
{
    const Snapshot before = snapshot();
    if (character == kCtrlC || character == kCtrlX) {
        if (hasSelection()) {
            const int from = std::min(anchor_, caret_);
            SetClipboardText(text_.substr(static_cast<std::size_t>(from),
                                          static_cast<std::size_t>(std::max(anchor_, caret_) - from)));
            if (character == kCtrlX)
                deleteSelection();
        }
    } else if (character == kCtrlV) {
        std::string pasted = GetClipboardText();
        // Only the first line is pasted: "one\r\ntwo" gives "one". Without the cut, filtered would
        // drop just the line break and join the lines into "onetwo".
        const std::size_t lineEnd = pasted.find_first_of("\r\n");
        if (lineEnd != std::string::npos)
            pasted.resize(lineEnd);
        insertText(filtered(pasted));
    } else if (character == kCtrlZ) {
        // Undo swaps the present state with the stored one. After typing d behind "abc", Ctrl+Z
        // shows "abc" and stores "abcd"; a second Ctrl+Z brings "abcd" back.
        Snapshot current = snapshot();
        text_ = undo_.text;
        caret_ = undo_.caret;
        anchor_ = undo_.anchor;
        undo_ = current;
        finishEdit(snapshot());
        // The exchange is its own undo: keep the copy made above.
        undo_ = current;
        return;
    } else if (character > 31 && character < 256) {
        const char c = static_cast<char>(character);
        if (!printable(c) || !drawable(c) || (listener && !listener->AllowCharacter(id, c)))
            return;
        insertText(std::string(1, c));
    } else {
        // Other control codes, such as those of Backspace and Enter, end here; KeyDown handles
        // those keys.
        return;
    }
    finishEdit(before);
}

void EditWidget::finishEdit(const Snapshot& before)
{
    // The cut takes the end of the text, not the new characters: with a maximum of 6, X typed at
    // index 2 of "abcdef" gives "abXcde". It comes before the listener is asked, so TextChanged
    // sees the text as it would stay.
    if (maxLength >= 0 && static_cast<int>(text_.size()) > maxLength)
        text_.resize(static_cast<std::size_t>(maxLength));
    const int length = static_cast<int>(text_.size());
    caret_ = std::clamp(caret_, 0, length);
    if (anchor_ > length)
        anchor_ = length;
    // A caret that moved is shown at once and starts a fresh blink period, so it stays visible
    // while typing or stepping.
    if (caret_ != before.caret) {
        blinkCounter_ = 0;
        caretShown_ = true;
    }
    if (anchor_ == caret_)
        anchor_ = -1;
    // A refusal restores text, caret and anchor together, because the new indexes may not fit the
    // old text. The undo copy then stays as it was, and it also survives keys that only move the
    // caret.
    if (text_ != before.text && listener && !listener->TextChanged(id, text_)) {
        text_ = before.text;
        caret_ = before.caret;
        anchor_ = before.anchor;
    } else if (text_ != before.text) {
        undo_ = before;
    }
    scrollToCaret();
    MarkDirty();
}

void EditWidget::scrollToCaret()
{
    // Keeps scroll_ between 0 and the caret. Draw relies on this when it cuts the text at scroll_,
    // so any change of text or caret must be followed by this call.
    scroll_ = std::clamp(scroll_, 0, static_cast<int>(text_.size()));
    if (caret_ < scroll_)
        scroll_ = caret_;
    const int room = width - 9;
    // Drops characters on the left until the caret fits. In a field 109 wide the room is 100; with
    // characters 10 wide and the caret at 15, scroll_ goes from 0 to 5. It stops at the caret even
    // in a field with no room.
    while (scroll_ < caret_ && widthOf(scroll_, caret_) > room)
        ++scroll_;
}

int EditWidget::HitIndex(float atX)
{
    const int length = static_cast<int>(text_.size());
    for (int i = scroll_; i < length; ++i) {
        // The border between two results is the middle of a character, so a click goes to the
        // nearer side. With characters 10 wide and no scrolling, x below 10 gives 0 and x from 10
        // to below 20 gives 1.
        const float middle = static_cast<float>(widthOf(scroll_, i) + widthOf(scroll_, i + 1)) / 2.0f + 5.0f;
        if (atX < middle)
            return i;
    }
    return length;
}

// Grows from the caret both ways over word characters. With none on either side both ends stay at
// the caret, and the anchor is cleared so that nothing is selected.
void EditWidget::selectWordAtCaret()
{
    int from = caret_;
    int to = caret_;
    const int length = static_cast<int>(text_.size());
    while (from > 0 && isWordCharacter(text_[static_cast<std::size_t>(from - 1)]))
        --from;
    while (to < length && isWordCharacter(text_[static_cast<std::size_t>(to)]))
        ++to;
    anchor_ = from;
    caret_ = to;
    if (anchor_ == caret_)
        anchor_ = -1;
}

void EditWidget::MouseDown(float mouseX, float mouseY, int code)
{
    ColorWidget::MouseDown(mouseX, mouseY, code);
    if (code <= 0)
        return;
    caret_ = HitIndex(mouseX);
    anchor_ = -1;
    // The fixed end for MouseDrag, kept apart from anchor_, which must stay -1 until the pointer
    // reaches another index.
    pressIndex_ = caret_;
    doubleClickSelecting_ = code == 2;
    if (doubleClickSelecting_)
        selectWordAtCaret();
    blinkCounter_ = 0;
    caretShown_ = true;
    scrollToCaret();
    MarkDirty();
}

void EditWidget::MouseDrag(float mouseX, float mouseY)
{
    (void)mouseY;
    // After a double click the word stays selected; a drag would otherwise replace it with a range
    // from the press index.
    if (doubleClickSelecting_)
        return;
    const int at = HitIndex(mouseX);
    // Dragging back to the start index clears the selection, and moving off again restores it from
    // the same point.
    anchor_ = at == pressIndex_ ? -1 : pressIndex_;
    caret_ = at;
    scrollToCaret();
    MarkDirty();
}

void EditWidget::MouseEnter()
{
    setCursor(CursorKind::Text);
}

void EditWidget::MouseLeave()
{
    setCursor(CursorKind::Arrow);
}

void EditWidget::GotFocus()
{
    ColorWidget::GotFocus();
    blinkCounter_ = 0;
    caretShown_ = true;
}

void EditWidget::Update()
{
    ColorWidget::Update();
    if (!hasFocus)
        return;
    // The counter has to exceed the period: with 40 the caret flips on the 41st update.
    if (++blinkCounter_ > blinkPeriod) {
        caretShown_ = !caretShown_;
        blinkCounter_ = 0;
        MarkDirty();
    }
}

void EditWidget::Draw(Graphics& graphics)
{
    Font* font = GetFont();
    graphics.SetColor(GetColor(Background));
    graphics.FillRect(0, 0, width, height);
    graphics.SetFont(font);
    const int baseline = (height - static_cast<int>(font->GetHeight())) / 2 + static_cast<int>(font->GetAscent());
    const std::string_view shown = std::string_view(text_).substr(static_cast<std::size_t>(scroll_));
    graphics.SetColor(GetColor(TextColour));
    graphics.DrawString(shown, kTextLeft, static_cast<float>(baseline));
    if (hasFocus) {
        int from = caret_;
        int to = caret_;
        if (hasSelection()) {
            // A selection may begin left of the visible text, so its start is held at scroll_. The
            // end needs no such limit, as it is never before the caret, which is never before
            // scroll_.
            from = std::max(std::min(anchor_, caret_), scroll_);
            to = std::max(anchor_, caret_);
        }
        const int left = kTextLeft + widthOf(scroll_, from);
        if (from != to) {
            const int right = kTextLeft + widthOf(scroll_, to);
            graphics.SetColor(GetColor(SelectionColour));
            graphics.FillRect(left, 0, right - left, height);
            // The whole text is drawn again from the same origin in the selected colour, clipped
            // to the band, so the letters fall exactly on the first ones. The clip is set on a
            // copy, which leaves the border below unclipped.
            Graphics inside(graphics);
            inside.ClipRect(static_cast<float>(left), 0, static_cast<float>(right - left), static_cast<float>(height));
            inside.SetColor(GetColor(SelectedText));
            inside.DrawString(shown, kTextLeft, static_cast<float>(baseline));
        } else if (caretShown_) {
            graphics.SetColor(GetColor(SelectionColour));
            graphics.FillRect(left, 0, 2, height);
        }
    }
    graphics.SetColor(GetColor(Border));
    graphics.DrawRect(0, 0, width - 1, height - 1);
}

}  // namespace tilvora
