// The main window: creation and mode switching, the window procedure with
// its queuing rules, one deferred message per loop step, screen-saver input.
#include "app/SorviAppBase.h"

#include "app/WidgetManagerStandIn.h"
#include "app/WindowPlacement.h"
#include "platform/Clock.h"
#include "platform/GpuDevice.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/WindowSystem.h"
#include "render/GLInterface.h"

#include <algorithm>

namespace tilvora {

namespace {

constexpr int kUpdateTimerId = 100;
constexpr int kCursorNone = 11;
constexpr int kDebugChordLetter = 'D';

bool IsMouseMessage(WindowMessage message)
{
    return message >= WindowMessage::MouseMove && message <= WindowMessage::MButtonDblClk;
}

bool IsKeyMessage(WindowMessage message)
{
    return message == WindowMessage::KeyDown || message == WindowMessage::KeyUp ||
           message == WindowMessage::SysKeyDown || message == WindowMessage::SysKeyUp;
}

bool IsPressMessage(WindowMessage message)
{
    switch (message) {
    case WindowMessage::LButtonDown: case WindowMessage::LButtonDblClk:
    case WindowMessage::RButtonDown: case WindowMessage::RButtonDblClk:
    case WindowMessage::MButtonDown: case WindowMessage::MButtonDblClk:
        return true;
    default:
        return false;
    }
}

}  // namespace

int SorviAppBase::InitDisplay(bool fullScreen, int x, int y)
{
    if (!windowSystemStarted_)
        windowSystemStarted_ = windowSystem_->Start();
    if (!windowSystemStarted_)
        return GLInterface::RESULT_FAIL;
    WindowOptions options;
    options.title = windowTitle;
    options.x = x;
    options.y = y;
    options.width = width;
    options.height = height;
    options.fullScreen = fullScreen;
    options.maximisable = maximiseBoxAllowed;
    options.waitForVSync = fullScreen || waitForVSync;
    if (!windowSystem_->CreateMainWindow(options))
        return GLInterface::RESULT_FAIL;
    DisplayInfo display;
    windowSystem_->GetDrawableSize(display.windowWidth, display.windowHeight);
    windowSystem_->GetScreenSize(display.desktopWidth, display.desktopHeight);
    display.refreshRate = windowSystem_->RefreshRate();
    int result = display_->Init(windowSystem_->CreateGpuDevice(), display, physicallyWindowed, stretchScreen);
    refreshRate = display_->GetRefreshRate();
    vsyncUnusable = display_->IsRefreshUnknown();
    vsyncFastSeconds = 0;
    vsyncTestUpdates = 0;
    for (const std::string& line : display_->TakeLogLines())
        DebugOutput(line);
    return result;
}

void SorviAppBase::PlaceNormalWindow()
{
    FrameBorders borders = windowSystem_->GetFrameBorders();
    ScreenRect work;
    if (!windowSystem_->GetWorkArea(work) && !windowSystem_->GetScreenSize(work.width, work.height))
        return;
    int outerWidth = width + borders.left + borders.right;
    int outerHeight = height + borders.top + borders.bottom;
    WindowPoint corner = PlaceWindow(work, outerWidth, outerHeight, preferredX, preferredY);
    windowSystem_->MoveWindow(corner.x + borders.left, corner.y + borders.top);
}

void SorviAppBase::CreateMainWindow()
{
    if (display_)
        display_->ReleaseAll();
    if (windowSystem_->HasMainWindow())
        windowSystem_->DestroyMainWindow();
    // A screen-saver preview has no host window to embed in here; it runs
    // in a normal window.
    bool fullScreen = !windowed && previewParent == 0;
    physicallyWindowed = !fullScreen;

    if (!display_)
        display_ = std::make_unique<GLInterface>(width, height);
    BeforeDisplayInit();
    int result = fullScreen ? InitDisplay(true, 0, 0) : InitDisplay(false, 64, 64);
    if (result == GLInterface::RESULT_OK) {
        if (physicallyWindowed)
            PlaceNormalWindow();
        AfterDisplayInit();
    } else if (windowed && result == GLInterface::RESULT_INVALID_COLORDEPTH) {
        if (!fullScreenFailed) {
            windowedImpossible = true;
            SetWindowedMode(false, false);
            return;
        }
        ShowMessage("Please set your desktop color depth to 16 bit.", "FATAL ERROR", true);
        ExitWithCode(1);
        return;
    } else if (!windowed && (result == GLInterface::RESULT_EXCLUSIVE_FAIL ||
                             result == GLInterface::RESULT_DISPCHANGE_FAIL)) {
        fullScreenFailed = true;
        SetWindowedMode(true, false);
        return;
    } else {
        std::string error = display_->GetLastError();
        if (error.empty())
            error = windowSystem_->LastError();
        ShowMessage(std::string("Failed to initialize OpenGL: ") + GLInterface::ResultName(result) + " " + error,
                    "FATAL ERROR", true);
        ExitWithCode(1);
        return;
    }

    hasFocus = windowSystem_->HasInputFocus();
    if (minimised) {
        minimised = false;
        minimisedHandled_ = false;
        if (muteWhenInactive)
            Unmute();
    }
    UpdateActive();
    widgetManager_->MarkAllDirty();

    if (mouseSpeed == 0) {
        int screenWidth = 0;
        int screenHeight = 0;
        double speed = systemMouseSpeed;
        if (windowSystem_->GetScreenSize(screenWidth, screenHeight) && screenHeight > 0) {
            double aspect = static_cast<double>(screenWidth) / screenHeight;
            if (aspect > 1.2)
                speed = std::min(20.0, speed + (aspect - 1.2) * 5);
        }
        mouseSpeed = static_cast<int>(speed);
    }
    ApplyMouseSpeed(false);
    timerRunning_ = true;
    nextTimerTick_ = NowMs() + updatePeriodMs;
}

void SorviAppBase::SetWindowedMode(bool newWindowed, bool force)
{
    if (windowedImpossible)
        newWindowed = false;
    if (newWindowed == windowed && !force)
        return;
    windowed = newWindowed;
    CreateMainWindow();
    if (quitting)
        return;
    windowSystem_->ShowWindow(true);
    // The sound output does not depend on the window here; nothing to re-attach.
    timeBank = 0.0;
    lastTickMs = NowMs();
}

void SorviAppBase::ReapplyWindowedMode()
{
    SetWindowedMode(windowed, true);
}

void SorviAppBase::DispatchWindowMessages()
{
    WindowEvent event;
    while (!quitting && windowSystem_->PollEvent(event))
        WindowProc(event);
    if (!quitting && instance_ && instance_->TakeNotice())
        WindowProc({WindowMessage::InstanceNotice, 0, 0, 0});
    if (!quitting && timerRunning_) {
        std::int64_t now = NowMs();
        if (now >= nextTimerTick_) {
            nextTimerTick_ = now + updatePeriodMs;
            WindowProc({WindowMessage::Timer, kUpdateTimerId, 0, 0});
        }
    }
}

void SorviAppBase::WindowProc(const WindowEvent& event)
{
    if (screenSaverMode && ScreenSaverFilter(event))
        return;
    switch (event.message) {
    case WindowMessage::None:
        return;
    case WindowMessage::Destroy:
        DebugOutput("DESTROYED WINDOW\r\n");
        return;
    case WindowMessage::Enable:
        windowDisabled = event.param == 0;
        return;
    case WindowMessage::Paint:
        if (initialised && !hiddenForCrash && running)
            PresentScreen();
        return;
    case WindowMessage::QueryOpen:
        return;  // restoring is the window system's; CanRestore guards modal states
    case WindowMessage::EndSession:
        Quit();
        return;
    case WindowMessage::InstanceNotice:
        OnSecondInstanceNotice(0, 0);
        return;
    case WindowMessage::ActivateApp:
        hasFocus = event.param != 0;
        break;
    default:
        break;
    }
    if (IsKeyMessage(event.message)) {
        bool down = event.message == WindowMessage::KeyDown || event.message == WindowMessage::SysKeyDown;
        if (event.param == vk::Control)
            ctrlDown = down;
        else if (event.param == vk::Menu)
            altDown = down;
        else if (event.param == vk::Shift)
            shiftDown = down;
    }
    deferredQueue_.Queue(event);
    if (event.message == WindowMessage::Size)
        minimised = event.param == 1;
    else if (event.message == WindowMessage::Close)
        OnCloseRequested();
}

void SorviAppBase::HandleDeferredMessage(const WindowEvent& event)
{
    if (IsMouseMessage(event.message)) {
        HandleMouseMessage(event);
        return;
    }
    switch (event.message) {
    case WindowMessage::MouseWheel:
        widgetManager_->MouseWheel(event.param / 120);
        break;
    case WindowMessage::Timer:
        CheckMousePresence();
        break;
    case WindowMessage::KeyDown:
    case WindowMessage::SysKeyDown:
        HandleKeyDown(event);
        break;
    case WindowMessage::KeyUp:
    case WindowMessage::SysKeyUp:
        widgetManager_->KeyUp(event.param);
        break;
    case WindowMessage::Char:
        widgetManager_->KeyChar(event.param);
        break;
    case WindowMessage::Move:
        if (physicallyWindowed && !minimised) {
            FrameBorders borders = windowSystem_->GetFrameBorders();
            preferredX = event.x - borders.left;
            preferredY = event.y - borders.top;
        }
        break;
    case WindowMessage::Size:
        HandleSizeMessage(event);
        break;
    case WindowMessage::SysColorChange:
    case WindowMessage::DisplayChange:
        widgetManager_->MarkAllDirty();
        break;
    case WindowMessage::ActivateApp:
        UpdateActive();
        if (active && !physicallyWindowed)
            widgetManager_->MarkAllDirty();
        break;
    case WindowMessage::Close:
        Quit();
        break;
    default:
        break;
    }
}

void SorviAppBase::HandleMouseMessage(const WindowEvent& event)
{
    if (hiddenForCrash)
        return;
    lastInputTick = NowMs();
    int x = event.x;
    int y = event.y;
    widgetManager_->WindowToGame(x, y);
    if (!mouseInside) {
        mouseInside = true;
        RefreshCursor();
    }
    switch (event.message) {
    case WindowMessage::MouseMove: widgetManager_->MouseMove(x, y); break;
    case WindowMessage::LButtonDown: widgetManager_->MouseDown(1, x, y); break;
    case WindowMessage::LButtonDblClk: widgetManager_->MouseDown(2, x, y); break;
    case WindowMessage::RButtonDown: widgetManager_->MouseDown(-1, x, y); break;
    case WindowMessage::RButtonDblClk: widgetManager_->MouseDown(-2, x, y); break;
    case WindowMessage::MButtonDown: widgetManager_->MouseDown(0, x, y); break;
    case WindowMessage::LButtonUp: widgetManager_->MouseUp(x, y, 1); break;
    case WindowMessage::RButtonUp: widgetManager_->MouseUp(x, y, -1); break;
    case WindowMessage::MButtonUp: widgetManager_->MouseUp(x, y, 0); break;
    default: break;  // a middle double click is ignored
    }
}

void SorviAppBase::HandleKeyDown(const WindowEvent& event)
{
    lastInputTick = NowMs();
    int key = event.param;
    bool systemKey = event.message == WindowMessage::SysKeyDown;
    if (systemKey && key == vk::Return && !windowedImpossible && !fullScreenFailed)
        SetWindowedMode(!windowed, false);
    if (ctrlDown && altDown && key == kDebugChordLetter)
        debugKeysEnabled = !debugKeysEnabled;
    else if (systemKey && key == 'C')
        SetCustomCursors(!customCursors);
    if (debugKeysEnabled && OnDebugKey(key))
        return;
    OnKeyDown(key);
}

void SorviAppBase::HandleSizeMessage(const WindowEvent& event)
{
    if (minimised != minimisedHandled_) {
        minimisedHandled_ = minimised;
        if (minimised) {
            if (muteWhenInactive)
                Mute();
        } else {
            if (muteWhenInactive)
                Unmute();
            widgetManager_->MarkAllDirty();
        }
    }
    UpdateActive();
    if (event.param == 2) {
        SetWindowedMode(false, false);
        return;
    }
    // A window the desktop resized keeps the picture letter-boxed in it.
    int drawableWidth = 0, drawableHeight = 0;
    windowSystem_->GetDrawableSize(drawableWidth, drawableHeight);
    if (display_ && !minimised && drawableWidth > 0 && drawableHeight > 0)
        display_->SetWindowSize(drawableWidth, drawableHeight);
}

void SorviAppBase::CheckMousePresence()
{
    bool inside = windowSystem_->IsMouseInClient();
    if (inside == mouseInside)
        return;
    mouseInside = inside;
    if (!inside)
        widgetManager_->MouseExit();
    RefreshCursor();
}

void SorviAppBase::RefreshCursor()
{
    bool hidden = !hiddenForCrash && mouseInside && cursorKind == kCursorNone;
    windowSystem_->SetCursorVisible(!hidden);
}

bool SorviAppBase::ScreenSaverFilter(const WindowEvent& event)
{
    bool isInput = IsMouseMessage(event.message) || event.message == WindowMessage::MouseWheel ||
                   event.message == WindowMessage::KeyDown || event.message == WindowMessage::SysKeyDown ||
                   event.message == WindowMessage::KeyUp || event.message == WindowMessage::SysKeyUp ||
                   event.message == WindowMessage::Char;
    if (previewParent != 0)
        return isInput;
    if (event.message == WindowMessage::MouseMove) {
        if (!saverHasPosition_) {
            saverHasPosition_ = true;
            saverX_ = event.x;
            saverY_ = event.y;
            return true;
        }
        if (event.x == saverX_ && event.y == saverY_)
            return true;  // compared with where the cursor was at the start
        saverMoves_ += 1;
        if (saverMoves_ > 3)
            EndScreenSaver();
        return true;
    }
    if (IsPressMessage(event.message) || event.message == WindowMessage::KeyDown ||
        event.message == WindowMessage::SysKeyDown) {
        EndScreenSaver();
        return true;
    }
    if (event.message == WindowMessage::ActivateApp && event.param == 0)
        EndScreenSaver();
    return false;
}

void SorviAppBase::EndScreenSaver()
{
    // No password check exists on this platform: closing the window quits.
    Quit();
}

}  // namespace tilvora
