// The colour list widget.
#include "widgets/ColorWidget.h"

namespace tilvora {

// Stores colours by index in a list that grows on writing but never on reading; negative indices
// are ignored when set.
void ColorWidget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    // Setting index 3 in an empty list makes four entries.
    if (static_cast<std::size_t>(index) >= colors_.size())
        colors_.resize(static_cast<std::size_t>(index) + 1);
    colors_[static_cast<std::size_t>(index)] = color;
    MarkDirty();
}

Color ColorWidget::GetColor(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= colors_.size())
        return Color();
    return colors_[static_cast<std::size_t>(index)];
}

}  // namespace tilvora
