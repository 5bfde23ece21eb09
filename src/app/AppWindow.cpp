// The main window: creation and mode switching, the window procedure with
// its queuing rules, one deferred message per loop step, screen-saver input.
#include "app/SorviAppBase.h"

#include "app/CrashReporter.h"

#include "app/WindowPlacement.h"
#include "platform/Clock.h"
#include "platform/GpuDevice.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/WindowSystem.h"
#include "render/GLInterface.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace tilvora {

namespace {

// Makes, replaces and drives the main window. CreateMainWindow builds it, SetWindowedMode changes
// its mode, and the two call each other when one mode fails and the other is tried.
// DispatchWindowMessages hands arriving events to WindowProc, which settles some at once and puts
// the rest in deferredQueue_ for HandleDeferredMessage to act on later. Flags set on arrival, such
// as minimised and hasFocus, can therefore run ahead of the message being handled. After the
// display is set up or resized, ConnectDisplayToWidgets has to follow so that drawing and mouse
// mapping match it.
constexpr int kUpdateTimerId = 100;
constexpr int kDebugChordLetter = 'D';

// A range test, so it depends on the enum keeping the mouse moves and buttons together between
// MouseMove and MButtonDblClk. The wheel is handled apart from these by both callers.
bool IsMouseMessage(WindowMessage message)
{
    return message >= WindowMessage::MouseMove && message <= WindowMessage::MButtonDblClk;
}

bool IsKeyMessage(WindowMessage message)
{
    return message == WindowMessage::KeyDown || message == WindowMessage::KeyUp ||
           message == WindowMessage::SysKeyDown || message == WindowMessage::SysKeyUp;
}

// Double clicks count as presses because the second press of a quick pair arrives as a DblClk
// message in place of a ButtonDown.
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

// Makes the window first and the GPU device after it, since the drawable size and the device come
// from the window system once a window exists. Returns a GLInterface result code, which
// CreateMainWindow uses to choose between carrying on, changing mode and giving up.
int SorviAppBase::InitDisplay(bool fullScreen, int x, int y)
{
    // Started once and remembered, so a later mode switch does not start it again; a failed start
    // is tried anew on the next call.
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
    // The first window is mapped as it is made: setting up the display,
    // the sound and the first screen's pictures then happen behind it
    // instead of before anything appears. A window made again later is
    // shown by whoever made it, once it is ready.
    options.visible = !initialised && !quitting;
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
    // Passed on before the result is returned, so a failed Init still leaves its lines in the
    // debug output.
    for (const std::string& line : display_->TakeLogLines())
        DebugOutput(line);
    return result;
}

// Moves the window so that its whole frame, not just the picture, fits the placement. PlaceWindow
// works with the outer corner while MoveWindow is given the picture's corner, hence the borders
// added at the end: an outer corner of 100,100 with borders of 8 and 30 moves the picture to
// 108,130.
void SorviAppBase::PlaceNormalWindow()
{
    FrameBorders borders = windowSystem_->GetFrameBorders();
    ScreenRect work;
    // Without a work area the whole screen serves instead; with neither known the window stays
    // where it was made.
    if (!windowSystem_->GetWorkArea(work) && !windowSystem_->GetScreenSize(work.width, work.height))
        return;
    int outerWidth = width + borders.left + borders.right;
    int outerHeight = height + borders.top + borders.bottom;
    WindowPoint corner = PlaceWindow(work, outerWidth, outerHeight, preferredX, preferredY);
    windowSystem_->MoveWindow(corner.x + borders.left, corner.y + borders.top);
}

// Replaces any existing window and display setup with one for the current mode. When a mode fails
// it records that and calls SetWindowedMode for the other one, which runs this method again from
// the top; the outer call then returns at once, because the inner one has already done the
// remaining steps.
void SorviAppBase::CreateMainWindow()
{
    // The display lets go of its resources while the window they were made for still exists.
    if (display_)
        display_->ReleaseAll();
    if (windowSystem_->HasMainWindow())
        windowSystem_->DestroyMainWindow();
    // A screen-saver preview has no host window to embed in here; it runs
    // in a normal window.
    bool fullScreen = !windowed && previewParent == 0;
    // Can differ from windowed: a preview runs in a window even when windowed is false. Code that
    // cares about the real window asks this flag.
    physicallyWindowed = !fullScreen;

    // The GLInterface object outlives the windows; a new window only runs Init on it again.
    if (!display_)
        display_ = std::make_unique<GLInterface>(width, height);
    BeforeDisplayInit();
    int result = 0;
    if (fullScreen) {
        result = InitDisplay(true, 0, 0);
    } else {
        // Made where it will stay (the frame's size is known only once the
        // window exists; PlaceNormalWindow corrects for it afterwards).
        ScreenRect work;
        WindowPoint corner{64, 64};
        if (windowSystem_->GetWorkArea(work) || windowSystem_->GetScreenSize(work.width, work.height))
            corner = PlaceWindow(work, width, height, preferredX, preferredY);
        result = InitDisplay(false, corner.x, corner.y);
    }
    if (result == GLInterface::RESULT_OK) {
        if (physicallyWindowed)
            PlaceNormalWindow();
        AfterDisplayInit();
    } else if (windowed && result == GLInterface::RESULT_INVALID_COLORDEPTH) {
        // Full screen is tried only if it has not failed before. Otherwise both modes are ruled
        // out and the error is fatal.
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
    // A newly made window is not minimised. Both flags are reset together, or HandleSizeMessage
    // would see a difference and change the mute state a second time.
    if (minimised) {
        minimised = false;
        minimisedHandled_ = false;
        if (muteWhenInactive)
            Unmute();
    }
    UpdateActive();
    ConnectDisplayToWidgets();

    // Worked out only while no speed is set, so a mode switch keeps the player's value. Screens
    // wider than 1.2:1 get a faster mouse, capped at 20: at 1920x1080 the aspect is about 1.78,
    // which adds about 2.89, so a system speed of 10 becomes 12 after the fraction is dropped.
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
    CrashReporter::PublishFacts(*this);  // a new window and renderer, maybe full screen now
}

// Does nothing if the mode is already right, unless force asks for the window to be rebuilt
// anyway. Once windowedImpossible is set, a request for a window is turned into one for full
// screen.
void SorviAppBase::SetWindowedMode(bool newWindowed, bool force)
{
    if (windowedImpossible)
        newWindowed = false;
    if (newWindowed == windowed && !force)
        return;
    windowed = newWindowed;
    CreateMainWindow();
    // CreateMainWindow may have ended in a fatal error, and then there is no window to show.
    if (quitting)
        return;
    windowSystem_->ShowWindow(pendingUrl.empty());  // not to the front while a web link opens
    // The sound output does not depend on the window here; nothing to re-attach.
    timeBank = 0.0;
    // Taken after the window is made, so the time spent on rebuilding it lies before the new
    // starting tick.
    lastTickMs = NowMs();
}

void SorviAppBase::ReapplyWindowedMode()
{
    SetWindowedMode(windowed, true);
}

// Empties the window system's event queue, then adds two events of its own: a notice from a second
// instance and the update timer. Quitting is checked before each step, because any event may end
// the program.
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
            // Counted from now, not from the missed deadline, so late ticks are not made up. With
            // a period of 10, a tick due at 100 but seen at 135 is sent once and the next is due
            // at 145.
            nextTimerTick_ = now + updatePeriodMs;
            WindowProc({WindowMessage::Timer, kUpdateTimerId, 0, 0});
        }
    }
}

