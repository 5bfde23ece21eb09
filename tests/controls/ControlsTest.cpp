// Check boxes, sliders and edit fields driven through the widget manager:
// toggling with its sound, dragging and jumping with both slider notices,
// and the edit field's keys, characters, clipboard, undo and refusals.
#include "controls/Checkbox.h"
#include "controls/ControlListeners.h"
#include "controls/ControlsTestSupport.h"
#include "controls/EditWidget.h"
#include "controls/Slider.h"
#include "platform/Clipboard.h"
#include "platform/WindowEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace tilvora {
namespace {

using test::ControlsFixture;
using test::FixedWidthFont;
using test::PlainImage;

// One listener serves check boxes, sliders and edit fields. It flattens each notice into a line of
// text, so a test can compare kinds, values and order in a single vector. The control ids are
// ignored, which works while a test has one control under watch.
class Recorder : public CheckboxListener, public SliderListener, public EditListener {
public:
    void CheckboxChecked(int, bool checked) override { events.push_back(checked ? "checked" : "unchecked"); }
    // std::to_string writes a double with six decimals, so 0.25 is logged as "changed 0.250000"
    // and the expected strings must spell out the zeros.
    void SliderValueChanged(int, double value) override { events.push_back("changed " + std::to_string(value)); }
    void SliderValueFinal(int, double value) override { events.push_back("final " + std::to_string(value)); }
    void EditEntered(int, const std::string& text) override { events.push_back("entered " + text); }
    bool AllowKey(int, int key) override { return refusedKeys.count(key) == 0; }
    bool AllowCharacter(int, char c) override { return refusedCharacters.find(c) == std::string::npos; }
    bool TextChanged(int, const std::string& text) override
    {
        // The text is logged before the verdict, so a refused text still appears in events even
        // though the field goes back to what it held.
        events.push_back("text " + text);
        return text != refusedText;
    }
    std::vector<std::string> events;
    std::set<int> refusedKeys;
    std::string refusedCharacters;
    // The default is a control character that no test types, so nothing is refused until a test
    // sets this. An empty default would refuse the step that clears a field.
    std::string refusedText = "\x01";
};

class ControlsTest : public ::testing::Test, public ControlsFixture {
public:
    ControlsTest() { Start(""); }
    Recorder recorder;
};

TEST_F(ControlsTest, CheckboxTogglesTellsAndPlaysTheClickSound)
{
    PlainImage off(20, 20), offOver(20, 20), on(20, 20), onOver(20, 20);
    auto* box = new Checkbox(&off, &offOver, &on, &onOver, &recorder);
    box->Move(10, 10);
    probe->AddWidget(box);
    MoveTo(15, 15);
    Press(15, 15);
    Release(15, 15);
    EXPECT_TRUE(box->IsChecked());
    Press(15, 15);
    Release(15, 15);
    EXPECT_FALSE(box->IsChecked());
    // The second argument false changes the state without telling the listener: the list below
    // still ends with the "unchecked" of the second click.
    box->SetChecked(true, false);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"checked", "unchecked"}));
    // Entering the box gives sound 1, the host's "Highlight", and each of the two clicks gives
    // sound 2, its "Button". SetChecked adds none.
    EXPECT_EQ(Events(), (std::vector<std::string>{"sound 1", "sound 2", "sound 2"}));
    box->soundsOn = false;
    Press(15, 15);
    EXPECT_EQ(Events().size(), 3u);
}

class SliderTest : public ControlsTest {
protected:
    SliderTest()
    {
        slider = new Slider(&track, &thumb, &recorder);
        slider->Move(100, 100);   // 200 wide; the thumb 20 wide moves over 180
        probe->AddWidget(slider);
    }
    PlainImage track{200, 10};
    PlainImage thumb{20, 20};
    Slider* slider = nullptr;
};

TEST_F(SliderTest, ClickOnTheTrackJumpsThereWithBothNotices)
{
    // A jump measures against the whole track: (150 - 100) / 200 = 0.25. Measured over the thumb's
    // 180 of travel with the thumb centred, it would be 40 / 180, about 0.22.
    Press(150, 110);   // a quarter of the width
    Release(150, 110);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.25);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"changed 0.250000", "final 0.250000"}));
    slider->jumpOnClick = false;
    // This point lies at 0.95 of the track, well off the thumb, so a jump would show clearly in
    // the value.
    Press(290, 110);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.25);
}

