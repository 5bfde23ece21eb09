// Stand-ins for the sound manager and the music channels until the mixer is
// wired in: the operations the application uses, the state they leave, and
// no sound. Their own names keep them apart from the audio library's classes.
#pragma once

#include <atomic>

namespace tilvora {

// The state is atomic because volumes are also re-applied from the loading
// thread.
class MusicStandIn {
public:
    void SetVolume(double value) { volume = value; }
    void PauseAll() { paused = true; }
    void ResumeAll() { paused = false; }
    void StopAll() { stopped = true; }
    void Update() { updates += 1; }  // once per game update

    std::atomic<double> volume{1.0};
    std::atomic<bool> paused{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> updates{0};
};

class SoundStandIn {
public:
    void SetVolume(double value) { volume = value; }

    std::atomic<double> volume{1.0};
};

}  // namespace tilvora
