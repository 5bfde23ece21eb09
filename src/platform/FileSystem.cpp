// File-system services over POSIX.
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tilvora {

namespace {
// Wraps POSIX calls for listing folders, reading and setting file times, creating folders and
// changing the working directory. Every file time passes through the two converters, so callers
// see FILETIME ticks while the system sees whole Unix seconds. Failures come back as false, an
// empty list or an empty string; nothing is thrown for them here.
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
}  // namespace

std::uint64_t UnixSecondsToFileTime(std::int64_t seconds)
{
    // The shift comes first so that times from 1601 to 1970 stay positive before the unsigned
    // cast: second 0 becomes 116444736000000000.
    return static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

std::int64_t FileTimeToUnixSeconds(std::uint64_t fileTime)
{
    // Ticks below a full second are cut off. The subtraction is signed, so a time before 1970
    // comes out negative.
    return static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
}

std::vector<DirectoryEntry> ListDirectory(const std::string& folder)
{
    std::vector<DirectoryEntry> entries;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return entries;
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder.empty() ? name : folder + "/" + name;
        struct stat info {};
        // stat follows symbolic links: a link to a folder counts as a folder, and a dangling link
        // is left out.
        if (::stat(path.c_str(), &info) != 0)
            continue;
        DirectoryEntry entry;
        entry.name = name;
        entry.isDirectory = S_ISDIR(info.st_mode);
        entry.size = static_cast<std::uint64_t>(info.st_size);
        entry.fileTime = UnixSecondsToFileTime(info.st_mtime);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool GetFileTime(const std::string& path, std::uint64_t& fileTime)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    fileTime = UnixSecondsToFileTime(info.st_mtime);
    return true;
}

bool SetFileTime(const std::string& path, std::uint64_t fileTime)
{
    struct timespec times[2];
    // Sets access and modification time alike.
    times[0].tv_sec = times[1].tv_sec = FileTimeToUnixSeconds(fileTime);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool MakeDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash: "/a/b" gives "/a", then "/a/b" once find
        // returns npos and substr takes everything.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty() || IsDirectory(partial))
            continue;
        // EEXIST is tolerated because another process may create the folder after the check; the
        // final IsDirectory decides.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return IsDirectory(path);
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return std::string();
        // ERANGE means the path did not fit, so retry with twice the room.
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool ChangeDirectory(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

}  // namespace tilvora
