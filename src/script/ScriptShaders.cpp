// The table of named shaders.
#include "script/ScriptShaders.h"

#include "script/VariableTable.h"

#include <map>

namespace tilvora {

namespace {

// Maps names to shader pointers. The map is created on first call, so registration works even
// during static initialisation elsewhere. Registering a name again replaces its pointer, which
// must stay valid while registered.
std::map<std::string, Shader*, ByteOrder>& scriptShaders()
{
    static std::map<std::string, Shader*, ByteOrder> shaders;
    return shaders;
}

}  // namespace

void RegisterScriptShader(const std::string& name, Shader* shader)
{
    if (shader)
        scriptShaders()[name] = shader;
    else
        scriptShaders().erase(name);
}

Shader* FindScriptShader(const std::string& name)
{
    const auto it = scriptShaders().find(name);
    return it == scriptShaders().end() ? nullptr : it->second;
}

}  // namespace tilvora
