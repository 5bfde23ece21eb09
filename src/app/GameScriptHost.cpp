// What scripts see of the game.
#include "app/GameScriptHost.h"

#include "app/GameApp.h"
#include "files/Localization.h"
#include "puzzle/PlayerState.h"
#include "render/Assets.h"

namespace tilvora {

// Answers scripts by forwarding: texts and sound ids come from the global tables, while the
// player's name, system values, commands and music pauses go to the application. The host holds
// only a reference to the application, which must outlive it.
std::string GameScriptHost::LocalizedText(const std::string& key)
{
    return GetText(key);
}

std::string GameScriptHost::PlayerName()
{
    return app_.GetPlayerName();
}

ScriptValue GameScriptHost::SystemValue(const std::string& name)
{
    return app_.GetSystemValue(name);
}

// The table lies inside the current player's state, so the pointer is good only while that state
// lives; null means there is no current player.
VariableTable* GameScriptHost::PlayerGlobals()
{
    BasicPlayerState* state = CurrentPlayerState();
    return state ? &state->globals : nullptr;
}

int GameScriptHost::SoundId(const std::string& name)
{
    return GetSoundId(name);
}

int GameScriptHost::VoiceId(const std::string& name)
{
    return GetVoiceId(name);
}

int GameScriptHost::MusicId(const std::string& name)
{
    return GetMusicId(name);
}

int GameScriptHost::AmbienceId(const std::string& name)
{
    return GetAmbienceId(name);
}

int GameScriptHost::HandleScriptCommand(const ScriptCommand& command, Animator& animator)
{
    return app_.HandleScriptCommand(command, animator);
}

void GameScriptHost::PauseMusic()
{
    app_.PauseMusicChannel();
}

void GameScriptHost::ResumeMusic()
{
    app_.ResumeMusicChannel();
}

}  // namespace tilvora
