// The versions of the sound decoding libraries, for the crash report.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tilvora {

// (library, version) pairs: Vorbis, mpg123 and OpenMPT.
std::vector<std::pair<std::string, std::string>> DecoderLibraryVersions();

}  // namespace tilvora
