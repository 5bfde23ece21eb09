// The widget manager: attach and detach notices, drawing and overlays, hit
// testing, pointers with capture, keyboard focus and modal layers.
#include "widgets/WidgetManager.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "widgets/ClickListener.h"
#include "widgets/WidgetApplication.h"

#include <algorithm>

namespace tilvora {

namespace {

// Only the sign of a code counts: 1 and 7 both give Left, -1 gives Right and 0 gives Middle.
int ButtonBit(int code)
{
    if (code == 0)
        return MouseButton::Middle;
    return code < 0 ? MouseButton::Right : MouseButton::Left;
}

}  // namespace

WidgetManager::WidgetManager(WidgetApplication* app) : application(app)
{
    // The manager is its own manager. Children added to it are therefore attached at once, and the
    // update walks, which compare manager with this, skip the root's own Update.
    manager = this;
    // Entry 0 holds the state without any layer. AddModal writes the saved focus into the last
    // entry, so the stack must never be empty.
    modalStack.push_back({});
}

WidgetManager::~WidgetManager()
{
    // Destroying the manager detaches everything; removed widgets go the
    // usual way to deferred deletion.
    RemoveAllWidgets();
    // Pointers go only after the widgets, because detachOne looks them up to send the last leave
    // and release notices.
    pointers.clear();
    manager = nullptr;
}

void WidgetManager::Resize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    MarkDirty();
}

// ---- Attaching and detaching ------------------------------------------------

void WidgetManager::attachSubtree(Widget* widget)
{
    // Set before the notice, so that AddedToManager can already reach the manager through the
    // widget.
    widget->manager = this;
    widget->AddedToManager(this);
    // The callbacks may change the tree, so the walk uses a copy and passes over a child that has
    // another parent by the time its turn comes.
    for (Widget* child : std::vector<Widget*>(widget->children.begin(), widget->children.end()))
        if (child->parent == widget)
            attachSubtree(child);
    widget->MarkDirty();
    // Only noted here. The hit test waits for endAdd, so a large subtree costs one recompute
    // instead of one per widget.
    if (widget->mouseVisible)
        recomputePending_ = true;
}

// Adds can nest when a callback adds more widgets. An inner add takes the depth from 2 to 1 and
// leaves the request pending; the outer one takes it to 0 and runs a single recompute.
void WidgetManager::endAdd(bool recompute)
{
    if (recompute)
        recomputePending_ = true;
    addDepth_ -= 1;
    if (addDepth_ > 0 || !recomputePending_)
        return;
    // Cleared before the call, because the enter and leave notices it sends may add widgets and
    // raise a new request.
    recomputePending_ = false;
    RecomputeUnderPointers();
}

void WidgetManager::detachSubtree(Widget* widget)
{
    // Children are detached before their parent, the reverse of attaching, so a child's notices
    // arrive while the widgets above it still have their manager.
    for (Widget* child : std::vector<Widget*>(widget->children.begin(), widget->children.end()))
        if (child->parent == widget)
            detachSubtree(child);
    detachOne(widget);
}

// Drops the references the manager holds to one widget and sends the closing notices. These run
// while widget->manager is still set; the field is cleared near the end.
void WidgetManager::detachOne(Widget* widget)
{
    if (PointerState* pointer = FindPointer(widget->pointerId)) {
        if (pointer->overWidget == widget) {
            pointer->overWidget = nullptr;
            widget->isOver = false;
            widget->MouseLeave();
        }
        if (pointer->captureWidget == widget)
            releaseCapture(*pointer);
    }
    if (focusWidget == widget) {
        focusWidget = nullptr;
        widget->LostFocus();
    }
    if (modalWidget == widget)
        modalWidget = nullptr;
    // A layer that would have given focus back to this widget forgets it, otherwise RemoveModal
    // would later focus a widget that has left the tree.
    for (ModalEntry& entry : modalStack)
        if (entry.savedFocus == widget)
            entry.savedFocus = nullptr;
    // Queued overlays are plain pointers, so one left here would still be drawn by the next
    // drawOverlaysBelow.
    overlays.erase(std::remove_if(overlays.begin(), overlays.end(),
                                  [widget](const Overlay& o) { return o.widget == widget; }),
                   overlays.end());
    widget->RemovedFromManager(this);
    // Must come before manager is cleared, since marking travels through the parent or the
    // manager.
    widget->MarkDirty();
    widget->manager = nullptr;
    widget->isDown = false;
    MarkDirty();
}

