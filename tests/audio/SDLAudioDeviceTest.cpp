// The SDL output: it opens SDL's dummy driver and pulls from its source on
// its own thread, and a machine without any audio driver gets "no sound".
#include "audio/GameAudio.h"
#include "platform/SDLAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tilvora {
namespace {

class CountingSource : public AudioSource {
public:
    void RenderAudio(std::int16_t* out, int frames) override
    {
        for (int i = 0; i < frames * kAudioChannels; ++i)
            out[i] = 0;
        pulled += frames;
    }
    std::atomic<long> pulled{0};
};

// Waits (bounded) until the device has pulled the frames; not a timing test.
bool PullsAtLeast(const CountingSource& source, long frames)
{
    for (int i = 0; i < 500 && source.pulled < frames; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return source.pulled >= frames;
}

TEST(SDLAudioDevice, dummyDriverPullsFromTheSource)
{
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    auto device = CreateSDLAudioDevice();
    CountingSource source;
    ASSERT_TRUE(device->Open(source));
    EXPECT_TRUE(device->IsOpen());
    EXPECT_TRUE(PullsAtLeast(source, 8192));
    device->Close();
    EXPECT_FALSE(device->IsOpen());
    long after = source.pulled;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(source.pulled, after);  // closed means never called again

    ASSERT_TRUE(device->Open(source));  // and it opens again
    EXPECT_TRUE(PullsAtLeast(source, after + 4096));
}

TEST(SDLAudioDevice, noDriverMeansNoSound)
{
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no-such-driver", 1), 0);
    auto device = CreateSDLAudioDevice();
    {
        GameAudio audio(*device, "");
        EXPECT_FALSE(audio.HasDevice());
        audio.PlayEffect(0);
        audio.Update();
    }
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    GameAudio audio(*device, "");
    EXPECT_TRUE(audio.HasDevice());
}

}  // namespace
}  // namespace tilvora
