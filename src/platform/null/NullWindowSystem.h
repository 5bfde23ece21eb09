// A window system without a display: it records what the application asks
// for and hands out events that a test queued. For tests and windowless runs.
#pragma once

#include "platform/WindowSystem.h"

#include <deque>
#include <functional>
#include <vector>

namespace tilvora {

class NullWindowSystem final : public WindowSystem {
public:
    struct MessageBoxRecord {
        std::string title;
        std::string text;
        bool error = false;
    };

    bool Start() override { return startSucceeds; }
    std::string LastError() const override { return startSucceeds ? std::string() : "no display"; }
    bool GetScreenSize(int& width, int& height) override;
    bool GetWorkArea(ScreenRect& area) override;
    bool CreateMainWindow(const WindowOptions& options) override;
    void DestroyMainWindow() override { hasWindow_ = false; }
    bool HasMainWindow() const override { return hasWindow_; }
    FrameBorders GetFrameBorders() override { return borders; }
    void MoveWindow(int x, int y) override;
    bool GetWindowPosition(int& x, int& y) override;
    void ShowWindow(bool activate) override;
    void HideWindow() override { shown = false; }
    void RaiseWindow() override;
    void MinimiseWindow() override { minimised = true; }
    bool IsMinimised() override { return minimised; }
    bool HasInputFocus() override { return focused; }
    bool IsMouseInClient() override { return mouseInClient; }
    int RefreshRate() override { return refreshRate; }
    void GetDrawableSize(int& width, int& height) override;
    // A NullGpuDevice whose presents are counted here.
    std::unique_ptr<GpuDevice> CreateGpuDevice() override;
    bool PollEvent(WindowEvent& event) override;
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }
    void ShowMessageBox(const std::string& title, const std::string& text, bool error) override;

    void Queue(const WindowEvent& event) { events_.push_back(event); }

    // What the test sets up.
    bool startSucceeds = true;
    int screenWidth = 1280;
    int screenHeight = 1024;
    ScreenRect workArea{0, 0, 1280, 1024};
    FrameBorders borders;
    int refreshRate = 60;
    bool focused = true;
    bool mouseInClient = false;
    bool gpuAvailable = true;
    std::function<void()> onPresent;  // e.g. advance a manual clock as vsync would

    // What the application did.
    bool shown = false;
    bool minimised = false;
    bool cursorVisible = true;
    int raiseCount = 0;
    int presentCount = 0;
    int createCount = 0;
    WindowOptions lastOptions;
    int windowX = 0;
    int windowY = 0;
    std::vector<MessageBoxRecord> messageBoxes;

private:
    bool hasWindow_ = false;
    std::deque<WindowEvent> events_;
};

}  // namespace tilvora