void WidgetManager::widgetDisabled(Widget* widget)
{
    if (focusWidget == widget) {
        focusWidget = nullptr;
        widget->LostFocus();
    }
    if (modalWidget == widget)
        modalWidget = nullptr;
    // hitTest answers null for a disabled widget, so a pointer resting on this one now leaves it.
    RecomputeUnderPointers();
}

// ---- Update and draw --------------------------------------------------------

ModalFlags WidgetManager::InitialFlags() const
{
    // The under set is derived from the finished over set, so the lost-focus masks reach both.
    // With baseFlags 0x2F, no lost-focus masks and belowModalFlagsRemove 0x0C (Mouse and Focus),
    // over stays 0x2F and under becomes 0x23.
    ModalFlags flags;
    flags.over = baseFlags;
    if (!appHasFocus)
        flags.over = (flags.over | lostFocusFlagsAdd) & ~lostFocusFlagsRemove;
    flags.under = (flags.over | belowModalFlagsAdd) & ~belowModalFlagsRemove;
    // Update and draw go from back to front, so with a modal widget they start below it and switch
    // to the over set on meeting it.
    flags.isOver = modalWidget == nullptr;
    return flags;
}

bool WidgetManager::UpdateFrame()
{
    ModalFlags flags = InitialFlags();
    UpdateAll(flags);
    return dirty;
}

void WidgetManager::UpdateFrameF(double fraction)
{
    ModalFlags flags = InitialFlags();
    UpdateFAll(flags, fraction);
}

// Returns true only when a frame was drawn. The loop resembles drawChildren, but each top-level
// child gets its own copy of the Graphics, and isOver stays set once the modal widget is met, so
// later siblings count as above it.
bool WidgetManager::DrawScreen()
{
    if (!dirty)
        return false;
    overlays.clear();
    // INT_MAX stands for an empty queue, so the comparison in DrawAll cannot trigger an overlay
    // pass.
    minOverlayPriority = INT_MAX;
    if (screenImage)
        screenImage->Clear();
    Graphics graphics(screenImage);
    // A screen drawn batched looks the same as drawn one image at a time.
    graphics.SetBatchOrderKept(true);
    // Lets an overlay pass started from inside a child's DrawAll draw to the same target. This
    // Graphics is never translated, so it keeps the screen's origin.
    currentGraphics = &graphics;
    ModalFlags flags = InitialFlags();
    flags.Modify(flagsAdd, flagsRemove);
    std::vector<Widget*> snapshot(children.begin(), children.end());
    for (Widget* child : snapshot) {
        if (child->parent != this)
            continue;
        if (child == modalWidget)
            flags.isOver = true;
        if (!child->visible)
            continue;
        Graphics childGraphics(graphics);
        childGraphics.Translate(child->x, child->y);
        child->DrawAll(flags, childGraphics);
    }
    // Draws the overlays that no widget's threshold released during the walk; this has to come
    // before the final flush.
    drawOverlaysBelow(INT_MAX);
    graphics.FlushBatch();
    currentGraphics = nullptr;
    dirty = false;
    return true;
}

void WidgetManager::AddDeferredOverlay(Widget* widget, int overlayPriority)
{
    overlays.push_back({widget, overlayPriority});
    // DrawAll compares this minimum with each widget's overlayThreshold: an overlay of priority 5
    // is drawn just before the next widget whose threshold is 6 or more.
    minOverlayPriority = std::min(minOverlayPriority, overlayPriority);
}

