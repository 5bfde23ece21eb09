// A music channel on our own mixer. Tracks are files held in memory: WAV,
// Ogg Vorbis and MP3 play as streams, anything else as a tracker module.
#pragma once

#include "audio/MusicInterface.h"

#include <map>
#include <memory>
#include <mutex>

namespace tilvora {

class Mixer;
class StreamVoice;

class StreamMusicInterface : public MusicInterface {
public:
    // Every track plays at this share of full scale (percent), times the
    // channel's master volume and the track's own volume.
    static constexpr int kStreamLimitPercent = 40;

    // hasDevice false: tracks load and keep their volumes, but nothing
    // plays and IsPlaying stays false, so nobody waits for silent music.
    StreamMusicInterface(Mixer& mixer, bool hasDevice);
    ~StreamMusicInterface() override;
    StreamMusicInterface(const StreamMusicInterface&) = delete;
    StreamMusicInterface& operator=(const StreamMusicInterface&) = delete;

    bool LoadMusic(int id, const std::string& file) override;
    void PlayMusic(int id, int offset, bool noLoop) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void UnloadMusic(int id) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int id, int offset, double speed, bool noLoop) override;
    void FadeOut(int id, bool stopWhenDone, double speed) override;
    void FadeOutAll(bool stopWhenDone, double speed) override;
    void SetTrackVolume(int id, double volume) override;
    void SetTrackMaxVolume(int id, double volume) override;
    bool IsPlaying(int id) override;
    void SetMasterVolume(double volume) override;
    void SetAmplify(int id, double amplify) override;
    void Update() override;

    bool HasTrack(int id) const;
    double TrackVolume(int id) const;  // 0 for an unknown id
    bool IsPaused(int id) const;

private:
    struct MusicTrack;

    MusicTrack* find(int id) const;  // tracksLock_ held
    void start(MusicTrack& track, int offset, bool noLoop, bool resetModule);
    void applyVolume(MusicTrack& track);
    void stop(MusicTrack& track);

    Mixer& mixer_;
    const bool hasDevice_;
    double masterVolume_ = 1.0;
    mutable std::mutex tracksLock_;  // tracks load on loader threads while others play
    std::map<int, std::unique_ptr<MusicTrack>> tracks_;
};

}  // namespace tilvora
