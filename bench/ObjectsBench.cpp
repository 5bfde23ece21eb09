// A frame of 500 animated images, each rotated, scaled and faded differently
// and moved on every frame, drawn through the object tree onto a target that
// only counts quads (no device). Goal: at most 0.5 ms of CPU per frame.
#include "render/RenderTestSupport.h"   // tests/render
#include "script/DynamicWidget.h"
#include "widgets/WidgetContainer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tilvora;
using namespace tilvora::test;

namespace {

constexpr int kObjects = 500;

struct Scene {
    Scene() : sheet(64 * 8, 64, 8, 1)
    {
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new DynamicWidget(static_cast<float>(i % 25) * 40, static_cast<float>(i / 25) * 36, &sheet);
            object->deleteWhenRemoved = false;
            object->Frames().interval = 2;
            object->Frames().last = 7;
            root.AddWidget(object);
            objects.emplace_back(object);
        }
    }
    ~Scene()
    {
        for (auto& object : objects)
            root.RemoveWidget(object.get());
    }

    // One game update of every object: its properties move, its frame cycles.
    void animate(int frame)
    {
        for (int i = 0; i < kObjects; ++i) {
            DynamicWidget& object = *objects[static_cast<std::size_t>(i)];
            object.angle = static_cast<float>((frame + i) % 360);
            object.scaleX = 0.5f + static_cast<float>((frame + i) % 10) / 10.0f;
            object.scaleY = object.scaleX;
            object.opacity = 0.25f + static_cast<float>(i % 4) / 4.0f;
            object.MarkGroupsDirty(DirtyGroup::Transform | DirtyGroup::Colour);
            object.UpdateF(1.0);
        }
    }

    PlainImage sheet;
    WidgetContainer root;
    std::vector<std::unique_ptr<DynamicWidget>> objects;
};

}  // namespace

static void BM_Draw500AnimatedTransformedImages(benchmark::State& state)
{
    Scene scene;
    RecordingTarget target(1024, 768);
    target.keepCalls = false;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.animate(frame++);
        state.ResumeTiming();
        target.quadCount = 0;
        Graphics g(&target);
        g.SetBatching(true);
        ModalFlags flags;
        flags.over = flags.under = WidgetFlag::Base | WidgetFlag::Batch;
        for (auto& object : scene.objects) {
            Graphics child(g);
            child.Translate(object->GetX(), object->GetY());
            object->DrawAll(flags, child);
        }
        g.FlushBatch();
    }
    state.counters["quads"] = static_cast<double>(target.quadCount);
}
BENCHMARK(BM_Draw500AnimatedTransformedImages)->Unit(benchmark::kMicrosecond);

// The same frame including the update of every object (transform rebuilt
// once per object per frame).
static void BM_UpdateAndDraw500AnimatedImages(benchmark::State& state)
{
    Scene scene;
    RecordingTarget target(1024, 768);
    target.keepCalls = false;
    int frame = 0;
    for (auto _ : state) {
        scene.animate(frame++);
        Graphics g(&target);
        g.SetBatching(true);
        ModalFlags flags;
        flags.over = flags.under = WidgetFlag::Base | WidgetFlag::Batch;
        for (auto& object : scene.objects) {
            Graphics child(g);
            child.Translate(object->GetX(), object->GetY());
            object->DrawAll(flags, child);
        }
        g.FlushBatch();
    }
}
BENCHMARK(BM_UpdateAndDraw500AnimatedImages)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
