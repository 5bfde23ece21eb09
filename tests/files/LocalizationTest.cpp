// Localised texts: key forms, "[br]", the current-key rules, set texts.
#include "files/Localization.h"

#include "files/FatalMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace tilvora {
namespace {

// The texts and the set texts live in tables reached through free functions, so they last from one
// test to the next. Each has its own clearing call, and both are made before and after every test.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearTexts();
        ClearSetTexts();
    }
    void TearDown() override
    {
        ClearTexts();
        ClearSetTexts();
    }
};

TEST(ConvertText, lineBreakMarkers)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"one[br]two", "one\ntwo"},
        {"[br][br]", "\n\n"},
        {"[br]x[br]", "\nx\n"},
        {"[b[br]r]", "[b\nr]"},  // the replacement is not searched again
        {"[BR] [br", "[BR] [br"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertText(c.in), c.out) << c.in;
}

TEST_F(LocalizationTest, keyFormsOfTheFile)
{
    // Three forms give keys: an element's name with its own text, an "id" with tag and value, and
    // a "pair", which makes two keys by adding "_title" and "_text" to its tag.
    MyLocalization reader(
        "<texts>"
        "<options_title>Options</options_title>"
        "<id tag=\"greeting\" value=\"Hello[br]there\"/>"
        "<pair tag=\"quit\" title=\"Quit?\" text=\"Really quit.[br]Progress is saved.\"/>"
        "<id tag=\"later\" value=\"from id\"/>"
        "<later>from element</later>"
        "<spaced>  one \n   two  </spaced>"
        "</texts>",
        "localization.xml");

    EXPECT_EQ(GetText("options_title"), "Options");
    EXPECT_EQ(GetText("greeting"), "Hello\nthere");
    EXPECT_EQ(GetText("quit_title"), "Quit?");
    EXPECT_EQ(GetText("quit_text"), "Really quit.\nProgress is saved.");
    // A pair enters its two longer keys and not the bare tag.
    EXPECT_FALSE(HasText("quit"));
    // The element stands after the "id" of the same key in the file, and the later definition
    // wins.
    EXPECT_EQ(GetText("later"), "from element");
    // Runs of blanks and line breaks shrink to one blank, and those at both ends are dropped.
    EXPECT_EQ(GetText("spaced"), "one two");
}

TEST_F(LocalizationTest, textSplitByCommentGoesToTheEmptyKey)
{
    // The comment splits the text into two pieces. The first uses up the current key, so the
    // second is stored under the empty one.
    MyLocalization reader("<texts><note>first <!-- aside --> second</note></texts>", "l.xml");

    EXPECT_EQ(GetText("note"), "first");
    EXPECT_EQ(GetText(""), "second");
}

TEST_F(LocalizationTest, missingKeyIsEmptyAndEntered)
{
    // The order of these three checks matters: GetText itself enters the unknown key with an empty
    // text, after which HasText finds it.
    EXPECT_FALSE(HasText("never_defined"));
    EXPECT_EQ(GetText("never_defined"), "");
    EXPECT_TRUE(HasText("never_defined"));
}

TEST_F(LocalizationTest, countedTextsTakeTheFormTheirCountsNeed)
{
    SetText("played", "%d hours and %d minutes");
    SetText("played_hour", "%d hour and %d minutes");
    SetText("played_hour_minute", "%d hour and %d minute");
    GetText("played_minute");  // looked up once: entered empty, still not defined
    const struct { int hours; int minutes; const char* key; } cases[] = {
        {2, 5, "played"},
        {0, 0, "played"},
        {1, 5, "played_hour"},
        {1, 1, "played_hour_minute"},
        {3, 1, "played"},  // no "played_minute" form: the plural one stands
    };
    // A count of 1 adds its name to the key. For 1 and 1 that gives "played_hour_minute"; for 3
    // and 1 it would give "played_minute", which is entered but empty, so "played" is kept.
    for (const auto& c : cases)
        EXPECT_EQ(CountedTextKey("played", {{"hour", c.hours}, {"minute", c.minutes}}), c.key)
            << c.hours << " " << c.minutes;
    // With no form defined at all, the base key comes back unchanged.
    EXPECT_EQ(CountedTextKey("undefined", {{"hour", 1}}), "undefined");
}

TEST_F(LocalizationTest, setsCollectPuzzleTextsInOrder)
{
    MyLocalization reader(
        "<texts>"
        "<set name=\"garden\">"
        "<puzzle>A rose</puzzle><puzzle>A tulip[br]in spring</puzzle><puzzle>A tree</puzzle>"
        "</set>"
        "<set name=\"sea\"><puzzle>A boat</puzzle></set>"
        "<after>still a key</after>"
        "</texts>",
        "l.xml");

    EXPECT_EQ(GetSetTexts("garden").name, "garden");
    ASSERT_EQ(GetSetTexts("garden").puzzleTexts.size(), 3u);
    EXPECT_EQ(GetPuzzleText("garden", 0), "A rose");
    EXPECT_EQ(GetPuzzleText("garden", 1), "A tulip\nin spring");
    EXPECT_EQ(GetPuzzleText("garden", 2), "A tree");
    // An index past the end, a negative one and an unknown set each give an empty text instead of
    // failing.
    EXPECT_EQ(GetPuzzleText("garden", 3), "");
    EXPECT_EQ(GetPuzzleText("garden", -1), "");
    EXPECT_EQ(GetPuzzleText("sea", 0), "A boat");
    EXPECT_EQ(GetPuzzleText("unknown_set", 0), "");
    // "set" and "puzzle" are not text keys.
    EXPECT_FALSE(HasText("puzzle"));
    EXPECT_FALSE(HasText("set"));
    EXPECT_EQ(GetText("after"), "still a key");
}

