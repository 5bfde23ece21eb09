// The application's sound service.
#include "audio/GameAudio.h"

#include "platform/AudioDevice.h"

namespace tilvora {

// Builds the sound service around one mixer and routes playback, volume and mute requests to its
// parts. The device is opened first because the manager and the channels are told whether it
// succeeded. Each volume setter stores the wanted level but sends 0 while the mute count is above
// zero, so ApplyVolumes can restore the levels later. The owner drives playback through Update, or
// through the player and UpdateMusic separately.
GameAudio::GameAudio(AudioDevice& device, const std::string& dataFolder, MixerSoundManager::ClockMs clock)
    : device_(device)
{
    hasDevice_ = device_.Open(mixer_);
    sounds_ = std::make_unique<MixerSoundManager>(mixer_, hasDevice_, dataFolder, std::move(clock));
    music_ = std::make_unique<StreamMusicInterface>(mixer_, hasDevice_);
    voice_ = std::make_unique<StreamMusicInterface>(mixer_, hasDevice_);
    ambience_ = std::make_unique<StreamMusicInterface>(mixer_, hasDevice_);
    player_ = std::make_unique<SoundPlayer>(*sounds_, [this] { return effectsVolume_.load(); });
    ApplyVolumes();
}

GameAudio::~GameAudio()
{
    if (hasDevice_)
        device_.Close();
    // The player holds a reference to the sound manager, so it goes before it.
    player_.reset();
    ambience_.reset();
    voice_.reset();
    music_.reset();
    sounds_.reset();
}

void GameAudio::PlayEffect(int id)
{
    if (SoundInstance* instance = sounds_->NewInstance(id))
        instance->Play(false, true);
}

void GameAudio::PlayEffect(int id, int pan)
{
    if (SoundInstance* instance = sounds_->NewInstance(id)) {
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void GameAudio::PlayVoice(int id)
{
    voice_->PlayMusic(id, 0, true);
}

void GameAudio::PlayAmbience(int id)
{
    ambience_->PlayMusic(id, 0, false);
}

void GameAudio::CrossFadeMusic(int id)
{
    // The fade-out addresses all tracks, so it comes before the new track starts.
    music_->FadeOutAll(true, kCrossFadeOutSpeed);
    music_->FadeIn(id, -1, kCrossFadeInSpeed, false);
}

void GameAudio::ApplyVolumes()
{
    // Read once, so that all four volumes follow the same mute state.
    const bool muted = IsMuted();
    sounds_->SetVolume(muted ? 0.0 : effectsVolume_.load());
    music_->SetMasterVolume(muted ? 0.0 : musicVolume_.load());
    voice_->SetMasterVolume(muted ? 0.0 : voiceVolume_.load());
    ambience_->SetMasterVolume(muted ? 0.0 : ambienceVolume_.load());
}

void GameAudio::SetMusicVolume(double volume)
{
    musicVolume_ = volume;
    music_->SetMasterVolume(IsMuted() ? 0.0 : volume);
}

void GameAudio::SetEffectsVolume(double volume)
{
    effectsVolume_ = volume;
    sounds_->SetVolume(IsMuted() ? 0.0 : volume);
}

void GameAudio::SetVoiceVolume(double volume)
{
    voiceVolume_ = volume;
    voice_->SetMasterVolume(IsMuted() ? 0.0 : volume);
}

void GameAudio::SetAmbienceVolume(double volume)
{
    ambienceVolume_ = volume;
    ambience_->SetMasterVolume(IsMuted() ? 0.0 : volume);
}

void GameAudio::SetSystemVolume(double volume)
{
    sounds_->SetSystemVolume(volume);
    SetEffectsVolume(volume);
}

void GameAudio::Mute()
{
    // Counted first, because ApplyVolumes sends zeros only once IsMuted is true.
    ++muteCount_;
    ApplyVolumes();
    music_->PauseAllMusic();
    voice_->PauseAllMusic();
    ambience_->PauseAllMusic();
}

void GameAudio::Unmute()
{
    int count = muteCount_.load();
    // A failed exchange reloads count, so the zero test is repeated on the fresh value. Afterwards
    // count holds the value before the decrement: 2 means another mute remains, 1 means this call
    // undid the last.
    do {
        if (count == 0)
            return;  // never below zero
    } while (!muteCount_.compare_exchange_weak(count, count - 1));
    if (count == 1) {
        music_->ResumeAllMusic();
        voice_->ResumeAllMusic();
        ambience_->ResumeAllMusic();
    }
    ApplyVolumes();
}

void GameAudio::PauseMusicChannel()
{
    music_->PauseAllMusic();
}

void GameAudio::ResumeMusicChannel()
{
    // The volume is set before resuming, so the tracks come back at the current level.
    music_->SetMasterVolume(IsMuted() ? 0.0 : musicVolume_.load());
    music_->ResumeAllMusic();
}

void GameAudio::Update()
{
    player_->Update();
    UpdateMusic();
}

void GameAudio::UpdateMusic()
{
    ++updates_;
    music_->Update();
    voice_->Update();
    ambience_->Update();
}

void GameAudio::StopAllMusic()
{
    music_->StopAllMusic();
    voice_->StopAllMusic();
    ambience_->StopAllMusic();
}

}  // namespace tilvora
