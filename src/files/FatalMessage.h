// The application's one route for fatal messages.
//
// Readers and services report problems here; the application installs the
// handler that shows them (a "FATAL ERROR" box, or a line in the
// screen-saver error file). Tests install a handler that captures them.
#pragma once

#include <functional>
#include <string>

namespace tilvora {

using FatalMessageHandler = std::function<void(const std::string& message)>;

// Replaces the handler; an empty handler restores the default, which writes
// the message to standard error. Returns the handler that was installed.
FatalMessageHandler SetFatalMessageHandler(FatalMessageHandler handler);

// Hands the message to the installed handler. Safe from any thread.
void ShowFatalMessage(const std::string& message);

}  // namespace tilvora
