// Placing a new normal window.
#include "app/WindowPlacement.h"

#include <algorithm>

namespace tilvora {

// Picks the top-left corner of a new window from the work area and the outer size. Only preferredX
// marks a missing position: at -1, preferredY is ignored too.
WindowPoint PlaceWindow(const ScreenRect& workArea, int outerWidth, int outerHeight,
                        int preferredX, int preferredY)
{
    if (preferredX == -1) {
        return {workArea.x + (workArea.width - outerWidth) / 2,
                workArea.y + static_cast<int>((workArea.height - outerHeight) * 0.382)};
    }
    constexpr int margin = 4;
    int x = std::max(preferredX, workArea.x + margin);
    int y = std::max(preferredY, workArea.y + margin);
    // A 1200-wide window on a 1000-wide area at 0 gets x = -204.
    x = std::min(x, workArea.x + workArea.width - margin - outerWidth);
    y = std::min(y, workArea.y + workArea.height - margin - outerHeight);
    return {x, y};
}

}  // namespace tilvora
