// The formatter for data-supplied format texts.
#include "script/SafeFormat.h"

#include <gtest/gtest.h>

namespace tilvora {
namespace {

TEST(SafeFormat, conversionsThatFitTheirArguments)
{
    EXPECT_EQ(FormatText("%03d", {7}), "007");
    EXPECT_EQ(FormatText("%d:%02d", {3, 5}), "3:05");
    // Arguments are consumed from left to right, one for each conversion.
    EXPECT_EQ(FormatText("%s has %d of %d", {"Set", 2, 10}), "Set has 2 of 10");
    EXPECT_EQ(FormatText("%.2f", {1.5}), "1.50");
    EXPECT_EQ(FormatText("%g", {0.25}), "0.25");
    EXPECT_EQ(FormatText("%x/%X/%o", {255, 255, 8}), "ff/FF/10");
    EXPECT_EQ(FormatText("%-5s|%5s|%.2s", {"ab", "cd", "efgh"}), "ab   |   cd|ef");
    EXPECT_EQ(FormatText("%c", {65}), "A");
    EXPECT_EQ(FormatText("100%% of %ld", {3}), "100% of 3");  // length letters are ignored
    EXPECT_EQ(FormatText("no conversions", {}), "no conversions");
    EXPECT_EQ(FormatText("%#x %#d %03c", {255, 5, 66}), "0xff 5   B");  // flags C leaves undefined are dropped
}

TEST(SafeFormat, aConversionConvertsTheValueItIsGiven)
{
    EXPECT_EQ(FormatText("%d", {"42abc"}), "42");
    EXPECT_EQ(FormatText("%d", {2.9}), "2");
    EXPECT_EQ(FormatText("%d", {-2.9}), "-2");
    EXPECT_EQ(FormatText("%s", {7}), "7");
    EXPECT_EQ(FormatText("%s", {1.5}), "1.5");
    // The text is first read as the number 2.25, which binary holds exactly. It lies halfway
    // between 2.2 and 2.3, and the tie goes to the even digit, giving 2.2.
    EXPECT_EQ(FormatText("%.1f", {"2.25"}), "2.2");
    EXPECT_EQ(FormatText("%f", {3}), "3.000000");
    // The 32 bits of -1 are read as unsigned, which is 4294967295.
    EXPECT_EQ(FormatText("%u", {-1}), "4294967295");
}

TEST(SafeFormat, conversionsWithoutArgumentsAreCopiedAsWritten)
{
    // The first conversion uses up the single argument; the second finds none left and stays in
    // the text.
    EXPECT_EQ(FormatText("%d and %d", {1}), "1 and %d");
    EXPECT_EQ(FormatText("%s%s%s", {}), "%s%s%s");
    EXPECT_EQ(FormatText("%n%p%d", {5}), "%n%p5");     // unknown letters consume nothing
    EXPECT_EQ(FormatText("%*d", {5}), "%*d");          // a "*" width is not taken from the arguments
    EXPECT_EQ(FormatText("left %-0", {5}), "left %-0"); // cut off by the end
    EXPECT_EQ(FormatText("%", {5}), "%");
}

TEST(SafeFormat, hugeWidthsAreCapped)
{
    // The width is cut to 1024, so the one digit is padded with 1023 blanks.
    EXPECT_EQ(FormatText("%99999999999d", {1}).size(), 1024u);
    // A precision on text is an upper limit and never pads, so the three letters come out alone.
    EXPECT_EQ(FormatText("%.99999s", {"abc"}), "abc");
    EXPECT_EQ(FormatText("%.5000f", {1.0}).size(), 1026u);  // "1." and 1024 digits
}

TEST(SafeFormat, textArgumentsMayHoldZeroBytes)
{
    // The explicit length of 3 is needed because building the string from the pointer alone would
    // stop at the zero byte. The result must keep the byte and what follows it.
    std::string withZero("a\0b", 3);
    EXPECT_EQ(FormatText("[%s]", {withZero}), "[" + withZero + "]");
}

}  // namespace
}  // namespace tilvora
