// The XML reader: tokenizer rules, decoders, entities and conversions.
#include "files/XMLParser.h"

#include <gtest/gtest.h>

using namespace tilvora;

namespace {

// The events of a text as the tool prints them, with "error ..." last when
// the reader fails.
std::vector<std::string> eventsOf(const std::string& bytes, bool comments = false)
{
    XMLParser reader;
    reader.returnComments = comments;
    reader.OpenBuffer(bytes, "test.xml");
    std::vector<std::string> lines;
    XMLEvent event;
    while (reader.ReadEvent(event))
        lines.push_back(DescribeEvent(event));
    // ReadEvent returns false both at the end of the input and on an error, so Failed() is what
    // tells the two apart.
    if (reader.Failed())
        lines.push_back("error " + FormatParseError(reader.ErrorText(), reader.LineNumber(), reader.FileName()));
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

// The slash cases depend on what comes before the slash. In <a d/> it joins the valueless name,
// giving an attribute "d/" and leaving the element open, so no end event follows. After a value it
// closes the element, even when it is the last character inside the quotes, as in b="c/".
TEST(XMLReader, tokenizerRules)
{
    // Runs of white space in text shrink to one space and the ends are trimmed, but a quoted
    // stretch keeps its double spaces and its angle brackets. Text made only of white space gives
    // no event. The backslashes in the expected lines come from the printed form, which escapes
    // quotes and line breaks.
    const struct { const char* input; Lines events; } cases[] = {
        {"<a b=1 c = 2 d />", {"start a b=\"1\" c=\"2\" d=\"\"", "end a"}},
        {"<a d/>", {"start a d/=\"\""}},
        {"<a b=c/>", {"start a b=\"c\"", "end a"}},
        {"<a b=\"c/\">", {"start a b=\"c\"", "end a"}},
        {"<a/>", {"start a", "end a"}},
        {"<a />", {"start a", "end a"}},
        {"<a b=\"x y\" c='1'></a>", {"start a b=\"x y\" c=\"'1'\"", "end a"}},
        {"<a b=\"<>/=\"></a>", {"start a b=\"<>/=\"", "end a"}},
        {"<a b c=1></a>", {"start a b=\"\" c=\"1\"", "end a"}},
        {"<a b=1 b=2></a>", {"start a b=\"2\"", "end a"}},
        {"<a>   one   two  </a>", {"start a", "text one two", "end a"}},
        {"<a>say \"x  <y>\" now</a>", {"start a", "text say \\\"x  <y>\\\" now", "end a"}},
        {"<a>&amp;lt; &foo; a & b</a>", {"start a", "text &lt; & a & b", "end a"}},
        {"<a v=\"&lt;&quot;&apos;&nbsp;&cr;\"/>", {"start a v=\"<\\\"' \\n\"", "end a"}},
        {"<?xml version=\"1.0\"?><a/>", {"instruction xml", "start a", "end a"}},
        {"<!-- note --><a/>", {"start a", "end a"}},
        {"<a>\n</a>\n\n", {"start a", "end a"}},
        {"<a><b></b></a>", {"start a", "start b", "end b", "end a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eventsOf(c.input), c.events) << c.input;
}

TEST(XMLReader, errorsCarryLineAndFile)
{
    const struct { const char* input; Lines events; } cases[] = {
        {"<a>\n<b>\n</a>", {"start a", "start b", "error End 'a' Doesn't Match Start 'b' on Line 3 in File 'test.xml'"}},
        {"</a>", {"error Unexpected End on Line 1 in File 'test.xml'"}},
        {"<a <b>", {"error Unexpected '<' on Line 1 in File 'test.xml'"}},
        {"x>", {"error Unexpected '>' on Line 1 in File 'test.xml'"}},
        {"<a>\x01</a>", {"start a", "error Illegal Character on Line 1 in File 'test.xml'"}},
        {"<a b=1", {"error Unexpected End of File on Line 1 in File 'test.xml'"}},
        {"<a>text", {"start a", "error Unexpected End of File on Line 1 in File 'test.xml'"}},
        // No white space after "<!--": an element of that name, then a mismatch.
        {"<!--x--><a></a>\n</b>", {"start !--x--", "start a", "end a", "error End 'b' Doesn't Match Start '!--x--' on Line 2 in File 'test.xml'"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eventsOf(c.input), c.events) << c.input;
}

TEST(XMLReader, commentsOnlyWhenAsked)
{
    // The white space after the opening mark is dropped, while the space before the closing mark
    // stays in the comment's value.
    EXPECT_EQ(eventsOf("<!-- a b --><x/>", true), (Lines{"comment a b ", "start x", "end x"}));
}

TEST(XMLReader, sectionIsThePathOfOpenElements)
{
    XMLParser reader;
    reader.OpenBuffer("<a><b><c/></b></a>", "s.xml");
    std::vector<std::string> sections;
    XMLEvent event;
    while (reader.ReadEvent(event))
        sections.push_back(event.value + "@" + event.section);
    // A start event carries the path of its ancestors only, while an end event's path still
    // includes the element itself: c starts in "a/b" and ends in "a/b/c".
    EXPECT_EQ(sections, (Lines{"a@", "b@a", "c@a/b", "c@a/b/c", "b@a/b", "a@a"}));
}

TEST(XMLReader, attributeOrderKeepsFirstAppearance)
{
    XMLParser reader;
    reader.OpenBuffer("<a z=1 b=2 z=3/>", "o.xml");
    XMLEvent event;
    ASSERT_TRUE(reader.ReadEvent(event));
    // A repeated attribute keeps its first place in the order list and is listed once, while the
    // map holds the last value, here 3 for z.
    EXPECT_EQ(event.attributeOrder, (Lines{"z", "b"}));
    EXPECT_EQ(event.attributes.at("z"), "3");
}

TEST(XMLReader, decodersFollowTheByteOrderMark)
{
    // Single bytes: Latin-1 text is taken byte for byte.
    EXPECT_EQ(eventsOf("<a v=\"\xE9\"/>"), (Lines{"start a v=\"\xE9\"", "end a"}));
    // UTF-8 with its mark: the two-byte e-acute becomes one character.
    EXPECT_EQ(eventsOf("\xEF\xBB\xBF<a v=\"\xC3\xA9\"/>"), (Lines{"start a v=\"\xE9\"", "end a"}));
    // UTF-16 little and big endian.
    std::string le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (char c : std::string("<a v=\"1\"/>")) {
        // Each ASCII character becomes a pair of bytes, with the zero byte second for little
        // endian and first for big endian.
        le += c; le += '\0';
        be += '\0'; be += c;
    }
    EXPECT_EQ(eventsOf(le), (Lines{"start a v=\"1\"", "end a"}));
    EXPECT_EQ(eventsOf(be), (Lines{"start a v=\"1\"", "end a"}));
    // A character above U+00FF empties the attribute value; text keeps its low byte.
    std::string wide("\xFF\xFE", 2);
    for (char16_t c : std::u16string(u"<a v=\"\u0141\">\u0141</a>")) {
        // The low byte goes first to match the little-endian mark: U+0141 is written as 0x41 0x01,
        // and the 0x41 is what remains of it in the text event.
        wide += static_cast<char>(c & 0xFF);
        wide += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(eventsOf(wide), (Lines{"start a v=\"\"", "text \x41", "end a"}));
}

TEST(XMLReader, malformedUtf8IsAnIllegalCharacter)
{
    const char* inputs[] = {
        "\xEF\xBB\xBF<a>\x80</a>",          // continuation byte first
        "\xEF\xBB\xBF<a>\xC3(</a>",         // missing continuation
        "\xEF\xBB\xBF<a>\xC0\xAF</a>",      // over-long "/"
        "\xEF\xBB\xBF<a>\xED\xA0\x80</a>",  // a surrogate
        "\xEF\xBB\xBF<a>\xEF\xBF\xBF</a>",  // U+FFFF
    };
    for (const char* input : inputs) {
        Lines events = eventsOf(input);
        // back() on an empty vector is undefined, so the test stops here if nothing came out. Only
        // the last line is compared, which leaves open how many events precede the error.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "error Illegal Character on Line 1 in File 'test.xml'") << input;
    }
}

TEST(XMLReader, missingFileReportsUnableToOpen)
{
    XMLParser reader;
    EXPECT_FALSE(reader.Open("no/such/file.xml"));
    EXPECT_TRUE(reader.Failed());
    // No line has been read when opening fails, so the number stays 0; the path is already part of
    // the error text.
    EXPECT_EQ(reader.LineNumber(), 0);
    EXPECT_EQ(reader.ErrorText(), "Unable to open file no/such/file.xml");
}

TEST(Conversions, stringToInt)
{
    // Only empty text returns false. Otherwise digits are taken until the first character that
    // does not fit, so "12px" gives 12 and "x5" gives 0. The hex prefix counts only at the very
    // start: in "-0x10" the number ends at the x, leaving 0.
    const struct { const char* text; int value; bool ok; } cases[] = {
        {"", 0, false}, {"0", 0, true}, {"42", 42, true}, {"-7", -7, true},
        {"0x10", 16, true}, {"0XfF", 255, true}, {"-0x10", 0, true}, {"-7x", -7, true},
        {"12px", 12, true}, {" 5", 0, true}, {"x5", 0, true}, {"-", 0, true},
    };
    for (const auto& c : cases) {
        // The value starts at 99 so that an expected 0 proves the function wrote its result, also
        // when it returns false.
        int value = 99;
        EXPECT_EQ(StringToInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(Conversions, stringToDouble)
{
    // Unlike StringToInt, the whole text has to be a plain decimal number: a leading space, a
    // unit, a second point or an exponent gives 0 and false.
    const struct { const char* text; double value; bool ok; } cases[] = {
        {"", 0, false}, {"1.5", 1.5, true}, {"-0.25", -0.25, true}, {"3", 3, true},
        {".5", 0.5, true}, {"1e3", 0, false}, {"1.2.3", 0, false}, {" 1", 0, false}, {"2px", 0, false},
    };
    for (const auto& c : cases) {
        double value = 99;
        EXPECT_EQ(StringToDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(Conversions, entitiesDecodeInOnePass)
{
    // The "&" that comes out of "&amp;" is not read again together with the "lt;" behind it, so
    // the result is "&lt;" and not "<".
    EXPECT_EQ(DecodeEntities(std::string("&amp;lt;")), "&lt;");
    EXPECT_EQ(DecodeEntities(std::string("&foo;")), "&");
    EXPECT_EQ(DecodeEntities(std::string("a & b")), "a & b");
    // Entity names are case-sensitive: "&LT;" counts as unknown and shrinks to a bare "&", just as
    // "&foo;" does.
    EXPECT_EQ(DecodeEntities(std::string("&LT;&gt;")), "&>");
    EXPECT_EQ(DecodeEntities(std::u16string(u"&quot;\u0141&apos;")), std::u16string(u"\"\u0141'"));
}
