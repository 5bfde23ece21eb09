// The game as a process: it opens its window, refuses a second copy (which
// asks the first to come forward and exits with 0), and ends in order on a
// termination request, leaving settings.xml with in-progress="0".
#include "../app/AppTestSupport.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tilvora::test {
namespace {

class AppProcessTest : public AppFixture {
protected:
    pid_t Launch()
    {
        std::string program = std::string(TILVORA_BINARY_DIR) + "/tilvora6";
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            return -1;
        return pid;
    }

    // Waits up to limitMs for the process to end; its exit code, or -1.
    static int WaitForExit(pid_t pid, int limitMs)
    {
        for (int waited = 0; waited <= limitMs; waited += 20) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }

    static bool WaitForFile(const std::string& path, int limitMs)
    {
        for (int waited = 0; waited <= limitMs; waited += 20) {
            if (std::filesystem::exists(path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool WaitForText(const std::string& path, const std::string& text, int limitMs)
    {
        for (int waited = 0; waited <= limitMs; waited += 20) {
            if (ReadText(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(AppProcessTest, secondStartExitsWithZeroAndTheFirstQuitsInOrder)
{
    if (!std::getenv("DISPLAY"))
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    pid_t first = Launch();
    ASSERT_GT(first, 0);
    // The running copy has written in-progress="1", holds the lock and
    // listens for a second start (the socket is made once the lock is held).
    ASSERT_TRUE(WaitForText(SettingsPath(), "in-progress=\"1\"", 20000));
    ASSERT_TRUE(WaitForFile(DataFolder() + "instance.socket", 20000));

    pid_t second = Launch();
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second, 20000), 0);

    ::kill(first, SIGTERM);
    EXPECT_EQ(WaitForExit(first, 20000), 0);
    EXPECT_NE(ReadText(SettingsPath()).find("in-progress=\"0\""), std::string::npos);
}

}  // namespace
}  // namespace tilvora::test
