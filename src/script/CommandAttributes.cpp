// Reading a command's attributes through the expression evaluator.
#include "script/CommandAttributes.h"

#include "script/ScriptEvaluator.h"
#include "script/VariableTable.h"

namespace tilvora {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view into the caller's characters, valid only as long as they are. Text made up
// wholly of blanks comes out empty, which the list readers below rely on.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// Returns a reference, so an absent attribute needs a string that outlives the call; the static
// one serves every such lookup.
const std::string& CommandAttributes::RawAttribute(std::string_view name) const
{
    static const std::string noText;
    const std::string* text = command_.FindAttribute(name);
    return text ? *text : noText;
}

ScriptValue CommandAttributes::GetValue(std::string_view name) const
{
    return Evaluate(RawAttribute(name), variables_);
}

std::string CommandAttributes::GetString(std::string_view name) const
{
    return GetValue(name).toString();
}

int CommandAttributes::GetInt(std::string_view name) const
{
    return GetValue(name).toInt();
}

float CommandAttributes::GetReal(std::string_view name) const
{
    return GetValue(name).toReal();
}

bool CommandAttributes::GetBool(std::string_view name) const
{
    return GetValue(name).toBool();
}

// The default stands in only for an attribute that is absent. One that is present but blank still
// goes through the evaluator, and its converted result is returned.
int CommandAttributes::GetInt(std::string_view name, int absent) const
{
    return HasAttribute(name) ? GetInt(name) : absent;
}

float CommandAttributes::GetReal(std::string_view name, float absent) const
{
    return HasAttribute(name) ? GetReal(name) : absent;
}

bool CommandAttributes::GetBool(std::string_view name, bool absent) const
{
    return HasAttribute(name) ? GetBool(name) : absent;
}

std::vector<ScriptValue> CommandAttributes::GetList(std::string_view name) const
{
    const std::string& text = RawAttribute(name);
    // The trim is only a test for blank text; the evaluator is handed the text as written.
    if (trimmed(text).empty())
        return {};
    return EvaluateList(text, variables_);
}

std::vector<float> CommandAttributes::GetRealList(std::string_view name) const
{
    std::vector<float> reals;
    for (const ScriptValue& value : GetList(name))
        reals.push_back(value.toReal());
    return reals;
}

// Empty pieces are kept, so positions still match the commas: "x, ,y" gives "x", "" and "y", and
// "x," gives "x" and "".
std::vector<std::string> CommandAttributes::GetNameList(std::string_view name) const
{
    std::vector<std::string> names;
    std::string_view text = RawAttribute(name);
    if (trimmed(text).empty())
        return names;
    for (;;) {
        // Without a further comma this is npos, and substr then takes all the remaining text as
        // the last piece.
        const std::size_t comma = text.find(',');
        names.emplace_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return names;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace tilvora
