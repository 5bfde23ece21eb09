// The application's sound service: effects, voice, ambience and music
// volumes with mute, the cross-fade, and running without any device.
#include "AudioTestSupport.h"

#include "audio/GameAudio.h"
#include "audio/VolumeLaw.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace tilvora {
namespace {

using test::ConstantSound;
using test::RenderLast;

// The share of full scale that a stream reaches at volume 1; effects are not scaled by it.
constexpr double kLimit = StreamMusicInterface::kStreamLimitPercent / 100.0;

// Puts one effect and the tracks on a null device. Since audio refers to device, the device is
// declared first and destroyed after it.
struct Game {
    test::ScratchFolder folder;
    NullAudioDevice device;
    GameAudio audio;

    explicit Game(bool available = true)
        : device(available), audio(device, folder / "data", [] { return std::int64_t(0); })
    {
        // The sounds last 88200 frames, two seconds. The effect is mono and heard on both sides,
        // while left.wav and right.wav each fill one side, so a single rendered frame tells which
        // track is playing.
        folder.WriteSound("fx.wav", ConstantSound(1, 44100, 10000, 0, 88200));
        folder.WriteSound("left.wav", ConstantSound(2, 44100, 10000, 0, 88200));
        folder.WriteSound("right.wav", ConstantSound(2, 44100, 0, 10000, 88200));
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(audio.Sounds().LoadSound(kEffect, "fx"));
        audio.MusicChannel().LoadMusic(kOld, "left.wav");
        audio.MusicChannel().LoadMusic(kNew, "right.wav");
        audio.VoiceChannel().LoadMusic(kVoice, "left.wav");
        audio.AmbienceChannel().LoadMusic(kAmbience, "right.wav");
    }
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            audio.Update();
    }

    // Equal numbers do not clash: effects, music, voice and ambience each keep their own ids.
    static constexpr int kEffect = 1, kOld = 1, kNew = 2, kVoice = 1, kAmbience = 1;
};

double EffectAt(double volume)
{
    // Hundredths of a decibel become an amplitude factor by dividing by 100 and then by 20. For
    // example, -600 is -6 dB, a factor of about 0.501, so 10000 becomes about 5012.
    return 10000.0 * std::pow(10.0, VolumeToHundredthsDb(volume) / 2000.0);
}

TEST(GameAudio, crossFadeMusic)
{
    Game game;
    game.audio.SetMusicVolume(1.0);
    StreamMusicInterface& music = game.audio.MusicChannel();
    music.PlayMusic(Game::kOld, 0, false);
    game.audio.CrossFadeMusic(Game::kNew);
    // The old track loses 0.004 per update and the new one gains 0.002, so after 125 updates they
    // stand at 0.5 and 0.25.
    game.Updates(125);
    test::Frame half = RenderLast(game.device);
    EXPECT_NEAR(half.left, 10000 * kLimit * 0.5, 1);
    EXPECT_NEAR(half.right, 10000 * kLimit * 0.25, 1);

    game.Updates(125);  // 250: the old track is silent and stopped
    EXPECT_EQ(music.TrackVolume(Game::kOld), 0.0);
    EXPECT_FALSE(music.IsPlaying(Game::kOld));
    EXPECT_NEAR(music.TrackVolume(Game::kNew), 0.5, 1e-9);
    // Only the old track sounds on the left, so exact silence there shows that it has gone.
    EXPECT_EQ(RenderLast(game.device).left, 0);

    game.Updates(250);  // 500: the new track at full
    EXPECT_DOUBLE_EQ(music.TrackVolume(Game::kNew), 1.0);
    EXPECT_NEAR(RenderLast(game.device).right, 10000 * kLimit, 1);
}

TEST(GameAudio, channelsFollowTheirVolumes)
{
    Game game;
    // Music is turned down to show that voice and ambience follow their own volumes.
    game.audio.SetMusicVolume(0.0);
    game.audio.SetVoiceVolume(0.5);
    game.audio.SetAmbienceVolume(0.25);
    game.audio.PlayVoice(Game::kVoice);        // left
    game.audio.PlayAmbience(Game::kAmbience);  // right
    test::Frame heard = RenderLast(game.device);
    EXPECT_NEAR(heard.left, 10000 * kLimit * 0.5, 1);
    EXPECT_NEAR(heard.right, 10000 * kLimit * 0.25, 1);

    // Longer than the 88200 frames of either sound, so the voice reaches its end and the ambience
    // must have started over to be still playing.
    game.device.Render(100000);  // the voice plays once, the ambience loops
    EXPECT_FALSE(game.audio.VoiceChannel().IsPlaying(Game::kVoice));
    EXPECT_TRUE(game.audio.AmbienceChannel().IsPlaying(Game::kAmbience));
}

TEST(GameAudio, effectsPlayOnceAtTheEffectsVolume)
{
    Game game;
    EXPECT_NEAR(RenderLast(game.device).left, 0, 0);
    game.audio.PlayEffect(Game::kEffect);
    EXPECT_NEAR(RenderLast(game.device).left, EffectAt(GameAudio::kDefaultVolume), 1.0);
    // Clears the first effect, so the next level measured comes from one instance alone.
    game.audio.Sounds().StopAllInstances();
    game.audio.SetEffectsVolume(0.5);
    game.audio.PlayEffect(Game::kEffect, 10000);  // all the way right
    test::Frame heard = RenderLast(game.device);
    EXPECT_EQ(heard.left, 0);
    EXPECT_NEAR(heard.right, EffectAt(0.5), 1.0);
    game.audio.Sounds().StopAllInstances();
    game.audio.PlaySound(Game::kEffect);
    EXPECT_NEAR(RenderLast(game.device).left, EffectAt(0.5), 1.0);
}

