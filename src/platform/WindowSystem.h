// The main window, its events and its GPU device, behind one small
// interface. The SDL backend is the real one; the null backend keeps what
// it is told, for tests and windowless runs.
#pragma once

#include "platform/WindowEvent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tilvora {

class GpuDevice;

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WindowOptions {
    std::string title;
    int x = 0;           // client area, screen coordinates
    int y = 0;
    int width = 0;       // client size
    int height = 0;
    bool fullScreen = false;
    bool maximisable = true;
    bool waitForVSync = false;  // presenting waits for the display
    bool visible = false;       // mapped at once, before its display is set up
};

// Sizes of the decoration around the client area; 0 when unknown.
struct FrameBorders {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Brings up the video side; false (see LastError) when there is no display.
    virtual bool Start() = 0;
    virtual std::string LastError() const = 0;

    // The desktop's full-screen size and the work area (without panels).
    virtual bool GetScreenSize(int& width, int& height) = 0;
    virtual bool GetWorkArea(ScreenRect& area) = 0;

    // Creates the window hidden, with its display surface; replaces any
    // earlier window.
    virtual bool CreateMainWindow(const WindowOptions& options) = 0;
    virtual void DestroyMainWindow() = 0;
    virtual bool HasMainWindow() const = 0;
    // The window's handle in the desktop (an X11 window id); 0 when there
    // is none or the desktop has no such handles.
    virtual std::uint64_t NativeWindowHandle() { return 0; }
    virtual FrameBorders GetFrameBorders() = 0;
    virtual void MoveWindow(int x, int y) = 0;  // client top-left
    virtual bool GetWindowPosition(int& x, int& y) = 0;
    virtual void ShowWindow(bool activate) = 0;
    virtual void HideWindow() = 0;
    virtual void RaiseWindow() = 0;  // restores when minimised, then to the front
    virtual void MinimiseWindow() = 0;
    virtual bool IsMinimised() = 0;
    virtual bool HasInputFocus() = 0;
    virtual bool IsMouseInClient() = 0;

    // The display's refresh rate in Hz, 0 when unknown.
    virtual int RefreshRate() = 0;
    // The window's drawable size in pixels.
    virtual void GetDrawableSize(int& width, int& height) = 0;
    // A GPU device drawing into the window, its context current on the
    // calling thread; presenting shows the window's back buffer. nullptr when
    // there is no window or no OpenGL 3.3 context. Release it before the
    // window is destroyed.
    virtual std::unique_ptr<GpuDevice> CreateGpuDevice() = 0;

    virtual bool PollEvent(WindowEvent& event) = 0;
    // The cursor of a kind 0-12 (arrow, hand, grabbing hand, text beam, no,
    // move, four sizing arrows, -, none, custom); 11 hides it, unknown
    // kinds show the arrow.
    virtual void ShowCursorKind(int kind) = 0;
    // A colour cursor from width x height straight-alpha ARGB words; false
    // when it cannot be made.
    virtual bool ShowCursorImage(const std::uint32_t* pixels, int width, int height, int hotX, int hotY) = 0;
    // While captured, the window keeps receiving the mouse outside itself.
    virtual void CaptureMouse(bool capture) = 0;
    // A modal box; error adds the error icon. Returns when dismissed.
    virtual void ShowMessageBox(const std::string& title, const std::string& text, bool error) = 0;
};

std::unique_ptr<WindowSystem> NewSDLWindowSystem();

}  // namespace tilvora
