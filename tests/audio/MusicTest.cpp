// Music channels on the mixer, heard through the null device: loading each
// kind of track, play offsets, fades, pause and resume, volumes.
#include "AudioTestSupport.h"

#include "audio/FrameSource.h"
#include "audio/Mixer.h"
#include "audio/StreamMusicInterface.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tilvora {
namespace {

using test::ConstantSound;
using test::FrameAt;
using test::RenderLast;
using test::ScratchFolder;

// Expected levels are the written sample times this share, the master volume and the track volume.
constexpr double kLimit = StreamMusicInterface::kStreamLimitPercent / 100.0;

// One music interface on its own mixer and null device. The interface uses the mixer, so it is
// declared after it and destroyed before it.
struct Channel {
    ScratchFolder folder;
    NullAudioDevice device;
    Mixer mixer;
    StreamMusicInterface music;

    // The null device is opened either way; hasDevice only changes what the music interface is
    // told.
    explicit Channel(bool hasDevice = true) : music(mixer, hasDevice) { device.Open(mixer); }

    void LoadWav(int id, const std::string& name, const SampleBuffer& sound)
    {
        folder.WriteSound(name, sound);
        // ASSERT leaves just this helper, not the calling test, which runs on after a failed load.
        ASSERT_TRUE(music.LoadMusic(id, name)) << name;
    }
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            music.Update();
    }
};