// Draws queued overlays in rising priority, one priority value per pass, up to but excluding the
// limit. With priorities 3, 1, 3 and limit 3, the first pass draws 1, the second stops at 3, and
// minOverlayPriority ends as 3.
void WidgetManager::drawOverlaysBelow(int limit)
{
    while (!overlays.empty()) {
        int lowest = INT_MAX;
        for (const Overlay& overlay : overlays)
            lowest = std::min(lowest, overlay.priority);
        // A limit of INT_MAX means everything, including an overlay whose own priority is INT_MAX.
        if (lowest >= limit && limit != INT_MAX)
            break;
        // The due entries leave the queue before any is drawn, because DrawOverlayAt may queue
        // further overlays and so invalidate iterators. The next pass picks those up.
        std::vector<Widget*> due;
        for (auto it = overlays.begin(); it != overlays.end();) {
            if (it->priority == lowest) {
                due.push_back(it->widget);
                it = overlays.erase(it);
            } else {
                ++it;
            }
        }
        for (Widget* widget : due) {
            Graphics overlayGraphics = currentGraphics ? Graphics(*currentGraphics) : Graphics();
            WidgetRect origin = widget->LocalToScreen(0, 0);
            overlayGraphics.Translate(origin.x - drawOffsetX, origin.y - drawOffsetY);
            widget->DrawOverlayAt(overlayGraphics, lowest);
        }
    }
    minOverlayPriority = INT_MAX;
    for (const Overlay& overlay : overlays)
        minOverlayPriority = std::min(minOverlayPriority, overlay.priority);
}

// ---- Hit testing --------------------------------------------------------------

