// Reading constants.xml into the constants table.
#include "script/Constants.h"

#include "script/ScriptEvaluator.h"
#include "script/VariableTable.h"

namespace tilvora {

// The table is locked per element, not for the whole file: a parse error
// shows a message and must not hold up the main thread's lookups meanwhile.
Constants::Constants()
{
    ParsePropertiesFile("constants.xml");
}

Constants::Constants(const std::string& path)
{
    ParseFile(path);
}

void Constants::OnElementStart(const std::string& name)
{
    if (name != "define")
        return;
    ConstantsLock lock;
    VariableTable& table = lock.table();
    // The attribute map is ordered by name, so an attribute may use the
    // ones that sort before it.
    for (const auto& [constantName, text] : CurrentEvent().attributes)
        table.Set(constantName, Evaluate(text, table));
}

}  // namespace tilvora