// Sorts events on arrival. Those that return inside the switch are finished here; the others are
// queued, and some of them also update a flag at once. The screen-saver filter comes first and can
// swallow an event before either happens.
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
    // Close is queued before OnCloseRequested is told; the quitting itself happens when
    // HandleDeferredMessage reaches the message.
    deferredQueue_.Queue(event);
    if (event.message == WindowMessage::Size)
        minimised = event.param == 1;
    else if (event.message == WindowMessage::Close)
        OnCloseRequested();
}

// Acts on one queued message. Presses and typed characters are dropped while inputBlockCount is
// above zero, but key-ups still go through, so a key pressed before the block does not stay down
// for the widgets.
void SorviAppBase::HandleDeferredMessage(const WindowEvent& event)
{
    // The modifier state follows the queue, not the arrival of messages:
    // a chord typed quickly has all its key-ups queued before its letter is
    // handled, and must still be seen as held.
    if (IsKeyMessage(event.message)) {
        bool down = event.message == WindowMessage::KeyDown || event.message == WindowMessage::SysKeyDown;
        if (event.param == vk::Control)
            ctrlDown = down;
        else if (event.param == vk::Menu)
            altDown = down;
        else if (event.param == vk::Shift)
            shiftDown = down;
    }
    if (IsMouseMessage(event.message)) {
        HandleMouseMessage(event);
        return;
    }
    switch (event.message) {
    case WindowMessage::MouseWheel:
        // Whole steps only: a param of 240 gives 2, and anything smaller than 120 in either
        // direction gives 0.
        if (inputBlockCount <= 0)
            widgetManager_->MouseWheel(event.param / 120);
        break;
    case WindowMessage::Timer:
        CheckPendingUrl();
        CheckMousePresence();
        break;
    case WindowMessage::MouseEnter:
    case WindowMessage::MouseLeave:
        CheckMousePresence();
        break;
    case WindowMessage::Resized:
        if (display_) {
            int drawableWidth = 0;
            int drawableHeight = 0;
            windowSystem_->GetDrawableSize(drawableWidth, drawableHeight);
            if (drawableWidth > 0 && drawableHeight > 0) {
                display_->SetWindowSize(drawableWidth, drawableHeight);
                ConnectDisplayToWidgets();
            }
        }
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
        if (inputBlockCount <= 0)
            widgetManager_->KeyChar(event.param);
        break;
    case WindowMessage::Move:
        // Remembers the outer corner by taking the borders off again, the reverse of
        // PlaceNormalWindow, so that the next window made opens in the same place. Full-screen and
        // minimised positions are not worth keeping.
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
        // Losing the focus while a link is pending is taken as the sign that the link has opened.
        if (!pendingUrl.empty() && !active)
            OnUrlOpened(pendingUrl);
        break;
    case WindowMessage::Close:
        Quit();
        break;
    default:
        break;
    }
}

