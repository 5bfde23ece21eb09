// Crashes of the real game (-crash) and of a test-only game (crash_probe):
// a division by zero, a fault on the loading thread, a stack overflow and a
// corrupted heap. Each must end by its signal and leave a "crash.txt" that
// names the exception, the executable, a logical address, the function that
// faulted with its source file, the registers, the system and the
// application. An allocator preloaded into the crashing process proves the
// signal handler allocates nothing and takes no mutex. With an X display
// the "Fatal Error!" window appears, the game's window goes away, and
// "Close Now" ends it all.
//
// Every child runs in its own process group, which is killed at the end,
// and without core files.
#include "XSession.h"

#include "platform/FileSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace tilvora::test {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    bool ended = false;     // within the time limit
    int signal = 0;         // the signal that ended it; 0 when it exited
    int exitCode = -1;
    std::string errorOutput;
};

class CrashE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvora-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(temp_, ignored);
    }

    std::string CrashFile() const { return temp_ + "/data/Brimko/Tilvora 6/crash.txt"; }

    // The child's environment: ours with these changes; an empty value
    // removes the variable.
    std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) const
    {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            std::size_t equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        variables["XDG_DATA_HOME"] = temp_ + "/data";
        variables["SDL_AUDIODRIVER"] = "dummy";
        for (const auto& [name, value] : changes) {
            if (value.empty())
                variables.erase(name);
            else
                variables[name] = value;
        }
        std::vector<std::string> result;
        for (const auto& [name, value] : variables)
            result.push_back(name + "=" + value);
        return result;
    }

    // Starts a program in a new process group, with standard error caught.
    pid_t Launch(const std::vector<std::string>& command, const std::vector<std::string>& environment)
    {
        if (::pipe(errorPipe_) != 0)
            return -1;
        std::vector<std::string> args = command;
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, errorPipe_[0]);
        posix_spawn_file_actions_adddup2(&actions, errorPipe_[1], 2);
        posix_spawn_file_actions_addchdir_np(&actions, temp_.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(errorPipe_[1]);
        ::fcntl(errorPipe_[0], F_SETFL, O_NONBLOCK);
        return pid;
    }

    // Waits for the launched program; kills its whole group when it outlives
    // the limit, and in any case any reporter left over.
    Outcome Wait(pid_t pid, int limitMs)
    {
        Outcome outcome;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        int status = 0;
        while (true) {
            DrainErrors(outcome);
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                outcome.ended = true;
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-pid, SIGKILL);
        if (!outcome.ended)
            ::waitpid(pid, &status, 0);
        DrainErrors(outcome);
        ::close(errorPipe_[0]);
        if (outcome.ended) {
            outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return outcome;
    }

    void DrainErrors(Outcome& outcome)
    {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(errorPipe_[0], buffer, sizeof buffer)) > 0)
            outcome.errorOutput.append(buffer, static_cast<std::size_t>(got));
    }

    std::string temp_;
    int errorPipe_[2] = {-1, -1};
};

struct CrashCase {
    const char* name;
    std::vector<std::string> command;  // relative to the build folder
    int signal;
    const char* exceptionLine;  // the start of the first line
    const char* module;
    const char* function;       // a frame naming it, with its source file
    const char* sourceFile;
};

std::vector<CrashCase> Cases()
{
    return {
        {"-crash", {"tilvora6", "-crash"}, SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ",
         "tilvora6", "SorviAppBase::OnCrashRequested()", "SorviAppBase.cpp"},
        {"divide", {"tests/e2e/crash_probe", "divide"}, SIGFPE,
         "Exception: Integer Divide by Zero (code 0xc0000094) at address ", "crash_probe", "DivideByZero(int)",
         "CrashProbe.cpp"},
        {"thread", {"tests/e2e/crash_probe", "thread"}, SIGSEGV,
         "Exception: Access Violation (code 0xc0000005) at address ", "crash_probe", "FaultWhileLoading()",
         "CrashProbe.cpp"},
        {"stack", {"tests/e2e/crash_probe", "stack"}, SIGSEGV,
         "Exception: Stack Overflow (code 0xc00000fd) at address ", "crash_probe", "Recurse(char volatile*)",
         "CrashProbe.cpp"},
        {"heap", {"tests/e2e/crash_probe", "heap"}, SIGABRT, "Unknown exception: (code 0x6) at address ",
         "libc.so.6", "CorruptHeap()", "CrashProbe.cpp"},
    };
}

// The module a fault may land in instead of the case's own: with the address
// sanitizer's fake stacks for locals, a stack overflow faults in its runtime
// (the frames below still name the function that recursed). "\n" matches no
// module name.
std::string SanitizerModuleOf(const std::string& name)
{
#ifdef TILVORA_SANITIZER
    if (name == "stack" && std::string(TILVORA_SANITIZER) == "address")
        return "libasan.so";
#else
    (void)name;
#endif
    return "\n";
}

