// Reading constants files into the program's constants table.
#include "script/Constants.h"

#include "files/FatalMessage.h"
#include "script/VariableTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace tilvora {
namespace {

// The constants table belongs to the whole program, so each test starts by clearing it. A test
// then writes a file, builds a Constants from its path to read it into the table, and looks the
// names up through GetConstant or under a ConstantsLock.
class ConstantsFile : public testing::Test {
protected:
    void SetUp() override { ClearConstants(); }

    std::string write(const std::string& name, const std::string& text)
    {
        // Files of each test's own: ctest runs the tests side by side.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path path =
            std::filesystem::path(testing::TempDir()) / (std::string(test->name()) + "." + name);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the path is handed to a reader. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
};

TEST_F(ConstantsFile, attributesAreEvaluatedInByteOrder)
{
    // "b_total" sorts before "c_half", after "a_base"; "B_upper" before all of them.
    std::string path = write("order.xml",
                             "<constants>"
                             "<define c_half=\"b_total / 2\" a_base=\"10\" b_total=\"a_base * 3\" "
                             "B_upper=\"a_base\"/>"
                             "<define later=\"c_half + 1\" text=\"hello world\"/>"
                             "<other ignored=\"1\"/>"
                             "</constants>");
    Constants constants(path);
    EXPECT_EQ(GetConstantInt("a_base"), 10);
    EXPECT_EQ(GetConstantInt("b_total"), 30);
    EXPECT_EQ(GetConstantInt("c_half"), 15);
    EXPECT_TRUE(GetConstant("B_upper").sameAs(ScriptValue("a_base")));  // evaluated before a_base existed
    // The second define is read after the first, so c_half is already 15 and this is 15 + 1.
    EXPECT_EQ(GetConstantInt("later"), 16);
    EXPECT_TRUE(GetConstant("text").sameAs(ScriptValue("hello")));
    // Contains looks without entering the name, whereas GetConstant would add a missing one.
    ConstantsLock lock;
    EXPECT_FALSE(lock.table().Contains("ignored"));
}

TEST_F(ConstantsFile, laterDefinitionsOverwriteAndReadingAgainMerges)
{
    // The second define reads the x of the first: 1 + 10 is 11.
    Constants first(write("first.xml", "<c><define x=\"1\" y=\"2.5\"/><define x=\"x + 10\"/></c>"));
    EXPECT_EQ(GetConstantInt("x"), 11);
    Constants second(write("second.xml", "<c><define y=\"true\"/></c>"));
    // The second file defines y and nothing else, so x stays 11 while y turns from 2.5 into true.
    EXPECT_EQ(GetConstantInt("x"), 11);
    EXPECT_TRUE(GetConstant("y").sameAs(ScriptValue(true)));
}

TEST_F(ConstantsFile, missingNamesReadAsZeroAndAreEntered)
{
    EXPECT_TRUE(GetConstant("logging").sameAs(ScriptValue(0)));
    EXPECT_EQ(GetConstantInt("dialog_fade_time"), 0);
    ConstantsLock lock;
    EXPECT_TRUE(lock.table().Contains("logging"));
}

TEST_F(ConstantsFile, aDamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    std::vector<std::string> messages;
    FatalMessageHandler previous = SetFatalMessageHandler([&](const std::string& m) { messages.push_back(m); });
    Constants constants(write("damaged.xml", "<c><define kept=\"4\"/></d><define lost=\"5\"/></c>"));
    // The handler refers to the local messages, so the previous one is put back before this test
    // can leave.
    SetFatalMessageHandler(previous);
    EXPECT_EQ(GetConstantInt("kept"), 4);
    ConstantsLock lock;
    EXPECT_FALSE(lock.table().Contains("lost"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Doesn't Match Start"), std::string::npos);
}

TEST_F(ConstantsFile, aMissingFileChangesNothing)
{
    SetConstant("kept", ScriptValue(3));
    // Only dummy.xml is created; with the suffix the path names a file that does not exist.
    Constants constants(write("dummy.xml", "") + ".absent");
    EXPECT_EQ(GetConstantInt("kept"), 3);
}

TEST_F(ConstantsFile, theMainThreadReadsWhileTheLoadingThreadFillsTheTable)
{
    std::string text = "<constants>";
    for (int i = 0; i < 300; ++i)
        text += "<define v" + std::to_string(i) + "=\"" + std::to_string(i + 1) + " * 2\"/>";
    text += "</constants>";
    const std::string path = write("many.xml", text);
    // The thread uses path by reference, so it has to be joined before path goes out of scope.
    std::thread loader([&] { Constants constants(path); });
    // Until its definition is read a name is 0; after it, its value. Never anything else.
    int strange = 0;
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 300; i += 7) {
            const int value = GetConstantInt("v" + std::to_string(i));
            // For example v7 is defined as "8 * 2", so 0 and 16 are the values accepted here.
            if (value != 0 && value != (i + 1) * 2)
                ++strange;
        }
    // The exact values can be expected only after the join, when the whole file has been read.
    loader.join();
    EXPECT_EQ(strange, 0);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(GetConstantInt("v" + std::to_string(i)), (i + 1) * 2) << i;
}

}  // namespace
}  // namespace tilvora
