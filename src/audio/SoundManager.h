// The game's view of sound effects: up to 1024 loaded sounds addressed by
// id, played as cheap copies (instances) that share the loaded samples.
#pragma once

#include <string>

namespace tilvora {

// One playing copy of a loaded sound.
class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void Release() = 0;                      // stops it; the manager reclaims it later
    virtual void SetBaseVolume(double volume) = 0;   // 0..1
    virtual void SetBasePan(int pan) = 0;            // hundredths of a decibel, -10000..10000
    virtual void AdjustPitch(double semitones) = 0;  // relative to the sound's own rate
    virtual void SetVolume(double volume) = 0;       // 0..1
    virtual void SetPan(int pan) = 0;
    // Starts from the current position; false when there is nothing to play
    // (no sound output). An auto-released instance is reclaimed once done.
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Stop() = 0;  // and rewinds
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

class SoundManager {
public:
    virtual ~SoundManager() = default;
    virtual bool IsReady() = 0;  // a sound output exists
    // Loads path (without extension) into the highest free id, or answers
    // the id that already holds exactly this path; -1 when no id is free or
    // the sound does not load.
    virtual int LoadSound(const std::string& path) = 0;
    virtual bool LoadSound(int id, const std::string& path) = 0;
    virtual void ReleaseSound(int id) = 0;
    virtual void SetVolume(double volume) = 0;  // the effects volume, 0 while muted
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    // A new instance in one of the play slots, or nullptr (unknown id, sound
    // not loaded, every slot busy). The manager owns it.
    virtual SoundInstance* NewInstance(int id) = 0;
    virtual SoundInstance* FindPlayingInstance(int id) = 0;
    virtual void ReleaseAllSounds() = 0;
    virtual void DeleteAllInstances() = 0;
    virtual double GetSystemVolume() = 0;
    virtual void SetSystemVolume(double volume) = 0;
    virtual void Unused() {}
    virtual void SetWindow(void* window) = 0;
    virtual void StopAllInstances() = 0;
    virtual void StopInstancesOf(int id) = 0;
    virtual int FirstFreeId() = 0;  // -1 when every id holds a sound
    virtual int CountLoadedSounds() = 0;
};

}  // namespace tilvora
