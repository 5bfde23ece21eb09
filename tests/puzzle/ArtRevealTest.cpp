// Picture cells and the reveal order of a completed board.
#include "puzzle/ArtReveal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tilvora;

TEST(ArtReveal, CellValuesPickCelAndShade)
{
    struct Case {
        int value, shades, cel, level;
    };
    // The cel is value / shades, and the remainder is the shade, drawn at (8 - shade) * 255 / 8:
    // 11 with 4 shades gives cel 2, shade 3 and level 159.
    const Case cases[] = {
        {9, 4, 2, (8 - 1) * 255 / 8},  // 223
        {8, 4, 2, 255},                // shade 0 is the lightest
        {11, 4, 2, 5 * 255 / 8},
        {5, 1, 5, 255},
        {7, 0, 7, 255},                // no shades at all reads as one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArtCel(c.value, c.shades), c.cel) << c.value;
        EXPECT_EQ(ArtShadeLevel(c.value, c.shades), c.level) << c.value;
    }
}

TEST(ArtReveal, DelaysRiseByColumnAndAreShuffled)
{
    std::mt19937 random(7);
    // Ten columns, a start delay of 30 and a reveal length of 40; the end time is the largest
    // delay plus that length, 230 + 40 = 270.
    const RevealSchedule schedule = MakeRevealSchedule(10, 30, 40, random);
    ASSERT_EQ(schedule.delays.size(), 100u);
    std::vector<int> sorted = schedule.delays;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), 32);
    EXPECT_EQ(sorted.back(), 230);
    EXPECT_EQ(schedule.endTime, 270);
    std::vector<int> plain(100);
    // The unshuffled delays gain 20 per column of ten cells: k = 0 gives 2 + 30 = 32 and k = 99
    // gives 200 + 30 = 230.
    for (int k = 0; k < 100; ++k)
        plain[k] = 20 * (k + 1) / 10 + 30;
    EXPECT_EQ(sorted, plain);            // the same delays…
    EXPECT_NE(schedule.delays, plain);   // …in another order

    const RevealSchedule empty = MakeRevealSchedule(0, 30, 40, random);
    EXPECT_TRUE(empty.delays.empty());
    EXPECT_EQ(empty.endTime, 70);
}

TEST(ArtReveal, CellsFadeInOverTheRevealLength)
{
    // At the delay itself a cell still reads -1; the fade starts one step later.
    EXPECT_EQ(RevealAlpha(100, 100, 40), -1);
    EXPECT_EQ(RevealAlpha(90, 100, 40), -1);
    EXPECT_EQ(RevealAlpha(110, 100, 40), 10 * 255 / 40);
    EXPECT_EQ(RevealAlpha(140, 100, 40), 255);
    EXPECT_EQ(RevealAlpha(500, 100, 40), 255);
    EXPECT_EQ(RevealAlpha(101, 100, 0), 255);
}
