// Button notices, each carrying the id of the widget that reports.
#pragma once

namespace tilvora {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    // A press with its button code (see Widget::MouseDown); calls ButtonPressed.
    virtual void ButtonPressedCode(int id, int code) { (void)code; ButtonPressed(id); }
    virtual void ButtonPressed(int id) { (void)id; }
    // Released while the pointer is over the widget.
    virtual void ButtonDepressed(int id) { (void)id; }
    // Once per update while held down with the pointer over it.
    virtual void ButtonHeldTick(int id) { (void)id; }
    virtual void ButtonEntered(int id) { (void)id; }
    virtual void ButtonLeft(int id) { (void)id; }
    virtual void ButtonMovedOver(int id, int x, int y) { (void)id; (void)x; (void)y; }
};

}  // namespace tilvora
