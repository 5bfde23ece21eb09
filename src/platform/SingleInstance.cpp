// The single-instance lock and notice socket on POSIX.
#include "platform/SingleInstance.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tilvora {

namespace {

// Lets one process hold an exclusive flock for a folder and name, and lets a later one signal it.
// Acquire takes the lock first, and only its holder goes on to replace the socket file and listen.
// A process that finds the lock taken keeps the socket path, which NotifyRunning needs to connect.
// The holder polls TakeNotice, where the non-blocking listener turns an empty queue into false at
// once. Release runs from the destructor and at the start of Acquire.
constexpr char kNotice[] = "raise\n";

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminator has to fit too: with the 108-byte sun_path of Linux, 107 characters pass and
    // 108 are refused.
    if (path.size() >= sizeof address.sun_path)
        return false;  // too long for a socket name: the notice is off
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

SingleInstance::~SingleInstance()
{
    Release();
}

SingleInstance::Result SingleInstance::Acquire(const std::string& folder, const std::string& name)
{
    Release();
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    if (!base.empty() && !IsDirectory(base) && !MakeDirectories(base))
        return Result::Unavailable;
    lockPath_ = base + name + ".lock";
    socketPath_ = base + name + ".socket";
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return Result::Unavailable;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        // Read errno before close, which may overwrite it. EWOULDBLOCK alone means another holder.
        bool busy = errno == EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
        return busy ? Result::AlreadyRunning : Result::Unavailable;
    }
    // We own the lock, so any socket file left behind is stale.
    sockaddr_un address;
    if (!FillAddress(socketPath_, address))
        return Result::First;
    ::unlink(socketPath_.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ >= 0 &&
        (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
         ::listen(listenFd_, 4) != 0)) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (listenFd_ >= 0)
        ::chmod(socketPath_.c_str(), 0600);
    return Result::First;
}

bool SingleInstance::NotifyRunning()
{
    sockaddr_un address;
    if (socketPath_.empty() || !FillAddress(socketPath_, address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::send(fd, kNotice, sizeof kNotice - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kNotice - 1);
    ::close(fd);
    return ok;
}

bool SingleInstance::TakeNotice()
{
    if (listenFd_ < 0)
        return false;
    int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return false;
    // The sender connects, writes and closes; any connection counts as a notice.
    ::close(client);
    return true;
}

void SingleInstance::Release()
{
    // The socket goes before the lock: while we hold the lock, no other instance can have bound
    // its own socket at this path, so the unlink cannot remove a successor's. The lock file itself
    // stays on disk.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

}  // namespace tilvora
