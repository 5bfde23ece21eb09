// A decoder the mixer pulls a music track from, a block at a time. One
// thread at a time uses it: the mixing thread once the track is playing.
#pragma once

#include <cstdint>

namespace tilvora {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int Channels() const = 0;    // 1 or 2
    virtual int SampleRate() const = 0;  // frames per second
    // Reads up to `frames` interleaved signed 16-bit frames. Fewer only at
    // the end of the track; 0 once it has ended.
    virtual int Read(std::int16_t* out, int frames) = 0;
    // Moves to a frame counted from the start; false when it cannot.
    virtual bool SeekFrame(std::int64_t frame) = 0;

    // Tracker modules: they loop by themselves and are addressed by order.
    virtual bool IsModule() const { return false; }
    virtual int OrderCount() const { return 0; }
    virtual bool SeekOrder(int /*order*/) { return false; }
    virtual void SetRepeat(bool /*loopForever*/) {}
    virtual void SetAmplify(double /*amplify*/) {}  // 0..100, 50 = as written
};

}  // namespace tilvora
