// A widget that keeps a list of colours by index (the base of the edit field).
#pragma once

#include "render/Color.h"
#include "widgets/Widget.h"

#include <vector>

namespace tilvora {

class ColorWidget : public Widget {
public:
    // Setting beyond the end grows the list with default colours.
    void SetColor(int index, const Color& color);
    // A default colour for an index outside the list.
    Color GetColor(int index) const;
    int CountColors() const { return static_cast<int>(colors_.size()); }

private:
    std::vector<Color> colors_;
};

}  // namespace tilvora