// A decoder that stops in its first read until the test lets it go on.
class GatedSource : public FrameSource {
public:
    int Channels() const override { return 1; }
    int SampleRate() const override { return 44100; }
    int Read(std::int16_t* out, int frames) override
    {
        std::unique_lock<std::mutex> guard(lock_);
        // Announces the read, then waits. Waiting gives up lock_, so WaitUntilReading and Release
        // can get in. Once released_ is set it stays set, and later reads pass straight through.
        entered_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return released_; });
        std::fill(out, out + frames, std::int16_t(1000));
        return frames;
    }
    bool SeekFrame(std::int64_t) override { return true; }

    void WaitUntilReading()
    {
        std::unique_lock<std::mutex> guard(lock_);
        // The condition is a stored flag, so this returns at once if the read began before the
        // call.
        changed_.wait(guard, [this] { return entered_; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

TEST(Mixer, decodingLeavesTheMixerLockFree)
{
    Mixer mixer;
    auto owned = std::make_unique<GatedSource>();
    // Ownership moves into the voice on the next line; this reference stays valid as long as the
    // voice lives.
    GatedSource& source = *owned;
    StreamVoice voice(std::move(owned));
    mixer.AddVoice(&voice);
    {
        // The voice is already known to the mixer, so its fields are changed under the mixer's
        // lock. The scope ends before rendering starts, or the render thread would be kept
        // waiting.
        std::lock_guard<std::mutex> guard(mixer.Lock());
        voice.gain = 1.0f;
        voice.looping = true;
        voice.Play();
    }
    std::vector<std::int16_t> out(static_cast<std::size_t>(Mixer::kBlockFrames) * kAudioChannels);
    std::thread pump([&] { mixer.RenderAudio(out.data(), Mixer::kBlockFrames); });
    // Without this wait the lock might be tried before the decode has begun, and the test would
    // prove nothing.
    source.WaitUntilReading();
    // The game thread's volume and play calls take this lock; a decode in
    // progress must not hold it.
    bool lockFree = mixer.Lock().try_lock();
    if (lockFree)
        mixer.Lock().unlock();
    // The gate must open before the join, since the render thread cannot finish while its read is
    // blocked. That is also why the lock was only tried: a blocking call on a held lock would
    // never get this far.
    source.Release();
    pump.join();
    // The voice is destroyed before the mixer, so it is taken out first and leaves no dangling
    // pointer.
    mixer.RemoveVoice(&voice);
    EXPECT_TRUE(lockFree);
    // The left sample of the last frame, so the whole block was filled; at gain 1 the source's
    // 1000 arrives unchanged.
    EXPECT_EQ(out[2 * (Mixer::kBlockFrames - 1)], 1000);  // and the block was still mixed
}

TEST(MusicBase, doesNothing)
{
    MusicInterface silent;
    // The file is a valid track, so the refusal comes from the base class and not from the data.
    EXPECT_FALSE(silent.LoadMusic(1, test::FixturePath("bell.ogg")));
    silent.PlayMusic(1, 0, false);
    silent.Update();
    EXPECT_FALSE(silent.IsPlaying(1));
}

TEST(StreamMusic, loadsEveryKindOfTrack)
{
    Channel channel;
    // The four loadable files come first and get ids 1 to 4, which the loop at the end of the test
    // relies on.
    const struct { const char* file; bool loads; } cases[] = {
        {"bell.ogg", true}, {"bell.mp3", true}, {"bell.wav", true}, {"tune.mod", true},
        {"garbled.ogg", false}, {"noise.mp3", false}, {"cut.wav", false}, {"cut.mod", false},
        {"bell-float.wav", false}, {"missing.ogg", false},
    };
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        EXPECT_EQ(channel.music.LoadMusic(id, test::FixturePath(c.file)), c.loads) << c.file;
        EXPECT_EQ(channel.music.HasTrack(id), c.loads) << c.file;
        channel.music.PlayMusic(id, 0, true);  // unknown ids are ignored
        EXPECT_EQ(channel.music.IsPlaying(id), c.loads) << c.file;
    }
    // 132300 frames, more than the bell's 6151 and the module's roughly 84700.
    channel.device.Render(3 * 44100);  // every loaded track plays to its end
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(channel.music.IsPlaying(i)) << cases[i - 1].file;
}

TEST(StreamMusic, fileExtensionDecidesTheKind)
{
    Channel channel;
    // A WAV named like a module is handed to the module decoder, which refuses it.
    test::WriteBytes(channel.folder / "track.xm", test::ReadBytes(test::FixturePath("bell.wav")));
    EXPECT_FALSE(channel.music.LoadMusic(1, "track.xm"));
    // Capital letters in the extension must lead to the same decoder as small ones.
    test::WriteBytes(channel.folder / "TUNE.MOD", test::ReadBytes(test::FixturePath("tune.mod")));
    EXPECT_TRUE(channel.music.LoadMusic(2, "TUNE.MOD"));
    test::WriteBytes(channel.folder / "BELL.OGG", test::ReadBytes(test::FixturePath("bell.ogg")));
    EXPECT_TRUE(channel.music.LoadMusic(3, "BELL.OGG"));
}

TEST(StreamMusic, playsAtItsVolumeTimesTheMaster)
{
    Channel channel;
    channel.LoadWav(1, "a.wav", ConstantSound(2, 44100, 10000, -10000, 44100));
    channel.music.PlayMusic(1, 0, false);
    test::Frame heard = RenderLast(channel.device);
    EXPECT_NEAR(heard.left, 10000 * kLimit, 1);
    EXPECT_NEAR(heard.right, -10000 * kLimit, 1);

    // Volumes changed during play are heard in the next rendering, and they multiply: 0.5 * 0.5
    // leaves a quarter of the limit.
    channel.music.SetMasterVolume(0.5);
    EXPECT_NEAR(RenderLast(channel.device).left, 10000 * kLimit * 0.5, 1);
    channel.music.SetTrackVolume(1, 0.5);
    EXPECT_NEAR(RenderLast(channel.device).left, 10000 * kLimit * 0.25, 1);
}

TEST(StreamMusic, maxVolumeLowersAtOnce)
{
    Channel channel;
    channel.LoadWav(1, "a.wav", ConstantSound(1, 44100, 10000, 0, 44100));
    channel.music.PlayMusic(1, 0, false);
    channel.music.SetTrackVolume(1, 0.8);
    // The cap falls below the current 0.8, so the volume drops to 0.5 without waiting for an
    // update.
    channel.music.SetTrackMaxVolume(1, 0.5);
    EXPECT_DOUBLE_EQ(channel.music.TrackVolume(1), 0.5);
    EXPECT_NEAR(RenderLast(channel.device).left, 10000 * kLimit * 0.5, 1);
    channel.music.SetTrackMaxVolume(1, 0.7);  // raising the cap leaves the volume alone
    EXPECT_DOUBLE_EQ(channel.music.TrackVolume(1), 0.5);

    channel.music.PlayMusic(1, 0, false);  // plays at its cap
    EXPECT_NEAR(RenderLast(channel.device).left, 10000 * kLimit * 0.7, 1);
    // The fade in replaces the fade out before an update has run. Five steps of 0.1 from silence
    // would reach only 0.5, so ending at 0.7 shows that it went on from the volume the track had.
    channel.music.FadeOut(1, false, 0.1);
    channel.music.FadeIn(1, -1, 0.1, false);
    channel.Updates(5);
    EXPECT_DOUBLE_EQ(channel.music.TrackVolume(1), 0.7);  // a fade in stops at the cap
}

TEST(StreamMusic, fadeInAndOut)
{
    Channel channel;
    // Ten seconds of sound, so the level can be sampled at several points of the fades.
    channel.LoadWav(1, "a.wav", ConstantSound(1, 44100, 10000, 0, 441000));
    // Each update adds 0.002: 250 updates make 0.5 and 500 make 1.0. The ten after that must not
    // push the volume past 1.
    channel.music.FadeIn(1, 0, 0.002, false);
    EXPECT_TRUE(channel.music.IsPlaying(1));
    EXPECT_EQ(RenderLast(channel.device).left, 0);
    channel.Updates(250);
    EXPECT_NEAR(channel.music.TrackVolume(1), 0.5, 1e-9);
    EXPECT_NEAR(RenderLast(channel.device).left, 10000 * kLimit * 0.5, 1);
    channel.Updates(250);
    EXPECT_DOUBLE_EQ(channel.music.TrackVolume(1), 1.0);
    channel.Updates(10);
    EXPECT_DOUBLE_EQ(channel.music.TrackVolume(1), 1.0);

    channel.music.FadeOut(1, false, 0.01);  // faded to silence but still running
    // 100 steps of 0.01 bring the volume from 1 to exactly 0, with no rounding remainder left.
    channel.Updates(100);
    EXPECT_EQ(channel.music.TrackVolume(1), 0.0);
    EXPECT_TRUE(channel.music.IsPlaying(1));
    EXPECT_EQ(RenderLast(channel.device).left, 0);

    channel.music.SetTrackVolume(1, 0.0);
    channel.music.FadeOut(1, true, 0.01);  // at volume 0 no fade starts, so nothing stops it
    channel.Updates(10);
    EXPECT_TRUE(channel.music.IsPlaying(1));

    // From 0.05 in steps of 0.01 four updates leave 0.01 and the track still runs; the fifth
    // reaches silence and, with the stop flag set, ends it.
    channel.music.SetTrackVolume(1, 0.05);
    channel.music.FadeOut(1, true, 0.01);
    channel.Updates(4);
    EXPECT_TRUE(channel.music.IsPlaying(1));
    channel.Updates(1);
    EXPECT_FALSE(channel.music.IsPlaying(1));
}

TEST(StreamMusic, pauseAndResumeAll)
{
    Channel channel;
    // Each sample holds its own frame number, so a rendered value tells the exact play position.
    channel.LoadWav(1, "ramp.wav", test::RampSound(44100, 30000, 1));
    channel.LoadWav(2, "b.wav", ConstantSound(1, 44100, 1000, 0, 44100));
    channel.music.PlayMusic(1, 0, false);
    channel.music.PlayMusic(2, 0, false);
    // Stopped before the pause, so it must not be counted as paused, nor be started by
    // ResumeAllMusic.
    channel.music.StopMusic(2);
    channel.music.SetMasterVolume(1.0 / kLimit);  // the ramp is heard as it is written
    channel.device.Render(100);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 99).left, 99);

    channel.music.PauseAllMusic();
    EXPECT_TRUE(channel.music.IsPaused(1));
    EXPECT_FALSE(channel.music.IsPlaying(1));
    EXPECT_FALSE(channel.music.IsPaused(2));
    // 500 frames of silence pass here, yet the ramp goes on at 100 afterwards: a paused track does
    // not move forward.
    EXPECT_EQ(RenderLast(channel.device, 500).left, 0);

    channel.music.ResumeAllMusic();  // on from where it was; the stopped track stays stopped
    EXPECT_TRUE(channel.music.IsPlaying(1));
    EXPECT_FALSE(channel.music.IsPlaying(2));
    channel.device.ClearRendered();
    channel.device.Render(10);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 0).left, 100);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 9).left, 109);

    channel.music.PauseMusic(1);
    channel.music.ResumeMusic(2);  // a single resume plays a stopped track on from its place
    EXPECT_TRUE(channel.music.IsPlaying(2));
    EXPECT_FALSE(channel.music.IsPlaying(1));
}