Widget* WidgetManager::hitTest(WidgetContainer& container, float atX, float atY, ModalFlags& flags, bool& found,
                               float& localX, float& localY)
{
    // Searches front to back, the reverse of drawing: last child first, and a child's descendants
    // before the child itself. The point is converted to local coordinates at each level. The
    // found flag is separate from the answer because a disabled widget ends the search with a null
    // result, hiding what lies behind it.
    ModalFlags saved = flags;
    flags.Modify(container.flagsAdd, container.flagsRemove);
    // A copy of the children per depth (references into the deque stay
    // valid while deeper levels are added).
    if (hitDepth_ == hitSnapshots_.size())
        hitSnapshots_.emplace_back();
    // Each depth reuses its own vector from earlier tests, which avoids allocating on every
    // pointer move.
    std::vector<Widget*>& snapshot = hitSnapshots_[hitDepth_];
    snapshot.assign(container.children.begin(), container.children.end());
    // The destructor restores the depth on every way out, so the next test starts again at the
    // right vector.
    struct Level {
        std::size_t& depth;
        explicit Level(std::size_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    } level(hitDepth_);
    Widget* answer = nullptr;
    for (auto it = snapshot.rbegin(); it != snapshot.rend() && !found; ++it) {
        Widget* child = *it;
        if (child->visible) {
            WidgetRect local = child->ParentToLocal({atX, atY, 0, 0, 1});
            bool inside = local.x >= 0 && local.y >= 0 && local.x < child->width && local.y < child->height;
            // Children of a clipping widget can only be hit inside its rectangle; without clipping
            // they may stick out and still be hit. The child's own HitTest below is asked in both
            // cases.
            if (!child->clipChildren || inside) {
                answer = hitTest(*child, local.x, local.y, flags, found, localX, localY);
                if (found)
                    break;
            }
            // The child's masks go into a copy, since flags is still needed for its siblings. If
            // the modal widget was met among the descendants, isOver is already false here, so an
            // ancestor of the modal widget is judged with the under set, as in drawing.
            ModalFlags own = flags;
            own.Modify(child->flagsAdd, child->flagsRemove);
            if ((own.Get() & WidgetFlag::Mouse) && child->mouseVisible && child->HitTest(local.x, local.y)) {
                found = true;
                localX = local.x;
                localY = local.y;
                answer = child->disabled ? nullptr : child;
                break;
            }
        }
        // Everything met after the modal widget, walking down, lies below it.
        if (child == modalWidget)
            flags.isOver = false;
    }
    // Only the two flag sets are restored. isOver carries on to the caller, because what is tested
    // next also lies below the modal widget.
    flags.over = saved.over;
    flags.under = saved.under;
    return found ? answer : nullptr;
}

Widget* WidgetManager::GetWidgetAt(float atX, float atY, float* localX, float* localY)
{
    // The local coordinates come out as 0 when nothing is hit. Over a disabled widget they are
    // filled in although the result is null.
    ModalFlags flags = InitialFlags();
    flags.isOver = true;  // walking from the top: nothing is below the modal widget yet
    bool found = false;
    float lx = 0, ly = 0;
    Widget* widget = hitTest(*this, atX, atY, flags, found, lx, ly);
    if (localX)
        *localX = lx;
    if (localY)
        *localY = ly;
    return widget;
}

PointerState* WidgetManager::FindPointer(int id)
{
    // The states are held by unique_ptr, so a returned address stays valid while other pointers
    // are added, until its own entry is removed.
    auto it = pointers.find(id);
    return it == pointers.end() ? nullptr : it->second.get();
}

// Pointer 0 is the mouse. It is created the first time the mouse is over an enabled widget; over
// empty space with no button held the result is null, which the mouse methods accept and ignore.
PointerState* WidgetManager::GetMousePointer(int atX, int atY, Widget** widget, float* localX, float* localY)
{
    Widget* under = GetWidgetAt(static_cast<float>(atX), static_cast<float>(atY), localX, localY);
    if (widget)
        *widget = under;
    PointerState* pointer = FindPointer(0);
    // A pointer holding buttons keeps following the mouse over empty space,
    // so drags and the release reach the widget that took the press.
    bool holding = pointer && (pointer->captureButtons != 0 || pointer->buttonsDown != 0);
    // The leave notice is sent here, because the caller gets null and has no pointer to pass to
    // MouseMove.
    if (!under && !holding) {
        if (pointer && pointer->overWidget) {
            pointer->x = atX;
            pointer->y = atY;
            leaveOver(*pointer);
        }
        return nullptr;
    }
    if (!pointer) {
        auto state = std::make_unique<PointerState>();
        state->manager = this;
        state->id = 0;
        pointer = state.get();
        pointers[0] = std::move(state);
    }
    pointer->inside = true;
    return pointer;
}

// ---- Pointers --------------------------------------------------------------

void WidgetManager::leaveOver(PointerState& pointer)
{
    Widget* old = pointer.overWidget;
    if (!old)
        return;
    // Cleared before the callbacks, so a nested call finds nothing to leave and MouseLeave is not
    // sent twice.
    pointer.overWidget = nullptr;
    old->isOver = false;
    WidgetApplication* app = GetWidgetApplication();
    // A dragging cursor set by the application outranks the hand cursor and is left alone.
    if (old->handCursor && !(app && app->GetCursorKind() == CursorKind::Dragging))
        old->ShowHandCursor(false);
    old->MouseLeave();
}

void WidgetManager::enterWidget(PointerState& pointer, Widget* widget)
{
    pointer.overWidget = widget;
    widget->isOver = true;
    if (widget->handCursor)
        widget->ShowHandCursor(true);
    widget->MouseEnter();
}

void WidgetManager::MouseMove(PointerState* pointer, int mouseX, int mouseY)
{
    if (!pointer)
        return;
    bool moved = pointer->x != mouseX || pointer->y != mouseY;
    pointer->x = mouseX;
    pointer->y = mouseY;
    pointer->inside = true;
    float lx = 0, ly = 0;
    Widget* under = GetWidgetAt(static_cast<float>(mouseX), static_cast<float>(mouseY), &lx, &ly);
    // A change of widget is handled even when the mouse stood still, which is how
    // RecomputeUnderPointers uses this method. Same widget and same position sends nothing.
    if (under != pointer->overWidget) {
        leaveOver(*pointer);
        if (under)
            enterWidget(*pointer, under);
    } else if (!moved) {
        return;
    }
    // The enter and leave notices may have changed the tree.
    if (under && pointer->overWidget == under && under->manager == this)
        under->MouseMove(lx, ly);
}

// While a widget holds the capture it receives the drag wherever the mouse is, and no other widget
// is entered. Dragging off a pressed button sends it a leave, and dragging back sends an enter.
void WidgetManager::MouseDrag(PointerState* pointer, int mouseX, int mouseY)
{
    if (!pointer)
        return;
    if (!pointer->captureButtons || !pointer->captureWidget) {
        MouseMove(pointer, mouseX, mouseY);
        return;
    }
    pointer->x = mouseX;
    pointer->y = mouseY;
    pointer->inside = true;
    Widget* capture = pointer->captureWidget;
    if (pointer->overWidget && pointer->overWidget != capture)
        leaveOver(*pointer);
    WidgetRect local = capture->ScreenToLocal(static_cast<float>(mouseX), static_cast<float>(mouseY));
    capture->MouseDrag(local.x, local.y);
    if (pointer->captureWidget != capture)
        return;  // the drag ended the capture
    Widget* under = GetWidgetAt(static_cast<float>(mouseX), static_cast<float>(mouseY));
    if (under == capture) {
        if (!pointer->overWidget)
            enterWidget(*pointer, capture);
    } else if (pointer->overWidget) {
        leaveOver(*pointer);
    }
}

void WidgetManager::MouseDown(PointerState* pointer, int code, int mouseX, int mouseY)
{
    if (!pointer)
        return;
    // Codes of 0 and below are the middle and right buttons.
    if (rightAndMiddleDisabled && code <= 0)
        return;
    // Iterates over a copy, since a listener may add or remove listeners during the call.
    for (ClickListener* listener : std::vector<ClickListener*>(clickListeners))
        listener->BeforePress(mouseX, mouseY, code);
    int bit = ButtonBit(code);
    pointer->buttonsDown |= bit;
    // Brings overWidget up to date first, so the press goes to what lies under the mouse now
    // rather than at the last move.
    MouseMove(pointer, mouseX, mouseY);
    // A second button pressed during a capture goes to the widget that took the first one, even if
    // the mouse is over another.
    Widget* target = pointer->captureWidget ? pointer->captureWidget : pointer->overWidget;
    if (target) {
        pointer->captureButtons |= bit;
        // Reduced to -1, 0 or 1, while the widget's MouseDown receives the code unchanged: code 2
        // is stored as 1.
        pointer->lastButton = code == 0 ? 0 : (code < 0 ? -1 : 1);
        pointer->captureWidget = target;
        if (target->WantsFocus())
            SetFocus(target);
        target->isDown = true;
        WidgetRect local = target->ScreenToLocal(static_cast<float>(mouseX), static_cast<float>(mouseY));
        target->MouseDown(local.x, local.y, code);
    }
    for (ClickListener* listener : std::vector<ClickListener*>(clickListeners))
        listener->AfterPress(mouseX, mouseY, code);
}

void WidgetManager::MouseUp(PointerState* pointer, int mouseX, int mouseY, int code)
{
    if (!pointer)
        return;
    if (rightAndMiddleDisabled && code <= 0)
        return;
    int bit = ButtonBit(code);
    pointer->buttonsDown &= ~bit;
    Widget* capture = pointer->captureWidget;
    // The release goes to the widget that took the press, not the one under the mouse. A button
    // pressed over empty space has no bit here and sends no MouseUp.
    if (capture && (pointer->captureButtons & bit)) {
        pointer->captureButtons &= ~bit;
        // With left and right both held, releasing left keeps the capture, and releasing right
        // ends it. It ends before the callback, so the handler already sees the pointer free.
        if (pointer->captureButtons == 0)
            pointer->captureWidget = nullptr;
        capture->isDown = false;
        WidgetRect local = capture->ScreenToLocal(static_cast<float>(mouseX), static_cast<float>(mouseY));
        capture->MouseUp(local.x, local.y, code);
    }
    if (FindPointer(pointer->id) == pointer)
        MouseMove(pointer, mouseX, mouseY);
}

void WidgetManager::ReleaseAllCaptures()
{
    for (auto& [id, pointer] : pointers)
        releaseCapture(*pointer);
}

void WidgetManager::releaseCapture(PointerState& pointer)
{
    // Every held button is released at the last position, then the capture ends.
    Widget* capture = pointer.captureWidget;
    if (!capture)
        return;
    // One code for each bit ButtonBit can return; the releases are sent in the order left, right,
    // middle.
    static const int codes[] = {1, -1, 0};
    for (int code : codes) {
        int bit = ButtonBit(code);
        if (!(pointer.captureButtons & bit))
            continue;
        // The bit is dropped before MouseUp, so a nested release does not send the same button
        // again.
        pointer.captureButtons &= ~bit;
        capture->isDown = false;
        WidgetRect local = capture->ScreenToLocal(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
        capture->MouseUp(local.x, local.y, code);
    }
    pointer.captureButtons = 0;
    pointer.captureWidget = nullptr;
}

void WidgetManager::MouseWheel(int notches)
{
    PointerState* mouse = FindPointer(0);
    if (mouse && mouse->overWidget)
        mouse->overWidget->MouseWheel(notches);
}

void WidgetManager::MouseExit()
{
    for (auto& entry : pointers) {
        PointerState& pointer = *entry.second;
        // Cleared before the notices, so a recompute they cause skips this pointer instead of
        // entering a widget again.
        pointer.inside = false;
        releaseCapture(pointer);
        leaveOver(pointer);
    }
    pointers.clear();
}

void WidgetManager::RecomputeUnderPointers()
{
    // In the middle of an add the tree is only partly attached, so the request is left for endAdd.
    if (addDepth_ > 0) {
        recomputePending_ = true;
        return;
    }
    // The notices may add or drop pointers, so the ids are collected first and each one is looked
    // up again.
    std::vector<int> ids;
    for (auto& entry : pointers)
        ids.push_back(entry.first);
    for (int id : ids) {
        PointerState* pointer = FindPointer(id);
        if (!pointer || !pointer->inside)
            continue;
        // A free pointer repeats its last position as a move and gets full leave and enter
        // notices. During a capture only the leave is sent, because no other widget may be entered
        // until the buttons are released.
        if (pointer->captureButtons == 0) {
            MouseMove(pointer, pointer->x, pointer->y);
            continue;
        }
        Widget* under = GetWidgetAt(static_cast<float>(pointer->x), static_cast<float>(pointer->y));
        if (under != pointer->overWidget)
            leaveOver(*pointer);
    }
}

// ---- Keyboard and focus ------------------------------------------------------

void WidgetManager::KeyDown(int key)
{
    // The table covers keys 0 to 254; other keys are not recorded but still reach the focused
    // widget.
    if (key >= 0 && key < 255)
        keyDown[key] = true;
    if (focusWidget)
        focusWidget->KeyDown(key);
}

void WidgetManager::KeyUp(int key)
{
    if (key >= 0 && key < 255)
        keyDown[key] = false;
    if (focusWidget)
        focusWidget->KeyUp(key);
}

void WidgetManager::KeyChar(int character)
{
    if (focusWidget)
        focusWidget->KeyChar(character);
}

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == focusWidget)
        return;
    if (Widget* old = focusWidget) {
        focusWidget = nullptr;
        old->LostFocus();
    }
    // Null, or a widget not attached to this manager, simply leaves nothing focused.
    if (!widget || widget->manager != this)
        return;
    focusWidget = widget;
    // While the application lacks focus the widget is only remembered; GotAppFocus sends the
    // notice later.
    if (appHasFocus)
        widget->GotFocus();
}

