// The game-level sound player, heard through the null device: the minimum
// gap between plays, reference-counted loops with fades, muted loops.
#include "AudioTestSupport.h"

#include "audio/MixerSoundManager.h"
#include "audio/SoundPlayer.h"
#include "audio/VolumeLaw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tilvora {
namespace {

using test::ConstantSound;
using test::RenderLast;

struct Player {
    test::ScratchFolder folder;
    NullAudioDevice device;
    Mixer mixer;
    MixerSoundManager sounds{mixer, true, folder / "data", [] { return std::int64_t(0); }};
    double effectsVolume = 1.0;
    SoundPlayer player{sounds, [this] { return effectsVolume; }};

    Player()
    {
        device.Open(mixer);
        folder.WriteSound("tone.wav", ConstantSound(1, 44100, 10000, 0, 441000));
        EXPECT_TRUE(sounds.LoadSound(kTone, "tone"));
    }
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            player.Update();
    }
    int Heard() { return RenderLast(device, 16).left; }

    static constexpr int kTone = 3;
};

double At(double volume)
{
    int hundredths = VolumeToHundredthsDb(volume);
    return hundredths == kSilentVolume ? 0.0 : 10000.0 * std::pow(10.0, hundredths / 2000.0);
}

TEST(SoundPlayer, soundPlayedTwiceWithinItsGapSoundsOnce)
{
    Player p;
    p.player.Play(Player::kTone, 10, 1.0);
    p.Updates(10);
    p.player.Play(Player::kTone, 10, 1.0);  // 10 updates later: still within the gap
    EXPECT_EQ(p.Heard(), 10000);
    p.Updates(1);
    p.player.Play(Player::kTone, 10, 1.0);  // 11 updates: a second copy
    EXPECT_EQ(p.Heard(), 20000);
    p.player.Play(Player::kTone, 0, 1.0);   // a gap of 0 still drops a second play in the same update
    EXPECT_EQ(p.Heard(), 20000);
}

TEST(SoundPlayer, volumeFactorScalesThePlay)
{
    Player p;
    p.player.Play(Player::kTone, 0, 0.5);
    EXPECT_NEAR(p.Heard(), At(0.5), 1.0);
}

TEST(SoundPlayer, reservedInstanceIsReusedAtTheVolumeAsked)
{
    Player p;
    ASSERT_TRUE(p.player.Reserve(Player::kTone));
    p.player.Play(Player::kTone, 0, 0.5);
    EXPECT_NEAR(p.Heard(), At(0.5), 1.0);
    p.Updates(1);
    p.player.Play(Player::kTone, 0, 0.5);  // the same copy, not a second one, and not quieter
    EXPECT_NEAR(p.Heard(), At(0.5), 1.0);
}

TEST(SoundPlayer, loopsAreReferenceCounted)
{
    Player p;
    p.player.StartLoop(Player::kTone, 0.0);
    p.player.StartLoop(Player::kTone, 0.0);
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 2);
    EXPECT_EQ(p.Heard(), 10000);  // one copy, however often it was started
    p.player.StopLoop(Player::kTone, 0.0);
    EXPECT_EQ(p.Heard(), 10000);
    p.player.StopLoop(Player::kTone, 0.0);
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 0);
    EXPECT_EQ(p.Heard(), 0);
    p.player.StopLoop(Player::kTone, 0.0);  // one stop too many does nothing
    p.player.StartLoop(Player::kTone, 0.0);
    EXPECT_EQ(p.Heard(), 10000);
    p.player.StopAllLoops();
    EXPECT_EQ(p.Heard(), 0);
}

TEST(SoundPlayer, loopsFadeInAndOut)
{
    Player p;
    p.effectsVolume = 0.8;
    p.player.StartLoop(Player::kTone, 0.1);
    EXPECT_EQ(p.Heard(), 0);
    p.Updates(5);  // level 0.5, times the effects volume
    EXPECT_NEAR(p.Heard(), At(0.8 * 0.5), 1.0);
    p.Updates(5);  // level 1: the fade is over
    p.player.StopLoop(Player::kTone, 0.25);
    p.Updates(2);
    EXPECT_NEAR(p.Heard(), At(0.8 * 0.5), 1.0);
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 0);
    p.Updates(2);
    EXPECT_EQ(p.Heard(), 0);
    p.player.StartLoop(Player::kTone, 0.0);
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 1);  // a new loop, the old one is gone
}

TEST(SoundPlayer, loopStartedAgainWhileFadingOutComesBack)
{
    Player p;
    p.player.StartLoop(Player::kTone, 0.0);
    p.player.StopLoop(Player::kTone, 0.1);
    p.Updates(3);
    p.player.StartLoop(Player::kTone, 0.1);
    p.Updates(20);
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 1);
    EXPECT_EQ(p.Heard(), 10000);  // faded back in all the way
}

TEST(SoundPlayer, extraStopsWhileFadingOutDoNotOutliveTheNextStart)
{
    Player p;
    p.player.StartLoop(Player::kTone, 0.0);
    p.player.StopLoop(Player::kTone, 0.1);
    p.player.StopLoop(Player::kTone, 0.1);  // one too many, during the fade
    p.player.StopLoop(Player::kTone, 0.1);
    p.Updates(3);
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 0);
    p.player.StartLoop(Player::kTone, 0.1);  // revived with one reference
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 1);
    p.Updates(20);
    EXPECT_EQ(p.Heard(), 10000);
    p.player.StopLoop(Player::kTone, 0.1);  // so one stop ends it
    p.Updates(20);
    EXPECT_EQ(p.Heard(), 0);
    EXPECT_EQ(p.player.LoopReferences(Player::kTone), 0);
}

TEST(SoundPlayer, mutedLoopsPlayOnSilently)
{
    Player p;
    p.player.StartLoop(Player::kTone, 0.0);
    p.player.SetLoopsMuted(true, {Player::kTone, 99});
    EXPECT_EQ(p.Heard(), 0);
    p.player.SetLoopsMuted(false, {Player::kTone});
    EXPECT_EQ(p.Heard(), 10000);

    p.player.StopLoop(Player::kTone, 0.0);
    p.player.StartLoop(Player::kTone, 0.05);
    p.player.SetLoopsMuted(true, {Player::kTone});
    p.Updates(10);  // a fade does not unmute it
    EXPECT_EQ(p.Heard(), 0);
    p.player.SetLoopsMuted(false, {Player::kTone});
    EXPECT_NEAR(p.Heard(), At(0.5), 1.0);
}

}  // namespace
}  // namespace tilvora