TEST_F(LocalizationTest, textsAreReadWhileTheLoadingThreadFillsTheTables)
{
    // The title screen shows texts (and enters unknown keys) while the
    // loading thread reads the file; nothing may be lost or torn.
    constexpr int kKeys = 20000;
    std::string file = "<texts><set name=\"garden\">";
    for (int i = 0; i < kKeys; ++i)
        file += "<puzzle>p" + std::to_string(i) + "</puzzle>";
    file += "</set>";
    for (int i = 0; i < kKeys; ++i)
        file += "<k" + std::to_string(i) + ">t" + std::to_string(i) + "</k" + std::to_string(i) + ">";
    file += "</texts>";
    // Atomic because the loader thread sets it while this thread polls it. It turns true after the
    // constructor has returned, when the whole file is read.
    std::atomic<bool> loaded{false};
    std::thread loader([&] {
        MyLocalization reader(file, "l.xml");
        loaded = true;
    });
    int reads = 0;
    while (!loaded) {
        // Looking up an unknown key also writes to the table, so both threads change it at once.
        // The remainder limits these extra keys to 500.
        GetText("shown_while_loading_" + std::to_string(reads % 500));
        // The index may be ahead of what the loader has stored so far, so the result is not
        // checked here.
        GetPuzzleText("garden", reads % kKeys);
        HasText("k1");
        ++reads;
    }
    loader.join();
    for (int i = 0; i < kKeys; ++i) {
        ASSERT_EQ(GetText("k" + std::to_string(i)), "t" + std::to_string(i)) << i;
        ASSERT_EQ(GetPuzzleText("garden", i), "p" + std::to_string(i)) << i;
    }
}

// ClearTexts leaves the set texts alone. The second reading therefore adds p0 and p1 behind the
// first two, making 4, and index 1 still gives "p1".
TEST_F(LocalizationTest, reloadAppendsPuzzleTextsBehindTheFirstCopies)
{
    const char* file = "<texts><title>One</title><set name=\"s\"><puzzle>p0</puzzle>"
                       "<puzzle>p1</puzzle></set></texts>";
    MyLocalization first(file, "l.xml");
    ClearTexts();
    MyLocalization second(file, "l.xml");

    EXPECT_EQ(GetText("title"), "One");
    EXPECT_EQ(GetSetTexts("s").puzzleTexts.size(), 4u);
    EXPECT_EQ(GetPuzzleText("s", 1), "p1");
}

TEST_F(LocalizationTest, damagedFileKeepsWhatWasRead)
{
    std::string message;
    // The handler writes to a local variable, so the previous one is put back as soon as the
    // reader is done.
    FatalMessageHandler previous =
        SetFatalMessageHandler([&](const std::string& text) { message = text; });
    // The text of "b" is stored before the wrong closing tag is met. Reading stops there, so "d"
    // is never reached.
    MyLocalization reader("<texts><a>kept</a><b>also</c><d>lost</d></texts>", "l.xml");
    SetFatalMessageHandler(previous);

    EXPECT_NE(message.find("Doesn't Match"), std::string::npos) << message;
    EXPECT_FALSE(HasText("d"));
    EXPECT_EQ(GetText("a"), "kept");
    EXPECT_EQ(GetText("b"), "also");
}

TEST_F(LocalizationTest, readsFromThePropertiesFolder)
{
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("tilvora-texts-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "properties");
    std::ofstream(folder / "properties" / "localization.xml")
        << "<texts>\n  <ok_title>\n    All\n    done\n  </ok_title>\n</texts>\n";
    // The reader without arguments looks for properties/localization.xml under the working
    // directory, which is switched just around its construction. It must be switched back before
    // the folder is removed.
    fs::current_path(folder);
    MyLocalization reader;
    fs::current_path(previous);
    fs::remove_all(folder);

    EXPECT_EQ(GetText("ok_title"), "All done");  // line breaks of the layout never reach a text
}

TEST_F(LocalizationTest, missingFileLeavesTheTablesEmpty)
{
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    // Relies on the system's temporary folder having no properties/localization.xml of its own.
    fs::current_path(fs::temp_directory_path());
    MyLocalization reader;
    fs::current_path(previous);

    EXPECT_FALSE(HasText("ok_title"));
}

}  // namespace
}  // namespace tilvora