void WidgetManager::GotAppFocus()
{
    appHasFocus = true;
    if (focusWidget)
        focusWidget->GotFocus();
    MarkDirty();
}

void WidgetManager::ReleaseHeldKeys()
{
    for (int key = 0; key < 255; ++key) {
        if (!keyDown[key])
            continue;
        // Cleared before KeyUp, and focusWidget is read anew for each key, since a handler may
        // move the focus.
        keyDown[key] = false;
        if (focusWidget)
            focusWidget->KeyUp(key);
    }
}

void WidgetManager::LostAppFocus()
{
    for (auto& entry : pointers)
        entry.second->buttonsDown = 0;
    // Must precede LostFocus, so the widget sees its held keys released while it still counts as
    // focused. focusWidget itself is kept for GotAppFocus.
    ReleaseHeldKeys();
    appHasFocus = false;
    if (focusWidget)
        focusWidget->LostFocus();
    MarkDirty();
}

// ---- Modal layers --------------------------------------------------------------

bool WidgetManager::IsBelowModal(const Widget* widget) const
{
    // Walks the tree in drawing order and lets whichever of the two widgets comes first decide.
    // The modal widget's ancestors therefore count as below it, while its descendants and the
    // modal widget itself do not.
    if (!modalWidget || !widget)
        return false;
    // Drawing order: children in list order, each widget before its own children.
    int result = 0;  // 0 undecided, 1 below, 2 not below
    auto walk = [&](auto& self, const WidgetContainer& container) -> void {
        for (const Widget* child : container.children) {
            if (result)
                return;
            if (child == modalWidget) {
                result = 2;
                return;
            }
            if (child == widget) {
                result = 1;
                return;
            }
            self(self, *child);
        }
    };
    walk(walk, *this);
    return result == 1;
}

