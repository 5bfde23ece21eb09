// The shaders that scripts may name ("shader" command). The game registers
// its own at start-up; the table does not own them.
#pragma once

#include <string>

namespace tilvora {

class Shader;

// Registering none under a name forgets it.
void RegisterScriptShader(const std::string& name, Shader* shader);
// None for an unknown name.
Shader* FindScriptShader(const std::string& name);

}  // namespace tilvora
