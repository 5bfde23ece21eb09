// The animation library reader: later definitions replace earlier ones,
// includes are read after the including file and each file once, the
// counting pass, and damaged libraries reported through the parser's route.
#include "files/FatalMessage.h"
#include "script/AnimationLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tilvora {
namespace {

namespace fs = std::filesystem;

// Writes small library files into a folder of the test's own, has AnimationStats read them and
// checks what the shared animation library then holds. The reader finds its files through the
// current directory, and the library and the fatal message handler are global, so SetUp redirects
// or empties all three and TearDown puts them back. A test therefore writes its files first,
// loads, and then looks at the scripts through Marker or HasAnimation and at the messages
// collected in reports.
class LibraryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        // The names of parameterised tests end in "/0", "/1" and so on, which makes their folder
        // one level deeper; create_directories makes the parent too.
        folder_ = fs::temp_directory_path() / ("tilvora_library_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "properties");
        fs::current_path(folder_);
        ClearAnimations();
        // The handler holds this fixture's address, so it must be replaced again before the
        // fixture is destroyed.
        previousHandler_ = SetFatalMessageHandler([this](const std::string& message) { reports.push_back(message); });
    }
    void TearDown() override
    {
        SetFatalMessageHandler(previousHandler_);
        ClearAnimations();
        // Leave the folder before it is deleted, so that the process does not stand in a directory
        // that is gone.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    void File(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ / "properties" / name, std::ios::binary) << text;
    }
    // The value of the "do" command's action in the named script, or "-".
    static std::string Marker(const std::string& script)
    {
        // This lookup gives null for an unknown name, where FindAnimation answers with an empty
        // script; a missing script thus shows as "-".
        ScriptRef found = FindAnimationIfPresent(script);
        if (!found || found->commands.empty() || !found->commands[0].HasAttribute("action"))
            return "-";
        return *found->commands[0].FindAttribute("action");
    }
    static std::string Animation(const std::string& name, const std::string& marker)
    {
        return "<animation name=\"" + name + "\"><do action=\"" + marker + "\"/></animation>";
    }

    std::vector<std::string> reports;

private:
    fs::path previous_;
    fs::path folder_;
    FatalMessageHandler previousHandler_;
};

// All of animations.xml is read first, then a.xml, then b.xml. "shared" goes from root to a to b,
// although the include stands before the root's own definition.
TEST_F(LibraryFiles, LaterDefinitionsReplaceEarlierOnesAndIncludesNestAfterTheirFile)
{
    // animations.xml includes a.xml before defining its own "shared"; a.xml
    // includes b.xml, which is read after a.xml has finished.
    File("animations.xml", "<animations><include file=\"a.xml\"/>" + Animation("shared", "root") +
                               Animation("twice", "first") + Animation("twice", "second") + "</animations>");
    File("a.xml", "<animations><include file=\"b.xml\"/>" + Animation("shared", "a") + Animation("only_a", "a") +
                      "</animations>");
    File("b.xml", "<animations>" + Animation("shared", "b") + "</animations>");
    int progress = 0;
    AnimationStats reader;
    reader.onProgress = [&progress]() { progress += 1; };
    reader.LoadAnimations();
    EXPECT_EQ(Marker("twice"), "second");
    EXPECT_EQ(Marker("shared"), "b") << "root, then a, then b";
    EXPECT_EQ(Marker("only_a"), "a");
    // Replaced definitions count too: 3 in animations.xml, 2 in a.xml and 1 in b.xml. Only three
    // different names remain in the library.
    EXPECT_EQ(reader.Counted(), 6);
    EXPECT_EQ(progress, 6);
    EXPECT_EQ(CountAnimations(), 3);
    EXPECT_TRUE(reports.empty());
}

TEST_F(LibraryFiles, CountingCountsTheMainFilesAnimationsAndStoresNothing)
{
    File("animations.xml", "<animations><include file=\"a.xml\"/>" + Animation("one", "1") + Animation("two", "2") +
                               "</animations>");
    File("a.xml", "<animations>" + Animation("three", "3") + "</animations>");
    // With true the reader only counts. It does not follow the include either: a.xml would make
    // the count 3.
    AnimationStats counter(true);
    counter.LoadAnimations();
    EXPECT_EQ(counter.Counted(), 2);
    EXPECT_EQ(CountAnimations(), 0);
    EXPECT_FALSE(HasAnimation("one"));
}

