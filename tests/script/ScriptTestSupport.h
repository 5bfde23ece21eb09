// Helpers for the script tests: a host with a player, texts and system
// values, and a readable description of a value.
#pragma once

#include "script/ScriptHost.h"
#include "script/VariableTable.h"

#include <map>
#include <string>

namespace tilvora::test {

inline std::string describe(const ScriptValue& value)
{
    static const char* const kinds[] = {"bool", "int", "real", "string", "color"};
    return std::string(kinds[static_cast<int>(value.kind())]) + " " + value.toString();
}

class TestHost : public ScriptHost {
public:
    std::map<std::string, std::string> texts;
    std::string playerName = "Ana";
    bool hasPlayer = true;
    VariableTable globals;

    std::string LocalizedText(const std::string& key) override
    {
        auto found = texts.find(key);
        return found == texts.end() ? std::string() : found->second;
    }
    std::string PlayerName() override { return hasPlayer ? playerName : std::string(); }
    VariableTable* PlayerGlobals() override { return hasPlayer ? &globals : nullptr; }
    ScriptValue SystemValue(const std::string& name) override
    {
        if (name == "windows")
            return ScriptValue(true);
        return ScriptHost::SystemValue(name);
    }
    int SoundId(const std::string& name) override { return name == "click" ? 12 : 0; }
    int VoiceId(const std::string& name) override { return name == "hello" ? 3 : 0; }
};

// Installs a host for the lifetime of a test.
class InstalledHost {
public:
    explicit InstalledHost(ScriptHost& host) { SetScriptHost(&host); }
    ~InstalledHost() { SetScriptHost(nullptr); }
};

}  // namespace tilvora::test
