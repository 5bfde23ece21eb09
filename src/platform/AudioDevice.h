// The sound output: a device that pulls mixed samples from one source.
//
// Engine code sees only this interface. The application picks the backend
// (SDLAudioDevice for the game, NullAudioDevice for tests and for machines
// without sound) and hands it to the audio layer.
#pragma once

#include <cstdint>

namespace tilvora {

constexpr int kAudioSampleRate = 44100;  // frames per second of every output
constexpr int kAudioChannels = 2;        // interleaved left, right

// Fills interleaved stereo 16-bit frames at kAudioSampleRate.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Called by the device, never on the device's real-time callback: the
    // source may take its own locks and decode here.
    virtual void RenderAudio(std::int16_t* out, int frames) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts pulling from source. false: there is no sound output and the
    // game plays silently; nothing is reported.
    virtual bool Open(AudioSource& source) = 0;
    // Stops pulling; once it returns the source is never called again.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

}  // namespace tilvora
