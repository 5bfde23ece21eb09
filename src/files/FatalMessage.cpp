// The application's one route for fatal messages.
#include "files/FatalMessage.h"

#include <cstdio>
#include <mutex>

namespace tilvora {

namespace {
std::mutex handlerLock;
FatalMessageHandler installedHandler;
}  // namespace

FatalMessageHandler SetFatalMessageHandler(FatalMessageHandler handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    std::swap(installedHandler, handler);
    return handler;
}

void ShowFatalMessage(const std::string& message)
{
    FatalMessageHandler handler;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        handler = installedHandler;
    }
    if (handler) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "FATAL ERROR: %s\n", message.c_str());
}

}  // namespace tilvora
