// The SDL2 window system: one window with an OpenGL 3.3 context for the
// GPU device, SDL events translated into the engine's window messages.
#include "platform/WindowSystem.h"

#include "platform/TextEncoding.h"
#include "platform/gl/GLGpuDevice.h"
#include "platform/sdl/SDLCursors.h"

#include "platform/sdl/SDLNativeWindow.h"

#include <SDL.h>

#include <thread>


namespace tilvora {

namespace {

// Runs one SDL window with its OpenGL context and turns SDL's event queue into the engine's
// messages. Start brings up the video subsystem, CreateMainWindow makes the window and then its
// context, and CreateGpuDevice needs both. PollEvent passes each native event through translate;
// typed text is parked in pendingText_ and handed out one Char message at a time before the queue
// is read further. Window calls do nothing or report an empty result while there is no window.
// Cursors are made on first use and released before the video subsystem shuts down.
int VirtualKeyFromSDL(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return vk::F1 + (key - SDLK_F1);
    // SDL numbers keypad 1 to 9 in sequence with 0 after the 9, so 0 has its own entry in the
    // table. Keypad 5 gives 97 + 4 = 101.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 97 + (key - SDLK_KP_1);
    struct Pair { SDL_Keycode sdl; int vk; };
    // Left and right modifiers share one code, as do both Enter keys, so the receiver cannot tell
    // them apart.
    static const Pair pairs[] = {
        {SDLK_BACKSPACE, vk::Back}, {SDLK_TAB, vk::Tab}, {SDLK_RETURN, vk::Return},
        {SDLK_KP_ENTER, vk::Return}, {SDLK_LSHIFT, vk::Shift}, {SDLK_RSHIFT, vk::Shift},
        {SDLK_LCTRL, vk::Control}, {SDLK_RCTRL, vk::Control}, {SDLK_LALT, vk::Menu},
        {SDLK_RALT, vk::Menu}, {SDLK_PAUSE, vk::Pause}, {SDLK_CAPSLOCK, 20},
        {SDLK_ESCAPE, vk::Escape}, {SDLK_SPACE, vk::Space}, {SDLK_PAGEUP, vk::Prior},
        {SDLK_PAGEDOWN, vk::Next}, {SDLK_END, vk::End}, {SDLK_HOME, vk::Home},
        {SDLK_LEFT, vk::Left}, {SDLK_UP, vk::Up}, {SDLK_RIGHT, vk::Right},
        {SDLK_DOWN, vk::Down}, {SDLK_INSERT, vk::Insert}, {SDLK_DELETE, vk::Delete},
        {SDLK_KP_0, 96}, {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
        {SDLK_KP_MINUS, 109}, {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},
        {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187}, {SDLK_COMMA, 188}, {SDLK_MINUS, 189},
        {SDLK_PERIOD, 190}, {SDLK_SLASH, 191}, {SDLK_BACKQUOTE, 192},
        {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221},
        {SDLK_QUOTE, 222},
    };
    for (const Pair& pair : pairs)
        if (pair.sdl == key)
            return pair.vk;
    // Zero means no matching key, and translate then drops the event.
    return 0;
}

class SDLWindowSystem final : public WindowSystem {
public:
    // The order matters: cursors, context and window all belong to the video subsystem, which must
    // be quit last.
    ~SDLWindowSystem() override
    {
        cursors_.reset();
        DestroyMainWindow();
        if (started_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Start() override
    {
        // A repeated call must not initialise again, since the destructor quits the subsystem only
        // once.
        if (started_)
            return true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            lastError_ = SDL_GetError();
            return false;
        }
        // Keeps a full-screen window from minimising itself when it loses the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // A click that activates the window is a click in the game too.
        // Without this, X11 drops a press read within 10 ms of the focus
        // event, as happens to a click made while the game was starting:
        // both wait in the queue and are read together.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        started_ = true;
        return true;
    }

    std::string LastError() const override { return lastError_; }

    // Gives the desktop's mode for the display that holds the window, or the first display without
    // one. On failure the arguments are left untouched.
    bool GetScreenSize(int& width, int& height) override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(displayIndex(), &mode) != 0)
            return false;
        width = mode.w;
        height = mode.h;
        return true;
    }

    // The usable bounds leave out the space that the desktop reserves for panels and docks.
    bool GetWorkArea(ScreenRect& area) override
    {
        SDL_Rect rect;
        if (SDL_GetDisplayUsableBounds(displayIndex(), &rect) != 0)
            return false;
        area = {rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    // Replaces any window that exists. On failure lastError_ is set and neither a window nor a
    // context remains.
    bool CreateMainWindow(const WindowOptions& options) override
    {
        DestroyMainWindow();
        // SDL applies the context attributes when it creates an OpenGL window, so they have to be
        // requested before that.
        gl::RequestContextAttributes();
        Uint32 flags = SDL_WINDOW_OPENGL | (options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        // Takes the desktop's own resolution rather than switching the display mode.
        if (options.fullScreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        windowThread_ = std::this_thread::get_id();
        window_ = SDL_CreateWindow(Utf8FromText(options.title).c_str(), options.x, options.y, options.width,
                                   options.height, flags);
        if (!window_) {
            lastError_ = SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            // The message is copied before the window is destroyed, as further SDL calls may
            // overwrite it.
            lastError_ = SDL_GetError();
            DestroyMainWindow();
            return false;
        }
        // Not every driver can change the swap interval (Xvfb cannot); then
        // presenting simply does not wait.
        SDL_GL_SetSwapInterval(options.waitForVSync ? 1 : 0);
        return true;
    }

    // Can be called at any time, also twice, because the pointers are cleared. The context goes
    // before the window it was made for.
    void DestroyMainWindow() override
    {
        if (context_)
            SDL_GL_DeleteContext(context_);
        if (window_)
            SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
    }

    bool HasMainWindow() const override { return window_ != nullptr; }

    std::uint64_t NativeWindowHandle() override { return window_ ? X11WindowOf(window_) : 0; }

    FrameBorders GetFrameBorders() override
    {
        FrameBorders borders;
        if (window_)
            SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom,
                                     &borders.right);
        return borders;
    }

    void MoveWindow(int x, int y) override
    {
        if (window_)
            SDL_SetWindowPosition(window_, x, y);
    }

    bool GetWindowPosition(int& x, int& y) override
    {
        if (!window_)
            return false;
        SDL_GetWindowPosition(window_, &x, &y);
        return true;
    }

    void ShowWindow(bool activate) override
    {
        if (!window_)
            return;
        SDL_ShowWindow(window_);
        if (activate)
            SDL_RaiseWindow(window_);
    }

    void HideWindow() override
    {
        if (window_)
            SDL_HideWindow(window_);
    }

    // A minimised window has to be restored first, since raising alone does not bring it back.
    void RaiseWindow() override
    {
        if (!window_)
            return;
        if (IsMinimised())
            SDL_RestoreWindow(window_);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }

    void MinimiseWindow() override
    {
        if (window_)
            SDL_MinimizeWindow(window_);
    }

    bool IsMinimised() override
    {
        return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
    }

    bool HasInputFocus() override
    {
        return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    }

    bool IsMouseInClient() override { return window_ && SDL_GetMouseFocus() == window_; }

    // Returns 0 when the rate is unknown; SDL itself also reports 0 for a display that does not
    // state one.
    int RefreshRate() override
    {
        SDL_DisplayMode mode;
        int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0)
            return 0;
        return mode.refresh_rate;
    }

    // This is the size in pixels, which can be larger than the window's size on a high-density
    // display. Without a window both values are 0.
    void GetDrawableSize(int& width, int& height) override
    {
        width = height = 0;
        if (window_)
            SDL_GL_GetDrawableSize(window_, &width, &height);
    }

    // Returns null on any failure. The context is made current on the calling thread first,
    // because loading the OpenGL functions depends on it.
    std::unique_ptr<GpuDevice> CreateGpuDevice() override
    {
        if (!window_ || !context_ || SDL_GL_MakeCurrent(window_, context_) != 0)
            return nullptr;
        gl::Functions functions;
        if (!functions.Load()) {
            lastError_ = "OpenGL 3.3 functions missing";
            return nullptr;
        }
        // The present callback keeps a copy of this raw pointer, so the device must not present
        // after DestroyMainWindow or a new CreateMainWindow.
        SDL_Window* window = window_;
        auto device = std::make_unique<GLGpuDevice>(functions, [window] { SDL_GL_SwapWindow(window); });
        if (!device->IsValid()) {
            lastError_ = device->TakeError();
            return nullptr;
        }
        return device;
    }

    // Waiting characters go out before the next native event, which keeps typing in order. If one
    // text input holds "hi", this call returns 'h' and the next returns 'i' without touching the
    // queue.
    bool PollEvent(WindowEvent& event) override
    {
        if (nextPendingChar(event))
            return true;
        SDL_Event native;
        while (SDL_PollEvent(&native)) {
            if (translate(native, event))
                return true;
            // Text input makes translate return false but fills pendingText_, so its first
            // character is picked up here. Other untranslated events just continue the loop.
            if (nextPendingChar(event))
                return true;
        }
        return false;
    }

    bool nextPendingChar(WindowEvent& event)
    {
        if (pendingTextPos_ >= pendingText_.size())
            return false;
        // The cast keeps characters from 128 up positive.
        event = {WindowMessage::Char, static_cast<unsigned char>(pendingText_[pendingTextPos_++]), 0, 0};
        return true;
    }

    // Cursors belong to the video subsystem: nothing before Start.
    void ShowCursorKind(int kind) override
    {
        if (!started_)
            return;
        if (!cursors_)
            cursors_ = std::make_unique<SDLCursors>();
        cursors_->ShowKind(kind);
    }

    bool ShowCursorImage(const std::uint32_t* pixels, int width, int height, int hotX, int hotY) override
    {
        if (!started_)
            return false;
        if (!cursors_)
            cursors_ = std::make_unique<SDLCursors>();
        return cursors_->ShowImage(pixels, width, height, hotX, hotY);
    }

    // While captured, mouse events keep coming when the pointer leaves the window, so a drag can
    // be followed to its end.
    void CaptureMouse(bool capture) override
    {
        if (started_)
            SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }

    void ShowMessageBox(const std::string& title, const std::string& text, bool error) override
    {
        Uint32 flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        // Only the window's own thread may use it as the parent.
        SDL_Window* parent = std::this_thread::get_id() == windowThread_ ? window_ : nullptr;
        SDL_ShowSimpleMessageBox(flags, Utf8FromText(title).c_str(), Utf8FromText(text).c_str(), parent);
    }

private:
    // Falls back to the first display when there is no window or SDL cannot tell which display it
    // is on.
    int displayIndex() const
    {
        int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        return index < 0 ? 0 : index;
    }

    // The second field tells the Size messages apart: 0 restored, 1 minimised, 2 maximised. New
    // dimensions come separately as Resized, taken from SIZE_CHANGED because SDL sends that for
    // changes made by the program as well as by the user.
    bool translateWindowEvent(const SDL_WindowEvent& native, WindowEvent& event)
    {
        switch (native.event) {
        case SDL_WINDOWEVENT_MOVED: event = {WindowMessage::Move, 0, native.data1, native.data2}; return true;
        case SDL_WINDOWEVENT_MINIMIZED: event = {WindowMessage::Size, 1, 0, 0}; return true;
        case SDL_WINDOWEVENT_MAXIMIZED: event = {WindowMessage::Size, 2, 0, 0}; return true;
        case SDL_WINDOWEVENT_RESTORED: event = {WindowMessage::Size, 0, 0, 0}; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: event = {WindowMessage::ActivateApp, 1, 0, 0}; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: event = {WindowMessage::ActivateApp, 0, 0, 0}; return true;
        case SDL_WINDOWEVENT_EXPOSED: event = {WindowMessage::Paint, 0, 0, 0}; return true;
        case SDL_WINDOWEVENT_CLOSE: event = {WindowMessage::Close, 0, 0, 0}; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED: event = {WindowMessage::Resized, 0, native.data1, native.data2}; return true;
        case SDL_WINDOWEVENT_ENTER: event = {WindowMessage::MouseEnter, 0, 0, 0}; return true;
        case SDL_WINDOWEVENT_LEAVE: event = {WindowMessage::MouseLeave, 0, 0, 0}; return true;
        default: return false;
        }
    }

    // A double click replaces only the press; its release is an ordinary button-up message. Other
    // buttons give None, which translate drops.
    static WindowMessage buttonMessage(Uint8 button, bool down, bool doubleClick)
    {
        if (button == SDL_BUTTON_LEFT)
            return !down ? WindowMessage::LButtonUp : doubleClick ? WindowMessage::LButtonDblClk : WindowMessage::LButtonDown;
        if (button == SDL_BUTTON_RIGHT)
            return !down ? WindowMessage::RButtonUp : doubleClick ? WindowMessage::RButtonDblClk : WindowMessage::RButtonDown;
        if (button == SDL_BUTTON_MIDDLE)
            return !down ? WindowMessage::MButtonUp : doubleClick ? WindowMessage::MButtonDblClk : WindowMessage::MButtonDown;
        return WindowMessage::None;
    }

    // Returns true when event has been filled in. False means the native event has no message of
    // its own, though it may have left text in pendingText_.
    bool translate(const SDL_Event& native, WindowEvent& event)
    {
        switch (native.type) {
        case SDL_QUIT:
            event = {WindowMessage::EndSession, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT:
            return translateWindowEvent(native.window, event);
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int key = VirtualKeyFromSDL(native.key.keysym.sym);
            if (key == 0)
                return false;
            // Keys pressed with Alt, and F10 even on its own, are sent as system key messages.
            bool alt = (native.key.keysym.mod & KMOD_ALT) != 0 || key == vk::F10;
            bool down = native.type == SDL_KEYDOWN;
            WindowMessage message = alt ? (down ? WindowMessage::SysKeyDown : WindowMessage::SysKeyUp)
                                        : (down ? WindowMessage::KeyDown : WindowMessage::KeyUp);
            event = {message, key, 0, 0};
            // Ctrl with a letter also types its control character (Ctrl+C is
            // 3): text input gives none, and edit fields copy and paste by them.
            const bool ctrl = (native.key.keysym.mod & KMOD_CTRL) != 0;
            // The key message goes out first and the character follows on the next poll: Ctrl+V
            // gives KeyDown 'V', then Char 86 - 65 + 1 = 22. Only the press does this, and not
            // together with Alt.
            if (down && ctrl && !alt && key >= 'A' && key <= 'Z') {
                pendingText_.assign(1, static_cast<char>(key - 'A' + 1));
                pendingTextPos_ = 0;
            }
            return true;
        }
        case SDL_TEXTINPUT:
            // Typed text arrives as UTF-8; characters the 8-bit text cannot
            // hold are dropped here, so widgets only ever see drawable codes.
            pendingText_ = TextFromUtf8(native.text.text, '\0');
            pendingTextPos_ = 0;
            // No message yet: PollEvent takes the characters from pendingText_ one by one.
            return false;
        case SDL_MOUSEMOTION:
            event = {WindowMessage::MouseMove, 0, native.motion.x, native.motion.y};
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = native.type == SDL_MOUSEBUTTONDOWN;
            // Only a count of exactly 2 is a double click, so a third quick click counts as a
            // plain press again.
            WindowMessage message = buttonMessage(native.button.button, down, native.button.clicks == 2);
            if (message == WindowMessage::None)
                return false;
            event = {message, 0, native.button.x, native.button.y};
            return true;
        }
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            // The pointer's position is asked for separately, as it is not taken from the wheel
            // event. Two notches away from the user give 240, one towards the user gives -120.
            SDL_GetMouseState(&x, &y);
            event = {WindowMessage::MouseWheel, native.wheel.y * 120, x, y};
            return true;
        }
        default:
            return false;
        }
    }

    std::unique_ptr<SDLCursors> cursors_;
    bool started_ = false;
    SDL_Window* window_ = nullptr;
    // Matches no running thread until CreateMainWindow sets it, so a message box shown earlier has
    // no parent.
    std::thread::id windowThread_;
    SDL_GLContext context_ = nullptr;
    std::string lastError_;
    std::string pendingText_;  // 8-bit characters of the last text input, one Char message each
    // The next character to hand out. Replacing pendingText_ loses nothing, because PollEvent
    // reads a native event only once the old text is used up.
    std::size_t pendingTextPos_ = 0;
};

}  // namespace

// The caller owns the result and has to call Start before creating a window.
std::unique_ptr<WindowSystem> NewSDLWindowSystem()
{
    return std::make_unique<SDLWindowSystem>();
}

}  // namespace tilvora