// The checks every report must pass.
void ExpectReport(const CrashCase& c, const std::string& report)
{
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(report.empty()) << "no crash.txt";
    EXPECT_EQ(report.rfind(c.exceptionLine, 0), 0u) << report.substr(0, report.find('\n'));
    std::smatch module;
    ASSERT_TRUE(std::regex_search(report, module, std::regex("\r\nModule: ([^\r]*)\r\n")));
    EXPECT_TRUE(module[1].str() == c.module || module[1].str().rfind(SanitizerModuleOf(c.name), 0) == 0)
        << module[1].str();
    std::smatch logical;
    ASSERT_TRUE(std::regex_search(report, logical, std::regex("\r\nLogical Address: ([0-9A-F]{4}):[0-9A-F]{8}\r\n")));
    EXPECT_NE(logical[1].str(), "0000") << "the address lies in no section";
    // A frame line "SP PC function+displacement", then its source line.
    std::smatch frameLine;
    ASSERT_TRUE(std::regex_search(report, frameLine,
                                  std::regex(std::string("\r\n[0-9A-F]{16} [0-9A-F]{16} [^\r]*") +
                                             std::regex_replace(c.function, std::regex("[()*]"), "\\$&") +
                                             "[^\r]*\\+[0-9A-F]+\r\n")))
        << "no frame names " << c.function;
    std::size_t at = static_cast<std::size_t>(frameLine.position(0)) + 2;
    std::size_t next = report.find("\r\n", at);
    EXPECT_EQ(report.compare(next + 2, 4, "    "), 0);
    std::string sourceLine = report.substr(next + 2, report.find("\r\n", next + 2) - next - 2);
    EXPECT_NE(sourceLine.find(c.sourceFile), std::string::npos) << sourceLine;
    EXPECT_TRUE(std::regex_search(sourceLine, std::regex(" line [1-9][0-9]*$"))) << sourceLine;
    for (const char* line : {"\r\nRAX:", "\r\nRSI:", "\r\nR10:", "\r\nR14:", "\r\nRIP:", "\r\nCS:", "\r\nFlags:",
                             "\r\nLinux Ver: ", "\r\nDistribution: ", "\r\nSDL Ver: ", "\r\nProduct: Tilvora 6\r\n",
                             "\r\nVersion: v1.1\r\n", "\r\nTime Loaded: 00:00:", "\r\nFullscreen: ",
                             "\r\nPrimary ThreadId: "})
        EXPECT_NE(report.find(line), std::string::npos) << "missing " << line;
    // Every line ends in CR LF, nothing doubles the CR, and the file ends
    // in an empty line.
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n') {
            ASSERT_TRUE(i > 0 && report[i - 1] == '\r') << "bare LF at " << i;
        }
        if (report[i] == '\r') {
            ASSERT_TRUE(i + 1 < report.size() && report[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_EQ(report.substr(report.size() - 4), "\r\n\r\n");
}

// What a sanitizer build cannot show, or "" when the case runs. The
// sanitizers bring their own allocator: the guard, which forwards to the C
// library's, cannot be preloaded beside it (the address sanitizer refuses to
// start), and a write in front of a block is the address sanitizer's report,
// not the C library's abort.
std::string SanitizerTakesOver(const std::string& name, bool guarded)
{
#ifdef TILVORA_SANITIZER
    if (guarded)
        return std::string("the allocation guard cannot run beside the ") + TILVORA_SANITIZER + " sanitizer";
    if (name == "heap")
        return std::string("the ") + TILVORA_SANITIZER + " sanitizer's allocator has no C library heap to corrupt";
#else
    (void)name;
    (void)guarded;
#endif
    return "";
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

// The thread of the exception line and the primary thread, in hexadecimal.
std::pair<std::string, std::string> Threads(const std::string& report)
{
    std::smatch exception, primary;
    std::regex_search(report, exception, std::regex(" in thread ([0-9A-F]+)\r\n"));
    std::regex_search(report, primary, std::regex("Primary ThreadId: ([0-9A-F]+)\r\n"));
    return {exception.size() > 1 ? exception[1].str() : "", primary.size() > 1 ? primary[1].str() : ""};
}

TEST_F(CrashE2E, withoutADisplayEachCrashEndsByItsSignalAndWritesItsReport)
{
    const std::string guard = std::string(TILVORA_BINARY_DIR) + "/tests/e2e/libcrash_allocation_guard.so";
    std::vector<std::string> skipped;
    for (const CrashCase& c : Cases()) {
        for (bool guarded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (guarded ? " with the allocation guard" : ""));
            if (std::string reason = SanitizerTakesOver(c.name, guarded); !reason.empty()) {
                skipped.push_back(std::string(c.name) + (guarded ? " (guarded)" : "") + ": " + reason);
                continue;
            }
            std::filesystem::remove(CrashFile());
            std::vector<std::string> command = c.command;
            command[0] = std::string(TILVORA_BINARY_DIR) + "/" + command[0];
            pid_t pid = Launch(command, Environment({{"DISPLAY", ""},
                                                     {"WAYLAND_DISPLAY", ""},
                                                     {"SDL_VIDEODRIVER", "offscreen"},
                                                     {"LD_PRELOAD", guarded ? guard : ""}}));
            ASSERT_GT(pid, 0);
            Outcome outcome = Wait(pid, 30000);
            ASSERT_TRUE(outcome.ended) << outcome.errorOutput;
            EXPECT_EQ(outcome.errorOutput.find("ALLOCATION GUARD"), std::string::npos) << outcome.errorOutput;
            EXPECT_EQ(outcome.signal, c.signal) << "exit code " << outcome.exitCode << "\n" << outcome.errorOutput;
            std::string report = ReadFile(CrashFile());
            ExpectReport(c, report);
            // The first lines also went to standard error.
            EXPECT_NE(outcome.errorOutput.find(FirstLine(report) + "\n"), std::string::npos) << outcome.errorOutput;
            auto [thread, primary] = Threads(report);
            if (std::string(c.name) == "thread")
                EXPECT_NE(thread, primary);
            else
                EXPECT_EQ(thread, primary);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(temp_ + "/core"));
    for (const std::string& line : skipped)
        std::cout << "not run in this build: " << line << "\n";
}

TEST_F(CrashE2E, aFaultInsideTheHandlerEndsTheProcessAndTheReporterFinishes)
{
    std::string probe = std::string(TILVORA_BINARY_DIR) + "/tests/e2e/crash_probe";
    pid_t pid = Launch({probe, "hook"}, Environment({{"DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}}));
    ASSERT_GT(pid, 0);
    // The reporter had the capture before the hook faulted; it finishes alone.
    std::string report;
    for (int waited = 0; waited < 20000 && report.find("\r\nPrimary ThreadId: ") == std::string::npos; waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        report = ReadFile(CrashFile());
    }
    Outcome outcome = Wait(pid, 20000);
    ASSERT_TRUE(outcome.ended) << "the handler did not end the process";
    EXPECT_EQ(outcome.signal, SIGSEGV);
    EXPECT_EQ(report.rfind("Exception: Integer Divide by Zero (code 0xc0000094)", 0), 0u) << report;
}

TEST_F(CrashE2E, theAllocationGuardStopsAnAllocationOnTheSignalStack)
{
    // Without this the guarded runs above could pass with a guard that sees nothing.
    if (std::string reason = SanitizerTakesOver("alloc", true); !reason.empty())
        GTEST_SKIP() << reason;
    std::string probe = std::string(TILVORA_BINARY_DIR) + "/tests/e2e/crash_probe";
    std::string guard = std::string(TILVORA_BINARY_DIR) + "/tests/e2e/libcrash_allocation_guard.so";
    pid_t pid = Launch({probe, "alloc"}, Environment({{"LD_PRELOAD", guard}}));
    ASSERT_GT(pid, 0);
    Outcome outcome = Wait(pid, 10000);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 86);
    EXPECT_NE(outcome.errorOutput.find("ALLOCATION GUARD: malloc inside a signal handler"), std::string::npos);
}

TEST_F(CrashE2E, theFatalErrorWindowShowsTheReportAndCloseNowEndsTheCrashedGame)
{
    XSession x;
    if (!x.ok())
        GTEST_SKIP() << "Xvfb could not be started";
    std::string probe = std::string(TILVORA_BINARY_DIR) + "/tests/e2e/crash_probe";
    pid_t pid = Launch({probe, "thread"}, Environment({{"SDL_VIDEODRIVER", ""}, {"DISPLAY", x.display()}}));
    ASSERT_GT(pid, 0);
    std::string found;
    XSession::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Fatal Error!$"},
                  &found);
    std::string window = FirstLine(found);
    if (window.empty()) {
        Outcome failed = Wait(pid, 0);
        FAIL() << "no Fatal Error! window\n" << failed.errorOutput;
    }
    // The crashed game's window is gone from the screen meanwhile.
    std::string visibleGame;
    XSession::Run({"xdotool", "search", "--onlyvisible", "--name", "^Tilvora 6$"}, &visibleGame);
    EXPECT_EQ(visibleGame, "");
    // The report is written before the window shows.
    std::string report = ReadFile(CrashFile());
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u);
    EXPECT_NE(report.find("\r\nOpenGL Ver: "), std::string::npos);
    EXPECT_NE(report.find("\r\nFullscreen: No\r\n"), std::string::npos);
    // The report is on the clipboard while the window is open. Reading it
    // asks the window's process, which gets a second to answer; a loaded
    // machine can miss that, so an empty answer is asked again for a while.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string copied;
    for (int attempt = 0; attempt < 10 && copied.empty(); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char* clipboard = SDL_GetClipboardText();
        copied = clipboard ? clipboard : "";
        SDL_free(clipboard);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(copied, report.substr(0, report.size() - 2));
    // "Close Now" spans the window's width near its bottom edge. A click
    // that arrives before the window reads its input is lost; click again
    // while the window is still there.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string still;
        XSession::Run({"xdotool", "search", "--onlyvisible", "--name", "^Fatal Error!$"}, &still);
        if (still.empty())
            break;
        XSession::Run({"xdotool", "mousemove", "--window", window, "200", "280", "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    Outcome outcome = Wait(pid, 15000);
    EXPECT_TRUE(outcome.ended) << "the window did not close";
    EXPECT_EQ(outcome.signal, SIGSEGV);
}

}  // namespace
}  // namespace tilvora::test
