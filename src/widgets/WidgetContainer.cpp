// Children in priority order, a traversal that survives removals, and the
// update and draw walks shared by widgets and the manager.
#include "widgets/WidgetContainer.h"

#include "render/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace tilvora {

namespace {
// Widgets anywhere that keep a picture of their subtree.
std::atomic<int> subtreeWatchers{0};
}  // namespace

WidgetContainer::WidgetContainer() : iterationCursor(children.end()) {}

WidgetContainer::~WidgetContainer() = default;

bool WidgetContainer::HasChild(const Widget* widget) const
{
    return std::find(children.begin(), children.end(), widget) != children.end();
}

void WidgetContainer::insertByPriority(Widget* widget)
{
    auto position = children.end();
    while (position != children.begin()) {
        auto before = std::prev(position);
        if ((*before)->priority <= widget->priority)
            break;
        position = before;
    }
    children.insert(position, widget);
}

void WidgetContainer::unlink(Widget* widget)
{
    auto it = std::find(children.begin(), children.end(), widget);
    if (it == children.end())
        return;
    if (iterating && it == iterationCursor) {
        iterationCursor = children.erase(it);
        childRemoved = true;
        return;
    }
    children.erase(it);
}

void WidgetContainer::AddWidget(Widget* widget)
{
    if (!widget || widget == this || HasChild(widget))
        return;
    // A widget cannot go inside its own subtree.
    for (const WidgetContainer* level = parent; level; level = level->parent)
        if (level == widget)
            return;
    // A widget that has a parent moves: it is neither deleted nor reported
    // removed, and it stays attached when it stays under the same manager.
    const bool moving = widget->parent != nullptr;
    if (moving) {
        widget->parent->unlink(widget);
        widget->parent->MarkDirty();
        widget->parent = nullptr;
        widget->moving_ = true;
        if (widget->manager && widget->manager != manager)
            widget->manager->detachSubtree(widget);
    }
    insertByPriority(widget);
    widget->parent = this;
    widget->removing = false;
    widget->adding_ = true;
    if (pauseSource || moving)
        widget->SetPauseSource(pauseSource);
    widget->AddedToParent(this);
    if (WidgetManager* adding = manager) {
        // The callbacks may take this container out of the tree (a script
        // that removes its own menu): the manager is held for the end.
        adding->beginAdd();
        if (widget->manager == adding)
            widget->MarkDirty();
        else
            adding->attachSubtree(widget);
        adding->endAdd(widget->mouseVisible || moving);
    }
    widget->adding_ = false;
    widget->moving_ = false;
    if (widget->removing && widget->parent == this) {
        bool keep = widget->removeKeep_;
        bool deleteFlag = widget->deleteWhenRemoved;
        if (keep)
            widget->deleteWhenRemoved = false;
        RemoveWidget(widget);
        if (keep)
            widget->deleteWhenRemoved = deleteFlag;
    }
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    if (!widget || widget->parent != this || !HasChild(widget))
        return;
    unlink(widget);
    widget->removing = false;
    widget->parent = nullptr;
    if (manager)
        manager->detachSubtree(widget);
    widget->notifyRemoval();
    widget->QueueDelete();
    widget->SetPauseSource(nullptr);
}

void WidgetContainer::RemoveAllWidgets()
{
    while (!children.empty())
        RemoveWidget(children.back());
}

void WidgetContainer::placeChild(Widget* widget, std::list<Widget*>::iterator position)
{
    // The requested place, moved as little as needed to keep priority order.
    auto it = std::find(children.begin(), children.end(), widget);
    if (it == children.end())
        return;
    if (iterating && it == iterationCursor)
        ++iterationCursor;
    if (position == it)
        ++position;
    children.splice(position, children, it);
    SortChildren();
    widget->OrderChanged();
    MarkDirty();
    if (manager)
        manager->RecomputeUnderPointers();
}

void WidgetContainer::BringToFront(Widget* widget)
{
    placeChild(widget, children.end());
}

void WidgetContainer::BringToBack(Widget* widget)
{
    placeChild(widget, children.begin());
}

void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    auto at = std::find(children.begin(), children.end(), reference);
    if (at != children.end() && reference != widget)
        placeChild(widget, at);
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    auto at = std::find(children.begin(), children.end(), reference);
    if (at != children.end() && reference != widget)
        placeChild(widget, std::next(at));
}

void WidgetContainer::SortChildren()
{
    // A stable sort of the list keeps the nodes, so the iteration cursor stays valid.
    children.sort([](const Widget* a, const Widget* b) { return a->priority < b->priority; });
}

void WidgetContainer::SetPriority(int newPriority)
{
    if (priority == newPriority)
        return;
    priority = newPriority;
    if (!parent)
        return;
    Widget* self = static_cast<Widget*>(this);
    auto it = std::find(parent->children.begin(), parent->children.end(), self);
    if (it == parent->children.end())
        return;
    if (parent->iterating && it == parent->iterationCursor)
        ++parent->iterationCursor;
    parent->children.erase(it);
    parent->insertByPriority(self);
    self->OrderChanged();
    MarkDirty();
    if (manager)
        manager->RecomputeUnderPointers();
}

void WidgetContainer::SetPauseSource(PauseSource* source)
{
    pauseSource = source;
    for (Widget* child : children)
        child->SetPauseSource(source);
}

