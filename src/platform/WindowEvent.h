// The engine's own window messages. The platform layer turns its native
// events into these; nothing above src/platform/ sees a native event.
#pragma once

#include <cstdint>

namespace tilvora {

enum class WindowMessage : std::uint8_t {
    None,
    // Queued by the window procedure and handled one per loop step.
    Move,            // x, y: the window's new position
    Size,            // param: 0 restored, 1 minimised, 2 maximise request
    Close,           // the user asked to close the window
    SysColorChange,
    DisplayChange,
    KeyDown,         // param: virtual-key code
    KeyUp,
    Char,            // param: character code
    SysKeyDown,      // a key pressed with Alt held (or F10)
    SysKeyUp,
    Timer,           // param: timer id
    MouseMove,       // x, y: window coordinates
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    RButtonDblClk,
    MButtonDown,
    MButtonUp,
    MButtonDblClk,
    MouseWheel,      // param: delta, 120 per notch
    ActivateApp,     // param: 1 the application became active, 0 it lost it
    // Handled at once by the window procedure.
    Destroy,
    Enable,          // param: 1 enabled, 0 disabled
    Paint,
    QueryOpen,       // a request to restore from minimised
    EndSession,      // log-off, shutdown or a termination signal
    InstanceNotice,  // another start of the program asks us to come forward
};

struct WindowEvent {
    WindowMessage message = WindowMessage::None;
    int param = 0;
    int x = 0;
    int y = 0;
};

// Virtual-key numbers of the keys the engine names.
namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18;
constexpr int Pause = 19, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35;
constexpr int Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45;
constexpr int Delete = 46, F1 = 112, F2 = 113, F3 = 114, F4 = 115, F8 = 119;
constexpr int F10 = 121, F11 = 122, F12 = 123;
}  // namespace vk

}  // namespace tilvora
