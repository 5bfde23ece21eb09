// tilvora-tool eval: one line with the kind and the value of the result.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the tool's eval command in a scratch folder and compares its standard output with an exact
// line, or its exit status with zero. The folder is made before each test and removed after it, so
// the tests can't see each other's files. Paths such as src and main.pak are relative to it, and
// write and run both start from it.
class EvalTool : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = tilvora::test::NewTestFolder("eval_tool");
        // The writer below opens files but makes no folders, so the deepest one has to exist
        // first.
        std::filesystem::create_directories(folder_ / "src" / "properties");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs the tool in the test folder; its standard output.
    std::string run(const std::string& arguments, int* status = nullptr)
    {
        const tilvora::test::ToolOutput result = tilvora::test::RunTool(folder_, arguments);
        // Without a status pointer a failed run shows only through its output.
        if (status != nullptr)
            *status = result.status;
        return result.out;
    }

    void write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the text byte for byte. The temporary stream closes at the end of the
        // statement, so the file is complete before the tool runs.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    std::filesystem::path folder_;
};

TEST_F(EvalTool, printsKindAndValue)
{
    const struct {
        const char* arguments;
        const char* output;
    } cases[] = {
        {"eval '1||0'", "bool true\n"},
        {"eval '2+3*4'", "int 14\n"},
        {"eval '3/2.0'", "real 1.5\n"},
        {"eval 'real(1000000)'", "real 1e+06\n"},
        {"eval 'Hello world'", "string Hello\n"},
        {"eval ''", "string \n"},
        {"eval 'color(1,2,3)'", "color 1,2,3,255\n"},
        {"eval 'x>1 ? big : small' x=2", "string big\n"},
        {"eval 'a+b' a=1 b=a+1", "int 3\n"},           // each variable sees the earlier ones
        {"eval 'format(f,7)' 'f=literal(%03d)'", "string 007\n"},
        {"eval 'v' 'v=literal(a=b)'", "string a=b\n"},   // split at the first "="
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.arguments), c.output) << c.arguments;
}

TEST_F(EvalTool, readsConstantsThroughThePackLayer)
{
    write("src/properties/constants.xml",
          "<constants><define meter_x=\"700\" meter_gap=\"meter_x / 4\" zz=\"meter_x / 4\"/></constants>");
    // Starts as a failure, so the assertion passes only on a zero that run stored.
    int status = -1;
    run("pak create main.pak src", &status);
    ASSERT_EQ(status, 0);
    // With the loose files gone, the constants can come only from main.pak.
    std::filesystem::remove_all(folder_ / "src");

    EXPECT_EQ(run("eval --constants properties/constants.xml 'constant(meter_x) + offset * 2' offset=5"),
              "int 710\n");
    // "meter_gap" sorts before "meter_x": it was read before meter_x existed.
    EXPECT_EQ(run("eval 'constant(meter_gap)' --constants properties/constants.xml"), "int 0\n");
    // "zz" sorts after "meter_x", so here 700 / 4 gives 175.
    EXPECT_EQ(run("eval 'constant(zz)' --constants properties/constants.xml"), "int 175\n");
    EXPECT_EQ(run("eval 'constant(meter_x)'"), "int 0\n");  // not read without the option
}

TEST_F(EvalTool, badArgumentsAreRefused)
{
    // Starts as success, the reverse of the pack test, so a refusal has to be stored to pass.
    int status = 0;
    run("eval", &status);
    EXPECT_NE(status, 0);
    run("eval x novalue", &status);
    EXPECT_NE(status, 0);
}

}  // namespace
