// An output without hardware: it mixes only when asked and keeps every
// frame, so tests hear exactly what was mixed.
#pragma once

#include "platform/AudioDevice.h"

#include <cstdint>
#include <vector>

namespace tilvora {

class NullAudioDevice : public AudioDevice {
public:
    // available = false stands for a machine without any sound output:
    // Open then fails.
    explicit NullAudioDevice(bool available = true) : available_(available) {}

    bool Open(AudioSource& source) override;
    void Close() override;
    bool IsOpen() const override { return source_ != nullptr; }

    // Pulls frames from the source, as a real device would, and appends
    // them to Rendered(). Does nothing while closed.
    void Render(int frames);
    const std::vector<std::int16_t>& Rendered() const { return rendered_; }  // interleaved stereo
    void ClearRendered() { rendered_.clear(); }

private:
    bool available_;
    AudioSource* source_ = nullptr;
    std::vector<std::int16_t> rendered_;
};

}  // namespace tilvora
