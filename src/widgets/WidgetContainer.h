// The base of every node in the widget tree: ordered children, position and
// size, the flag masks of a subtree, pausing, and the update and draw walks.
#pragma once

#include <list>

namespace tilvora {

class Graphics;
class Widget;
class WidgetManager;

// Widget flags, inherited down the tree as (flags | flagsAdd) & ~flagsRemove.
namespace WidgetFlag {
constexpr int Update = 0x01;
constexpr int Draw = 0x02;
constexpr int Mouse = 0x04;
constexpr int Focus = 0x08;
constexpr int Batch = 0x10;
constexpr int Layer = 0x20;
constexpr int Group = 0x40;
constexpr int Base = 0x2F;
}  // namespace WidgetFlag

// The two flag sets of a walk: the one for widgets from the modal widget
// upward and the one for widgets below it (met before it in drawing order).
struct ModalFlags {
    int over = WidgetFlag::Base;
    int under = WidgetFlag::Base;
    bool isOver = true;
    int Get() const { return isOver ? over : under; }
    void Modify(int add, int remove)
    {
        over = (over | add) & ~remove;
        under = (under | add) & ~remove;
    }
};

// A position (or rectangle) on its way through the tree. w is the
// projective component a 3D-drawn widget leaves in it; 1 for flat widgets.
struct WidgetRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float w = 1;
};

// Asked whether a subtree is paused.
class PauseSource {
public:
    virtual ~PauseSource() = default;
    virtual bool IsPaused() const = 0;
};

class WidgetContainer {
public:
    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    // Virtual operations, in slot order.
    virtual ~WidgetContainer();
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual void SetFocus(Widget* widget) { (void)widget; }
    virtual WidgetRect LocalToParent(const WidgetRect& rect) const;
    virtual WidgetRect ParentToLocal(const WidgetRect& rect) const;
    virtual void MarkDirty();
    virtual void UpdateChecked();
    virtual void Update() {}
    virtual void UpdateAll(ModalFlags& flags);
    virtual void UpdateFChecked(double fraction);
    virtual void UpdateF(double fraction) { (void)fraction; }
    virtual void UpdateFAll(ModalFlags& flags, double fraction);
    virtual void Draw(Graphics& graphics) { (void)graphics; }
    virtual void DrawAll(ModalFlags& flags, Graphics& graphics);
    virtual bool IsPaused() const;

    // Tree.
    const std::list<Widget*>& GetChildren() const { return children; }
    int CountChildren() const { return static_cast<int>(children.size()); }
    bool HasChild(const Widget* widget) const;
    void RemoveAllWidgets();
    // Ordering among equal priorities; the priority order always wins.
    void BringToFront(Widget* widget);
    void BringToBack(Widget* widget);
    void PutBehind(Widget* widget, Widget* reference);
    void PutInFront(Widget* widget, Widget* reference);
    // Stable re-sort of all children by priority.
    void SortChildren();

    WidgetManager* GetManager() const { return manager; }
    WidgetContainer* GetParent() const { return parent; }
    // While some widget keeps a picture of its subtree (a drawing cache),
    // marking passes up the whole parent chain so that it hears of every
    // change below it; otherwise marking goes straight to the manager.
    static void AddSubtreeWatcher();
    static void RemoveSubtreeWatcher();

    // Sets the pause source of this container and every descendant.
    void SetPauseSource(PauseSource* source);
    PauseSource* GetPauseSource() const { return pauseSource; }

    float GetX() const { return x; }
    float GetY() const { return y; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetPriority() const { return priority; }
    // Re-inserts the widget among its siblings for the new priority.
    void SetPriority(int newPriority);

    bool clipChildren = false;
    int flagsAdd = 0;
    int flagsRemove = 0;
    int overlayThreshold = 0;

protected:
    friend class WidgetManager;
    friend class Widget;

    // Inserts after the last child whose priority is <= the widget's.
    void insertByPriority(Widget* widget);
    void unlink(Widget* widget);
    void placeChild(Widget* widget, std::list<Widget*>::iterator position);
    // The whole subtree under this container, each widget before its children.
    template <typename Visit>
    void forEachDescendant(Visit visit);
    void drawChildren(ModalFlags& flags, Graphics& graphics, bool topLevel);
    void updateChildren(ModalFlags& flags, bool smooth, double fraction);

    std::list<Widget*> children;
    WidgetManager* manager = nullptr;
    WidgetContainer* parent = nullptr;
    PauseSource* pauseSource = nullptr;
    bool childRemoved = false;
    std::list<Widget*>::iterator iterationCursor;
    bool iterating = false;
    float x = 0;
    float y = 0;
    int width = 0;
    int height = 0;
    int priority = 0;
};

}  // namespace tilvora
