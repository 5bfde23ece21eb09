// A node of the widget tree that can be seen, hit by the mouse and given the
// keyboard focus. Mouse positions reach it in its own coordinates.
#pragma once

#include "widgets/WidgetContainer.h"

#include <vector>

namespace tilvora {

class RemovalListener;

class Widget : public WidgetContainer {
public:
    Widget();
    ~Widget() override;

    // Virtual operations continuing WidgetContainer's, in slot order.
    virtual void OrderChanged() {}
    virtual void SetVisible(bool visible);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool show);
    virtual bool WantsFocus() { return wantsFocus; }
    virtual void DrawOverlayAt(Graphics& graphics, int overlayPriority);
    virtual void DrawOverlay(Graphics& graphics, int overlayPriority) { (void)graphics; (void)overlayPriority; }
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(int character) { (void)character; }
    virtual void KeyDown(int key);
    virtual void KeyUp(int key) { (void)key; }
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(float mouseX, float mouseY) { (void)mouseX; (void)mouseY; }
    // Button index 0 left, 1 right, 2 middle.
    virtual void MouseButtonDown(float mouseX, float mouseY, int buttonIndex, int clickCount);
    // Code: n > 0 left with click count n, -n right, 0 middle.
    virtual void MouseDown(float mouseX, float mouseY, int code);
    virtual void MouseButtonUp(float mouseX, float mouseY, int buttonIndex, int clickCount);
    // Code: 1 left, -1 right, 0 middle.
    virtual void MouseUp(float mouseX, float mouseY, int code);
    virtual void MouseUpPlain(float mouseX, float mouseY) { (void)mouseX; (void)mouseY; }
    virtual void MouseDrag(float mouseX, float mouseY) { (void)mouseX; (void)mouseY; }
    virtual void MouseWheel(int notches) { (void)notches; }
    virtual bool HitTest(float localX, float localY);
    virtual WidgetRect GetLocalRect() const;
    virtual void AddedToManager(WidgetManager* newManager);
    virtual void RemovedFromManager(WidgetManager* oldManager);
    virtual void AddedToParent(WidgetContainer* container) { (void)container; }
    virtual void QueueDelete();
    virtual void RemoveSelf();
    virtual void RemoveSelfKeep();
    virtual bool Contains(int pointX, int pointY);

    // Position and size; unchanged values do nothing.
    void Move(float newX, float newY);
    void Resize(int newWidth, int newHeight);
    void Resize(float newX, float newY, int newWidth, int newHeight);

    // The point (x, y) of this widget on the screen (through every ancestor).
    WidgetRect LocalToScreen(float localX, float localY) const;
    // A screen point in this widget's coordinates.
    WidgetRect ScreenToLocal(float screenX, float screenY) const;
    // true when this widget lies inside ancestor's subtree (or is it).
    bool IsInside(const WidgetContainer* ancestor) const;

    int GetId() const { return id; }
    bool IsVisible() const { return visible; }
    bool IsDisabled() const { return disabled; }
    bool HasFocus() const { return hasFocus; }
    bool IsDown() const { return isDown; }
    bool IsOver() const { return isOver; }
    bool IsRemoving() const { return removing; }
    // True while AddWidget moves the widget from one parent to another.
    bool IsBeingMoved() const { return moving_; }

    // Removal notices: each listener is told once, when the widget is
    // removed from its parent or destroyed, and is then forgotten. Adding a
    // listener twice keeps one entry.
    void AddRemovalListener(RemovalListener* listener);
    void RemoveRemovalListener(RemovalListener* listener);
    bool HasRemovalListener(const RemovalListener* listener) const;

    bool mouseVisible = true;
    bool handCursor = false;
    bool wantsFocus = false;
    bool deleteWhenRemoved = true;
    int pointerId = 0;
    Widget* tabPrevious = nullptr;
    Widget* tabNext = nullptr;

protected:
    friend class WidgetContainer;
    friend class WidgetManager;

    int id = 0;
    bool visible = true;
    bool disabled = false;
    bool hasFocus = false;
    bool isDown = false;
    bool isOver = false;
    bool removing = false;

private:
    bool adding_ = false;          // AddWidget is still running its callbacks
    bool removeKeep_ = false;      // the postponed removal keeps the widget
    bool destroying_ = false;
    bool moving_ = false;          // AddWidget is moving it between parents
    std::vector<RemovalListener*> removalListeners_;

    void notifyRemoval();
};

// The widget's serial counter: the id the next widget gets.
int NextWidgetId();

}  // namespace tilvora