void WidgetManager::applyModal(const ModalEntry& entry)
{
    // The masks go in before any notice, because the hit tests that follow build their flags from
    // them.
    modalWidget = entry.widget;
    belowModalFlagsAdd = entry.add;
    belowModalFlagsRemove = entry.remove;
    if (!modalWidget)
        return;
    if (entry.remove & WidgetFlag::Mouse) {
        if (PointerState* pointer = FindPointer(modalWidget->pointerId))
            if (pointer->overWidget && IsBelowModal(pointer->overWidget))
                leaveOver(*pointer);
    }
    // Focus is taken away only if the layer removes the Focus flag and the widget lies below it;
    // AddModal has already saved it for the return.
    if ((entry.remove & WidgetFlag::Focus) && focusWidget && IsBelowModal(focusWidget)) {
        Widget* old = focusWidget;
        focusWidget = nullptr;
        old->LostFocus();
    }
    if (entry.remove & WidgetFlag::Mouse)
        for (auto& pointer : pointers)
            releaseCapture(*pointer.second);
    RecomputeUnderPointers();
    MarkDirty();
}

void WidgetManager::AddModal(Widget* widget, int addMask, int removeMask)
{
    if (!widget)
        return;
    // The focus is saved in the entry beneath the new layer, where RemoveModal finds it once that
    // entry is on top again. It must be saved before applyModal, which may clear it.
    modalStack.back().savedFocus = focusWidget;
    modalStack.push_back({widget, addMask, removeMask, nullptr});
    applyModal(modalStack.back());
}

