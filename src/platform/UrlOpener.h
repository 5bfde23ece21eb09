// Opens a web link with the desktop's handler (xdg-open), started directly
// with an argument vector, never through a shell.
#pragma once

#include <string>

namespace tilvora {

// false when the handler could not be started or the link is not one
// (empty, or starting with '-', which the handler would take as an option).
bool OpenUrlWithSystem(const std::string& url);

}  // namespace tilvora
