// The AU reader: ".snd" files with 8-bit linear or 8-bit mu-law samples.
#pragma once

#include "audio/SampleBuffer.h"

#include <cstddef>
#include <cstdint>

namespace tilvora {

// Expands one mu-law byte to a 16-bit sample with our own table, which is
// not quite G.711: its loudest codes, 0x80 and 0x00, give +1020 and -1020.
std::int16_t ExpandMuLaw(std::uint8_t code);

// Decodes a whole AU file held in memory: encoding 1 (mu-law) and 2 (8-bit
// signed linear), mono or stereo. false for anything else, and when the
// file holds fewer sample bytes than its header announces.
bool ReadAu(const std::uint8_t* data, std::size_t size, SampleBuffer& out);

}  // namespace tilvora
