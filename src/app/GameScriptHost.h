// What scripts see of the game: localised texts, the selected player's name
// and globals, the application's system values, and the asset catalogue's
// sound, voice and music ids.
#pragma once

#include "script/ScriptHost.h"

namespace tilvora {

class GameApp;

class GameScriptHost : public ScriptHost {
public:
    explicit GameScriptHost(GameApp& app) : app_(app) {}

    std::string LocalizedText(const std::string& key) override;
    std::string PlayerName() override;
    VariableTable* PlayerGlobals() override;
    ScriptValue SystemValue(const std::string& name) override;
    int SoundId(const std::string& name) override;
    int VoiceId(const std::string& name) override;
    int MusicId(const std::string& name) override;
    int AmbienceId(const std::string& name) override;
    // Script commands and music pauses go to the application.
    int HandleScriptCommand(const ScriptCommand& command, Animator& animator) override;
    void PauseMusic() override;
    void ResumeMusic() override;

private:
    GameApp& app_;
};

}  // namespace tilvora
