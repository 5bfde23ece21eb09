// Text objects: label layout by anchors, its hit rectangle and drawing with
// the object colour; the counting number; the colour list widget.
#include "script/NumericalTextWidget.h"
#include "script/PropertyReference.h"
#include "script/ScriptAudio.h"
#include "script/TextLabel.h"
#include "widgets/ColorWidget.h"
#include "../render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilvora {
namespace {

using test::FixedWidthFont;
using test::RecordingTarget;

// The fixed font: characters `advance` wide, ascent 12 (padding 2), descent
// 4, lines 20 apart; one line measures 14 high, two lines 34.
TEST(TextLabel, WrapsMeasuresAndAnchorsWithIntegerHalving)
{
    struct Case {
        const char* text;
        float advance;
        int maxWidth, anchor, verticalAnchor;
        int width, height, offsetX, offsetY;
    };
    // "hello world" is 110 wide at 10 per character, so a limit of 60 breaks it at the space into
    // two lines of 50. Anchors -1, 0 and 1 shift the block by none, half or all of its size: 0,
    // -25 or -50 across.
    const Case cases[] = {
        {"hello world", 10, 60, -1, -1, 50, 34, 0, 12},
        {"hello world", 10, 60, 0, 0, 50, 34, -25, 12 - 17},
        {"hello world", 10, 60, 1, 1, 50, 34, -50, 12 - 34},
        {"hello world", 10, 0, 0, -1, 110, 14, -55, 12},   // 0: no limit in practice
        {"abc", 5, 0, 0, 0, 15, 14, -7, 12 - 7},            // -15 / 2 truncates toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " anchor " + std::to_string(c.anchor));
        FixedWidthFont font(c.advance);
        TextLabel label(c.text, 0, 0, "", c.maxWidth, -1, c.anchor, c.verticalAnchor);
        label.SetFont(&font);
        EXPECT_EQ(label.TextWidth(), c.width);
        EXPECT_EQ(label.TextHeight(), c.height);
        EXPECT_EQ(label.OffsetX(), c.offsetX);
        EXPECT_EQ(label.OffsetY(), c.offsetY);
    }
}

TEST(TextLabel, HitRectangleIsTheDrawnBlockWithLeftAndTopEdgesInside)
{
    FixedWidthFont font(10);
    TextLabel label("hello world", 0, 0, "", 60);
    label.SetFont(&font);
    // Baseline 12, so the block's top is 12 - (12 - 2) = 2; 50 x 34.
    EXPECT_TRUE(label.HitTest(0, 2));
    // Positions lose their fraction before the comparison, so 49.9 and 35.9 count as 49 and 35,
    // the last column and row inside.
    EXPECT_TRUE(label.HitTest(49.9f, 35.9f));
    EXPECT_TRUE(label.HitTest(-0.5f, 5));   // truncated to 0
    // The right and bottom edges are outside: 0 + 50 = 50 across and 2 + 34 = 36 down.
    EXPECT_FALSE(label.HitTest(50, 10));
    EXPECT_FALSE(label.HitTest(10, 36));
    EXPECT_FALSE(label.HitTest(10, 1));
}

TEST(TextLabel, DrawsEachLineAtItsBaselineWithTheObjectColourAndExtraPasses)
{
    FixedWidthFont font(10);
    TextLabel label("hello world", 0, 0, "", 60);
    label.SetFont(&font);
    // A red factor of 2 is more than one pass can show, so the text is drawn a second time to add
    // the rest. That is why two wrapped lines give four entries, with drawn[2] the first line of
    // the second pass.
    label.red = 2.0f;
    label.opacity = 1.0f;
    RecordingTarget target;
    Graphics g(&target);
    font.drawn.clear();  // measuring writes through the font too
    label.Draw(g);
    ASSERT_EQ(font.lines(), (std::vector<std::string>{"hello", "world", "hello", "world"}));
    EXPECT_FLOAT_EQ(font.drawn[0].y, 12);
    EXPECT_FLOAT_EQ(font.drawn[1].y, 32);
    EXPECT_EQ(font.drawn[0].color.alpha, 255);
    EXPECT_EQ(font.drawn[2].color.red, 255);    // the additive pass: red only, alpha 0
    EXPECT_EQ(font.drawn[2].color.green, 0);
    EXPECT_EQ(font.drawn[2].color.alpha, 0);

    // Emptied first, so that the checks below prove nothing was drawn, either at opacity 0 or with
    // empty text.
    font.drawn.clear();
    label.opacity = 0;
    label.Draw(g);
    EXPECT_TRUE(font.drawn.empty());
    label.opacity = 1;
    label.SetText("");
    label.Draw(g);
    EXPECT_TRUE(font.drawn.empty());
}

TEST(NumericalTextWidget, RollsTowardTheLiveValueInGrowingSteps)
{
    FixedWidthFont font(10);
    int score = 250;
    // The binding refers to the variable itself, so the plain assignments to score below are what
    // the counter reads at its next Update.
    PropertyBinding binding(&score);
    NumericalTextWidget counter("Score: %d", binding.handle(), &font, 0, 0, -1, 2, 1);
    struct Sounds : ScriptAudio {
        bool PlaySound(int id, int, double) override
        {
            played.push_back(id);
            return true;
        }
        std::vector<int> played;
    } audio;
    // The recorder is a local object installed globally, so it must be uninstalled before the test
    // returns.
    SetScriptAudio(&audio);
    std::vector<int>& sounds = audio.played;
    counter.upSound = 7;
    counter.downSound = 9;
    EXPECT_EQ(counter.GetText(), "Score: 250");

    // Steps of 1 would need 984 steps, which is not below 100, so the next size, 10, is used.
    score = 1234;  // 984 away: steps of 10 (98.4 steps left < 100)
    counter.Update();
    EXPECT_EQ(counter.ShownValue(), 250);  // delay 2: every second tick
    counter.Update();
    EXPECT_EQ(counter.ShownValue(), 260);
    EXPECT_EQ(counter.GetText(), "Score: 260");
    EXPECT_EQ(sounds, std::vector<int>{7});
    // At delay 2 these 400 updates allow 200 steps. From 260 the gap is 974: 88 steps of 10 leave
    // 94, then 94 steps of 1 finish it, 182 in all.
    for (int i = 0; i < 2 * 200; ++i)
        counter.Update();
    EXPECT_EQ(counter.ShownValue(), 1234);  // the last steps of 1 land exactly
    const std::size_t rises = sounds.size();

    score = 1230;
    counter.Update();
    counter.Update();
    EXPECT_EQ(counter.ShownValue(), 1233);
    EXPECT_EQ(sounds.back(), 9);
    // Ten updates allow five steps but only three are left, so the counter must also stop at its
    // target.
    for (int i = 0; i < 10; ++i)
        counter.Update();
    EXPECT_EQ(counter.ShownValue(), 1230);
    // 1234 to 1230 is four steps of 1 with one sound each; the idle updates after arrival add
    // none.
    EXPECT_EQ(sounds.size(), rises + 4);

    // With 0 as the last argument, a single Update closes the whole gap, from 1230 to 99999.
    NumericalTextWidget jumping("%d", binding.handle(), &font, 0, 0, 1, 1, 0);
    score = 99999;
    jumping.Update();
    EXPECT_EQ(jumping.GetText(), "99999");
    SetScriptAudio(nullptr);
}

TEST(ColorWidget, SettingBeyondTheEndGrowsTheList)
{
    ColorWidget widget;
    EXPECT_EQ(widget.CountColors(), 0);
    // Setting index 2 in an empty list makes three entries; the two skipped ones hold the default
    // colour.
    widget.SetColor(2, Color(1, 2, 3, 4));
    EXPECT_EQ(widget.CountColors(), 3);
    EXPECT_EQ(widget.GetColor(0), Color());
    EXPECT_EQ(widget.GetColor(2), Color(1, 2, 3, 4));
    widget.SetColor(0, Color(9, 9, 9));
    EXPECT_EQ(widget.CountColors(), 3);
    EXPECT_EQ(widget.GetColor(0), Color(9, 9, 9));
    // Reading past the end gives the default colour without growing the list, and a negative index
    // is ignored on writing. The final count of 3 covers both.
    EXPECT_EQ(widget.GetColor(7), Color());
    widget.SetColor(-1, Color(5, 5, 5));
    EXPECT_EQ(widget.CountColors(), 3);
}

}  // namespace
}  // namespace tilvora
