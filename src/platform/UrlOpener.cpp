// xdg-open through posix_spawnp; the child is reaped by a detached waiter so
// no zombie is left behind.
#include "platform/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

namespace tilvora {

bool OpenUrlWithSystem(const std::string& url)
{
    if (url.empty() || url[0] == '-')
        return false;
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace tilvora