TEST(GameAudio, muteNestsAndPausesMusic)
{
    Game game;
    game.audio.SetMusicVolume(1.0);
    game.audio.SetEffectsVolume(1.0);
    game.audio.MusicChannel().PlayMusic(Game::kOld, 0, false);
    game.audio.Sounds().NewInstance(Game::kEffect)->Play(true, false);
    game.audio.AmbienceChannel().PlayMusic(Game::kAmbience, 0, false);
    game.audio.AmbienceChannel().StopMusic(Game::kAmbience);  // stopped before muting

    game.audio.Mute();
    // Muted twice, so it takes two calls of Unmute before anything is heard again.
    game.audio.Mute();
    EXPECT_TRUE(game.audio.IsMuted());
    EXPECT_TRUE(game.audio.MusicChannel().IsPaused(Game::kOld));
    test::Frame muted = RenderLast(game.device);
    EXPECT_EQ(muted.left, 0);
    EXPECT_EQ(muted.right, 0);
    // The volume set while muted must show up after the last Unmute, where the effect is expected
    // at 0.5 and not at the earlier 1.0.
    game.audio.SetEffectsVolume(0.5);  // remembered, not heard
    EXPECT_EQ(RenderLast(game.device).left, 0);

    game.audio.Unmute();
    EXPECT_TRUE(game.audio.IsMuted());
    EXPECT_EQ(RenderLast(game.device).left, 0);
    game.audio.Unmute();
    EXPECT_FALSE(game.audio.IsMuted());
    EXPECT_TRUE(game.audio.MusicChannel().IsPlaying(Game::kOld));
    // Unmuting brings back what the mute paused, not a track that was already stopped.
    EXPECT_FALSE(game.audio.AmbienceChannel().IsPlaying(Game::kAmbience));
    test::Frame back = RenderLast(game.device);
    // The left side carries the music and the centred effect added together; the right side has
    // the effect alone.
    EXPECT_NEAR(back.left, 10000 * kLimit + EffectAt(0.5), 1.0);
    EXPECT_NEAR(back.right, EffectAt(0.5), 1.0);  // the stopped ambience adds nothing
    game.audio.Unmute();  // not below zero: the next mute silences again
    game.audio.Mute();
    EXPECT_EQ(RenderLast(game.device).left, 0);
}

TEST(GameAudio, musicChannelPauseAndResume)
{
    Game game;
    game.audio.MusicChannel().PlayMusic(Game::kOld, 0, false);
    game.audio.PauseMusicChannel();
    EXPECT_EQ(RenderLast(game.device).left, 0);
    // Set while the channel is paused; the level after resuming must already reflect it.
    game.audio.SetMusicVolume(0.5);
    game.audio.ResumeMusicChannel();
    EXPECT_NEAR(RenderLast(game.device).left, 10000 * kLimit * 0.5, 1);
    game.audio.StopAllMusic();
    EXPECT_FALSE(game.audio.MusicChannel().IsPlaying(Game::kOld));
}

TEST(GameAudio, volumesMayBeReappliedFromTheLoadingThread)
{
    Game game;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; !done; ++i) {
            // Runs through the volumes 0.0 to 0.9 again and again while the main thread starts,
            // stops and renders effects.
            game.audio.SetEffectsVolume((i % 10) / 10.0);
            game.audio.ApplyVolumes();
        }
    });
    // No ASSERT in this loop: returning while the thread is still joinable would end the process.
    for (int i = 0; i < 2000; ++i) {
        game.audio.PlayEffect(Game::kEffect);
        // Stopping now and then keeps the instances from piling up over 2000 plays.
        if (i % 7 == 0)
            game.audio.Sounds().StopAllInstances();
        game.device.Render(16);
    }
    done = true;
    loader.join();
    // Set after the join, so no late call of the loader can change it and the final level is
    // exactly 10000.
    game.audio.SetEffectsVolume(1.0);
    game.audio.Sounds().StopAllInstances();
    game.audio.PlayEffect(Game::kEffect);
    EXPECT_EQ(RenderLast(game.device).left, 10000);
}

TEST(GameAudio, runsWithoutAnyDevice)
{
    Game game(false);
    EXPECT_FALSE(game.audio.HasDevice());
    EXPECT_FALSE(game.audio.Sounds().IsReady());
    game.audio.PlayEffect(Game::kEffect);
    game.audio.PlaySound(Game::kEffect);
    game.audio.Player().StartLoop(Game::kEffect, 0.1);
    game.audio.CrossFadeMusic(Game::kNew);
    game.audio.PlayVoice(Game::kVoice);
    game.audio.Mute();
    // More than the 500 updates a cross-fade takes. Volumes go on moving without a device and
    // while muted, so the new track still arrives at 1.0.
    game.Updates(600);
    game.audio.Unmute();
    // Nothing may claim to be playing without a device, or code waiting for the end of a sound
    // would wait forever.
    EXPECT_FALSE(game.audio.VoiceChannel().IsPlaying(Game::kVoice));
    EXPECT_FALSE(game.audio.MusicChannel().IsPlaying(Game::kNew));
    EXPECT_DOUBLE_EQ(game.audio.MusicChannel().TrackVolume(Game::kNew), 1.0);
    game.device.Render(100);
    EXPECT_TRUE(game.device.Rendered().empty());
}

}  // namespace
}  // namespace tilvora