WidgetRect WidgetContainer::LocalToParent(const WidgetRect& rect) const
{
    WidgetRect result = rect;
    result.x += x;
    result.y += y;
    return result;
}

WidgetRect WidgetContainer::ParentToLocal(const WidgetRect& rect) const
{
    WidgetRect result = rect;
    result.x -= x;
    result.y -= y;
    return result;
}

void WidgetContainer::AddSubtreeWatcher()
{
    subtreeWatchers.fetch_add(1, std::memory_order_relaxed);
}

void WidgetContainer::RemoveSubtreeWatcher()
{
    subtreeWatchers.fetch_sub(1, std::memory_order_relaxed);
}

void WidgetContainer::MarkDirty()
{
    // Through every ancestor (the manager is the last) while one of them
    // may keep a picture of what lies below it.
    if (parent && subtreeWatchers.load(std::memory_order_relaxed) > 0) {
        parent->MarkDirty();
        return;
    }
    if (manager && manager != this)
        manager->MarkDirty();
}

bool WidgetContainer::IsPaused() const
{
    if (pauseSource)
        return pauseSource->IsPaused();
    WidgetApplication* application = GetWidgetApplication();
    return application && application->IsGamePaused();
}

void WidgetContainer::UpdateChecked()
{
    if (!IsPaused())
        Update();
}

void WidgetContainer::UpdateFChecked(double fraction)
{
    if (!IsPaused())
        UpdateF(fraction);
}

void WidgetContainer::updateChildren(ModalFlags& flags, bool smooth, double fraction)
{
    // The cursor survives removal of the child being visited: the removal
    // moves it on and sets childRemoved, so it is not advanced twice.
    bool outerIterating = iterating;
    auto outerCursor = iterationCursor;
    iterating = true;
    iterationCursor = children.begin();
    while (iterationCursor != children.end()) {
        Widget* child = *iterationCursor;
        childRemoved = false;
        if (manager && child == manager->GetModalWidget())
            flags.isOver = true;
        if (smooth)
            child->UpdateFAll(flags, fraction);
        else
            child->UpdateAll(flags);
        if (!childRemoved)
            ++iterationCursor;
    }
    childRemoved = false;
    iterating = outerIterating;
    iterationCursor = outerIterating ? outerCursor : children.end();
}

void WidgetContainer::UpdateAll(ModalFlags& flags)
{
    ModalFlags saved = flags;
    flags.Modify(flagsAdd, flagsRemove);
    if ((flags.Get() & WidgetFlag::Update) && static_cast<WidgetContainer*>(manager) != this)
        UpdateChecked();
    updateChildren(flags, false, 0.0);
    flags.over = saved.over;
    flags.under = saved.under;
}

void WidgetContainer::UpdateFAll(ModalFlags& flags, double fraction)
{
    ModalFlags saved = flags;
    flags.Modify(flagsAdd, flagsRemove);
    if ((flags.Get() & WidgetFlag::Update) && static_cast<WidgetContainer*>(manager) != this)
        UpdateFChecked(fraction);
    updateChildren(flags, true, fraction);
    flags.over = saved.over;
    flags.under = saved.under;
}

void WidgetContainer::drawChildren(ModalFlags& flags, Graphics& graphics, bool topLevel)
{
    const GraphicsState state = graphics.GetState();
    Widget* modal = manager ? manager->GetModalWidget() : nullptr;
    // A copy of the list: a Draw may change the tree.
    std::vector<Widget*> snapshot(children.begin(), children.end());
    for (Widget* child : snapshot) {
        if (child->parent != this)
            continue;
        bool entryOver = flags.isOver;
        if (child == modal)
            flags.isOver = true;
        if (child->visible) {
            // The same Graphics, this widget's state restored: what the
            // children queue stays in one batch (SetState ends a group a
            // child started).
            graphics.SetState(state);
            graphics.Translate(child->x, child->y);
            child->DrawAll(flags, graphics);
        }
        // Below the top level only the modal widget's own subtree is drawn
        // with the flags of the modal layer.
        if (!topLevel)
            flags.isOver = entryOver;
    }
    graphics.SetState(state);
}

void WidgetContainer::DrawAll(ModalFlags& flags, Graphics& graphics)
{
    if (manager && manager->minOverlayPriority < overlayThreshold)
        manager->drawOverlaysBelow(overlayThreshold);
    ModalFlags saved = flags;
    flags.Modify(flagsAdd, flagsRemove);
    if (clipChildren)
        graphics.ClipRect(0, 0, static_cast<float>(width), static_cast<float>(height));
    int current = flags.Get();
    if (current & WidgetFlag::Draw) {
        graphics.SetBatching((current & WidgetFlag::Batch) != 0);
        if (current & WidgetFlag::Layer)
            graphics.ShiftBatchLayer(priority);
        // A group is started here and ended by the Graphics that started it;
        // a subtree without the bit inside a group still draws into it.
        if (current & WidgetFlag::Group)
            graphics.SetGroupRendering(true);
        const GraphicsState state = graphics.GetState();
        Draw(graphics);
        graphics.SetState(state);
    }
    drawChildren(flags, graphics, false);
    flags.over = saved.over;
    flags.under = saved.under;
}

}  // namespace tilvora
