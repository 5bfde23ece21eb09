// What scripts see of the game: localised texts, the current player's
// globals, and the asset catalogue's sound, voice and music ids.
#pragma once

#include "script/ScriptHost.h"

namespace tilvora {

class GameApp;

class GameScriptHost : public ScriptHost {
public:
    // Script commands and music pauses go to the application when there is one.
    explicit GameScriptHost(GameApp* application = nullptr) : application_(application) {}

    std::string LocalizedText(const std::string& key) override;
    VariableTable* PlayerGlobals() override;
    int SoundId(const std::string& name) override;
    int VoiceId(const std::string& name) override;
    int MusicId(const std::string& name) override;
    int AmbienceId(const std::string& name) override;
    int HandleScriptCommand(const ScriptCommand& command, Animator& animator) override;
    void PauseMusic() override;
    void ResumeMusic() override;

private:
    GameApp* application_;
};

}  // namespace tilvora
