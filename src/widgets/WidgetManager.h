// The root of the widget tree: drawing when dirty with deferred overlays,
// the update walk, mouse pointers with capture, keyboard focus, modal layers
// and the mapping from window to game coordinates.
#pragma once

#include "render/Rect.h"
#include "widgets/Widget.h"

#include <array>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace tilvora {

class ClickListener;
class ImageSurface;
class WidgetApplication;

namespace MouseButton {
constexpr int Left = 0x01;
constexpr int Right = 0x02;
constexpr int Middle = 0x04;
}  // namespace MouseButton

class WidgetManager;

struct PointerState {
    WidgetManager* manager = nullptr;
    int id = 0;
    Widget* captureWidget = nullptr;
    Widget* overWidget = nullptr;
    int captureButtons = 0;   // MouseButton bits
    int buttonsDown = 0;
    int lastButton = 1;       // 1 left, -1 right, 0 middle
    int x = 0;
    int y = 0;
    bool inside = false;
};

class WidgetManager : public WidgetContainer {
public:
    explicit WidgetManager(WidgetApplication* application = nullptr);
    ~WidgetManager() override;

    // WidgetContainer.
    void SetFocus(Widget* widget) override;
    void MarkDirty() override { dirty = true; }

    void Resize(int newWidth, int newHeight);
    void SetScreenImage(ImageSurface* image) { screenImage = image; MarkDirty(); }
    ImageSurface* GetScreenImage() const { return screenImage; }
    WidgetApplication* GetApplication() const { return application; }

    // Entry points of the application's loop.
    bool UpdateFrame();
    void UpdateFrameF(double fraction);
    bool DrawScreen();
    void MarkAllDirty() { dirty = true; }
    bool IsDirty() const { return dirty; }
    Graphics* GetCurrentGraphics() const { return currentGraphics; }

    // Input, in game coordinates.
    void MouseMove(PointerState* pointer, int mouseX, int mouseY);
    void MouseDrag(PointerState* pointer, int mouseX, int mouseY);
    void MouseDown(PointerState* pointer, int code, int mouseX, int mouseY);
    void MouseUp(PointerState* pointer, int mouseX, int mouseY, int code);
    void MouseWheel(int notches);
    void MouseExit();
    void KeyDown(int key);
    void KeyUp(int key);
    void KeyChar(int character);
    void GotAppFocus();
    void LostAppFocus();
    bool IsKeyDown(int key) const { return key >= 0 && key < 255 && keyDown[key]; }
    // Every key held is released, the focus widget told of each; for when
    // the key-up events went elsewhere (focus lost, a blocking message box).
    void ReleaseHeldKeys();
    // No widget holds the mouse any more (held buttons are released to it).
    void ReleaseAllCaptures();

    // Modal layers.
    void AddModal(Widget* widget, int addMask, int removeMask);
    void AddModal(Widget* widget) { AddModal(widget, defaultModalAdd, defaultModalRemove); }
    void RemoveModal(Widget* widget);
    Widget* GetModalWidget() const { return modalWidget; }
    Widget* GetFocusWidget() const { return focusWidget; }
    bool HasAppFocus() const { return appHasFocus; }

    // The deepest widget under a point, with the point in its coordinates.
    Widget* GetWidgetAt(float atX, float atY, float* localX = nullptr, float* localY = nullptr);
    // The mouse's pointer state (created on first use) when a widget is under
    // the point or the mouse holds buttons; nullptr otherwise.
    PointerState* GetMousePointer(int atX, int atY, Widget** widget = nullptr, float* localX = nullptr,
                                  float* localY = nullptr);
    PointerState* FindPointer(int id);

    // Window to game coordinates from the device layer's rectangles.
    void SetCoordinateMapping(const Rect& presentRect, const Rect& drawArea);
    void WindowToGame(int& windowX, int& windowY) const;

    void AddDeferredOverlay(Widget* widget, int overlayPriority);
    void AddClickListener(ClickListener* listener);
    void RemoveClickListener(ClickListener* listener);

    // Re-runs what is under each pointer after the tree changed.
    void RecomputeUnderPointers();
    // The flags of the current pass at the top of the tree.
    ModalFlags InitialFlags() const;
    // true when widget is met before the modal widget in drawing order.
    bool IsBelowModal(const Widget* widget) const;

    int lostFocusFlagsAdd = 0;
    int lostFocusFlagsRemove = 0;
    int belowModalFlagsAdd = 0;
    int belowModalFlagsRemove = 0;
    int defaultModalAdd = 0;
    int defaultModalRemove = WidgetFlag::Mouse | WidgetFlag::Focus;
    int drawOffsetX = 0;
    int drawOffsetY = 0;
    bool rightAndMiddleDisabled = false;
    int baseFlags = WidgetFlag::Base;

private:
    friend class WidgetContainer;
    friend class Widget;

    struct ModalEntry {
        Widget* widget = nullptr;
        int add = 0;
        int remove = 0;
        Widget* savedFocus = nullptr;
    };
    struct Overlay {
        Widget* widget;
        int priority;
    };

    // Called by containers while widgets join and leave.
    void attachSubtree(Widget* widget);
    void detachSubtree(Widget* widget);
    void detachOne(Widget* widget);
    void widgetDisabled(Widget* widget);
    void beginAdd() { addDepth_ += 1; }
    void endAdd(bool recompute);
    void applyModal(const ModalEntry& entry);

    void enterWidget(PointerState& pointer, Widget* widget);
    void leaveOver(PointerState& pointer);
    void releaseCapture(PointerState& pointer);
    void drawOverlaysBelow(int limit);
    Widget* hitTest(WidgetContainer& container, float atX, float atY, ModalFlags& flags, bool& found,
                    float& localX, float& localY);

    WidgetApplication* application;
    ImageSurface* screenImage = nullptr;
    bool dirty = true;
    Graphics* currentGraphics = nullptr;
    std::vector<Overlay> overlays;
    int minOverlayPriority = INT_MAX;
    bool appHasFocus = true;
    Widget* focusWidget = nullptr;
    Widget* modalWidget = nullptr;
    std::vector<ModalEntry> modalStack;   // [0] holds the focus from before the first layer
    std::array<bool, 255> keyDown{};
    std::map<int, std::unique_ptr<PointerState>> pointers;
    std::vector<ClickListener*> clickListeners;
    Rect presentRect_;
    Rect drawArea_;
    bool mapped_ = false;
    int addDepth_ = 0;
    bool recomputePending_ = false;
    // The children lists the search for the widget under the mouse walks,
    // one per depth, kept so that moving the mouse allocates nothing.
    std::deque<std::vector<Widget*>> hitSnapshots_;
    std::size_t hitDepth_ = 0;
};

}  // namespace tilvora
