// Justified strings and word wrapping with a fixed-width font.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace tilvora;
using namespace tilvora::test;

// The font: 10 pixels a character, ascent 12 with padding 2 (baseline 10
// below the top), descent 4, line spacing 20.
TEST(WordWrap, breakRules)
{
    // With 10 pixels a character, a width of 60 holds six. "hello world" needs 110, so it breaks
    // at the space, and that space is on neither line.
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"hello world", 60, {"hello", "world"}},
        {"hello world", 200, {"hello world"}},
        {"abcdefghij", 35, {"abc", "def", "ghi", "j"}},          // a long word breaks inside
        {"ab", 5, {"a", "b"}},                                  // a character wider than the line stands alone
        {"well-known fact", 70, {"well-", "known", "fact"}},    // the hyphen stays on its line
        {"aaa    bbb", 40, {"aaa ", "bbb"}},                    // spaces after the break are skipped
        {"one two\nthree", 200, {"one two", "three"}},
        {"ab\n\ncd", 200, {"ab", "", "cd"}},                    // an empty line between two newlines
        {"ab \ncd", 200, {"ab ", "cd"}},
        {"abc def\nx", 40, {"abc", "def", "x"}},                // break at the space, then one newline skipped
        {"", 100, {}},
    };
    for (const auto& c : cases) {
        // A new font for each case keeps its log free of lines from the case before.
        FixedWidthFont font;
        Graphics g;
        g.SetFont(&font);
        // The rectangle has height 0 and the lines are still expected, so the height does not
        // limit the output.
        g.WriteWordWrapped(Rect(0, 0, c.width, 0), c.text);
        EXPECT_EQ(font.lines(), c.lines) << '"' << c.text << "\" in " << c.width;
    }
}

TEST(WordWrap, heightPositionsAndWidestLine)
{
    FixedWidthFont font;
    RecordingTarget target;
    Graphics g(&target);
    g.SetFont(&font);
    // Starts at a value no measurement can give, so the check below shows that the call wrote it.
    int widest = -1;
    // One line measures ascent - padding + descent.
    EXPECT_EQ(g.WriteWordWrapped(Rect(5, 100, 200, 0), "single", -1, Justify::Left, &widest), 14);
    EXPECT_EQ(widest, 60);
    ASSERT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(font.drawn[0].x, 5);
    // The first baseline is the top plus ascent less padding: 100 + 12 - 2 = 110.
    EXPECT_EQ(font.drawn[0].y, 110);
    EXPECT_EQ(font.drawn[0].target, &target);

    // Clearing the log makes the next line drawn[0] again.
    font.drawn.clear();
    // The 25 replaces the font's spacing of 20. "world!" is exactly 60 wide and still fits, so a
    // line may fill the width completely.
    EXPECT_EQ(g.WriteWordWrapped(Rect(0, 0, 60, 0), "hello world!", 25, Justify::Left, &widest), 14 + 25);
    EXPECT_EQ(widest, 60);
    ASSERT_EQ(font.drawn.size(), 2u);
    // The second baseline is 10 + 25.
    EXPECT_EQ(font.drawn[1].y, 35);

    // A trailing newline adds an empty last line.
    EXPECT_EQ(g.WriteWordWrapped(Rect(0, 0, 200, 0), "abc\n"), 14 + 20);
    EXPECT_EQ(g.WriteWordWrapped(Rect(0, 0, 200, 0), "abc"), 14);

    // Centred and right-justified lines.
    font.drawn.clear();
    g.WriteWordWrapped(Rect(0, 0, 100, 0), "ab cd", -1, Justify::Centre);
    g.WriteWordWrapped(Rect(0, 0, 100, 0), "ab cd", -1, Justify::Right);
    ASSERT_EQ(font.drawn.size(), 2u);
    // "ab cd" is 50 wide, which leaves 50 free: half of it on the left when centred, all of it
    // when right-justified.
    EXPECT_EQ(font.drawn[0].x, 25);
    EXPECT_EQ(font.drawn[1].x, 50);
}

