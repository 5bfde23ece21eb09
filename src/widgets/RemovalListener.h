// Told once when a widget leaves its parent for good or is destroyed (a move
// to another parent with AddWidget is no removal). The number is the
// widget's id.
#pragma once

namespace tilvora {

class RemovalListener {
public:
    virtual void WidgetRemoved(int id) = 0;
    virtual ~RemovalListener() = default;
};

}  // namespace tilvora
