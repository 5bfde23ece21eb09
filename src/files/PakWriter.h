// Writes pack files in the format the pack archive reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilvora {

struct PakWriterEntry {
    std::string name;  // relative, "\\" separators, at most 255 bytes
    std::vector<std::uint8_t> data;
    std::uint64_t fileTime = 0;  // FILETIME ticks
};

// false with a reason in error when a name or size does not fit the format
// or the file cannot be written.
bool WritePack(const std::string& path, const std::vector<PakWriterEntry>& entries, std::string& error);

// Packs every file below folder, names relative to it, sorted, with the
// files' own modification times.
bool PackFolder(const std::string& path, const std::string& folder, std::string& error);

}  // namespace tilvora