TEST(StreamMusic, playOffsetsAndLooping)
{
    Channel channel;
    channel.LoadWav(1, "ramp.wav", test::RampSound(44100, 3000, 1));
    channel.music.SetMasterVolume(1.0 / kLimit);

    channel.music.PlayMusic(1, 4000, true);  // a byte position: frame 2000 of a mono 16-bit track
    channel.device.Render(3);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 0).left, 2000);
    // 1000 frames remain after frame 2000, so 3 + 1100 frames run past the end.
    channel.device.Render(1100);
    EXPECT_FALSE(channel.music.IsPlaying(1));  // played once to its end

    channel.music.PlayMusic(1, 0, false);  // looping from the start
    channel.device.ClearRendered();
    // 100 frames more than the track holds: the first frame must follow the last without a gap,
    // and the position ends up at 100, where the fade in below picks it up.
    channel.device.Render(3100);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 0).left, 0);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 2999).left, 2999);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 3000).left, 0);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 3099).left, 99);

    channel.music.FadeIn(1, -1, 0.5, false);  // -1 goes on where it is
    channel.device.ClearRendered();
    channel.device.Render(1);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 0).left, 100);
    channel.music.FadeIn(1, 0, 0.5, false);  // 0 starts over
    channel.device.ClearRendered();
    channel.device.Render(1);
    EXPECT_EQ(FrameAt(channel.device.Rendered(), 0).left, 0);
}

