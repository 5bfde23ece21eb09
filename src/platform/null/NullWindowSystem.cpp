// The window system without a display.
#include "platform/null/NullWindowSystem.h"

#include "platform/null/NullGpuDevice.h"

namespace tilvora {

// Plays the part of a window system by keeping its state in plain members that calls read and
// write. CreateMainWindow has to come before CreateGpuDevice, which gives null without a window.
// Events leave the queue in the order they entered, and message boxes are recorded instead of
// shown.
bool NullWindowSystem::GetScreenSize(int& width, int& height)
{
    width = screenWidth;
    height = screenHeight;
    return true;
}

bool NullWindowSystem::GetWorkArea(ScreenRect& area)
{
    area = workArea;
    return true;
}

bool NullWindowSystem::CreateMainWindow(const WindowOptions& options)
{
    lastOptions = options;
    windowX = options.x;
    windowY = options.y;
    hasWindow_ = true;
    shown = options.visible;
    createCount += 1;
    return true;
}

void NullWindowSystem::MoveWindow(int x, int y)
{
    windowX = x;
    windowY = y;
}

// The position is written even without a window; the result tells whether one was created.
bool NullWindowSystem::GetWindowPosition(int& x, int& y)
{
    x = windowX;
    y = windowY;
    return hasWindow_;
}

void NullWindowSystem::ShowWindow(bool activate)
{
    shown = true;
    if (activate)
        focused = true;
}

void NullWindowSystem::RaiseWindow()
{
    raiseCount += 1;
    minimised = false;
    shown = true;
}

// Full screen takes the screen's size and ignores the size in the options.
void NullWindowSystem::GetDrawableSize(int& width, int& height)
{
    width = lastOptions.fullScreen ? screenWidth : lastOptions.width;
    height = lastOptions.fullScreen ? screenHeight : lastOptions.height;
}

std::unique_ptr<GpuDevice> NullWindowSystem::CreateGpuDevice()
{
    if (!hasWindow_ || !gpuAvailable)
        return nullptr;
    // The callback captures this, so the window system must outlive the device's last Present.
    return std::make_unique<NullGpuDevice>([this] {
        presentCount += 1;
        if (onPresent)
            onPresent();
    });
}

bool NullWindowSystem::PollEvent(WindowEvent& event)
{
    if (events_.empty())
        return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void NullWindowSystem::ShowMessageBox(const std::string& title, const std::string& text, bool error)
{
    messageBoxes.push_back({title, text, error});
}

}  // namespace tilvora
