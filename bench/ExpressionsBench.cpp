// Evaluation speed of typical attribute expressions, and the heap
// allocations they make (counted by replacing the global operator new).
// Goal: at least 5 million evaluations per second, and none allocating
// when the values are numbers or bools.
#include "script/Constants.h"
#include "script/ScriptEvaluator.h"
#include "script/VariableTable.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>


using tilvora::bench::allocationCount;

namespace {

using namespace tilvora;

VariableTable& scriptVariables()
{
    static VariableTable table = [] {
        VariableTable t;
        t.Set("x", ScriptValue(120));
        t.Set("offset", ScriptValue(7.5f));
        t.Set("a", ScriptValue(3));
        t.Set("big", ScriptValue(2.0f));
        t.Set("small", ScriptValue(0.5f));
        t.Set("angle", ScriptValue(30.0f));
        t.Set("visible", ScriptValue(true));
        // A few more names, as a running script has.
        for (const char* name : {"alpha", "button_id", "disabled", "mouse_down", "mouse_over", "y", "z"})
            t.Set(name, ScriptValue(1));
        return t;
    }();
    return table;
}

void evaluateText(benchmark::State& state, const char* text)
{
    SetConstant("mistake_meter_x", ScriptValue(812));
    VariableTable& table = scriptVariables();
    long long before = allocationCount.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(Evaluate(text, table));
    long long allocations = allocationCount.load() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_eval"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_Sum(benchmark::State& state)
{
    evaluateText(state, "x + 10");
}
BENCHMARK(BM_Sum);

void BM_ConstantPlusProduct(benchmark::State& state)
{
    evaluateText(state, "constant(mistake_meter_x) + offset * 2");
}
BENCHMARK(BM_ConstantPlusProduct);

void BM_Conditional(benchmark::State& state)
{
    evaluateText(state, "a > 1 ? big : small");
}
BENCHMARK(BM_Conditional);

void BM_Sine(benchmark::State& state)
{
    evaluateText(state, "sin(angle) * 40");
}
BENCHMARK(BM_Sine);

void BM_BoolTest(benchmark::State& state)
{
    evaluateText(state, "visible && x >= 100");
}
BENCHMARK(BM_BoolTest);

// The four attribute texts above, one after another, as a script runs them.
void BM_TypicalMix(benchmark::State& state)
{
    SetConstant("mistake_meter_x", ScriptValue(812));
    static const char* const texts[] = {"x + 10", "constant(mistake_meter_x) + offset * 2",
                                        "a > 1 ? big : small", "sin(angle) * 40"};
    VariableTable& table = scriptVariables();
    long long before = allocationCount.load();
    for (auto _ : state) {
        for (const char* text : texts)
            benchmark::DoNotOptimize(Evaluate(text, table));
    }
    long long allocations = allocationCount.load() - before;
    state.SetItemsProcessed(state.iterations() * 4);
    state.counters["allocs_per_eval"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() * 4));
}
BENCHMARK(BM_TypicalMix);

// A string result, for comparison (a short word fits in the string itself).
void BM_StringConcatenation(benchmark::State& state)
{
    evaluateText(state, "button_ + button_id + _over_state");
}
BENCHMARK(BM_StringConcatenation);

}  // namespace

BENCHMARK_MAIN();
