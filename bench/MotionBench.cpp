// One update of 2 000 animated objects, each with a running timed change and
// an oscillation, as one layer of the widget tree updates them. Goal: at most
// 1 ms of CPU per update, and no heap allocation per update (counted by
// replacing the global operator new).
#include "script/CommandAttributes.h"
#include "script/DynamicWidget.h"
#include "script/ScriptCommand.h"
#include "script/VariableTable.h"
#include "widgets/WidgetContainer.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

using tilvora::bench::allocationCount;

namespace {

using namespace tilvora;

constexpr int kObjectCount = 2000;

void runCommand(DynamicWidget& object, const char* name, std::vector<std::pair<std::string, std::string>> attributes,
                VariableTable& variables)
{
    ScriptCommand command;
    command.name = name;
    for (auto& [key, text] : attributes)
        command.attributes[key] = std::move(text);
    object.HandleObjectCommand(CommandAttributes(command, variables));
}

// Changes long enough never to finish while the benchmark runs.
void addMotions(DynamicWidget& object, const char* curve, VariableTable& variables)
{
    runCommand(object, "change",
               {{"property", "x,opacity"}, {"end", "1000,0"}, {"time", "100000000"}, {"curve", curve}}, variables);
    runCommand(object, "oscillate", {{"property", "y"}, {"amplitude", "12"}, {"rate", "150"}}, variables);
}

void updateLayer(benchmark::State& state, const char* curve)
{
    VariableTable variables;
    WidgetContainer layer;
    std::vector<DynamicWidget*> objects;
    for (int i = 0; i < kObjectCount; ++i) {
        auto* object = new DynamicWidget(static_cast<float>(i % 1024), static_cast<float>(i / 1024 * 20), nullptr);
        addMotions(*object, curve, variables);
        layer.AddWidget(object);
        objects.push_back(object);
    }
    ModalFlags flags;
    layer.UpdateFAll(flags, 1.0);  // first update outside the count
    const float firstY = objects.back()->GetY();

    const long long before = allocationCount.load();
    for (auto _ : state)
        layer.UpdateFAll(flags, 1.0);
    const long long allocations = allocationCount.load() - before;

    int changing = 0;
    for (DynamicWidget* object : objects)
        changing += object->IsChanging() ? 1 : 0;
    if (changing != kObjectCount)
        state.SkipWithError("a change finished while the benchmark ran");
    if (objects.back()->GetY() == firstY)
        state.SkipWithError("the layer's update did not reach the objects");
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.counters["allocs_per_update"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_ChangeAndOscillation(benchmark::State& state)
{
    updateLayer(state, "");
}
BENCHMARK(BM_ChangeAndOscillation)->Unit(benchmark::kMicrosecond);

void BM_ComposedCurveAndOscillation(benchmark::State& state)
{
    updateLayer(state, "in_out_cubic");
}
BENCHMARK(BM_ComposedCurveAndOscillation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
