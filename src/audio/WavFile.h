// The WAV reader for sounds and for the sound cache, and the cache writer.
//
// Besides "fmt " (PCM only) and "data", the reader knows two chunks of our
// own: "xor " holds one byte every sample byte is XOR-ed with, and "dep "
// names a file and its last-write time; when that file's time has changed
// since, the WAV is out of date and does not load.
#pragma once

#include "audio/SampleBuffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tilvora {

// The last-write time of a named file as FILETIME ticks (100 ns since
// 1601-01-01); 0 when it cannot be opened.
using FileTimeLookup = std::function<std::uint64_t(const std::string& name)>;

// Decodes a whole WAV file held in memory. 8-bit samples become 16-bit.
// false for anything but a complete 8- or 16-bit PCM mono or stereo file,
// and for a "dep " chunk whose file time differs (without a lookup every
// file counts as unopenable, time 0).
bool ReadWav(const std::uint8_t* data, std::size_t size, SampleBuffer& out,
             const FileTimeLookup& fileTime = {});

// A plain 16-bit PCM WAV file of the sound: "RIFF", "WAVE", a 16-byte
// "fmt " chunk and "data".
std::vector<std::uint8_t> WriteWav(const SampleBuffer& sound);

}  // namespace tilvora
