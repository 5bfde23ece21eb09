// A private X server (Xvfb) for one test, and xdotool commands run against
// it, so tests that move the real pointer never disturb each other.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tilvora::test {

class XSession {
public:
    // Starts "Xvfb -displayfd" on a free display of the given screen size and
    // points DISPLAY at it. ok() is false when no server could be started.
    explicit XSession(const std::string& screen = "1280x1024x24")
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            ::close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return;
        const char* old = std::getenv("DISPLAY");
        hadDisplay_ = old != nullptr;
        savedDisplay_ = old ? old : "";
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
    }

    ~XSession()
    {
        if (!display_.empty()) {
            if (hadDisplay_)
                ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
            else
                ::unsetenv("DISPLAY");
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs a program to its end; its exit code (-1 when it could not run)
    // and, when asked, its standard output.
    static int Run(const std::vector<std::string>& command, std::string* output = nullptr)
    {
        int fds[2] = {-1, -1};
        if (output && ::pipe(fds) != 0)
            return -1;
        std::vector<std::string> args = command;
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output) {
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        }
        pid_t pid = -1;
        int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (output) {
            ::close(fds[1]);
            if (spawned == 0) {
                char buffer[256];
                ssize_t got = 0;
                while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
                    output->append(buffer, static_cast<std::size_t>(got));
            }
            ::close(fds[0]);
        }
        if (spawned != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string savedDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace tilvora::test
