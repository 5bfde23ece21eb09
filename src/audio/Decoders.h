// Compressed sound formats: Ogg Vorbis effects decoded whole, and the
// streaming decoders music tracks are played from.
#pragma once

#include "audio/FrameSource.h"
#include "audio/SampleBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

// Decodes a whole Ogg Vorbis file, read through the pack layer, into
// 16-bit samples. false when it cannot be opened or is not Vorbis with one
// or two channels.
bool DecodeOggFile(const std::string& name, SampleBuffer& out);

// Streaming decoders over a file held in memory; nullptr when the bytes are
// not that format (or have more than two channels).
std::unique_ptr<FrameSource> OpenOggStream(std::vector<std::uint8_t> bytes);
std::unique_ptr<FrameSource> OpenMp3Stream(std::vector<std::uint8_t> bytes);
std::unique_ptr<FrameSource> OpenModuleStream(const std::vector<std::uint8_t>& bytes);  // 44 100 Hz stereo
std::unique_ptr<FrameSource> OpenSampleStream(std::shared_ptr<const SampleBuffer> sound);

}  // namespace tilvora
