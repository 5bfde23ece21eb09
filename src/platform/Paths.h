// Where the program and its per-user data live, and writing the data
// folder's files safely.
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

// Writes the whole file through a temporary file in the same folder that is
// then renamed over the old one, so readers never see a torn file. Missing
// folders are created (0700); the file is user-only (0600).
bool SaveFileReplacing(const std::string& path, const std::string& bytes);

// Appends text to a file (created 0600 when missing); truncate empties it first.
bool AppendToFile(const std::string& path, const std::string& text, bool truncate);

// One line of diagnostic output (the developer's log), on standard error.
void DebugOutput(const std::string& text);

}  // namespace tilvora
