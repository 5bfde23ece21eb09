// Attribute access of script commands.
#include "script/ScriptAttributes.h"

#include "render/Assets.h"
#include "script/ScriptEvaluator.h"

#include <map>

namespace tilvora {

namespace {

// Serves attribute reads by evaluating the command's raw text afresh on every call, so an
// attribute holding "rand(6)" can give a different number at each read. The typed getters are
// conversions on top of GetValue, and those with a default first check that the attribute is
// there. Names of shaders go one step further: the evaluated text is looked up in one process-wide
// map, which must be filled by RegisterScriptShader before a script asks for the name.
const std::string& emptyText()
{
    static const std::string empty;
    return empty;
}

// Built on the first call, so a registration made during another file's static initialisation
// still finds a constructed map.
std::map<std::string, Shader*, ByteOrder>& scriptShaders()
{
    static std::map<std::string, Shader*, ByteOrder> shaders;
    return shaders;
}

// The result is a view into the same bytes, valid only while the text passed in lives.
std::string_view trimmed(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

const std::string& ScriptAttributes::RawAttribute(std::string_view name) const
{
    const std::string* text = command_.FindAttribute(name);
    return text ? *text : emptyText();
}

ScriptValue ScriptAttributes::GetValue(std::string_view name)
{
    return Evaluate(RawAttribute(name), variables_);
}

std::string ScriptAttributes::GetString(std::string_view name)
{
    return GetValue(name).toString();
}

int ScriptAttributes::GetInt(std::string_view name)
{
    return GetValue(name).toInt();
}

float ScriptAttributes::GetReal(std::string_view name)
{
    return GetValue(name).toReal();
}

bool ScriptAttributes::GetBool(std::string_view name)
{
    return GetValue(name).toBool();
}

int ScriptAttributes::GetInt(std::string_view name, int defaultValue)
{
    // Presence decides, not content: an attribute written as "" is evaluated and does not take the
    // default.
    return HasAttribute(name) ? GetInt(name) : defaultValue;
}

float ScriptAttributes::GetReal(std::string_view name, float defaultValue)
{
    return HasAttribute(name) ? GetReal(name) : defaultValue;
}

bool ScriptAttributes::GetBool(std::string_view name, bool defaultValue)
{
    return HasAttribute(name) ? GetBool(name) : defaultValue;
}

std::vector<ScriptValue> ScriptAttributes::GetList(std::string_view name)
{
    return EvaluateList(RawAttribute(name), variables_);
}

std::vector<std::string> ScriptAttributes::GetNameList(std::string_view name) const
{
    std::vector<std::string> names;
    std::string_view text = RawAttribute(name);
    // Without this check a blank text would give one empty name instead of none. Past it, empty
    // parts are kept: "a,,b" gives "a", "" and "b".
    if (trimmed(text).empty())
        return names;
    while (true) {
        const std::size_t comma = text.find(',');
        names.emplace_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

Image* ScriptAttributes::GetImage(std::string_view name)
{
    // The namespace must be spelled out: a plain GetImage would find this member first and call
    // itself without end.
    return tilvora::GetImage(GetString(name));
}

Shader* ScriptAttributes::GetShader(std::string_view name)
{
    return FindScriptShader(GetString(name));
}

void RegisterScriptShader(const std::string& name, Shader* shader)
{
    if (shader)
        scriptShaders()[name] = shader;
    else
        scriptShaders().erase(name);
}

Shader* FindScriptShader(const std::string& name)
{
    // Uses find rather than [], which would add a null entry for each unknown name.
    const auto it = scriptShaders().find(name);
    return it == scriptShaders().end() ? nullptr : it->second;
}

}  // namespace tilvora