TEST(WordWrap, measuringAndBaselineVariants)
{
    FixedWidthFont font;
    RecordingTarget target;
    Graphics g(&target);
    g.SetFont(&font);
    int widest = 0;
    // At 35 pixels the word splits into abc, def, ghi and j, so three spacings follow the first
    // line: 14 + 60 = 74.
    EXPECT_EQ(g.GetWordWrappedHeight(35, "abcdefghij", -1, &widest), 14 + 3 * 20);
    EXPECT_EQ(widest, 30);
    // Compared by address: a string the font receives while measuring must go to the shared null
    // target, not to the one given to g.
    for (const auto& d : font.drawn)
        EXPECT_EQ(d.target, &NullRenderTarget()) << "measuring draws nothing";

    font.drawn.clear();
    EXPECT_EQ(g.WriteWordWrappedAtBaseline(7, 50, "ab cd", 20), 14 + 20);
    ASSERT_EQ(font.drawn.size(), 2u);
    // The given y is already the baseline, so 50 is used unchanged and the next line is one
    // spacing of 20 lower.
    EXPECT_EQ(font.drawn[0].y, 50);
    EXPECT_EQ(font.drawn[1].y, 70);

    // Without a font both calls return 0, and widest is reset to 0 instead of keeping the 30 from
    // above.
    Graphics noFont(&target);
    EXPECT_EQ(noFont.WriteWordWrapped(Rect(0, 0, 100, 0), "text", -1, Justify::Left, &widest), 0);
    EXPECT_EQ(widest, 0);
    EXPECT_EQ(noFont.DrawStringJustified("text", 0, 0, 100, Justify::Left), 0);
}

TEST(WordWrap, aBatchingFontBatchesItsGlyphsAndRestoresTheState)
{
    FixedWidthFont font;
    font.SetBatch(true);
    // Sixteen cels side by side, each 10 by 16, which matches the font's advance.
    PlainImage glyphs(10 * 16, 16, 16, 1);
    font.glyphs = &glyphs;
    RecordingTarget target;
    Graphics g(&target);
    g.SetFont(&font);
    // The text wraps into "abc" and "def", yet both lines must end up in one batch of six quads.
    g.WriteWordWrapped(Rect(0, 0, 30, 0), "abcdef");
    EXPECT_FALSE(g.IsBatching());
    // Stops the test if the log differs, since the next line reads calls[0].
    ASSERT_EQ(target.ops(), std::vector<std::string>{"DrawImageBatch"});
    EXPECT_EQ(target.calls[0].quads.size(), 6u);
}

TEST(DrawStringJustified, substringsAndAlignment)
{
    FixedWidthFont font;
    RecordingTarget target;
    Graphics g(&target);
    g.SetFont(&font);
    g.SetColor(Color(1, 2, 3));
    // Start 1 and length 3 select "bcd", 30 wide, so it is centred at (100 - 30) / 2 = 35.
    EXPECT_EQ(g.DrawStringJustified("abcdef", 0, 0, 100, Justify::Centre, true, 1, 3), 30);
    // A length beyond the end is cut to what is left: "ef", 20 wide, starting at 100 - 20 = 80.
    EXPECT_EQ(g.DrawStringJustified("abcdef", 0, 0, 100, Justify::Right, true, 4, 99), 20);
    // With false the width is returned but nothing is drawn, which is why four calls log three
    // strings. Length -1 means up to the end.
    EXPECT_EQ(g.DrawStringJustified("abcdef", 0, 0, 100, Justify::Left, false, 2, -1), 40);
    EXPECT_EQ(g.DrawStringJustified("abcdef", 0, 0, 15, Justify::Centre, true), 60);
    ASSERT_EQ(font.drawn.size(), 3u);
    EXPECT_EQ(font.drawn[0].text, "bcd");
    EXPECT_EQ(font.drawn[0].x, 35);
    EXPECT_EQ(font.drawn[0].color, Color(1, 2, 3));
    EXPECT_EQ(font.drawn[1].text, "ef");
    EXPECT_EQ(font.drawn[1].x, 80);
    EXPECT_EQ(font.drawn[2].x, -22);   // (15 - 60) / 2 truncates toward zero
}
