// The game's sound output over SDL2: 44 100 Hz, stereo, signed 16-bit.
#pragma once

#include "platform/AudioDevice.h"

#include <memory>

namespace tilvora {

// A device that opens SDL's default output. When SDL has no audio driver or
// no device, Open fails quietly and the game runs without sound.
std::unique_ptr<AudioDevice> CreateSDLAudioDevice();

}  // namespace tilvora
