// SDL's window-manager information for one window.
#include "platform/sdl/SDLNativeWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace tilvora {

std::uint64_t X11WindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<std::uint64_t>(info.info.x11.window);
}

}  // namespace tilvora
