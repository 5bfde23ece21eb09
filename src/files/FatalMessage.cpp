// The application's one route for fatal messages.
#include "files/FatalMessage.h"

#include <cstdio>
#include <mutex>

namespace tilvora {

namespace {
// Holds one handler for fatal and one for informational messages, both guarded by handlerLock; a
// message goes to standard error when its handler is empty.
std::mutex handlerLock;
FatalMessageHandler installedHandler;
InfoMessageHandler installedInfoHandler;
}  // namespace

FatalMessageHandler SetFatalMessageHandler(FatalMessageHandler handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    // After the swap the parameter holds the previous handler, ready to be returned.
    std::swap(installedHandler, handler);
    return handler;
}

void ShowFatalMessage(const std::string& message)
{
    FatalMessageHandler handler;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        // The copy is called after the lock is released, since std::mutex is not recursive: a
        // handler that shows another message or installs a handler would otherwise block on it.
        handler = installedHandler;
    }
    if (handler) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "FATAL ERROR: %s\n", message.c_str());
}

InfoMessageHandler SetInfoMessageHandler(InfoMessageHandler handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    std::swap(installedInfoHandler, handler);
    return handler;
}

void ShowInfoMessage(const std::string& caption, const std::string& text)
{
    InfoMessageHandler handler;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        handler = installedInfoHandler;
    }
    if (handler) {
        handler(caption, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace tilvora