TEST_F(SliderTest, DraggingTheThumbMovesTheValueAndEndsWithTheFinalNotice)
{
    Press(105, 110);   // on the thumb at value 0: the drag offset is 5
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_EQ(app.cursorKind, CursorKind::Dragging);
    // The grip offset is kept during the drag: 195 - 100 - 5 = 90, and 90 / 180 = 0.5. At 500 the
    // same sum gives 395, which is limited to 180 and so to the value 1.
    Drag(195, 110);    // thumb x 90 of 180
    Drag(195, 110);    // no change: no notice
    Drag(500, 110);    // clamped
    Release(500, 110);
    EXPECT_EQ(app.cursorKind, CursorKind::Arrow);
    // The repeated "changed 1.000000" belongs to the release, which sends the value once more
    // before the final notice. The second drag to 195 shows that a drag without a change sends
    // nothing.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"changed 0.500000", "changed 1.000000", "changed 1.000000",
                                                         "final 1.000000"}));
}

TEST_F(SliderTest, PressingTheThumbWithoutMovingSendsNoFinalNotice)
{
    Press(105, 110);
    Release(105, 110);
    // The release reports the value here too, but the final notice needs a value that differs from
    // the one at the press.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"changed 0.000000"}));
}

// Fixed font 10 wide, except characters in `missing` have no glyph.
class GappyFont : public FixedWidthFont {
public:
    explicit GappyFont(std::string missingCharacters) : FixedWidthFont(10), missing(std::move(missingCharacters)) {}
    // A missing glyph shows as a width of 0, which is how the tests make "~" undrawable while
    // other characters stay 10 wide.
    float StringWidth(std::string_view text) const override
    {
        float total = 0;
        for (char c : text)
            total += missing.find(c) == std::string::npos ? 10.0f : 0.0f;
        return total;
    }
    // The copy must be a GappyFont with the same missing characters, or a field working on a
    // duplicate would accept "~".
    std::unique_ptr<Font> Duplicate() const override { return std::make_unique<GappyFont>(*this); }
    std::string missing;
};

class EditTest : public ControlsTest {
public:
    EditTest()
    {
        edit = new EditWidget(&recorder);
        // This font is gone when the constructor returns, so the tests rely on the field keeping a
        // copy of its own.
        GappyFont gappy("~");
        edit->SetFont(&gappy);
        edit->ResizeField(0, 0, 109, 20);   // 100 pixels of room: 10 characters
        probe->AddWidget(edit);
        manager.SetFocus(edit);
    }
    void Type(const std::string& text)
    {
        // Plain char may be signed. The cast keeps codes above 127 from reaching the manager as
        // negative numbers.
        for (char c : text)
            manager.KeyChar(static_cast<unsigned char>(c));
    }
    // Modifiers go down before the key and up after it, so the field sees them held. Without the
    // releases the next key would still count as shifted or as a Ctrl key.
    void Key(int key, bool shift = false, bool ctrl = false)
    {
        if (shift)
            manager.KeyDown(vk::Shift);
        if (ctrl)
            manager.KeyDown(vk::Control);
        manager.KeyDown(key);
        manager.KeyUp(key);
        if (ctrl)
            manager.KeyUp(vk::Control);
        if (shift)
            manager.KeyUp(vk::Shift);
    }
    EditWidget* edit = nullptr;
};

TEST_F(EditTest, TypingMovingSelectingAndDeleting)
{
    struct Step {
        const char* what;
        std::function<void(EditTest&)> act;
        const char* text;
        int caret, anchor;
    };
    // The rows share one field and each starts from the state the row before left, so their order
    // matters. An anchor of -1 means no selection. Ctrl+right stops at the end of a word (5, then
    // 11), and ctrl+left at its start (6), with the anchor staying at 11 while shift is held.
    const Step steps[] = {
        {"type", [](EditTest& t) { t.Type("hello world"); }, "hello world", 11, -1},
        {"home", [](EditTest& t) { t.Key(vk::Home); }, "hello world", 0, -1},
        {"ctrl+right", [](EditTest& t) { t.Key(vk::Right, false, true); }, "hello world", 5, -1},
        {"ctrl+right again", [](EditTest& t) { t.Key(vk::Right, false, true); }, "hello world", 11, -1},
        {"shift+ctrl+left", [](EditTest& t) { t.Key(vk::Left, true, true); }, "hello world", 6, 11},
        {"left collapses", [](EditTest& t) { t.Key(vk::Left); }, "hello world", 6, -1},
        {"shift+end", [](EditTest& t) { t.Key(vk::End, true); }, "hello world", 11, 6},
        {"backspace deletes selection", [](EditTest& t) { t.Key(vk::Back); }, "hello ", 6, -1},
        {"backspace", [](EditTest& t) { t.Key(vk::Back); }, "hello", 5, -1},
        {"home, delete", [](EditTest& t) { t.Key(vk::Home); t.Key(vk::Delete); }, "ello", 0, -1},
        {"key path ignores letters", [](EditTest& t) { t.Key('A'); t.Key('Q'); }, "ello", 0, -1},
        {"refused and undrawable characters", [](EditTest& t) { t.recorder.refusedCharacters = "#"; t.Type("#~\x7f" "\x05"); },
         "ello", 0, -1},
        {"refused key", [](EditTest& t) { t.recorder.refusedKeys = {vk::End}; t.Key(vk::End); }, "ello", 0, -1},
    };
    for (const Step& step : steps) {
        step.act(*this);
        EXPECT_EQ(edit->GetText(), step.text) << step.what;
        EXPECT_EQ(edit->GetCaret(), step.caret) << step.what;
        EXPECT_EQ(edit->GetAnchor(), step.anchor) << step.what;
    }
}

