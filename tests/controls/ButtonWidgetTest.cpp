// Buttons: state scripts by type with the generic fallback, their variables,
// hover and click sounds, state fonts, the caption's place and the bindings
// of scripts that add buttons, with buttons removed or pressed mid-step.
#include "script/ButtonWidget.h"
#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace tilvora {
namespace {

using test::ControlsFixture;
using test::FixedWidthFont;

const char* kStateScripts = R"x(
  <animation name="main"><persist/></animation>
  <animation name="menubutton_init"><do action="init" parameter="mouse_over"/></animation>
  <animation name="button_hover"><do action="hover" parameter="mouse_over"/></animation>
  <animation name="menubutton_leave"><do action="leave" parameter="mouse_over"/></animation>
  <animation name="menubutton_down"><do action="down" parameter="mouse_down"/></animation>
  <animation name="button_up"><do action="up" parameter="mouse_down"/></animation>
  <animation name="menubutton_disabled"><do action="off" parameter="disabled"/></animation>
  <animation name="menubutton_enabled"><do action="on" parameter="disabled"/></animation>)x";

class ButtonTest : public ::testing::Test, public ControlsFixture {
protected:
    ButtonWidget* Make(const std::string& type)
    {
        Library(kStateScripts);
        Start("main");
        auto* button = new ButtonWidget(100, 100, type, "OK", false);
        button->SetStateFont(ButtonWidget::Normal, &font);
        button->Resize(100, 100, 80, 30);
        probe->AddWidget(button);
        Ticks(1);
        return button;
    }
};

TEST_F(ButtonTest, StateScriptsSoundsAndVariablesFollowTheMouse)
{
    ButtonWidget* button = Make("menubutton");
    MoveTo(110, 110);
    Ticks(1);
    Press(110, 110);
    Ticks(1);
    Release(110, 110);
    Ticks(1);
    MoveTo(500, 500);
    Ticks(1);
    button->SetDisabled(true);
    Ticks(1);
    button->MouseEnter();   // a disabled button makes no hover sound
    Ticks(1);
    button->SetDisabled(false);
    Ticks(1);
    // Own scripts where the library has them, else the generic "button_" ones.
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "do init false", "do hover true", "sound 1", "do down true", "sound 2", "do up false",
                            "do leave false", "do off true", "do hover true", "do on false"}));
}

TEST_F(ButtonTest, EmptyTypePlaysNothingAndOtherClickCountsOnlyClearTheDownFlag)
{
    ButtonWidget* button = Make("");
    MoveTo(110, 110);
    Press(110, 110, 2);
    Ticks(1);
    EXPECT_FALSE(button->IsDown());
    // Sounds still play for an untyped button; no scripts run.
    EXPECT_EQ(Events(), (std::vector<std::string>{"sound 1"}));
}

TEST_F(ButtonTest, StateFontFollowsDisabledDownAndOver)
{
    ButtonWidget* button = Make("menubutton");
    FixedWidthFont over(11), down(12), off(13);
    button->SetStateFont(ButtonWidget::Over, &over);
    button->SetStateFont(ButtonWidget::Down, &down);
    button->SetStateFont(ButtonWidget::Disabled, &off);
    auto advance = [&] { return button->CaptionFont()->StringWidth("x"); };
    EXPECT_EQ(advance(), 10);
    MoveTo(110, 110);
    EXPECT_EQ(button->GetStateIndex(), ButtonWidget::Over);
    EXPECT_EQ(advance(), 11);
    Press(110, 110);
    EXPECT_EQ(button->GetStateIndex(), ButtonWidget::Down);
    EXPECT_EQ(advance(), 12);
    Release(110, 110);
    EXPECT_EQ(advance(), 11);
    button->SetDisabled(true);
    EXPECT_EQ(button->GetStateIndex(), ButtonWidget::Disabled);
    EXPECT_EQ(advance(), 13);
    // The font is a copy: the caller's may go.
    EXPECT_NE(button->GetStateFont(ButtonWidget::Disabled), &off);
}

TEST_F(ButtonTest, CaptionIsPlacedByJustificationOffsetsAndThePressedOffset)
{
    ButtonWidget* button = Make("menubutton");
    // Font: ascent 12, padding 2, height 16; one line wraps 14 high.
    // baseline = ((12 + 30 - 2 - 1) / 2 + 0) - (14 - 14) / 2 = 19.
    struct Case {
        int justification, limit, offsetX;
        int left, width;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 80},      // centre in the button's width
        {0, 40, 0, 20, 40},    // centre in a narrower limit
        {1, 40, 0, 40, 40},    // right
        {-1, 40, 3, 3, 40},    // left, with the caption offset
        {0, -1, 0, -2008, 4096},
    };
    for (const Case& c : cases) {
        button->justification = c.justification;
        button->captionWidthLimit = c.limit;
        button->captionOffsetX = c.offsetX;
        int left = 0, baseline = 0, width = 0;
        button->CaptionPosition(left, baseline, width);
        EXPECT_EQ(left, c.left) << c.justification << " " << c.limit;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(baseline, 19);
    }
    button->justification = 0;
    button->captionWidthLimit = 0;
    button->captionOffsetX = 0;
    MoveTo(110, 110);
    Press(110, 110);
    int left = 0, baseline = 0, width = 0;
    button->CaptionPosition(left, baseline, width);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(baseline, 20);
    Release(110, 110);
}

TEST_F(ButtonTest, WithoutAnImageTheButtonIsAsLargeAsItsCaption)
{
    Library(kStateScripts);
    auto* button = new ButtonWidget(0, 0, "", "Hello", false);
    button->SetStateFont(ButtonWidget::Normal, &font);
    button->Layout();
    EXPECT_EQ(button->GetWidth(), 50);
    EXPECT_EQ(button->GetHeight(), 16);
    button->SetCaption("Hi");
    EXPECT_EQ(button->GetWidth(), 20);
    delete button;
}

}  // namespace
}  // namespace tilvora
