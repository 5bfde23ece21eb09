// The command tree of an animation script, as the animation library reads it.
#pragma once

#include "script/VariableTable.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tilvora {

// One element of a script: its name, its attributes as raw text (without the
// two condition attributes "if" and "unless") and its child elements in order.
struct ScriptCommand {
    std::string name;
    std::map<std::string, std::string, ByteOrder> attributes;
    std::string ifText;      // raw text of "if"; empty when absent
    std::string unlessText;  // raw text of "unless"; empty when absent
    std::vector<ScriptCommand> children;

    bool HasAttribute(std::string_view key) const { return attributes.find(key) != attributes.end(); }

    // The raw text of an attribute, or nullptr when absent.
    const std::string* FindAttribute(std::string_view key) const
    {
        const auto it = attributes.find(key);
        return it == attributes.end() ? nullptr : &it->second;
    }
};

// A named script: the ordered list of its top-level commands.
struct AnimationScript {
    std::string name;
    std::vector<ScriptCommand> commands;
};

} // namespace tilvora
