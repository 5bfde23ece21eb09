// Text from outside (UTF-8) into the engine's 8-bit text and back.
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tilvora {
namespace {

TEST(TextEncoding, utf8ToEightBitText)
{
    struct Case {
        const char* utf8;
        const char* expected;  // with '?' for what has no 8-bit form
    };
    const Case cases[] = {
        {"Zo\xC3\xAB", "Zo\xEB"},                                   // U+00EB
        {"\xC3\x86r\xC3\xB8 \xC3\xB1", "\xC6r\xF8 \xF1"},           // Ærø ñ
        {"\xC3\xBF\xC2\xA0", "\xFF\xA0"},                            // the ends of Latin-1
        {"it\xE2\x80\x99s \xE2\x80\x9Cok\xE2\x80\x9D", "it's \"ok\""},  // curly quotes fold
        {"a\xE2\x80\x93" "b\xE2\x80\x94" "c", "a-b-c"},             // dashes fold
        {"wait\xE2\x80\xA6", "wait..."},                            // the ellipsis
        {"\xE2\x82\xAC" "5", "?5"},                                 // euro sign: none
        {"\xF0\x9F\x98\x80!", "?!"},                                // emoji: none
        {"\xC3", "?"},                                       // cut short
        {"\xC0\xAF", "?"},                                           // over-long '/' stays out
        {"\xED\xA0\x80x", "?x"},                                    // a surrogate
        {"\xFFx", "?x"},                                            // no lead byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFromUtf8(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(TextFromUtf8("\xE2\x82\xAC" "5\xF0\x9F\x98\x80", '\0'), "5");
}

TEST(TextEncoding, everyEightBitCharacterRoundTrips)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string utf8 = Utf8FromText(all);
    EXPECT_EQ(utf8.size(), 127u + 2u * 128u);
    EXPECT_EQ(TextFromUtf8(utf8), all);
    EXPECT_EQ(Utf8FromText("Zo\xEB"), "Zo\xC3\xAB");
}

TEST(TextEncoding, characterForCodePoint)
{
    EXPECT_EQ(TextCharacterFor('A'), 'A');
    EXPECT_EQ(TextCharacterFor(0xE9), 0xE9);
    EXPECT_EQ(TextCharacterFor(0x2019), '\'');
    EXPECT_EQ(TextCharacterFor(0x0141), -1);   // Ł: outside Latin-1
    EXPECT_EQ(TextCharacterFor(0x20AC), -1);
}

TEST(TextEncoding, lettersOfTheEightBitSet)
{
    int letters = 0;
    for (int c = 0; c < 256; ++c)
        letters += IsTextLetter(static_cast<char>(c)) ? 1 : 0;
    EXPECT_EQ(letters, 52 + 3 + 62);  // A-Z a-z, ª µ º, U+00C0-U+00FF less × and ÷
    for (char c : std::string("Zz\xC0\xD6\xD8\xDF\xF6\xFF\xB5"))
        EXPECT_TRUE(IsTextLetter(c)) << int(static_cast<unsigned char>(c));
    for (char c : std::string(" 0_-'\xD7\xF7\xA0\xBF\xAB"))
        EXPECT_FALSE(IsTextLetter(c)) << int(static_cast<unsigned char>(c));
}

}  // namespace
}  // namespace tilvora
