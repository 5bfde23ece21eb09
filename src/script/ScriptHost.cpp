// The base script host and the rules for displayed texts.
#include "script/ScriptHost.h"

#include "files/Parser.h"

namespace tilvora {

namespace {

// Holds the installed host and the current player's globals and name for the whole program, and
// prepares texts for display. Callers reach the host through CurrentScriptHost; an installed host
// overrides what it can answer, while the base methods return the stored player state, a music
// lookup or an empty result. DisplayText localises first and inserts the player's name second, so
// a localised text may itself contain the marker.
ScriptHost baseHost;
// Starts at the base host and is never set to null, which lets CurrentScriptHost dereference it
// unchecked.
ScriptHost* installedHost = &baseHost;
VariableTable* currentPlayerGlobals = nullptr;
std::string currentPlayerName;

}  // namespace

std::string ScriptHost::LocalizedText(const std::string&)
{
    return {};
}

std::string ScriptHost::PlayerName()
{
    return currentPlayerName;
}

VariableTable* ScriptHost::PlayerGlobals()
{
    return currentPlayerGlobals;
}

void SetCurrentPlayerGlobals(VariableTable* globals)
{
    currentPlayerGlobals = globals;
}

void SetCurrentPlayerName(const std::string& name)
{
    currentPlayerName = name;
}

ScriptValue ScriptHost::SystemValue(const std::string&)
{
    return ScriptValue(std::string());
}

int ScriptHost::SoundId(const std::string&)
{
    return 0;
}

int ScriptHost::VoiceId(const std::string&)
{
    return 0;
}

int ScriptHost::MusicId(const std::string& name)
{
    return LookupMusicId(name);
}

int ScriptHost::AmbienceId(const std::string&)
{
    return 0;
}

int ScriptHost::HandleScriptCommand(const ScriptCommand&, Animator&)
{
    return 0;
}

ScriptHost& CurrentScriptHost()
{
    return *installedHost;
}

void SetScriptHost(ScriptHost* host)
{
    installedHost = host != nullptr ? host : &baseHost;
}

std::string ReplacePlayerName(const std::string& text, const std::string& playerName)
{
    static constexpr std::string_view marker = "[player]";
    std::string out;
    std::size_t pos = 0;
    for (std::size_t found = text.find(marker); found != std::string::npos;
         found = text.find(marker, pos)) {
        // For "Hi [player]!" and "Bo", found is 3, "Hi " and "Bo" are appended and pos becomes 11;
        // the "!" follows after the loop.
        out.append(text, pos, found - pos);
        out += playerName;
        pos = found + marker.size();
    }
    out.append(text, pos);
    return out;
}

std::string DisplayText(const std::string& text, bool lookup)
{
    ScriptHost& host = CurrentScriptHost();
    std::string shown = !text.empty() && lookup ? host.LocalizedText(text) : text;
    // The host is asked for a name only when the marker occurs.
    if (shown.find("[player]") == std::string::npos)
        return shown;
    return ReplacePlayerName(shown, host.PlayerName());
}

std::string DisplayText(const ScriptValue& value, bool lookup)
{
    return DisplayText(value.toString(), lookup);
}

}  // namespace tilvora
