// A frame of text: 2 000 glyph-sized quads wrapped, batched and sent to a
// target that only counts them. Heap allocations are counted per frame: in
// steady state a frame makes none.
#include "render/RenderTestSupport.h"   // tests/render

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<long long> allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace tilvora;
using namespace tilvora::test;

namespace {

// Words of 3 to 9 letters; about 2 000 characters in all.
std::string sampleText(std::size_t characters)
{
    std::string text;
    unsigned seed = 12345;
    while (text.size() < characters) {
        seed = seed * 1103515245u + 12345u;
        const int length = 3 + static_cast<int>((seed >> 16) % 7);
        for (int i = 0; i < length; ++i)
            text += static_cast<char>('a' + (seed >> (i + 3)) % 26);
        text += (seed >> 24) % 9 == 0 ? '\n' : ' ';
    }
    return text;
}

}  // namespace

static void BM_WrapAndBatchTextFrame(benchmark::State& state)
{
    RecordingTarget target(1024, 2048);   // tall enough that no line is clipped away
    target.keepCalls = false;
    PlainImage glyphs(10 * 32, 16, 32, 1);
    FixedWidthFont font(10);
    font.glyphs = &glyphs;
    font.recordDraws = false;
    font.SetBatch(true);
    const std::string text = sampleText(2000);
    // As the widget manager draws a frame: a fresh Graphics on the screen,
    // a copy of it for the widget that writes the text.
    auto frame = [&] {
        target.quadCount = 0;
        Graphics screen(&target);
        Graphics widget(screen);
        widget.SetFont(&font);
        benchmark::DoNotOptimize(widget.WriteWordWrapped(Rect(20, 20, 600, 0), text));
    };
    frame();   // the first frame grows what later frames reuse
    const long long before = allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["quads"] = static_cast<double>(target.quadCount);
    state.counters["allocs/frame"] = static_cast<double>(allocations.load() - before) / std::max(frames, 1LL);
}
BENCHMARK(BM_WrapAndBatchTextFrame)->Unit(benchmark::kMicrosecond);

static void BM_Batch2000GlyphQuads(benchmark::State& state)
{
    RecordingTarget target(1024, 768);
    target.keepCalls = false;
    PlainImage sheetA(10 * 32, 16, 32, 1), sheetB(10 * 32, 16, 32, 1);
    const long long before = allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        ++frames;
        target.quadCount = 0;
        Graphics g(&target);
        g.SetClipRect(0, 0, 1000, 700);
        g.SetBatching(true);
        for (int i = 0; i < 2000; ++i) {
            g.ShiftBatchLayer(i % 200 == 0 ? 1 : 0);
            g.DrawImageCel(i % 2 ? &sheetA : &sheetB, static_cast<float>((i * 13) % 1010),
                           static_cast<float>((i / 80) * 20), FRect(0, 0, 10, 16), i % 32);
        }
        g.FlushBatch();
    }
    state.counters["quads"] = static_cast<double>(target.quadCount);
    state.counters["allocs/frame"] = static_cast<double>(allocations.load() - before) / std::max(frames, 1LL);
}
BENCHMARK(BM_Batch2000GlyphQuads)->Unit(benchmark::kMicrosecond);

static void BM_MeasureWrappedHeight(benchmark::State& state)
{
    FixedWidthFont font(10);
    font.recordDraws = false;
    Graphics g;
    g.SetFont(&font);
    const std::string text = sampleText(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GetWordWrappedHeight(600, text));
}
BENCHMARK(BM_MeasureWrappedHeight)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
