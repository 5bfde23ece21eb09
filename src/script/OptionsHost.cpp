// The options host the application installs.
#include "script/OptionsHost.h"

namespace tilvora {

namespace {

// Keeps a pointer that starts at a built-in base host, so a caller gets a usable host before the
// application installs its own.
OptionsHost baseHost;
OptionsHost* installedHost = &baseHost;

}  // namespace

void OptionsHost::ApplyDisplaySettings(bool newWindowed, bool stretch, bool cursors)
{
    // Stays full screen when a window is requested where none is possible.
    windowed = newWindowed && windowedPossible;
    stretchScreen = stretch;
    customCursors = cursors;
    applyCount += 1;
}

OptionsHost& CurrentOptionsHost()
{
    return *installedHost;
}

void SetOptionsHost(OptionsHost* host)
{
    installedHost = host ? host : &baseHost;
}

}  // namespace tilvora
