// The SDL2 sound output.
//
// SDL calls its audio callback on a real-time thread. That callback only
// copies already-mixed frames out of a small ring buffer, under a lock held
// for that copy alone; it never allocates, decodes or waits for the mixer.
// A pump thread of our own keeps the ring filled about 46 ms ahead by
// pulling from the source, which is free to lock, decode and allocate.
#include "platform/SDLAudioDevice.h"

#include "platform/CrashSignals.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace tilvora {

namespace {

constexpr int kDeviceBufferFrames = 1024;  // what SDL asks for per callback
// Room for what the pump keeps ahead; deliberately not a multiple of the
// block sizes, so the wrap at the end of the ring is taken all the time
// rather than only after an underrun.
constexpr int kRingFrames = 3000;
constexpr int kAheadFrames = 2048;         // how far the pump stays ahead
constexpr int kPumpChunkFrames = 1024;     // frames mixed per pull: one callback's worth

class SDLAudioDevice : public AudioDevice {
public:
    SDLAudioDevice() : ring_(static_cast<std::size_t>(kRingFrames) * kAudioChannels) {}
    ~SDLAudioDevice() override { Close(); }

    bool Open(AudioSource& source) override;
    void Close() override;
    bool IsOpen() const override { return device_ != 0; }

private:
    static void callback(void* user, Uint8* stream, int bytes);
    void copyOut(std::int16_t* out, int frames);
    void pump();

    AudioSource* source_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    bool subsystemStarted_ = false;

    std::mutex ringLock_;
    std::condition_variable ringSpace_;
    std::vector<std::int16_t> ring_;
    int readFrame_ = 0;   // next frame the callback takes
    int filled_ = 0;      // frames waiting in the ring
    std::atomic<bool> stopping_{false};
    std::thread pumpThread_;
};

bool SDLAudioDevice::Open(AudioSource& source)
{
    if (device_ != 0)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    subsystemStarted_ = true;

    SDL_AudioSpec wanted {};
    wanted.freq = kAudioSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kAudioChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &SDLAudioDevice::callback;
    wanted.userdata = this;
    SDL_AudioSpec granted {};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);  // no format changes allowed
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
        return false;
    }

    source_ = &source;
    readFrame_ = 0;
    filled_ = 0;
    stopping_ = false;
    pumpThread_ = std::thread(&SDLAudioDevice::pump, this);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SDLAudioDevice::Close()
{
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback
        device_ = 0;
    }
    if (pumpThread_.joinable()) {
        stopping_ = true;
        ringSpace_.notify_all();
        pumpThread_.join();
    }
    source_ = nullptr;
    if (subsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

void SDLAudioDevice::callback(void* user, Uint8* stream, int bytes)
{
    auto* self = static_cast<SDLAudioDevice*>(user);
    // SDL starts this thread; it gets its crash stack on the first callback.
    PrepareThreadForCrashes();
    if (IsSilencedForCrash()) {
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        return;
    }
    int frames = bytes / static_cast<int>(sizeof(std::int16_t) * kAudioChannels);
    self->copyOut(reinterpret_cast<std::int16_t*>(stream), frames);
}

void SDLAudioDevice::copyOut(std::int16_t* out, int frames)
{
    int copied = 0;
    {
        std::lock_guard<std::mutex> guard(ringLock_);
        while (copied < frames && filled_ > 0) {
            int run = std::min({frames - copied, filled_, kRingFrames - readFrame_});
            std::memcpy(out + copied * kAudioChannels, ring_.data() + readFrame_ * kAudioChannels,
                        static_cast<std::size_t>(run) * kAudioChannels * sizeof(std::int16_t));
            copied += run;
            filled_ -= run;
            readFrame_ = (readFrame_ + run) % kRingFrames;
        }
    }
    if (copied < frames)  // the pump fell behind: silence rather than a stall
        std::memset(out + copied * kAudioChannels, 0,
                    static_cast<std::size_t>(frames - copied) * kAudioChannels * sizeof(std::int16_t));
    ringSpace_.notify_one();
}

void SDLAudioDevice::pump()
{
    PrepareThreadForCrashes();
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kPumpChunkFrames) * kAudioChannels);
    while (!stopping_) {
        int room = 0;
        {
            std::unique_lock<std::mutex> lock(ringLock_);
            // Woken by every callback that makes room; the time-out is
            // only a safety net, not a poll.
            ringSpace_.wait_for(lock, std::chrono::milliseconds(100),
                                [this] { return stopping_ || filled_ < kAheadFrames; });
            if (stopping_)
                break;
            room = kAheadFrames - filled_;
        }
        if (room <= 0)
            continue;
        int frames = std::min(room, kPumpChunkFrames);
        source_->RenderAudio(chunk.data(), frames);

        std::lock_guard<std::mutex> guard(ringLock_);
        int writeFrame = (readFrame_ + filled_) % kRingFrames;
        for (int done = 0; done < frames;) {
            int run = std::min(frames - done, kRingFrames - writeFrame);
            std::memcpy(ring_.data() + writeFrame * kAudioChannels, chunk.data() + done * kAudioChannels,
                        static_cast<std::size_t>(run) * kAudioChannels * sizeof(std::int16_t));
            done += run;
            writeFrame = (writeFrame + run) % kRingFrames;
        }
        filled_ += frames;
    }
}

}  // namespace

std::unique_ptr<AudioDevice> CreateSDLAudioDevice()
{
    return std::make_unique<SDLAudioDevice>();
}

}  // namespace tilvora
