// Stand-in for the widget tree's manager until the widget tree exists: the
// entry points the application calls, a dirty flag, and counters that show
// what the loop asked of it. Replaced by the real manager with the widgets.
#pragma once

namespace tilvora {

class WidgetManagerStandIn {
public:
    virtual ~WidgetManagerStandIn() = default;

    void Resize(int width, int height)
    {
        width_ = width;
        height_ = height;
        dirty_ = true;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // One game update; true when the screen became dirty.
    virtual bool UpdateFrame()
    {
        frameUpdates += 1;
        if (animating)
            dirty_ = true;
        return dirty_;
    }
    virtual void UpdateFrameF(double fraction)
    {
        smoothUpdates += 1;
        smoothTicks += fraction;
    }
    // Draws when dirty; true when something was drawn.
    virtual bool DrawScreen()
    {
        if (!dirty_)
            return false;
        dirty_ = false;
        screenDraws += 1;
        return true;
    }
    void MarkAllDirty() { dirty_ = true; }
    bool IsDirty() const { return dirty_; }

    // Window to game coordinates; the identity until the device layer maps them.
    void WindowToGame(int& x, int& y) const { (void)x; (void)y; }

    virtual void KeyDown(int key) { lastKeyDown = key; keyDowns += 1; }
    virtual void KeyUp(int key) { lastKeyUp = key; }
    virtual void KeyChar(int ch) { lastChar = ch; }
    virtual void MouseMove(int x, int y) { mouseX = x; mouseY = y; }
    virtual void MouseDown(int code, int x, int y) { lastButtonDown = code; mouseX = x; mouseY = y; }
    virtual void MouseUp(int x, int y, int code) { lastButtonUp = code; mouseX = x; mouseY = y; }
    virtual void MouseWheel(int notches) { wheelNotches += notches; }
    virtual void MouseExit() { mouseExits += 1; }
    virtual void GotAppFocus() { appHasFocus = true; }
    virtual void LostAppFocus() { appHasFocus = false; }

    bool animating = false;  // something moves: every update dirties the screen

    int frameUpdates = 0;
    int smoothUpdates = 0;
    double smoothTicks = 0.0;  // sum of the fractions given to UpdateFrameF
    int screenDraws = 0;
    int keyDowns = 0;
    int lastKeyDown = 0;
    int lastKeyUp = 0;
    int lastChar = 0;
    int lastButtonDown = 99;
    int lastButtonUp = 99;
    int mouseX = 0;
    int mouseY = 0;
    int wheelNotches = 0;
    int mouseExits = 0;
    bool appHasFocus = false;

private:
    int width_ = 0;
    int height_ = 0;
    bool dirty_ = true;
};

}  // namespace tilvora
