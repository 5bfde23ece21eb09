// The interpreter's speed: one step of a script of 100 simple commands
// (define, assign, if) in an attached script-running widget. Goal: at least
// 5 million commands per second.
#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

// 34 define, 33 assign and 33 if commands (each if guarding nothing but its
// own condition), all with small integer expressions.
std::shared_ptr<AnimationScript> simpleScript()
{
    auto script = std::make_shared<AnimationScript>();
    script->name = "bench";
    for (int i = 0; i < 100; ++i) {
        ScriptCommand& command = script->commands.emplace_back();
        switch (i % 3) {
        case 0:
            command.name = "define";
            command.attributes.emplace("a" + std::to_string(i % 7), "3");
            break;
        case 1:
            command.name = "assign";
            command.attributes.emplace("name", "'b'");
            command.attributes.emplace("value", "a0+1");
            break;
        default:
            command.name = "if";
            command.attributes.emplace("cond", "b>2");
            break;
        }
    }
    return script;
}

void BM_StepOf100SimpleCommands(benchmark::State& state)
{
    QueuedWidgetApplication application;
    SetWidgetApplication(&application);
    {
        WidgetManager manager(&application);
        auto* widget = new AnimationWidget(0, 0, nullptr, 1.0f);
        manager.AddWidget(widget);
        const ScriptRef script = simpleScript();
        for (auto _ : state)
            widget->PlayAnimation(script);
        state.SetItemsProcessed(state.iterations() * 100);
        manager.RemoveAllWidgets();
    }
    application.Flush();
    SetWidgetApplication(nullptr);
}
BENCHMARK(BM_StepOf100SimpleCommands);

}  // namespace

BENCHMARK_MAIN();
