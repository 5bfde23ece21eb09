// What the script language needs from the rest of the program: localised
// texts, the current player, the application's system values and the
// catalogue ids. The application installs its own host; until then the
// base class answers as if nothing were loaded, except for the current
// player, which it takes from SetCurrentPlayerGlobals/SetCurrentPlayerName.
#pragma once

#include "script/ScriptValue.h"

#include <string>

namespace tilvora {

class Animator;
class VariableTable;
struct ScriptCommand;

// What a running script could not resolve, or a command nothing answered.
enum class ScriptProblem { UnknownCommand, Image, Font, Script, Sound, Object };

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // The localisation table's text for a key; "" for a missing key.
    virtual std::string LocalizedText(const std::string& key);
    // The current player's name; "" without a player.
    virtual std::string PlayerName();
    // The current player's global variables; nullptr without a player state.
    virtual VariableTable* PlayerGlobals();
    // The application's system value of that name; "" for names it does not answer.
    virtual ScriptValue SystemValue(const std::string& name);
    // Catalogue ids; 0 for unknown names. MusicId defaults to the shared
    // music-name table that the asset catalogue fills.
    virtual int SoundId(const std::string& name);
    virtual int VoiceId(const std::string& name);
    virtual int MusicId(const std::string& name);
    virtual int AmbienceId(const std::string& name);

    // The application's own script commands, asked after the animator's:
    // 0 not handled, 1 handled (the step ends), 2 handled (the step goes on).
    virtual int HandleScriptCommand(const ScriptCommand& command, Animator& animator);
    // A name a script could not resolve, or a command nothing answered
    // (name is the command's name): the game lets the script go on as if the
    // command had done nothing; tools report them.
    virtual void ReportScriptProblem(ScriptProblem problem, const std::string& name, const ScriptCommand& command,
                                     const std::string& scriptName)
    {
        (void)problem, (void)name, (void)command, (void)scriptName;
    }
    // pause-music and resume-music.
    virtual void PauseMusic() {}
    virtual void ResumeMusic() {}
};

// The current player as the profile code makes one current (main thread).
// The globals are not owned; pass nullptr when no player state exists.
void SetCurrentPlayerGlobals(VariableTable* globals);
void SetCurrentPlayerName(const std::string& name);

// The installed host (never null: the base host when none is installed).
ScriptHost& CurrentScriptHost();
// Installs a host (nullptr reinstalls the base host). Not owned.
void SetScriptHost(ScriptHost* host);

// The rules for a text a command shows on screen: unless the text is empty
// or lookup is off, it is replaced by its localisation; then every
// "[player]" becomes the current player's name (the inserted names are not
// searched again).
std::string DisplayText(const std::string& text, bool lookup);
std::string DisplayText(const ScriptValue& value, bool lookup);
// "[player]" replacement alone.
std::string ReplacePlayerName(const std::string& text, const std::string& playerName);

}  // namespace tilvora
