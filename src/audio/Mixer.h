// The mixer: every playing effect and music track summed into one stereo
// output at 44 100 Hz.
//
// Voices belong to their owners (sound instances, music tracks), which
// register them here. The owners change a voice's fields only while holding
// Lock(); the device's pump thread mixes under the same lock, one block at a
// time, so a game-thread call waits at most for one block of mixing.
#pragma once

#include "audio/SampleBuffer.h"
#include "platform/AudioDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tilvora {

class FrameSource;

class MixerVoice {
public:
    virtual ~MixerVoice() = default;
    // Adds `frames` stereo frames (16-bit scale) to accum. Lock is held.
    virtual void MixInto(float* accum, int frames) = 0;
};

class Mixer : public AudioSource {
public:
    static constexpr int kBlockFrames = 1024;  // frames mixed per lock

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::mutex& Lock() { return lock_; }
    // Both take the lock themselves; a removed voice is never mixed again.
    void AddVoice(MixerVoice* voice);
    void RemoveVoice(MixerVoice* voice);

    void RenderAudio(std::int16_t* out, int frames) override;

private:
    std::mutex lock_;
    std::vector<MixerVoice*> voices_;
    std::vector<float> accum_;
};

// One playing copy of a loaded sound. Sounds are read in place from the
// shared buffer, resampled by linear interpolation when `step` is not 1.
class SampleVoice : public MixerVoice {
public:
    std::shared_ptr<const SampleBuffer> sample;
    double position = 0.0;  // in source frames
    double step = 1.0;      // source frames per output frame (rate and pitch)
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    bool playing = false;
    bool looping = false;

    void MixInto(float* accum, int frames) override;
};

// A music track pulled from its decoder through a small buffer.
class StreamVoice : public MixerVoice {
public:
    enum class State { stopped, playing, paused };

    explicit StreamVoice(std::unique_ptr<FrameSource> source);
    ~StreamVoice() override;

    State state = State::stopped;
    bool looping = false;
    float gain = 0.0f;

    FrameSource& Source() { return *source_; }
    // Back to the first frame (a module: its first order). Lock is held.
    void Rewind();
    // Moves to a frame or a module order. Lock is held.
    void SeekFrame(std::int64_t frame);
    void SeekOrder(int order);
    // Starts playing from where the track is; a track that had played to
    // its end starts over. Lock is held.
    void Play();
    bool HasEnded() const { return ended_; }

    void MixInto(float* accum, int frames) override;

private:
    bool refill();
    void dropBuffer();

    std::unique_ptr<FrameSource> source_;
    int channels_;
    double step_;
    std::vector<std::int16_t> buffer_;  // frame 0 may be the last frame of the previous block
    int bufferFrames_ = 0;
    double position_ = 0.0;  // in buffer frames
    bool ended_ = false;
};

}  // namespace tilvora