TEST_F(LibraryFiles, SelfAndCyclicIncludesAreReadOnce)
{
    File("animations.xml", "<animations><include file=\"animations.xml\"/><include file=\"a.xml\"/>" +
                               Animation("root", "r") + "</animations>");
    File("a.xml", "<animations><include file=\"b.xml\"/><include file=\"a.xml\"/>" + Animation("in_a", "a") +
                      "</animations>");
    File("b.xml", "<animations><include file=\"a.xml\"/><include file=\"animations.xml\"/>" +
                      Animation("in_b", "b") + "</animations>");
    AnimationStats reader;
    reader.LoadAnimations();
    // The count is what shows a second reading: the markers would look the same, since a repeated
    // definition replaces itself with equal content.
    EXPECT_EQ(reader.Counted(), 3);
    EXPECT_EQ(Marker("root"), "r");
    EXPECT_EQ(Marker("in_a"), "a");
    EXPECT_EQ(Marker("in_b"), "b");
    EXPECT_TRUE(reports.empty());
}

struct DamageCase {
    const char* what;
    const char* text;
    const char* report;     // a part of the one expected report
    const char* kept;       // a script that must still be read, or ""
};

// Takes the folder, the empty library and the message collection from LibraryFiles and adds one
// DamageCase per run.
class DamagedLibrary : public LibraryFiles, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedLibrary, IsReportedOnceAndKeepsWhatCameBefore)
{
    const DamageCase& c = GetParam();
    File("animations.xml", c.text);
    AnimationStats reader;
    reader.LoadAnimations();
    // Must stop the test on failure, because reports[0] is read next.
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_NE(reports[0].find(c.report), std::string::npos) << c.what << ": " << reports[0];
    if (*c.kept) {
        EXPECT_TRUE(HasAnimation(c.kept)) << c.what;
    }
}

// In the first case "kept" follows the include in the text but is still read, as includes wait for
// the end of their file. In the others it stands before the damage.
const DamageCase damageCases[] = {
    {"a missing include", R"(<animations><include file="gone.xml"/><animation name="kept"/></animations>)",
     "properties/gone.xml", "kept"},
    {"an animation without a name",
     R"(<animations><animation name="kept"/><animation><do action="x"/></animation><animation name="after"/></animations>)",
     "Animation without a name on Line 1", "kept"},
    {"a command outside any animation", R"(<animations><animation name="kept"/><do action="x"/></animations>)",
     "Command 'do' outside any animation", "kept"},
    {"broken XML", R"(<animations><animation name="kept"><do action="x"/></animation><animation name=)",
     "in File 'properties/animations.xml'", "kept"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLibrary, ::testing::ValuesIn(damageCases));

// Checks both sides of the limit: 10000 nested commands load without a report, one more gives
// exactly one.
TEST_F(LibraryFiles, TenThousandNestedCommandsAreReadAndDeeperOnesReported)
{
    auto nested = [](int depth) {
        std::string text = "<animations><animation name=\"deep\">";
        for (int i = 0; i < depth; ++i)
            text += "<if cond=\"1\">";
        for (int i = 0; i < depth; ++i)
            text += "</if>";
        // The depth counts the "if" commands and not the animation around them: nested(2) puts one
        // "if" inside another.
        return text + "</animation></animations>";
    };
    File("animations.xml", nested(10000));
    AnimationStats reader;
    reader.LoadAnimations();
    EXPECT_TRUE(reports.empty());
    ScriptRef deep = FindAnimationIfPresent("deep");
    ASSERT_NE(deep, nullptr);
    int depth = 0;
    // Goes down through the first child of each level until a level is empty. The innermost "if"
    // has no children, so the count ends at the number of nested commands.
    for (const std::vector<ScriptCommand>* level = &deep->commands; !level->empty(); level = &(*level)[0].children)
        depth += 1;
    EXPECT_EQ(depth, 10000);

    // Empties the library so that the second load does not start with the "deep" script of the
    // first.
    ClearAnimations();
    File("animations.xml", nested(10001));
    AnimationStats deeper;
    deeper.LoadAnimations();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("nested too deeply"), std::string::npos);
}

// No animations.xml is written here. Unlike a missing include, a missing main file is not
// reported.
TEST_F(LibraryFiles, NoLibraryIsAnEmptyLibraryAndUnknownNamesPlayEmptyScripts)
{
    AnimationStats reader;
    reader.LoadAnimations();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(CountAnimations(), 0);
    // Has to come before the HasAnimation check, which shows that asking for an unknown name did
    // not add it.
    EXPECT_TRUE(FindAnimation("nothing")->commands.empty());
    EXPECT_FALSE(HasAnimation("nothing")) << "the lookup creates nothing";
}

}  // namespace
}  // namespace tilvora