TEST_F(EditTest, MaximumLengthUndoAndTheListenersRefusal)
{
    edit->maxLength = 4;
    Type("abcdef");
    EXPECT_EQ(edit->GetText(), "abcd");
    EXPECT_EQ(edit->GetCaret(), 4);
    Key(vk::Back);
    EXPECT_EQ(edit->GetText(), "abc");
    Type("\x1a");   // Ctrl+Z: back to before the deletion
    EXPECT_EQ(edit->GetText(), "abcd");
    Type("\x1a");   // and again: the exchange undoes itself
    EXPECT_EQ(edit->GetText(), "abc");
    // The listener is asked about the text as it would become. Refusing "abcx" must restore both
    // the text "abc" and the caret at 3.
    recorder.refusedText = "abcx";
    Type("x");
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(edit->GetCaret(), 3);
    Key(vk::Return);
    EXPECT_EQ(recorder.events.back(), "entered abc");
}

TEST_F(EditTest, ClipboardCopiesCutsAndPastesOneLineOfDrawableCharacters)
{
    Type("one two");
    Key(vk::Left, true, true);   // select "two"
    Type("\x03");                // Ctrl+C
    EXPECT_EQ(GetClipboardText(), "two");
    Type("\x18");                // Ctrl+X
    EXPECT_EQ(edit->GetText(), "one ");
    // The paste stops at the line break, leaving "a~b", and drops the "~", so "ab" goes in at
    // caret 4 and the caret ends at 6.
    SetClipboardText("a~b\ncd");
    Type("\x16");                // Ctrl+V: the first line, without what the font lacks
    EXPECT_EQ(edit->GetText(), "one ab");
    EXPECT_EQ(edit->GetCaret(), 6);
}

TEST_F(EditTest, MouseClicksPlaceTheCaretDoubleClickSelectsAWordAndTheViewScrolls)
{
    Type("alpha beta");
    // Index i is hit while x < (10 i + 10 (i + 1)) / 2 + 5 = 10 i + 10.
    Press(25, 10);
    Release(25, 10);
    EXPECT_EQ(edit->GetCaret(), 2);
    EXPECT_EQ(edit->GetAnchor(), -1);
    // At x 75 the hit index is 7, inside "beta", which spans 6 to 10. The anchor goes to the
    // word's start and the caret to its end.
    Press(75, 10, 2);
    Release(75, 10, 1);
    EXPECT_EQ(edit->GetAnchor(), 6);
    EXPECT_EQ(edit->GetCaret(), 10);
    Press(5, 10);
    Drag(45, 10);
    Release(45, 10);
    EXPECT_EQ(edit->GetAnchor(), 0);
    EXPECT_EQ(edit->GetCaret(), 4);
    Key(vk::End);
    Type("gamma");   // 15 characters in room for 10
    // 15 characters take 150 pixels and 100 fit, so the first 5 must scroll out for the caret to
    // be seen at the end.
    EXPECT_EQ(edit->GetScroll(), 5);
    Key(vk::Home);
    EXPECT_EQ(edit->GetScroll(), 0);
}

TEST_F(EditTest, SetTextSelectsEverythingAndTheCaretBlinks)
{
    edit->SetText("name", true);
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_EQ(edit->GetAnchor(), 0);
    edit->blinkPeriod = 3;
    EXPECT_TRUE(edit->IsCaretShown());
    // Four ticks are one more than the period, enough to pass one switch of the caret but not two.
    Ticks(4);
    EXPECT_FALSE(edit->IsCaretShown());
    Ticks(4);
    EXPECT_TRUE(edit->IsCaretShown());
}

}  // namespace
}  // namespace tilvora
