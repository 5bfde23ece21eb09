// A decoded sound held in memory, shared by every instance that plays it.
#pragma once

#include <cstdint>
#include <vector>

namespace tilvora {

struct SampleBuffer {
    int channels = 1;        // 1 or 2
    int sampleRate = 22050;  // frames per second
    std::vector<std::int16_t> samples;  // interleaved, signed 16-bit

    std::int64_t Frames() const
    {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

}  // namespace tilvora
