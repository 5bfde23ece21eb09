// Sound effects on the mixer, heard through the null device: the volume and
// pan law, pitch, the 32 play slots, loading and the WAV cache.
#include "AudioTestSupport.h"

#include "audio/MixerSoundManager.h"
#include "audio/VolumeLaw.h"
#include "audio/Decoders.h"
#include "audio/StreamMusicInterface.h"
#include "audio/WavFile.h"
#include "files/PakInterface.h"
#include "files/PakWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace tilvora {
namespace {

using test::ConstantSound;
using test::FrameAt;
using test::Heard;
using test::RenderLast;
using test::ScratchFolder;

// A manager on the null device, with a manual millisecond clock.
struct Effects {
    // Also the working directory of the tests: sounds are written into this folder and then loaded
    // by relative name.
    ScratchFolder folder;
    NullAudioDevice device;
    Mixer mixer;
    // Moves when a test changes it, not when audio is rendered, so playback progress and the
    // manager's clock can be driven separately.
    std::int64_t nowMs = 0;
    // Declared last because its constructor uses the folder and the mixer, and its clock reads
    // nowMs through the this pointer. That pointer also means an Effects object must stay where it
    // was built.
    MixerSoundManager sounds;

    // hasDevice is told to the manager alone. The null device opens the mixer either way, so a
    // test without sound can still render and check for silence.
    explicit Effects(bool hasDevice = true)
        : sounds(mixer, hasDevice, folder / "data", [this] { return nowMs; })
    {
        device.Open(mixer);
    }