void WidgetManager::RemoveModal(Widget* widget)
{
    // Entry 0 is the state from before the first layer; it is never removed.
    for (std::size_t i = modalStack.size(); i-- > 1;) {
        // The search runs from the top, so a widget added twice loses its latest layer first.
        if (modalStack[i].widget != widget)
            continue;
        bool top = i + 1 == modalStack.size();
        modalStack.erase(modalStack.begin() + static_cast<std::ptrdiff_t>(i));
        // Taking out a buried layer changes nothing on screen, since only the top entry's widget
        // and masks are in force.
        if (!top)
            return;
        const ModalEntry& now = modalStack.back();
        // The last layer's widget and masks stay until it is detached.
        if (modalStack.size() > 1)
            applyModal(now);
        // Focus goes back only if nothing holds it now; a saved widget that was detached meanwhile
        // has been cleared to null by detachOne.
        if (!focusWidget && now.savedFocus)
            SetFocus(now.savedFocus);
        return;
    }
}

// ---- Coordinates -------------------------------------------------------------

void WidgetManager::SetCoordinateMapping(const Rect& presentRect, const Rect& drawArea)
{
    presentRect_ = presentRect;
    drawArea_ = drawArea;
    // WindowToGame divides by these sizes, so an empty rectangle turns the mapping off and leaves
    // coordinates unchanged.
    mapped_ = presentRect.width > 0 && presentRect.height > 0;
    drawOffsetX = drawArea.x;
    drawOffsetY = drawArea.y;
    // The manager covers the draw area plus its offset on both sides: x 100 and width 800 give a
    // width of 1000.
    Resize(drawArea.width + 2 * drawArea.x, drawArea.height + 2 * drawArea.y);
}

void WidgetManager::WindowToGame(int& windowX, int& windowY) const
{
    if (!mapped_)
        return;
    // Multiplying before the integer division keeps the precision. With a present width of 1600 at
    // x 0 and a draw area of width 800 at x 100, window x 400 becomes 400 * 800 / 1600 + 100 =
    // 300.
    windowX = (windowX - presentRect_.x) * drawArea_.width / presentRect_.width + drawArea_.x;
    windowY = (windowY - presentRect_.y) * drawArea_.height / presentRect_.height + drawArea_.y;
}

void WidgetManager::AddClickListener(ClickListener* listener)
{
    // A listener is listed once at most, so adding it again does not double its notices.
    if (listener && std::find(clickListeners.begin(), clickListeners.end(), listener) == clickListeners.end())
        clickListeners.push_back(listener);
}

void WidgetManager::RemoveClickListener(ClickListener* listener)
{
    clickListeners.erase(std::remove(clickListeners.begin(), clickListeners.end(), listener), clickListeners.end());
}

}  // namespace tilvora
