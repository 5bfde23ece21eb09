// The mixer: every playing effect and music track summed into one stereo
// output at 44 100 Hz.
//
// Voices belong to their owners (sound instances, music tracks), which
// register them here. The owners change a voice's fields only while holding
// Lock(); the device's pump thread mixes under the same lock, one block at a
// time, so a game-thread call waits at most for one block of mixing.
// Decoding never happens under that lock: before each block, voices that
// decode (music tracks) fill their own buffers ahead of the mix.
#pragma once

#include "audio/SampleBuffer.h"
#include "platform/AudioDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tilvora {

class FrameSource;

class MixerVoice {
public:
    virtual ~MixerVoice() = default;
    // Adds `frames` stereo frames (16-bit scale) to accum. Lock is held.
    virtual void MixInto(float* accum, int frames) = 0;
    // Voices that decode answer true; Prefetch then runs before every block
    // on the mixing thread, without the mixer lock, which it may take briefly.
    // `frames` is the size of the block that follows.
    virtual bool Prefetches() const { return false; }
    virtual void Prefetch(std::mutex& /*mixerLock*/, int /*frames*/) {}
};

class Mixer : public AudioSource {
public:
    static constexpr int kBlockFrames = 1024;  // frames mixed per lock

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::mutex& Lock() { return lock_; }
    // Both take the lock themselves; a removed voice is never mixed again.
    // Removing a voice that prefetches waits for a prefetch in progress.
    void AddVoice(MixerVoice* voice);
    void RemoveVoice(MixerVoice* voice);

    void RenderAudio(std::int16_t* out, int frames) override;

private:
    void prefetch(int frames);

    std::mutex prefetchLock_;  // held while voices decode; taken before lock_
    std::mutex lock_;
    std::vector<MixerVoice*> voices_;
    std::vector<MixerVoice*> prefetching_;  // the voices that decode, a subset of voices_
    std::vector<MixerVoice*> prefetchList_;  // copied under lock_, decoded from without it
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

// A music track. Its decoder runs ahead of the mix into a ring of frames
// (Prefetch, on the mixing thread, without the mixer lock), so a game-thread
// call that takes the lock never waits for a decode. Moving the track
// (rewind, seek, a module's order) and its amplification are requests: they
// are posted under the lock, drop what was decoded ahead, and are carried out
// by the next Prefetch, before the block that plays them.
class StreamVoice : public MixerVoice {
public:
    enum class State { stopped, playing, paused };

    explicit StreamVoice(std::unique_ptr<FrameSource> source);
    ~StreamVoice() override;

    // Lock is held for these fields and for every call below but Prefetch.
    State state = State::stopped;
    bool looping = false;
    float gain = 0.0f;

    bool IsModule() const { return isModule_; }
    int Channels() const { return channels_; }
    // Back to the first frame (a module: its first order).
    void Rewind();
    // Moves to a frame or a module order; an order the module does not
    // have changes nothing.
    void SeekFrame(std::int64_t frame);
    void SeekOrder(int order);
    void SetAmplify(double amplify);  // tracker modules: 0..100, 50 as written
    // Starts playing from where the track is; a track that had played to
    // its end starts over.
    void Play();
    bool HasEnded() const { return ended_; }

    void MixInto(float* accum, int frames) override;
    bool Prefetches() const override { return true; }
    void Prefetch(std::mutex& mixerLock, int frames) override;

private:
    enum class SeekKind { none, frame, order };
    struct Requests {
        SeekKind seek = SeekKind::none;
        std::int64_t target = 0;  // a frame or an order
        std::optional<double> amplify;
    };

    void postSeek(SeekKind kind, std::int64_t target);
    void dropAhead();
    // The decoder's side: only Prefetch calls these, outside the lock.
    void carryOut(const Requests& requests, bool repeat);
    int decodeInto(std::int64_t writeIndex, int frames, bool repeat, bool& sourceEnded);
    const std::int16_t* frameAt(std::int64_t index) const;

    std::unique_ptr<FrameSource> source_;
    const int channels_;
    const bool isModule_;
    const int orderCount_;
    const double step_;  // source frames per output frame

    // Frames decoded ahead. The ring holds frames [readIndex_, writeIndex_)
    // (counted since the track was loaded, stored modulo its size); the
    // decoder writes beyond writeIndex_ without the lock and publishes them
    // under it.
    std::vector<std::int16_t> ring_;
    std::int64_t readIndex_ = 0;
    std::int64_t writeIndex_ = 0;
    double position_ = 0.0;        // in frames past readIndex_
    bool sourceEnded_ = false;     // nothing more follows what is in the ring
    bool ended_ = false;           // played to its end
    std::uint64_t generation_ = 0; // a new request makes a prefetch in progress void
    Requests requests_;

    int repeatApplied_ = -1;       // decoder's side: -1 not yet set, else 0 or 1
};

}  // namespace tilvora
