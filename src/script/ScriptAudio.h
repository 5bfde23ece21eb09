// What scripts play: sound effects through the game's sound player, voices,
// ambience and music on their channels. The application installs the one
// over its GameAudio; without one (tests, tools) scripts are silent.
// Ids are catalogue ids (1 and up; 0 or less plays nothing).
#pragma once

#include <vector>

namespace tilvora {

class GameAudio;

class ScriptAudio {
public:
    virtual ~ScriptAudio() = default;

    // false when nothing was played (no sound, or played no more than
    // minGapUpdates updates ago).
    virtual bool PlaySound(int id, int minGapUpdates, double volume);
    virtual void StopSound(int id);
    virtual void StopAllSounds();
    virtual bool IsSoundPlaying(int id);

    virtual void PlayVoice(int id);
    virtual void StopVoice(int id);
    virtual void StopAllVoices();
    virtual bool IsVoicePlaying(int id);

    virtual void StartAmbience(int id);
    virtual void StopAmbience(int id);
    virtual void StopAllAmbience();

    // Speeds are level changes per update (1.0: at once).
    virtual void FadeOutAllMusic(double speed);
    // From its start, or from where it is when it is still playing.
    virtual void FadeInMusic(int id, double speed, bool loop);
    virtual void StopMusic(int id, double speed);
    virtual bool IsMusicPlaying(int id);

    // Looping sounds with reference counts (the game's sound player).
    virtual void StartSoundLoop(int id, double fadeSpeed);
    virtual void StopSoundLoop(int id, double fadeSpeed);
    // While muted the loops play on at volume 0 (a paused menu's loops).
    virtual void SetSoundLoopsMuted(bool muted, const std::vector<int>& ids);
};

// The same over the application's GameAudio.
class GameScriptAudio : public ScriptAudio {
public:
    explicit GameScriptAudio(GameAudio& audio) : audio_(audio) {}

    bool PlaySound(int id, int minGapUpdates, double volume) override;
    void StopSound(int id) override;
    void StopAllSounds() override;
    bool IsSoundPlaying(int id) override;
    void PlayVoice(int id) override;
    void StopVoice(int id) override;
    void StopAllVoices() override;
    bool IsVoicePlaying(int id) override;
    void StartAmbience(int id) override;
    void StopAmbience(int id) override;
    void StopAllAmbience() override;
    void FadeOutAllMusic(double speed) override;
    void FadeInMusic(int id, double speed, bool loop) override;
    void StopMusic(int id, double speed) override;
    bool IsMusicPlaying(int id) override;
    void StartSoundLoop(int id, double fadeSpeed) override;
    void StopSoundLoop(int id, double fadeSpeed) override;
    void SetSoundLoopsMuted(bool muted, const std::vector<int>& ids) override;

private:
    GameAudio& audio_;
};

// The installed audio (never null: a silent one when none is installed).
ScriptAudio& CurrentScriptAudio();
void SetScriptAudio(ScriptAudio* audio);  // nullptr reinstalls the silent one; not owned

}  // namespace tilvora
