// The SDL output: it opens SDL's dummy driver and pulls from its source on
// its own thread, and a machine without any audio driver gets "no sound".
#include "audio/GameAudio.h"
#include "platform/SDLAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Frames numbered 1, 2, ... 30000, 1, ...; the right side is the negated left.
class NumberedSource : public AudioSource {
public:
    void RenderAudio(std::int16_t* out, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            out[i * 2] = static_cast<std::int16_t>(next_);
            out[i * 2 + 1] = static_cast<std::int16_t>(-next_);
            next_ = next_ % 30000 + 1;
        }
        pulled += frames;
    }
    std::atomic<long> pulled{0};

private:
    int next_ = 1;
};

// SDL's disk driver writes what the device was given, as fast as it can:
// the pump falls behind at times (silence is written then), so the ring
// buffer is read in uneven pieces. Every frame must still arrive once, in order.
TEST(SDLAudioDevice, framesArriveInOrderThroughTheRing)
{
    const std::string output = (std::filesystem::temp_directory_path() /
                                ("tilvora-disk-audio-" + std::to_string(::getpid()) + ".raw")).string();
    std::filesystem::remove(output);
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "disk", 1), 0);
    ASSERT_EQ(setenv("SDL_DISKAUDIOFILE", output.c_str(), 1), 0);
    ASSERT_EQ(setenv("SDL_DISKAUDIODELAY", "0", 1), 0);
    auto device = CreateSDLAudioDevice();
    NumberedSource source;
    ASSERT_TRUE(device->Open(source));
    for (int i = 0; i < 500 && source.pulled < 100000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device->Close();
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);

    std::ifstream in(output, std::ios::binary);
    std::vector<std::int16_t> written;
    std::int16_t sample;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        written.push_back(sample);
    std::filesystem::remove(output);

    long heard = 0;
    int previous = 0;
    for (std::size_t i = 0; i + 1 < written.size(); i += 2) {
        int left = written[i];
        ASSERT_EQ(written[i + 1], -left) << i;
        if (left == 0)
            continue;  // the pump was behind
        if (previous != 0) {
            ASSERT_EQ(left, previous % 30000 + 1) << "frame " << i / 2;
        }
        previous = left;
        ++heard;
    }
    EXPECT_GT(heard, 50000);
    EXPECT_LE(heard, source.pulled.load());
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
