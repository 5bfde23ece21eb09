// Folder-tree removal over POSIX *at() calls, so that no path is resolved
// twice and no symbolic link is ever followed.
#include "platform/FolderTree.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tilvora {

namespace {

// Each level keeps one descriptor open; deeper trees are left in place
// rather than running out of descriptors.
constexpr int kMaxDepth = 64;

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::vector<std::string> entryNames(int folderFd)
{
    std::vector<std::string> names;
    int listFd = ::dup(folderFd);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

// Empties the folder open as folderFd; entries that resist are skipped.
void emptyFolder(int folderFd, int depth)
{
    for (const std::string& name : entryNames(folderFd)) {
        struct stat info {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode)) {
            ::unlinkat(folderFd, name.c_str(), 0);
            continue;
        }
        if (depth >= kMaxDepth)
            continue;
        int childFd = ::openat(folderFd, name.c_str(), kOpenFolderFlags);
        if (childFd < 0)
            continue;
        emptyFolder(childFd, depth + 1);
        ::close(childFd);
        ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

bool RemoveFolderTreeNoFollow(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    int folderFd = ::open(path.c_str(), kOpenFolderFlags);
    if (folderFd < 0)
        return false;
    emptyFolder(folderFd, 0);
    ::close(folderFd);
    return ::rmdir(path.c_str()) == 0;
}

}  // namespace tilvora
