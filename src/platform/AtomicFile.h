// Writing files so that a crash or power loss never leaves a torn file.
#pragma once

#include <string>

namespace tilvora {

// Writes bytes to a new temporary file beside path (user-only access),
// flushes it to the disk and renames it over path. On any failure the old
// file stays as it was and the answer is false.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

// Copies from to a new file to; false when to already exists or anything fails.
bool CopyFileExclusive(const std::string& from, const std::string& to);

}  // namespace tilvora
