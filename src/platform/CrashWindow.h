// The reporter process's side of the desktop: the "Fatal Error!" window,
// the clipboard, hiding the crashed game's window, and the versions of the
// system libraries for the report.
#pragma once

#include <cstdint>
#include <string>

namespace tilvora {

struct CrashWindowTexts {
    std::string title;     // the window's title
    std::string heading;   // the text above the report
    std::string report;    // lines end in CR LF; shown scrollable
    std::string button;    // the button that closes the window
};

// Opens the desktop's video side. False when there is no display to show a
// window on (no X or Wayland display, or a driver without one).
bool OpenCrashDesktop();

// Offers text on the clipboard for as long as this process runs; needs
// OpenCrashDesktop.
void CopyCrashReportToClipboard(const std::string& text);

// Shows the window and returns once the player has closed it (the button,
// Enter, Escape or the window's close box); needs OpenCrashDesktop.
void RunCrashWindow(const CrashWindowTexts& texts);

// Unmaps another process's X11 window (the crashed game's); nothing
// happens without an X display or for handle 0.
void HideForeignWindow(std::uint64_t handle);

// "2.26.5": the SDL library this program runs with.
std::string SDLVersionText();

}  // namespace tilvora
