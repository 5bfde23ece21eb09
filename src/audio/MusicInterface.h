// A music channel: tracks addressed by id, each with its own volume and
// fade, counted in game updates. This base plays nothing, so the game runs
// silently with it.
#pragma once

#include <string>

namespace tilvora {

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    virtual bool LoadMusic(int /*id*/, const std::string& /*file*/) { return false; }
    // offset: a tracker module's order number, or a stream's byte position
    // in its 16-bit output; -1 goes on from where the track is.
    virtual void PlayMusic(int /*id*/, int /*offset*/, bool /*noLoop*/) {}
    virtual void StopMusic(int /*id*/) {}
    virtual void PauseMusic(int /*id*/) {}
    virtual void ResumeMusic(int /*id*/) {}
    virtual void StopAllMusic() {}
    virtual void UnloadMusic(int /*id*/) {}
    virtual void UnloadAllMusic() {}
    virtual void PauseAllMusic() {}
    virtual void ResumeAllMusic() {}
    virtual void FadeIn(int /*id*/, int /*offset*/, double /*speed*/, bool /*noLoop*/) {}
    virtual void FadeOut(int /*id*/, bool /*stopWhenDone*/, double /*speed*/) {}
    virtual void FadeOutAll(bool /*stopWhenDone*/, double /*speed*/) {}
    virtual void SetTrackVolume(int /*id*/, double /*volume*/) {}
    virtual void SetTrackMaxVolume(int /*id*/, double /*volume*/) {}
    virtual bool IsPlaying(int /*id*/) { return false; }
    virtual void SetMasterVolume(double /*volume*/) {}
    virtual void SetAmplify(int /*id*/, double /*amplify*/) {}
    virtual void Update() {}
};

}  // namespace tilvora
