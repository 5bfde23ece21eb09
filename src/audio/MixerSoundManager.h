// Sound effects on our own mixer: 1024 sound ids, 32 play slots, the WAV
// cache of decoded Ogg and AU sounds under the data folder.
#pragma once

#include "audio/Mixer.h"
#include "audio/SoundManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tilvora {

class MixerSoundManager;

class MixerSoundInstance : public SoundInstance {
public:
    // sample is nullptr without a sound output: the instance then plays
    // silently and never reports playing.
    MixerSoundInstance(Mixer& mixer, int soundId, std::shared_ptr<const SampleBuffer> sample, double masterVolume);
    ~MixerSoundInstance() override;
    MixerSoundInstance(const MixerSoundInstance&) = delete;
    MixerSoundInstance& operator=(const MixerSoundInstance&) = delete;

    int SoundId() const { return soundId_; }
    bool IsAutoReleased() const { return autoRelease_; }
    void SetMasterVolume(double volume);

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // What the volume law makes of the current factors (hundredths of a decibel).
    int DeviceVolume() const;
    int DevicePan() const;

private:
    void applyGains();  // mixer lock held
    template <typename Change>
    void change(Change change);

    Mixer& mixer_;
    const int soundId_;
    const bool hasBuffer_;
    SampleVoice voice_;
    bool released_ = false;
    bool autoRelease_ = false;
    bool hasPlayed_ = false;
    int basePan_ = 0;
    double baseVolume_ = 1.0;
    int pan_ = 0;
    double volume_ = 1.0;
    double masterVolume_ = 1.0;
    double baseFrequency_ = 44100.0;  // Hz, the sound's own rate
};

class MixerSoundManager : public SoundManager {
public:
    static constexpr int kSoundIds = 1024;
    static constexpr int kPlaySlots = 32;
    static constexpr std::int64_t kSweepIntervalMs = 1000;

    using ClockMs = std::function<std::int64_t()>;  // a millisecond tick

    // hasDevice false: there is no sound output; loads succeed without
    // decoding and instances play silently. The cache lives in
    // dataFolder + "cached/". clock defaults to the steady clock.
    MixerSoundManager(Mixer& mixer, bool hasDevice, std::string dataFolder, ClockMs clock = {});
    ~MixerSoundManager() override;
    MixerSoundManager(const MixerSoundManager&) = delete;
    MixerSoundManager& operator=(const MixerSoundManager&) = delete;

    bool IsReady() override { return hasDevice_; }
    int LoadSound(const std::string& path) override;
    bool LoadSound(int id, const std::string& path) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    SoundInstance* NewInstance(int id) override;
    SoundInstance* FindPlayingInstance(int id) override;
    void ReleaseAllSounds() override;
    void DeleteAllInstances() override;
    double GetSystemVolume() override { return systemVolume_; }
    void SetSystemVolume(double volume) override { systemVolume_ = volume; }
    void SetWindow(void*) override {}
    void StopAllInstances() override;
    void StopInstancesOf(int id) override;
    int FirstFreeId() override;
    int CountLoadedSounds() override;

    // The cache file of a sound path; empty when the path is not cached
    // (absolute, or climbing out of the cache folder with "..").
    std::string CacheFileFor(const std::string& path) const;
    // The decoded samples of an id, or nullptr.
    std::shared_ptr<const SampleBuffer> LoadedSound(int id) const;

private:
    struct SoundEntry {
        std::shared_ptr<const SampleBuffer> sample;
        std::string path;
        double baseVolume = 1.0;
        int basePan = 0;
        std::size_t sizeBytes = 0;
    };

    bool decode(const std::string& path, SampleBuffer& out) const;
    int freeSlot();
    void sweepReleased();

    Mixer& mixer_;
    const bool hasDevice_;
    const std::string dataFolder_;
    ClockMs clock_;

    mutable std::mutex soundsLock_;  // sounds load on loader threads while others play
    std::array<SoundEntry, kSoundIds> sounds_;

    // The play slots are the main thread's, but the effects volume may be
    // re-applied from the loading thread.
    std::mutex slotsLock_;
    std::array<std::unique_ptr<MixerSoundInstance>, kPlaySlots> slots_;
    double masterVolume_ = 1.0;
    double systemVolume_ = 1.0;
    std::int64_t lastSweepMs_ = 0;
    bool swept_ = false;
};

}  // namespace tilvora
