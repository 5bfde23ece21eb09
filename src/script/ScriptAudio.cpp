// Script sound and music: silent by default, the game's audio when installed.
#include "script/ScriptAudio.h"

#include "audio/GameAudio.h"

namespace tilvora {

namespace {

// Routes script audio requests to one installed ScriptAudio object. The base class does nothing
// and answers false, and it stands in whenever no other object is installed, so callers need no
// null check. GameScriptAudio forwards to the GameAudio it refers to: effects and loops to the
// player and the sound list, voices, ambience and music to their channels. An installed object
// must stay alive until SetScriptAudio has replaced it.
ScriptAudio silentAudio;
ScriptAudio* installedAudio = &silentAudio;

}  // namespace

ScriptAudio& CurrentScriptAudio()
{
    return *installedAudio;
}

void SetScriptAudio(ScriptAudio* audio)
{
    // Null is turned into the silent object here, which is what lets CurrentScriptAudio
    // dereference without a test.
    installedAudio = audio ? audio : &silentAudio;
}

bool ScriptAudio::PlaySound(int, int, double) { return false; }
void ScriptAudio::StopSound(int) {}
void ScriptAudio::StopAllSounds() {}
bool ScriptAudio::IsSoundPlaying(int) { return false; }
void ScriptAudio::PlayVoice(int) {}
void ScriptAudio::StopVoice(int) {}
void ScriptAudio::StopAllVoices() {}
bool ScriptAudio::IsVoicePlaying(int) { return false; }
void ScriptAudio::StartAmbience(int) {}
void ScriptAudio::StopAmbience(int) {}
void ScriptAudio::StopAllAmbience() {}
void ScriptAudio::FadeOutAllMusic(double) {}
void ScriptAudio::FadeInMusic(int, double, bool) {}
void ScriptAudio::StopMusic(int, double) {}
bool ScriptAudio::IsMusicPlaying(int) { return false; }
void ScriptAudio::StartSoundLoop(int, double) {}
void ScriptAudio::StopSoundLoop(int, double) {}
void ScriptAudio::SetSoundLoopsMuted(bool, const std::vector<int>&) {}

bool GameScriptAudio::PlaySound(int id, int minGapUpdates, double volume)
{
    // An id of 0 or less stops at the first test, so the player is not asked and the answer is
    // false.
    return id > 0 && audio_.Player().Play(id, minGapUpdates, volume);
}

void GameScriptAudio::StopSound(int id)
{
    if (id > 0)
        audio_.Sounds().StopInstancesOf(id);
}

void GameScriptAudio::StopAllSounds()
{
    audio_.Sounds().StopAllInstances();
}

bool GameScriptAudio::IsSoundPlaying(int id)
{
    return id > 0 && audio_.Sounds().FindPlayingInstance(id) != nullptr;
}

void GameScriptAudio::PlayVoice(int id)
{
    if (id > 0)
        audio_.PlayVoice(id);
}

void GameScriptAudio::StopVoice(int id)
{
    // Despite its name, StopMusic is called on the voice channel here, not on the music channel.
    if (id > 0)
        audio_.VoiceChannel().StopMusic(id);
}

void GameScriptAudio::StopAllVoices()
{
    audio_.VoiceChannel().StopAllMusic();
}

bool GameScriptAudio::IsVoicePlaying(int id)
{
    return id > 0 && audio_.VoiceChannel().IsPlaying(id);
}

void GameScriptAudio::StartAmbience(int id)
{
    if (id > 0)
        audio_.PlayAmbience(id);
}

void GameScriptAudio::StopAmbience(int id)
{
    if (id > 0)
        audio_.AmbienceChannel().StopMusic(id);
}

void GameScriptAudio::StopAllAmbience()
{
    audio_.AmbienceChannel().StopAllMusic();
}

void GameScriptAudio::FadeOutAllMusic(double speed)
{
    audio_.MusicChannel().FadeOutAll(true, speed);
}

void GameScriptAudio::FadeInMusic(int id, double speed, bool loop)
{
    if (id <= 0)
        return;
    StreamMusicInterface& music = audio_.MusicChannel();
    // A track that is still playing passes -1 to go on from where it is, a stopped one passes 0.
    // The last argument has the opposite sense of loop, hence the negation.
    music.FadeIn(id, music.IsPlaying(id) ? -1 : 0, speed, !loop);
}

void GameScriptAudio::StopMusic(int id, double speed)
{
    if (id > 0)
        audio_.MusicChannel().FadeOut(id, true, speed);
}

bool GameScriptAudio::IsMusicPlaying(int id)
{
    return id > 0 && audio_.MusicChannel().IsPlaying(id);
}

void GameScriptAudio::StartSoundLoop(int id, double fadeSpeed)
{
    // Starts are counted, so each needs its StopSoundLoop. Both skip the same ids, which keeps the
    // pairs even for an id of 0.
    if (id > 0)
        audio_.Player().StartLoop(id, fadeSpeed);
}

void GameScriptAudio::StopSoundLoop(int id, double fadeSpeed)
{
    if (id > 0)
        audio_.Player().StopLoop(id, fadeSpeed);
}

void GameScriptAudio::SetSoundLoopsMuted(bool muted, const std::vector<int>& ids)
{
    // The ids are handed over as given, without the test for 0 or less that the single-id methods
    // make.
    audio_.Player().SetLoopsMuted(muted, ids);
}

}  // namespace tilvora
