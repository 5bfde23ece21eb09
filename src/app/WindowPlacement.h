// Where a new normal window goes on the work area.
#pragma once

#include "platform/WindowSystem.h"

namespace tilvora {

struct WindowPoint {
    int x = 0;
    int y = 0;
};

// Top-left of the window's outer rectangle. Without a stored position
// (preferredX −1) the window is centred horizontally and placed at 0.382 of
// the free height; a stored position is clamped to keep a 4-pixel margin
// inside the work area (left and top first, then right and bottom win).
WindowPoint PlaceWindow(const ScreenRect& workArea, int outerWidth, int outerHeight,
                        int preferredX, int preferredY);

}  // namespace tilvora
