// Where the program and its per-user data live, and small writes there.
#pragma once

#include <string>

namespace tilvora {

// The per-user data folder for one product, with a trailing "/":
// $XDG_DATA_HOME (when absolute) or ~/.local/share, then company/product.
// "AppData/" (relative) when no home folder can be found. Not created here.
std::string UserDataFolder(const std::string& company, const std::string& product);

// The running executable; empty when unknown.
std::string ExecutablePath();
// Its folder, without a trailing "/"; empty when unknown.
std::string ExecutableFolder();

// Appends text to a file (created 0600 when missing); truncate empties it first.
bool AppendToFile(const std::string& path, const std::string& text, bool truncate);

// One line of diagnostic output (the developer's log), on standard error.
void DebugOutput(const std::string& text);

}  // namespace tilvora
