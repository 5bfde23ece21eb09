// Running tilvora-tool from a test: a folder of the running test's own and
// what one run of the tool printed, with its exit status.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace tilvora::test {

// A new empty folder below the test folder, named by the prefix and the
// running test; unique to this run, since ctest and other checkouts run the
// same tests side by side.
inline std::filesystem::path NewTestFolder(const std::string& prefix)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) /
        (prefix + "." + (test ? test->name() : "suite") + "." + std::to_string(std::random_device()()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

struct ToolOutput {
    std::string out;
    std::string err;
    int status = -1;  // the exit code; -1 when the tool did not exit by itself
};

// Runs the tool in the folder with the arguments as the shell reads them;
// standard input comes from the named file of the folder when one is given.
inline ToolOutput RunTool(const std::filesystem::path& folder, const std::string& arguments,
                          const std::string& inputFile = {})
{
    ToolOutput result;
    const std::string errors = (folder / "tool-stderr.txt").string();
    const std::string command = "cd '" + folder.string() + "' && " + TILVORA_BINARY_DIR + "/tools/tilvora-tool " +
                                arguments + (inputFile.empty() ? "" : " <'" + inputFile + "'") + " 2>'" + errors +
                                "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        result.err = "(popen failed)";
        return result;
    }
    char buffer[256];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, count);
    const int code = pclose(pipe);
    result.status = code != -1 && WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
}

}  // namespace tilvora::test
