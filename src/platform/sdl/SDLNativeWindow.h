// An SDL window's handle in the desktop. Apart from the window system
// because the X11 headers behind it define macros (None, Bool) that clash
// with ordinary names.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace tilvora {

// The X11 window id; 0 on other desktops.
std::uint64_t X11WindowOf(SDL_Window* window);

}  // namespace tilvora