    // Writes the sound as a WAV file and loads it under the given id. A failed load is recorded
    // but doesn't stop the test, and the id is returned regardless.
    int Load(const std::string& name, const SampleBuffer& sound, int id)
    {
        folder.WriteSound(name + ".wav", sound);
        EXPECT_TRUE(sounds.LoadSound(id, name)) << name;
        return id;
    }
};

// The law is not the plain 20 * log10: that would put 0.1 at -2000, while -1682 is expected here.
// The cut to silence lies between -1956, which is still heard, and -2021, which is not.
TEST(VolumeLaw, hundredthsOfADecibel)
{
    const struct { double volume; int expected; } cases[] = {
        {1.0, 0}, {0.5, -605}, {0.1, -1682}, {0.05, -1956},
        {0.04, kSilentVolume},  // -2021 is below the cut
        {0.0, kSilentVolume},   {2.0, 0},  // held at full
    };
    for (const auto& c : cases)
        EXPECT_EQ(VolumeToHundredthsDb(c.volume), c.expected) << c.volume;
}

// Checks the same table on rendered samples. Hundredths of a decibel become a factor of 10^(h /
// 2000), so -605 turns 20000 into about 9966. A mono sound must come out equally loud on both
// sides.
TEST(SoundManager, volumeLawAsHeard)
{
    Effects fx;
    int id = fx.Load("tone", ConstantSound(1, 44100, 20000, 0, 44100), 5);
    const struct { double volume; int hundredths; } cases[] = {
        {1.0, 0}, {0.5, -605}, {0.1, -1682}, {0.05, -1956}, {0.04, kSilentVolume},
    };
    for (const auto& c : cases) {
        SoundInstance* instance = fx.sounds.NewInstance(id);
        ASSERT_NE(instance, nullptr);
        instance->SetVolume(c.volume);
        ASSERT_TRUE(instance->Play(false, true));
        // kSilentVolume means exact silence, so it is not put through the formula.
        double expected = c.hundredths == kSilentVolume ? 0.0 : 20000.0 * std::pow(10.0, c.hundredths / 2000.0);
        test::Frame heard = RenderLast(fx.device);
        EXPECT_NEAR(heard.left, expected, 1.0) << c.volume;
        EXPECT_NEAR(heard.right, expected, 1.0) << c.volume;
        // Silences this copy before the next case; two tones sounding together would add up and
        // spoil the expected level.
        instance->Release();
    }
}

// The three volumes are multiplied first and the law is applied once, to the product. As the law
// is not a plain logarithm, converting each factor and adding the results would give another
// level.
TEST(SoundManager, volumeFactorsMultiply)
{
    Effects fx;
    int id = fx.Load("tone", ConstantSound(1, 44100, 20000, 0, 44100), 1);
    ASSERT_TRUE(fx.sounds.SetBaseVolume(id, 0.5));
    fx.sounds.SetVolume(0.5);  // the effects volume
    SoundInstance* instance = fx.sounds.NewInstance(id);
    instance->SetVolume(0.4);  // 0.5 * 0.5 * 0.4 = 0.1
    // Looped, so that the same instance is still sounding for all three measurements.
    instance->Play(true, false);
    EXPECT_NEAR(RenderLast(fx.device).left, 20000.0 * std::pow(10.0, -1682 / 2000.0), 1.0);

    fx.sounds.SetVolume(1.0);  // reaches the playing instance at once: 0.2
    EXPECT_NEAR(RenderLast(fx.device).left, 20000.0 * std::pow(10.0, VolumeToHundredthsDb(0.2) / 2000.0), 1.0);
    fx.sounds.SetVolume(0.0);  // muted
    EXPECT_EQ(RenderLast(fx.device).left, 0);
}

// Pan is in hundredths of a decibel: a positive sum lowers the left side, a negative one the
// right, and the other side stays at full level. The base pan of 400 is part of each case, so 600
// gives 1000 and leaves about 6325 on the left, while -2400 gives -2000 and leaves 2000 on the
// right.
TEST(SoundManager, panAttenuatesTheOtherSide)
{
    Effects fx;
    int id = fx.Load("tone", ConstantSound(2, 44100, 20000, 20000, 44100), 1);
    ASSERT_TRUE(fx.sounds.SetBasePan(id, 400));
    const struct { int pan; double left; double right; } cases[] = {
        {0, 20000 * std::pow(10.0, -400 / 2000.0), 20000},      // the base pan alone
        {600, 20000 * std::pow(10.0, -1000 / 2000.0), 20000},   // pan and base pan add
        {-2400, 20000, 20000 * std::pow(10.0, -2000 / 2000.0)},
        {-20000, 20000, 0},                                     // held at full left: silent right
    };
    for (const auto& c : cases) {
        SoundInstance* instance = fx.sounds.NewInstance(id);
        instance->SetPan(c.pan);
        instance->Play(false, true);
        test::Frame heard = RenderLast(fx.device);
        EXPECT_NEAR(heard.left, c.left, 1.0) << c.pan;
        EXPECT_NEAR(heard.right, c.right, 1.0) << c.pan;
        instance->Release();
    }
}

// Two copies of one loaded sound play at once and the mixer adds them, 1000 + 1000. With both
// playing, the lookup returns the one created first.
TEST(SoundManager, instancesShareTheSampleAndSum)
{
    Effects fx;
    int id = fx.Load("tone", ConstantSound(1, 44100, 1000, 0, 1000), 1);
    SoundInstance* first = fx.sounds.NewInstance(id);
    SoundInstance* second = fx.sounds.NewInstance(id);
    ASSERT_NE(first, second);
    first->Play(false, true);
    second->Play(false, true);
    EXPECT_EQ(RenderLast(fx.device, 10).left, 2000);
    EXPECT_EQ(fx.sounds.FindPlayingInstance(id), first);
}

// Frame i of each ramp holds i * 10, so the heard values show which source position was read. An
// octave up moves two source frames per output frame (0, 20, 40), and a 22050 Hz sound moves half
// a frame (0, 5, 10).
TEST(SoundManager, pitchAndSampleRateResample)
{
    Effects fx;
    int ramp = fx.Load("ramp", test::RampSound(44100, 2000, 10), 1);
    int slow = fx.Load("slow", test::RampSound(22050, 1000, 10), 2);

    SoundInstance* octaveUp = fx.sounds.NewInstance(ramp);
    octaveUp->AdjustPitch(12.0);  // twice the rate: every second frame
    octaveUp->Play(false, true);
    fx.device.Render(8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(FrameAt(fx.device.Rendered(), i).left, i * 20, 1) << i;
    // Together with the 8 frames above this asks for 2016 source frames, more than the 2000 there
    // are, so the sound runs out.
    fx.device.Render(1000);
    EXPECT_FALSE(octaveUp->IsPlaying());  // 2000 frames were done after 1000

    SoundInstance* half = fx.sounds.NewInstance(slow);  // 22050 Hz: in between frames are interpolated
    half->Play(false, true);
    // Drops the earlier output so that index 0 is the first frame of the slower sound. The first
    // one has already finished and adds nothing.
    fx.device.ClearRendered();
    fx.device.Render(8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(FrameAt(fx.device.Rendered(), i).left, i * 5, 1) << i;
}

// The ramp counts 0 to 99, so a heard value is the position within the sound: output frame 249 is
// 249 - 200 = 49 in the third pass.
TEST(SoundManager, loopingAndStopping)
{
    Effects fx;
    int id = fx.Load("ramp", test::RampSound(44100, 100, 1), 1);
    SoundInstance* instance = fx.sounds.NewInstance(id);
    instance->Play(true, false);
    fx.device.Render(250);
    EXPECT_EQ(FrameAt(fx.device.Rendered(), 249).left, 49);  // third time round
    EXPECT_TRUE(instance->IsPlaying());

    instance->Stop();  // rewinds: the next play starts from the beginning
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(RenderLast(fx.device, 4).left, 0);
    instance->Play(false, false);
    // After the rewind, the third new frame must be 2 again; resuming from the old position would
    // give a value around 50.
    fx.device.ClearRendered();
    fx.device.Render(3);
    EXPECT_EQ(FrameAt(fx.device.Rendered(), 2).left, 2);
    fx.device.Render(200);
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_FALSE(instance->IsReleased());  // not auto-released: its owner keeps it
}

// Fills all 32 slots with tones that are still playing. A further request must return nullptr and
// leave the others alone, not cut one off to make room.
TEST(SoundManager, thirtyThirdInstanceIsRefused)
{
    Effects fx;
    int id = fx.Load("tone", ConstantSound(1, 44100, 500, 0, 44100), 1);
    for (int i = 0; i < MixerSoundManager::kPlaySlots; ++i) {
        SoundInstance* instance = fx.sounds.NewInstance(id);
        ASSERT_NE(instance, nullptr) << i;
        instance->Play(false, true);
    }
    // Moves the clock but not the sounds, which progress by rendering.
    fx.nowMs += 5000;  // a sweep finds nothing finished
    EXPECT_EQ(fx.sounds.NewInstance(id), nullptr);
    // The sum of 16000 fits a 16 bit sample, so a missing or extra copy would show in the result.
    EXPECT_EQ(RenderLast(fx.device).left, 32 * 500);
}

// Fills the slots with clicks of 10 frames, lets them end, and then asks for 40 more. That is more
// than there are slots, so the later requests succeed only if finished copies give theirs back. In
// the first round the clock has not moved yet, so reclaiming must not depend on time having
// passed.
TEST(SoundManager, finishedInstancesAreReclaimed)
{
    Effects fx;
    int id = fx.Load("click", ConstantSound(1, 44100, 500, 0, 10), 1);
    for (int i = 0; i < MixerSoundManager::kPlaySlots; ++i)
        fx.sounds.NewInstance(id)->Play(false, true);
    fx.device.Render(20);  // every copy has finished
    for (int i = 0; i < 40; ++i) {
        SoundInstance* instance = fx.sounds.NewInstance(id);
        ASSERT_NE(instance, nullptr) << i;
        instance->Play(false, true);
        fx.device.Render(20);
        fx.nowMs += 300;
    }
}

// One looping copy belongs to its owner and 31 are auto-released, which fills all slots. Stopping
// by sound id silences them all but frees just the auto-released ones, so an owner's pointer stays
// usable.
TEST(SoundManager, stoppingFireAndForgetCopiesFreesTheirSlots)
{
    Effects fx;
    int id = fx.Load("tone", ConstantSound(1, 44100, 500, 0, 44100), 1);
    SoundInstance* owned = fx.sounds.NewInstance(id);
    owned->Play(true, false);
    for (int i = 1; i < MixerSoundManager::kPlaySlots; ++i)
        fx.sounds.NewInstance(id)->Play(false, true);
    fx.sounds.StopInstancesOf(id);
    EXPECT_EQ(RenderLast(fx.device).left, 0);
    EXPECT_NE(fx.sounds.NewInstance(id), nullptr);   // a stopped copy's slot is reused
    EXPECT_FALSE(owned->IsReleased());               // the owned loop only stopped
}

// Game code can run unchanged without sound: loading reports success even for a path that doesn't
// exist, and instances are handed out. Play returns false, yet an auto-release copy counts as
// released at once, as it will never finish by playing.
TEST(SoundManager, withoutADeviceEverythingSucceedsSilently)
{
    Effects fx(false);
    EXPECT_FALSE(fx.sounds.IsReady());
    EXPECT_TRUE(fx.sounds.LoadSound(3, "no/such/sound"));
    SoundInstance* instance = fx.sounds.NewInstance(3);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(instance->IsReleased());
    EXPECT_EQ(RenderLast(fx.device).left, 0);
}

// Loading by path hands out ids from 1023 downwards, while FirstFreeId searches from 0 upwards, so
// the two meet last. A path that is already loaded gives its existing id, and a failure gives -1
// without using one up.
TEST(SoundManager, loadByPathTakesTheHighestFreeId)
{
    Effects fx;
    fx.folder.WriteSound("a.wav", ConstantSound(1, 44100, 1, 0, 10));
    fx.folder.WriteSound("b.wav", ConstantSound(1, 44100, 2, 0, 10));
    EXPECT_EQ(fx.sounds.LoadSound("a"), 1023);
    EXPECT_EQ(fx.sounds.LoadSound("b"), 1022);
    EXPECT_EQ(fx.sounds.LoadSound("a"), 1023);  // already loaded
    EXPECT_EQ(fx.sounds.LoadSound("missing"), -1);
    // A name that merely begins like a loaded one must not be taken for it.
    EXPECT_EQ(fx.sounds.LoadSound("b2"), -1);
    EXPECT_EQ(fx.sounds.NewInstance(1021), nullptr);  // the failed load left its id empty
    EXPECT_EQ(fx.sounds.CountLoadedSounds(), 2);
    EXPECT_EQ(fx.sounds.FirstFreeId(), 0);
    // The file exists, so it is the id that is refused: valid ids run from 0 to 1023.
    EXPECT_FALSE(fx.sounds.LoadSound(1024, "a"));
    EXPECT_EQ(fx.sounds.NewInstance(1024), nullptr);
    EXPECT_EQ(fx.sounds.NewInstance(-1), nullptr);

    // Frees the top id. "b" keeps 1022 because it is still loaded, and "a" gets 1023 back as the
    // highest free id.
    fx.sounds.ReleaseSound(1023);
    EXPECT_EQ(fx.sounds.NewInstance(1023), nullptr);
    EXPECT_EQ(fx.sounds.LoadSound("b"), 1022);
    EXPECT_EQ(fx.sounds.LoadSound("a"), 1023);
}

// --- the WAV cache ---

struct CacheCase : Effects {
    std::string cacheFile;
    SampleBuffer fromOgg;

    // Puts just the Ogg source in place. The cache file doesn't exist yet, so each test decides
    // whether the manager or the test itself writes it.
    CacheCase()
    {
        test::WriteBytes(folder / "sounds/bell.ogg", test::ReadBytes(test::FixturePath("bell.ogg")));
        cacheFile = folder / "data/cached/sounds/bell.wav";
    }
};

// Follows one sound through both starts: decoding the Ogg and writing the cache, then loading from
// the cache alone. Samples are compared in full, so the cache has to be lossless.
TEST(SoundCache, oggIsDecodedOnceAndWrittenAsPlainWav)
{
    CacheCase fx;
    EXPECT_EQ(fx.sounds.CacheFileFor("sounds\\bell"), fx.cacheFile);
    ASSERT_TRUE(fx.sounds.LoadSound(7, "sounds/bell"));
    auto decoded = fx.sounds.LoadedSound(7);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Frames(), 6151);

    std::vector<std::uint8_t> cache = test::ReadBytes(fx.cacheFile);
    // A 44 byte header and 6151 frames of two 16 bit samples, 24648 bytes in all. The exact size
    // also shows that no dependency chunk is written.
    ASSERT_EQ(cache.size(), 44u + 6151u * 4u);
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(fx.cacheFile).permissions() & (perms::group_all | perms::others_all),
              perms::none);  // the player's own data
    EXPECT_EQ(std::string(cache.begin(), cache.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(cache.begin() + 36, cache.begin() + 40), "data");
    SampleBuffer cached;
    ASSERT_TRUE(ReadWav(cache.data(), cache.size(), cached));
    EXPECT_EQ(cached.samples, decoded->samples);

    // The next start reads the cache: the source may even be gone.
    std::filesystem::remove(fx.folder / "sounds/bell.ogg");
    // A second manager has nothing loaded, so with the source removed the samples can come only
    // from the cache file. A cache without a dependency chunk is therefore used without looking at
    // its source.
    MixerSoundManager again(fx.mixer, true, fx.folder / "data");
    ASSERT_TRUE(again.LoadSound(7, "sounds/bell"));
    EXPECT_EQ(again.LoadedSound(7)->samples, decoded->samples);
}

// A cache file as an outside tool would write it, depending on a file.
std::vector<std::uint8_t> WavWithDependency(const SampleBuffer& sound, const std::string& name, std::uint64_t time)
{
    std::vector<std::uint8_t> plain = WriteWav(sound);
    std::vector<std::uint8_t> chunk = {'d', 'e', 'p', ' '};
    // Counts what follows the size field: a 2 byte name length, the name and an 8 byte time. For
    // "sounds\\bell.ogg", 15 characters long, that is 25. Numbers are stored low byte first.
    std::uint32_t size = static_cast<std::uint32_t>(2 + name.size() + 8);
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    // The length takes two bytes with the high one fixed at 0, so names must be shorter than 256
    // characters.
    chunk.push_back(static_cast<std::uint8_t>(name.size()));
    chunk.push_back(0);
    chunk.insert(chunk.end(), name.begin(), name.end());
    for (int i = 0; i < 8; ++i)
        chunk.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
    // In the plain file "data" starts at byte 36, after the 12 byte RIFF header and the 24 byte
    // format chunk.
    plain.insert(plain.begin() + 36, chunk.begin(), chunk.end());  // before "data"
    // The RIFF size counts everything after its own 8 byte header, so it has to be written again
    // once the chunk has been inserted.
    std::uint32_t riff = static_cast<std::uint32_t>(plain.size() - 8);
    for (int i = 0; i < 4; ++i)
        plain[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return plain;
}

// The marker differs from the real bell in both length and value, so the loaded samples tell
// whether the cache or the source was used.
TEST(SoundCache, dependencyTimeDecidesWhetherTheCacheIsUsed)
{
    CacheCase fx;
    std::uint64_t sourceTime = 0;
    ASSERT_TRUE(GetFileTime("sounds/bell.ogg", sourceTime));
    SampleBuffer marker = ConstantSound(1, 22050, 1234, 0, 50);

    // Up to date: the cached samples are used as they are.
    test::WriteBytes(fx.cacheFile, WavWithDependency(marker, "sounds\\bell.ogg", sourceTime));
    ASSERT_TRUE(fx.sounds.LoadSound(1, "sounds/bell"));
    EXPECT_EQ(fx.sounds.LoadedSound(1)->samples, marker.samples);

    // Out of date: decoded again from the source and the cache rewritten.
    test::WriteBytes(fx.cacheFile, WavWithDependency(marker, "sounds\\bell.ogg", sourceTime + 1));
    // Loading again under the same id must read the files anew; keeping the sound already there
    // would leave the marker in place. A recorded time one later than the source's is rejected
    // too, so a newer stamp is not enough.
    ASSERT_TRUE(fx.sounds.LoadSound(1, "sounds/bell"));
    EXPECT_EQ(fx.sounds.LoadedSound(1)->Frames(), 6151);
    SampleBuffer rewritten;
    std::vector<std::uint8_t> cache = test::ReadBytes(fx.cacheFile);
    ASSERT_TRUE(ReadWav(cache.data(), cache.size(), rewritten));
    EXPECT_EQ(rewritten.samples, fx.sounds.LoadedSound(1)->samples);
}

// An AU file has to be decoded and so gets a WAV copy, while a file that is already WAV is read
// directly and would gain nothing from one.
TEST(SoundCache, auIsCachedAndWavIsNot)
{
    Effects fx;
    test::WriteBytes(fx.folder / "fx/ulaw.au", test::ReadBytes(test::FixturePath("bell-ulaw.au")));
    fx.folder.WriteSound("fx/plain.wav", ConstantSound(1, 44100, 7, 0, 10));
    ASSERT_TRUE(fx.sounds.LoadSound(1, "fx/ulaw"));
    ASSERT_TRUE(fx.sounds.LoadSound(2, "fx/plain"));
    EXPECT_TRUE(std::filesystem::exists(fx.folder / "data/cached/fx/ulaw.wav"));
    EXPECT_FALSE(std::filesystem::exists(fx.folder / "data/cached/fx/plain.wav"));
}

// A cache name is built from the sound's own path, so one that is absolute, has a drive letter or
// climbs above its start yields an empty name. Harmless detours are tidied instead:
// "./sounds//bell" becomes sounds/bell.
TEST(SoundCache, pathsOutsideTheCacheFolderAreNotCached)
{
    Effects fx;
    EXPECT_EQ(fx.sounds.CacheFileFor("/abs/bell"), "");
    EXPECT_EQ(fx.sounds.CacheFileFor("c:bell"), "");
    EXPECT_EQ(fx.sounds.CacheFileFor("ab"), "");
    EXPECT_EQ(fx.sounds.CacheFileFor("../../bell"), "");
    EXPECT_EQ(fx.sounds.CacheFileFor("sounds/../../bell"), "");
    EXPECT_EQ(fx.sounds.CacheFileFor("./sounds//bell"), fx.folder / "data/cached/sounds/bell.wav");

    std::filesystem::create_directories(fx.folder / "data/inner");
    // From here "../bell" is a real file, data/bell.ogg. It must load, but joining its path to a
    // cache folder would put a WAV outside that folder, so none may appear in either place
    // checked.
    ChangeDirectory(fx.folder / "data/inner");
    test::WriteBytes(fx.folder / "data/bell.ogg", test::ReadBytes(test::FixturePath("bell.ogg")));
    EXPECT_TRUE(fx.sounds.LoadSound(1, "../bell"));
    EXPECT_FALSE(std::filesystem::exists(fx.folder / "bell.wav"));
    EXPECT_FALSE(std::filesystem::exists(fx.folder / "data/bell.wav"));
    ChangeDirectory(fx.folder.Path());
}

// The files exist only inside the pack, with no loose copies in the scratch folder, so each
// successful load of the source must have gone through it.
TEST(SoundCache, soundsAndMusicFromThePack)
{
    Effects fx;
    constexpr std::uint64_t kPackedTime = 133000000000000000ULL;
    std::vector<PakWriterEntry> entries = {
        {"sounds\\bell.ogg", test::ReadBytes(test::FixturePath("bell.ogg")), kPackedTime},
        {"music\\tune.mod", test::ReadBytes(test::FixturePath("tune.mod")), kPackedTime},
    };
    std::string error;
    ASSERT_TRUE(WritePack(fx.folder / "main.pak", entries, error)) << error;
    // Never handed to the sound manager or the music, which find packed files through the shared
    // file functions. It has to stay in scope until the last load.
    PakInterface pack;
    ASSERT_TRUE(pack.AddPack(fx.folder / "main.pak"));

    // Decoded through the pack's read, seek, tell and close.
    ASSERT_TRUE(fx.sounds.LoadSound(1, "sounds\\bell"));
    SampleBuffer direct;
    ASSERT_TRUE(DecodeOggFile(test::FixturePath("bell.ogg"), direct));
    EXPECT_EQ(fx.sounds.LoadedSound(1)->samples, direct.samples);

    // A dependency on a packed file is checked against the pack's time.
    std::string cacheFile = fx.folder / "data/cached/sounds/bell.wav";
    SampleBuffer marker = ConstantSound(1, 22050, 99, 0, 10);
    // Replaces the cache file with the marker, stamped with the same time as the pack entry, so
    // the load must take the marker.
    test::WriteBytes(cacheFile, WavWithDependency(marker, "sounds\\bell.ogg", kPackedTime));
    ASSERT_TRUE(fx.sounds.LoadSound(1, "sounds\\bell"));
    EXPECT_EQ(fx.sounds.LoadedSound(1)->samples, marker.samples);
    // One unit earlier than the packed file is enough to discard the cache and decode from the
    // pack again. With the later stamp tested above, this shows that the times must match exactly.
    test::WriteBytes(cacheFile, WavWithDependency(marker, "sounds\\bell.ogg", kPackedTime - 1));
    ASSERT_TRUE(fx.sounds.LoadSound(1, "sounds\\bell"));
    EXPECT_EQ(fx.sounds.LoadedSound(1)->samples, direct.samples);

    StreamMusicInterface music(fx.mixer, true);
    // Music reads from the pack as well, and a name the pack doesn't hold must fail instead of
    // giving a silent track.
    EXPECT_TRUE(music.LoadMusic(4, "music\\tune.mod"));
    EXPECT_FALSE(music.LoadMusic(5, "music\\other.mod"));
}

}  // namespace
}  // namespace tilvora
