// Named script values in byte order of the names.
#include "script/VariableTable.h"

namespace tilvora {

// Holds script values by name: lookups search with the string_view itself, and a key string is
// built only when a name is entered. Set goes through this operator too, so the flag for
// number-like names is kept in one place.
ScriptValue& VariableTable::operator[](std::string_view name)
{
    auto place = values_.lower_bound(name);
    if (place != values_.end() && place->first == name)
        return place->second;
    // Once on, it stays on until Clear: "1.5" or an empty name turns it on, "a1" does not, and
    // Remove leaves it alone.
    if (!mayHoldNumberNames_)
        mayHoldNumberNames_ = name.find_first_not_of("0123456789.") == std::string_view::npos;
    return values_.emplace_hint(place, std::string(name), ScriptValue())->second;
}

const ScriptValue* VariableTable::Find(std::string_view name) const
{
    auto found = values_.find(name);
    return found == values_.end() ? nullptr : &found->second;
}

ScriptValue* VariableTable::Find(std::string_view name)
{
    auto found = values_.find(name);
    return found == values_.end() ? nullptr : &found->second;
}

void VariableTable::Set(std::string_view name, ScriptValue value)
{
    (*this)[name] = std::move(value);
}

bool VariableTable::Remove(std::string_view name)
{
    auto found = values_.find(name);
    if (found == values_.end())
        return false;
    values_.erase(found);
    return true;
}

}  // namespace tilvora
