// Fuzz target for the expression evaluator: any text, evaluated alone, as a
// list, against a table with a few variables (one of them a format text and
// one a text that evaluates itself), and its result shown as text.
#include "script/Constants.h"
#include "script/PropertyReference.h"
#include "script/Random.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptHost.h"
#include "script/VariableTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tilvora;

namespace {

// A host with a player, so that global() and globaldefined() are reached.
class FuzzHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override { return key + "[player]"; }
    std::string PlayerName() override { return "[player]"; }
    VariableTable* PlayerGlobals() override { return &globals; }

    VariableTable globals;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzHost host;
    static float liveX = 12.5f;
    static PropertyBinding xRef(&liveX);
    SetScriptHost(&host);
    SeedRandom(1);
    if (host.globals.size() > 1000)
        host.globals.Clear();
    {
        ConstantsLock lock;
        if (lock.table().size() > 1000)
            lock.table().Clear();
    }

    std::string_view text(reinterpret_cast<const char*>(data), size);
    VariableTable table;
    table.Set("x", ScriptValue(3));
    table.Set("r", ScriptValue(0.5f));
    table.Set("f", ScriptValue("%5.2f %s %d %n %*d %"));
    table.Set("loop", ScriptValue("eval(loop) + 1"));
    table.Set("x_ptr", ScriptValue(xRef.handle()));
    table.Set("c", ScriptValue(Color(1, 2, 3, 4)));

    ScriptValue value = Evaluate(text, table);
    (void)DisplayText(value, true);
    (void)EvaluateList(text, table);
    return 0;
}
