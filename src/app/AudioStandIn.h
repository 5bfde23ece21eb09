// Stand-ins for the sound manager and the music channels until the mixer
// exists: the operations the application uses, with the state they leave,
// and no sound.
#pragma once

#include <atomic>

namespace tilvora {

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    virtual void SetVolume(double volume) = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    virtual void StopAll() = 0;
    virtual void Update() = 0;  // once per game update
};

class SoundManager {
public:
    virtual ~SoundManager() = default;
    virtual void SetVolume(double volume) = 0;
};

// The state is atomic because volumes are also re-applied from the loading
// thread.
class NullMusicInterface final : public MusicInterface {
public:
    void SetVolume(double value) override { volume = value; }
    void PauseAll() override { paused = true; }
    void ResumeAll() override { paused = false; }
    void StopAll() override { stopped = true; }
    void Update() override { updates += 1; }

    std::atomic<double> volume{1.0};
    std::atomic<bool> paused{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> updates{0};
};

class NullSoundManager final : public SoundManager {
public:
    void SetVolume(double value) override { volume = value; }
    std::atomic<double> volume{1.0};
};

}  // namespace tilvora
