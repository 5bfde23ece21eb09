// Told before and after every mouse button press the widget manager handles.
#pragma once

namespace tilvora {

class ClickListener {
public:
    virtual ~ClickListener() = default;
    // Game coordinates; code as for Widget::MouseDown.
    virtual void BeforePress(int x, int y, int code) { (void)x; (void)y; (void)code; }
    virtual void AfterPress(int x, int y, int code) { (void)x; (void)y; (void)code; }
};

}  // namespace tilvora
