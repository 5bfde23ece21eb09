// The attributes of one command as a running script reads them: every text
// is an expression evaluated against the script's variables at the moment it
// is asked for. An absent attribute evaluates the empty text (the empty
// string, int 0, real 0.0, bool false) unless a default is given.
#pragma once

#include "script/ScriptCommand.h"
#include "script/ScriptValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilvora {

class VariableTable;

class CommandAttributes {
public:
    CommandAttributes(const ScriptCommand& command, VariableTable& variables)
        : command_(command), variables_(variables) {}

    const ScriptCommand& command() const { return command_; }
    VariableTable& variables() const { return variables_; }

    bool HasAttribute(std::string_view name) const { return command_.HasAttribute(name); }
    // The text unevaluated; empty when absent.
    const std::string& RawAttribute(std::string_view name) const;

    ScriptValue GetValue(std::string_view name) const;
    std::string GetString(std::string_view name) const;
    int GetInt(std::string_view name) const;
    float GetReal(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    int GetInt(std::string_view name, int absent) const;
    float GetReal(std::string_view name, float absent) const;
    bool GetBool(std::string_view name, bool absent) const;

    // The text evaluated as a comma-separated list of expressions; no values
    // when the attribute is absent or blank.
    std::vector<ScriptValue> GetList(std::string_view name) const;
    // The list converted to reals.
    std::vector<float> GetRealList(std::string_view name) const;
    // The text split at commas with the blanks around each piece trimmed, not
    // evaluated (property names); no names when absent or blank.
    std::vector<std::string> GetNameList(std::string_view name) const;

private:
    const ScriptCommand& command_;
    VariableTable& variables_;
};

}  // namespace tilvora
