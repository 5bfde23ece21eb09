// One running copy per user: an advisory lock on a file in the data folder,
// and a local socket through which a later start asks the running copy to
// come to the front.
#pragma once

#include <string>

namespace tilvora {

class SingleInstance {
public:
    enum class Result {
        First,           // we hold the lock and listen for notices
        AlreadyRunning,  // another process holds the lock
        Unavailable,     // the lock could not be made; the rule is off
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // folder: where the lock and socket files go (created when missing);
    // name: their base name.
    Result Acquire(const std::string& folder, const std::string& name);

    // From a later start: asks the running copy to come forward. false when
    // it could not be reached.
    bool NotifyRunning();

    // In the running copy: true once per notice that arrived since the last
    // call. Never blocks.
    bool TakeNotice();

    void Release();

private:
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string lockPath_;
    std::string socketPath_;
};

}  // namespace tilvora