// Converts the position from window to game coordinates, then turns the message into a widget
// manager call. Blocked input stops presses only; moves and releases still pass, so a drag begun
// before the block can end.
void SorviAppBase::HandleMouseMessage(const WindowEvent& event)
{
    if (hiddenForCrash)
        return;
    lastInputTick = NowMs();
    if (display_)
        display_->SetCursorPosition(event.x, event.y);
    if (display_ && display_->IsSoftwareCursor()) {
        cursorChanged_ = true;  // the drawn cursor follows the mouse
        widgetManager_->MarkAllDirty();
    }
    int x = event.x;
    int y = event.y;
    widgetManager_->WindowToGame(x, y);
    mouseX = x;
    mouseY = y;
    if (!mouseInside) {
        mouseInside = true;
        RefreshCursor();
    }
    PointerState* pointer = widgetManager_->GetMousePointer(x, y);
    if (!pointer)
        return;
    // 99 stands for no button here, because 0 is already the middle one. Left codes are positive
    // and right codes negative, with 2 and -2 for double clicks.
    int pressCode = 99;
    int releaseCode = 99;
    switch (event.message) {
    case WindowMessage::MouseMove:
        if (pointer->captureButtons)
            widgetManager_->MouseDrag(pointer, x, y);
        else
            widgetManager_->MouseMove(pointer, x, y);
        return;
    case WindowMessage::LButtonDown: pressCode = 1; break;
    case WindowMessage::LButtonDblClk: pressCode = 2; break;
    case WindowMessage::RButtonDown: pressCode = -1; break;
    case WindowMessage::RButtonDblClk: pressCode = -2; break;
    case WindowMessage::MButtonDown: pressCode = 0; break;
    case WindowMessage::LButtonUp: releaseCode = 1; break;
    case WindowMessage::RButtonUp: releaseCode = -1; break;
    case WindowMessage::MButtonUp: releaseCode = 0; break;
    default: return;  // a middle double click is ignored
    }
    if (pressCode != 99) {
        if (inputBlockCount > 0)
            return;
        windowSystem_->CaptureMouse(true);
        widgetManager_->MouseDown(pointer, pressCode, x, y);
        return;
    }
    int bit = releaseCode == 0 ? MouseButton::Middle : releaseCode < 0 ? MouseButton::Right : MouseButton::Left;
    // The released button may still be marked as down at this point, so its bit is masked out. If
    // left and right are both held and left is let go, the right bit remains and the capture is
    // kept until that is released too.
    if ((pointer->buttonsDown & ~bit) == 0)
        windowSystem_->CaptureMouse(false);
    widgetManager_->MouseUp(pointer, x, y, releaseCode);
}

