// A script command's attributes as the running script sees them: every
// attribute text is an expression evaluated against the script's variables
// at the moment the command runs. Object commands read their attributes
// through this, so they work the same under any interpreter.
#pragma once

#include "script/ScriptCommand.h"
#include "script/ScriptValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilvora {

class Image;
class Shader;
class VariableTable;

class ScriptAttributes {
public:
    ScriptAttributes(const ScriptCommand& command, VariableTable& variables)
        : command_(command), variables_(variables) {}
    virtual ~ScriptAttributes() = default;

    const ScriptCommand& Command() const { return command_; }
    VariableTable& Variables() { return variables_; }

    bool HasAttribute(std::string_view name) const { return command_.HasAttribute(name); }
    // The text unevaluated; "" when absent.
    const std::string& RawAttribute(std::string_view name) const;

    // An absent attribute evaluates the empty text (the empty string).
    ScriptValue GetValue(std::string_view name);
    std::string GetString(std::string_view name);
    int GetInt(std::string_view name);
    float GetReal(std::string_view name);
    bool GetBool(std::string_view name);
    // The default when the attribute is absent.
    int GetInt(std::string_view name, int defaultValue);
    float GetReal(std::string_view name, float defaultValue);
    bool GetBool(std::string_view name, bool defaultValue);
    // The text evaluated as a comma-separated list of expressions.
    std::vector<ScriptValue> GetList(std::string_view name);
    // The text split at commas, blanks trimmed, not evaluated (property names).
    std::vector<std::string> GetNameList(std::string_view name) const;

    // The string value looked up in the asset catalogue / the named shaders.
    virtual Image* GetImage(std::string_view name);
    virtual Shader* GetShader(std::string_view name);

private:
    const ScriptCommand& command_;
    VariableTable& variables_;
};

// The shaders scripts may name (the game registers its own at start-up).
// Not owned; registering none under a name forgets it.
void RegisterScriptShader(const std::string& name, Shader* shader);
Shader* FindScriptShader(const std::string& name);

}  // namespace tilvora
