// The application's one route for fatal and informational messages.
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

// Errors the program carries on after (a shader that does not compile) go
// the same way to the user, in a box with their own caption instead of the
// fatal one. The default handler writes them to standard error.
using InfoMessageHandler = std::function<void(const std::string& caption, const std::string& text)>;
InfoMessageHandler SetInfoMessageHandler(InfoMessageHandler handler);
void ShowInfoMessage(const std::string& caption, const std::string& text);

}  // namespace tilvora