// Handles the built-in shortcuts first, then offers the key to the debug keys and last to
// OnKeyDown. The shortcuts work even while input is blocked, and a key that triggered one still
// travels on.
void SorviAppBase::HandleKeyDown(const WindowEvent& event)
{
    lastInputTick = NowMs();
    int key = event.param;
    bool systemKey = event.message == WindowMessage::SysKeyDown;
    // Switching by key is offered only while neither mode has been found unusable.
    if (systemKey && key == vk::Return && !windowedImpossible && !fullScreenFailed)
        SetWindowedMode(!windowed, false);
    if (ctrlDown && altDown && key == kDebugChordLetter)
        debugKeysEnabled = !debugKeysEnabled;
    else if (systemKey && key == 'C')
        SetCustomCursors(!customCursors);
    if (debugKeysEnabled && OnDebugKey(key))
        return;
    if (inputBlockCount <= 0)
        OnKeyDown(key);
}

void SorviAppBase::HandleSizeMessage(const WindowEvent& event)
{
    // WindowProc sets minimised on arrival, so several Size messages may be waiting by now.
    // Comparing with the state last acted on keeps Mute and Unmute in pairs: if a minimise and a
    // restore both arrive before the first is handled, neither does anything here.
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
    // Returns because the switch to full screen has replaced the window and connected the display
    // itself.
    if (event.param == 2) {
        SetWindowedMode(false, false);
        return;
    }
    // A window the desktop resized keeps the picture letter-boxed in it.
    int drawableWidth = 0, drawableHeight = 0;
    windowSystem_->GetDrawableSize(drawableWidth, drawableHeight);
    if (display_ && !minimised && drawableWidth > 0 && drawableHeight > 0) {
        display_->SetWindowSize(drawableWidth, drawableHeight);
        ConnectDisplayToWidgets();
    }
}

// Runs on each timer tick as well as on enter and leave messages, so a crossing that sent no
// message is noticed by the next tick.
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

void SorviAppBase::ConnectDisplayToWidgets()
{
    if (!display_)
        return;
    widgetManager_->SetScreenImage(display_->GetDrawBuffer());
    // With an empty present rectangle the previous mapping stays in use.
    if (display_->GetPresentRect().width > 0)
        widgetManager_->SetCoordinateMapping(display_->GetPresentRect(), display_->GetDrawArea());
    widgetManager_->MarkAllDirty();
}

// Returns true to swallow the event. A preview swallows all input and never ends through it.
// Otherwise moves and presses are swallowed and may end the saver, while releases go on to the
// queue.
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
        // Counts moves that differ from the starting position, and the count is not reset. The
        // fourth one ends the saver, so a small jolt of the mouse does not.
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
    // Losing the focus ends the saver too, but the event is let through so that hasFocus is still
    // updated.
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
