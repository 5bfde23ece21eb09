// What scripts see of the game: localised texts, the current player's
// globals, and the asset catalogue's sound, voice and music ids.
#pragma once

#include "script/ScriptHost.h"

namespace tilvora {

class GameScriptHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override;
    VariableTable* PlayerGlobals() override;
    int SoundId(const std::string& name) override;
    int VoiceId(const std::string& name) override;
    int MusicId(const std::string& name) override;
};

}  // namespace tilvora