TEST(StreamMusic, moduleStartsAtTheGivenOrder)
{
    Channel channel;
    ASSERT_TRUE(channel.music.LoadMusic(1, test::FixturePath("tune.mod")));
    // Renders a fresh stretch and counts sign changes on the left channel, as a measure of pitch
    // that does not depend on the volume.
    auto crossings = [&](int frames) {
        channel.device.ClearRendered();
        channel.device.Render(frames);
        int count = 0;
        const auto& out = channel.device.Rendered();
        for (std::size_t i = 2; i < out.size(); i += 2)
            count += (out[i - 2] < 0) != (out[i] < 0);
        return count;
    };
    channel.music.PlayMusic(1, 0, false);
    int low = crossings(20000);
    // For a module the offset is an order number, not a byte position; order 1 sounds an octave
    // higher and gives twice the crossings.
    channel.music.PlayMusic(1, 1, false);
    int high = crossings(20000);
    EXPECT_GT(low, 20);
    EXPECT_NEAR(static_cast<double>(high) / low, 2.0, 0.2);

    // A fade-in with offset -1 plays a module from its start, wherever it was
    // (a stream goes on where it is instead).
    channel.music.PlayMusic(1, 1, false);
    // Moves into the higher order first, so that a count near that of order 0 can only come from
    // starting over.
    channel.device.Render(5000);
    channel.music.FadeIn(1, -1, 0.5, false);
    EXPECT_NEAR(static_cast<double>(crossings(20000)) / low, 1.0, 0.1);
    channel.music.SetAmplify(1, 0.0);
    // Looks at the level after 4000 frames and allows a small remainder instead of exact silence.
    EXPECT_LT(std::abs(RenderLast(channel.device, 4000).left), 5);
}

TEST(StreamMusic, resamplesToTheOutputRate)
{
    Channel channel;
    channel.LoadWav(1, "slow.wav", test::RampSound(22050, 3000, 10));
    channel.music.SetMasterVolume(1.0 / kLimit);
    channel.music.PlayMusic(1, 0, true);
    // 3000 frames at 22050 Hz become 6000 at 44100 Hz; ten more take the track past its end.
    channel.device.Render(6010);
    // The ramp rises by 10 per source frame, so by 5 per output frame: frame 1 lies halfway
    // between 0 and 10. Frame 5997 gives 29985, just below the last sample, 29990.
    for (int i : {0, 1, 2, 3, 1001, 2500, 5997})
        EXPECT_NEAR(FrameAt(channel.device.Rendered(), i).left, i * 5, 1) << i;
    EXPECT_FALSE(channel.music.IsPlaying(1));
}

TEST(StreamMusic, unloadAndReplace)
{
    Channel channel;
    channel.LoadWav(1, "a.wav", ConstantSound(1, 44100, 1000, 0, 44100));
    channel.music.PlayMusic(1, 0, false);
    channel.LoadWav(1, "b.wav", ConstantSound(1, 44100, 2000, 0, 44100));  // the same id again
    // Loading over an id ends the play of the old track; the new one stays silent until it is
    // started itself.
    EXPECT_FALSE(channel.music.IsPlaying(1));
    EXPECT_EQ(RenderLast(channel.device).left, 0);
    channel.music.PlayMusic(1, 0, false);
    EXPECT_NEAR(RenderLast(channel.device).left, 2000 * kLimit, 1);
    // Unloaded while it is playing: the voice must leave the mixer along with the track.
    channel.music.UnloadMusic(1);
    EXPECT_FALSE(channel.music.HasTrack(1));
    EXPECT_EQ(RenderLast(channel.device).left, 0);
}

TEST(StreamMusic, withoutADeviceNothingPlays)
{
    Channel channel(false);
    channel.LoadWav(1, "a.wav", ConstantSound(1, 44100, 1000, 0, 44100));
    channel.music.FadeIn(1, 0, 0.1, true);
    // Twenty steps of 0.1 would make 2.0; the volume stops at 1.0, so fades are worked out even
    // when nothing can play.
    channel.Updates(20);
    EXPECT_DOUBLE_EQ(channel.music.TrackVolume(1), 1.0);
    EXPECT_FALSE(channel.music.IsPlaying(1));  // so no script waits for it
    channel.music.ResumeAllMusic();
    EXPECT_FALSE(channel.music.IsPlaying(1));
}

}  // namespace
}  // namespace tilvora
