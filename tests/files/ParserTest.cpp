// The reader base: callbacks, getters and the reported error message.
#include "files/FatalMessage.h"
#include "files/Parser.h"

#include <gtest/gtest.h>

using namespace tilvora;

namespace {

// Feeds in-memory documents to a Parser and compares the callbacks and reported errors with
// literal lists. RecordingParser logs starts as "+", ends as "-" and text with a leading quote
// mark, so one list shows the order of callbacks, and the element names "stop", "bad" and "n" make
// it end the run, raise an error or read typed attributes. CapturedMessages takes over the fatal
// message handler for as long as it lives, so the parsing tests create it before they parse and
// read the errors from its list.
class RecordingParser : public Parser {
public:
    void OnElementStart(const std::string& name) override
    {
        log.push_back("+" + name);
        if (name == "stop")
            stopParsing = true;
        if (name == "bad")
            parseError = "Bad element";
        if (name == "n") {
            ints.push_back(GetAttributeInt("v"));
            ints.push_back(GetAttributeInt("missing", -3));
            bools.push_back(GetAttributeBool("b"));
            bools.push_back(GetAttributeBool("missing", true));
            floats.push_back(GetAttributeFloat("f"));
        }
    }
    void OnElementEnd(const std::string& name) override { log.push_back("-" + name); }
    void OnText(const std::string& text) override { log.push_back("'" + text); }

    std::vector<std::string> log;
    std::vector<int> ints;
    std::vector<bool> bools;
    std::vector<float> floats;
};

class CapturedMessages {
public:
    CapturedMessages()
    {
        // The lambda holds this object's address, so the object must stay in place until the
        // destructor puts the previous handler back.
        previous_ = SetFatalMessageHandler([this](const std::string& m) { messages.push_back(m); });
    }
    ~CapturedMessages() { SetFatalMessageHandler(previous_); }
    std::vector<std::string> messages;

private:
    FatalMessageHandler previous_;
};

}  // namespace

TEST(Parser, callbacksAndTypedGetters)
{
    CapturedMessages captured;
    RecordingParser parser;
    // The first n has no "missing", so the defaults -3 and true come back; in the second,
    // missing=7 reads as the int 7 but as the bool false. The exponent form 2e1 reads as 0.0, not
    // 20.
    parser.ParseBuffer("<r><n v=0x1F b=true f=2.5/><n v=-4 b=1 f=2e1 missing=7/>hi</r>", "p.xml");
    EXPECT_EQ(parser.log, (std::vector<std::string>{"+r", "+n", "-n", "+n", "-n", "'hi", "-r"}));
    EXPECT_EQ(parser.ints, (std::vector<int>{31, -3, -4, 7}));
    EXPECT_EQ(parser.bools, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(parser.floats, (std::vector<float>{2.5f, 0.0f}));
    EXPECT_TRUE(captured.messages.empty());
}

TEST(Parser, readerErrorGoesToTheFatalRouteAndKeepsEarlierWork)
{
    CapturedMessages captured;
    RecordingParser parser;
    parser.ParseBuffer("<r>\n<a/>\n</x>", "broken.xml");
    EXPECT_EQ(parser.log, (std::vector<std::string>{"+r", "+a", "-a"}));
    EXPECT_EQ(captured.messages,
              (std::vector<std::string>{"End 'x' Doesn't Match Start 'r' on Line 3 in File 'broken.xml'"}));
}

TEST(Parser, callbackErrorAndEarlyStop)
{
    CapturedMessages captured;
    RecordingParser stopper;
    // Setting stopParsing inside the start callback suppresses even the end of that same element,
    // so "-stop" is absent as well as everything about "after".
    stopper.ParseBuffer("<r><stop/><after/></r>", "s.xml");
    EXPECT_EQ(stopper.log, (std::vector<std::string>{"+r", "+stop"}));
    EXPECT_TRUE(captured.messages.empty());

    RecordingParser complainer;
    complainer.ParseBuffer("<r>\n<bad/></r>", "c.xml");
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0], "Bad element on Line 2 in File 'c.xml'");
}

TEST(Parser, missingFileIsSilent)
{
    CapturedMessages captured;
    RecordingParser parser;
    parser.ParseFile("no/such.xml");
    EXPECT_TRUE(parser.log.empty());
    EXPECT_TRUE(captured.messages.empty());
}

TEST(Parser, musicIdsAreGetOrCreate)
{
    ClearMusicIds();
    SetMusicId("theme", 3);
    EXPECT_EQ(LookupMusicId("theme"), 3);
    EXPECT_EQ(LookupMusicId("unknown"), 0);
}
