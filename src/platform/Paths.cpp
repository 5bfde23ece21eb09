// Paths and safe file writing on POSIX.
#include "platform/Paths.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tilvora {

namespace {

// Finds per-user and program folders and writes text through plain descriptors. UserDataFolder
// prefers the environment and falls back on this home lookup, which accepts only absolute paths;
// ExecutableFolder cuts the last part off what ExecutablePath reads from /proc. Unknown locations
// come back as empty strings, except that UserDataFolder then answers with a relative folder.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return std::string();
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/opt/game/run" gives "/opt/game"; "/run" gives "/", since cutting at 0 would leave nothing.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so each round continues at done; a call
        // interrupted by a signal is simply repeated.
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string UserDataFolder(const std::string& company, const std::string& product)
{
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home = HomeFolder();
        if (home.empty())
            return "AppData/";
        base = home + "/.local/share";
    }
    // Drops one trailing slash so that "/data/" does not lead to a double one.
    if (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/" + company + "/" + product + "/";
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::string();
    // readlink adds no terminating zero, so the length it returned bounds the string.
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ExecutableFolder()
{
    return FolderOf(ExecutablePath());
}

bool AppendToFile(const std::string& path, const std::string& text, bool truncate)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text);
    // close comes first in the condition so that it runs even after a failed write; its own error
    // also counts as failure.
    return ::close(fd) == 0 && ok;
}

void DebugOutput(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace tilvora
