// What scripts see of the game.
#include "app/GameScriptHost.h"

#include "app/GameApp.h"
#include "files/Localization.h"
#include "puzzle/PlayerState.h"
#include "render/Assets.h"

namespace tilvora {

std::string GameScriptHost::LocalizedText(const std::string& key)
{
    return GetText(key);
}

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
    return application_ ? application_->HandleScriptCommand(command, animator) : 0;
}

void GameScriptHost::PauseMusic()
{
    if (application_)
        application_->PauseMusicChannel();
}

void GameScriptHost::ResumeMusic()
{
    if (application_)
        application_->ResumeMusicChannel();
}

}  // namespace tilvora
