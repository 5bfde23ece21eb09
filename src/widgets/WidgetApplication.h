// What the widget tree needs of the application that owns it: deferred
// deletion, the global pause count and the cursor. The application sets
// itself as the process-wide one; without it (tests, tools) removed widgets
// wait in a local list until FlushOrphanWidgets.
#pragma once

#include <vector>

namespace tilvora {

class Widget;

namespace CursorKind {
constexpr int Arrow = 0;
constexpr int Hand = 1;
constexpr int Dragging = 2;
constexpr int Text = 3;
constexpr int No = 4;
constexpr int Move = 5;
constexpr int SizeNESW = 6;
constexpr int SizeNS = 7;
constexpr int SizeNWSE = 8;
constexpr int SizeWE = 9;
constexpr int None = 11;
constexpr int Custom = 12;
constexpr int Count = 13;
}  // namespace CursorKind

class WidgetApplication {
public:
    virtual ~WidgetApplication() = default;
    // Deletes the widget at the next clean-up point of the loop.
    virtual void DeleteWidgetLater(Widget* widget) = 0;
    // The game application's pause count is above 0.
    virtual bool IsGamePaused() const = 0;
    virtual int GetCursorKind() const = 0;
    virtual void SetCursorKind(int kind) = 0;
};

// The application of programs that run widgets without the game's loop
// (the content tool, benchmarks, fuzz targets, tests): removed widgets wait
// until Flush, which deletes them and whatever their deletion queues; the
// pause count and the cursor are plain fields. It does not set itself as
// the process-wide one.
class QueuedWidgetApplication : public WidgetApplication {
public:
    ~QueuedWidgetApplication() override;  // flushes
    void DeleteWidgetLater(Widget* widget) override;
    bool IsGamePaused() const override { return pauseCount > 0; }
    int GetCursorKind() const override { return cursorKind; }
    void SetCursorKind(int kind) override { cursorKind = kind; }
    void Flush();

    std::vector<Widget*> pending;
    int pauseCount = 0;
    int cursorKind = CursorKind::Arrow;
};

void SetWidgetApplication(WidgetApplication* application);
WidgetApplication* GetWidgetApplication();

// Deletes the widgets queued for deletion while no application was set.
void FlushOrphanWidgets();
int CountOrphanWidgets();

}  // namespace tilvora
