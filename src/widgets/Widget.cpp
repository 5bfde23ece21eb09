// Widget defaults: button codes to button indices, Tab focus moves, the
// hand cursor, self-removal and deferred deletion.
#include "widgets/Widget.h"

#include "render/GLInterface.h"
#include "widgets/RemovalListener.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <vector>

namespace tilvora {

namespace {

// Gives widgets their default behaviour and controls how they leave the tree and get deleted.
// Removal and deletion are separate steps: RemoveSelf asks the parent to let go, while QueueDelete
// hands the widget to the process-wide application, or to a local orphan list when none is set,
// and a later flush deletes it. The destructor also detaches the widget, its children and its
// listeners, so direct deletion works too. Changes to visibility, position or size mark the widget
// dirty and have the manager look again at what lies under the pointers.
int widgetSerial = 0;
WidgetApplication* theWidgetApplication = nullptr;
std::vector<Widget*> orphanWidgets;

// Deleting a widget may queue more (its children): this runs until the
// queue stays empty.
void deleteQueued(std::vector<Widget*>& queue)
{
    while (!queue.empty()) {
        std::vector<Widget*> due;
        // The batch is taken out first because a destructor may add to the queue or erase from it,
        // which would upset a loop over the queue itself.
        due.swap(queue);
        for (Widget* widget : due)
            delete widget;
    }
}

}  // namespace

void SetWidgetApplication(WidgetApplication* application)
{
    theWidgetApplication = application;
}

WidgetApplication* GetWidgetApplication()
{
    return theWidgetApplication;
}

void FlushOrphanWidgets()
{
    deleteQueued(orphanWidgets);
}

QueuedWidgetApplication::~QueuedWidgetApplication()
{
    Flush();
}

void QueuedWidgetApplication::DeleteWidgetLater(Widget* widget)
{
    pending.push_back(widget);
}

void QueuedWidgetApplication::Flush()
{
    deleteQueued(pending);
}

int CountOrphanWidgets()
{
    return static_cast<int>(orphanWidgets.size());
}

int NextWidgetId()
{
    // Only looks ahead: the number is taken when a widget is constructed, so two calls in a row
    // give the same id.
    return widgetSerial + 1;
}

Widget::Widget() : id(++widgetSerial) {}

Widget::~Widget()
{
    // From here on QueueDelete does nothing for this widget, so detaching it below cannot queue an
    // object that is already being destroyed.
    destroying_ = true;
    if (parent) {
        deleteWhenRemoved = false;
        parent->RemoveWidget(this);
    }
    RemoveAllWidgets();
    notifyRemoval();
    // A widget deleted directly while it waits as an orphan must leave the list, or the next flush
    // would delete it a second time.
    for (auto it = orphanWidgets.begin(); it != orphanWidgets.end(); ++it) {
        if (*it == this) {
            orphanWidgets.erase(it);
            break;
        }
    }
}

void Widget::AddRemovalListener(RemovalListener* listener)
{
    if (listener && !HasRemovalListener(listener))
        removalListeners_.push_back(listener);
}

void Widget::RemoveRemovalListener(RemovalListener* listener)
{
    for (auto it = removalListeners_.begin(); it != removalListeners_.end(); ++it) {
        if (*it == listener) {
            removalListeners_.erase(it);
            return;
        }
    }
}

bool Widget::HasRemovalListener(const RemovalListener* listener) const
{
    for (const RemovalListener* entry : removalListeners_)
        if (entry == listener)
            return true;
    return false;
}

void Widget::notifyRemoval()
{
    // A listener may add or remove listeners (or delete other widgets) while
    // it is told, so the list is taken first.
    if (removalListeners_.empty())
        return;
    std::vector<RemovalListener*> told;
    // The swap also empties the member list, so a later call, such as the one in the destructor,
    // does not tell the same listeners again.
    told.swap(removalListeners_);
    for (RemovalListener* listener : told)
        listener->WidgetRemoved(id);
}

void Widget::SetVisible(bool newVisible)
{
    if (visible == newVisible)
        return;
    visible = newVisible;
    MarkDirty();
    // Hiding or showing a widget can change which one is under a pointer that has not moved.
    if (manager)
        manager->RecomputeUnderPointers();
}

void Widget::SetDisabled(bool newDisabled)
{
    if (disabled == newDisabled)
        return;
    disabled = newDisabled;
    MarkDirty();
    if (!manager)
        return;
    if (disabled) {
        manager->widgetDisabled(this);
        return;
    }
    // The pointer this widget follows may already be over it.
    PointerState* pointer = manager->FindPointer(pointerId);
    // Replays a move at the pointer's present position, as enabling the widget produces no mouse
    // movement of its own.
    if (pointer && pointer->inside && manager->GetWidgetAt(pointer->x, pointer->y) == this)
        manager->MouseMove(pointer, pointer->x, pointer->y);
}

void Widget::ShowHandCursor(bool show)
{
    WidgetApplication* application = GetWidgetApplication();
    if (!application)
        return;
    application->SetCursorKind(show ? CursorKind::Hand : CursorKind::Arrow);
}

void Widget::DrawOverlayAt(Graphics& graphics, int overlayPriority)
{
    DrawOverlay(graphics, overlayPriority);
}

void Widget::GotFocus()
{
    hasFocus = true;
}

void Widget::LostFocus()
{
    hasFocus = false;
}

void Widget::KeyDown(int key)
{
    constexpr int kTab = 9;
    constexpr int kShift = 16;
    if (key != kTab || !manager)
        return;
    // With no neighbour set in the chosen direction, the focus stays where it is.
    Widget* target = manager->IsKeyDown(kShift) ? tabPrevious : tabNext;
    if (target)
        manager->SetFocus(target);
}

void Widget::MouseButtonDown(float mouseX, float mouseY, int buttonIndex, int clickCount)
{
    (void)mouseX;
    (void)mouseY;
    (void)buttonIndex;
    (void)clickCount;
}

void Widget::MouseButtonUp(float mouseX, float mouseY, int buttonIndex, int clickCount)
{
    (void)mouseX;
    (void)mouseY;
    (void)buttonIndex;
    (void)clickCount;
}

void Widget::MouseDown(float mouseX, float mouseY, int code)
{
    // Code 2 becomes button 0 with two clicks, -2 becomes button 1 with two clicks, and 0 is
    // button 2 with one.
    if (code == 0)
        MouseButtonDown(mouseX, mouseY, 2, 1);
    else if (code < 0)
        MouseButtonDown(mouseX, mouseY, 1, -code);
    else
        MouseButtonDown(mouseX, mouseY, 0, code);
}

void Widget::MouseUp(float mouseX, float mouseY, int code)
{
    // The plain form is called first, for every code, before the one that names the button.
    MouseUpPlain(mouseX, mouseY);
    if (code == 0)
        MouseButtonUp(mouseX, mouseY, 2, 1);
    else if (code < 0)
        MouseButtonUp(mouseX, mouseY, 1, -code);
    else
        MouseButtonUp(mouseX, mouseY, 0, code);
}

bool Widget::HitTest(float localX, float localY)
{
    // The right and bottom edges are outside: a width of 10 accepts 0 up to but not including 10,
    // and an empty widget is never hit.
    return localX >= 0 && localY >= 0 && localX < width && localY < height;
}

WidgetRect Widget::GetLocalRect() const
{
    return {0, 0, static_cast<float>(width), static_cast<float>(height), 1};
}

void Widget::AddedToManager(WidgetManager* newManager)
{
    (void)newManager;
}

void Widget::RemovedFromManager(WidgetManager* oldManager)
{
    (void)oldManager;
}

void Widget::QueueDelete()
{
    if (!deleteWhenRemoved || destroying_)
        return;
    if (WidgetApplication* application = GetWidgetApplication()) {
        application->DeleteWidgetLater(this);
        return;
    }
    // One entry per widget, since a second would mean a second deletion in the same flush.
    for (Widget* queued : orphanWidgets)
        if (queued == this)
            return;
    orphanWidgets.push_back(this);
}

void Widget::RemoveSelf()
{
    if (!parent)
        return;
    // Both flags are set before the test of adding_, because a postponed removal has only them to
    // go by.
    removing = true;
    removeKeep_ = false;
    if (adding_)
        return;  // AddWidget removes it once its callbacks are done
    parent->RemoveWidget(this);
}

void Widget::RemoveSelfKeep()
{
    if (!parent)
        return;
    removing = true;
    removeKeep_ = true;
    if (adding_)
        return;
    // With the flag off, a QueueDelete during the removal does nothing; it is restored afterwards
    // so that a later removal can still delete the widget.
    bool deleteFlag = deleteWhenRemoved;
    deleteWhenRemoved = false;
    parent->RemoveWidget(this);
    deleteWhenRemoved = deleteFlag;
}

bool Widget::Contains(int pointX, int pointY)
{
    // Takes the point in the coordinates of x and y, unlike HitTest, whose origin is the widget's
    // own corner.
    return pointX >= x && pointY >= y && pointX < x + width && pointY < y + height;
}

void Widget::Move(float newX, float newY)
{
    if (x == newX && y == newY)
        return;
    x = newX;
    y = newY;
    MarkDirty();
    // A widget the mouse does not see cannot change what is under a pointer, so the search is
    // skipped.
    if (manager && mouseVisible)
        manager->RecomputeUnderPointers();
}

void Widget::Resize(int newWidth, int newHeight)
{
    if (width == newWidth && height == newHeight)
        return;
    width = newWidth;
    height = newHeight;
    MarkDirty();
    if (manager && mouseVisible)
        manager->RecomputeUnderPointers();
}

void Widget::Resize(float newX, float newY, int newWidth, int newHeight)
{
    // Each half tests for a change by itself, so changing both can recompute the pointers twice.
    Move(newX, newY);
    Resize(newWidth, newHeight);
}

WidgetRect Widget::LocalToScreen(float localX, float localY) const
{
    WidgetRect point{localX, localY, 0, 0, 1};
    // Goes outward from this widget, applying each level's transform, and stops before the
    // manager.
    for (const WidgetContainer* level = this; level && level != manager; level = level->parent)
        point = level->LocalToParent(point);
    // A w of 1 means no perspective was met on the way, so x and y are already final.
    if (point.w == 1)
        return point;
    // Drawn through the device projection: project, divide and map to pixels.
    GLInterface* display = GLInterface::Get();
    if (!display || !manager)
        return point;
    // The matrix is read row by row; z counts as 0, so its column (2, 6, 14) is left out.
    const Matrix16& m = display->GetProjection();
    float px = m[0] * point.x + m[1] * point.y + m[3] * point.w;
    float py = m[4] * point.x + m[5] * point.y + m[7] * point.w;
    float pw = m[12] * point.x + m[13] * point.y + m[15] * point.w;
    if (pw != 0 && pw != 1) {
        px /= pw;
        py /= pw;
    }
    // Maps -1..1 to pixels with y turned over: in an 800 by 600 manager, px 0.5 gives 600 and py
    // 0.5 gives 150.
    point.x = (px + 1) * 0.5f * manager->GetWidth();
    point.y = (1 - py) * 0.5f * manager->GetHeight();
    point.w = 1;
    return point;
}

WidgetRect Widget::ScreenToLocal(float screenX, float screenY) const
{
    std::vector<const WidgetContainer*> path;
    for (const WidgetContainer* level = this; level && level != manager; level = level->parent)
        path.push_back(level);
    WidgetRect point{screenX, screenY, 0, 0, 1};
    // The path was collected from the inside out but must be undone from the outermost level
    // inward, hence the reverse walk.
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        point = (*it)->ParentToLocal(point);
    return point;
}

bool Widget::IsInside(const WidgetContainer* ancestor) const
{
    // Starts at the widget itself, which therefore counts as inside itself; a null ancestor gives
    // false.
    for (const WidgetContainer* level = this; level; level = level->parent)
        if (level == ancestor)
            return true;
    return false;
}

}  // namespace tilvora
