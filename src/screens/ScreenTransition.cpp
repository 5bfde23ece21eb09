// The screens' opening transition.
#include "screens/ScreenTransition.h"

namespace tilvora {

namespace {

std::string scriptOrDefault(const std::string& name)
{
    return name.empty() ? std::string(ScreenTransition::kDefaultScript) : name;
}

}  // namespace

// The transition lies above every menu and keeps running whatever it covers.
ScreenTransition::ScreenTransition(Menu* menu, const std::string& scriptName)
    : Transition(scriptOrDefault(scriptName), menu, false), scriptName_(scriptOrDefault(scriptName))
{
}

}  // namespace tilvora
