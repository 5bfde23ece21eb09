// The application's sound service: the mixer on the chosen output, the
// sound manager, the three music channels (music, voice, ambience), the
// sound player, and the volume and mute bookkeeping around them.
//
// The application owns one, creates it during start-up after its window,
// calls Update once per game update (before the widgets), Mute and Unmute
// when it loses and regains the player, StopAllMusic when it quits, and
// destroys it before the output device.
#pragma once

#include "audio/Mixer.h"
#include "audio/MixerSoundManager.h"
#include "audio/SoundPlayer.h"
#include "audio/StreamMusicInterface.h"

#include <atomic>
#include <memory>
#include <string>

namespace tilvora {

class AudioDevice;

class GameAudio {
public:
    static constexpr double kDefaultVolume = 0.85;
    static constexpr double kCrossFadeOutSpeed = 0.004;
    static constexpr double kCrossFadeInSpeed = 0.002;

    // Opens the device; when that fails the game runs silently. Sounds are
    // cached below dataFolder. clock (milliseconds) paces the sweep of
    // finished sounds; the steady clock when empty.
    GameAudio(AudioDevice& device, const std::string& dataFolder, MixerSoundManager::ClockMs clock = {});
    ~GameAudio();  // closes the device first, so nothing mixes while the rest goes
    GameAudio(const GameAudio&) = delete;
    GameAudio& operator=(const GameAudio&) = delete;

    bool HasDevice() const { return hasDevice_; }
    Mixer& GetMixer() { return mixer_; }
    MixerSoundManager& Sounds() { return *sounds_; }
    SoundPlayer& Player() { return *player_; }
    StreamMusicInterface& MusicChannel() { return *music_; }
    StreamMusicInterface& VoiceChannel() { return *voice_; }
    StreamMusicInterface& AmbienceChannel() { return *ambience_; }

    // A new instance of the sound, played once and released when done.
    void PlayEffect(int id);
    void PlayEffect(int id, int pan);
    // A sound by id through the sound player, as the game plays named sounds.
    void PlaySound(int id) { player_->Play(id, 0, 1.0); }
    void PlayVoice(int id);      // once, on the voice channel
    void PlayAmbience(int id);   // looping, on the ambience channel
    void CrossFadeMusic(int id); // every music track fades out (and stops) while this one fades in

    double GetMusicVolume() const { return musicVolume_; }
    double GetEffectsVolume() const { return effectsVolume_; }
    double GetVoiceVolume() const { return voiceVolume_; }
    double GetAmbienceVolume() const { return ambienceVolume_; }
    void SetMusicVolume(double volume);
    void SetEffectsVolume(double volume);
    void SetVoiceVolume(double volume);
    void SetAmbienceVolume(double volume);
    // Stores the effects volume; the operating system's own volume is left alone.
    void SetSystemVolume(double volume);
    double GetSystemVolume() { return sounds_->GetSystemVolume(); }
    // Sends every volume to its device, 0 while muted.
    void ApplyVolumes();

    // Mutes may nest (focus lost, minimised ...); sound returns when the last
    // one is undone. Music playing at the first mute is paused and resumed.
    void Mute();
    void Unmute();
    bool IsMuted() const { return muteCount_ > 0; }

    void PauseMusicChannel();   // every track of the music channel
    void ResumeMusicChannel();  // re-applies the music volume and resumes them

    // Once per game update: the sound player, then the fades of all three
    // channels. The application runs the two halves itself: the sound player
    // before the widgets, the music after them.
    void Update();
    void UpdateMusic();
    void StopAllMusic();  // all three channels, at exit
    // Music updates seen so far.
    std::uint64_t UpdateCount() const { return updates_; }

private:
    AudioDevice& device_;
    Mixer mixer_;
    bool hasDevice_ = false;
    std::unique_ptr<MixerSoundManager> sounds_;
    std::unique_ptr<StreamMusicInterface> music_;
    std::unique_ptr<StreamMusicInterface> voice_;
    std::unique_ptr<StreamMusicInterface> ambience_;
    std::unique_ptr<SoundPlayer> player_;

    // Volumes may be re-applied from the loading thread.
    std::atomic<double> musicVolume_{kDefaultVolume};
    std::atomic<double> effectsVolume_{kDefaultVolume};
    std::atomic<double> voiceVolume_{kDefaultVolume};
    std::atomic<double> ambienceVolume_{kDefaultVolume};
    std::atomic<int> muteCount_{0};
    std::uint64_t updates_ = 0;
};

}  // namespace tilvora
