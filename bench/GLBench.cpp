// A busy frame on the real device layer: 2 000 batched glyph-sized quads
// from one atlas plus 50 transformed images, composed in the draw buffer
// and presented. Reports time per frame and draw calls per frame.
#include "platform/GpuDevice.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Transform.h"

#include <benchmark/benchmark.h>

using namespace tilvora;

namespace {

void BusyFrame(benchmark::State& state)
{
    GLInterface layer;
    DisplayInfo display{1024, 768, 1024, 768, 60};
    if (layer.Init(CreateOffscreenGpuDevice(1024, 768), display, true, false) != GLInterface::RESULT_OK) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::vector<std::uint32_t> atlasPixels(256 * 256);
    for (std::size_t i = 0; i < atlasPixels.size(); ++i)
        atlasPixels[i] = (i * 2654435761u) | 0xFF000000u;
    ImageSurface atlas;
    atlas.SetPixels(false, atlasPixels.data(), 256, 256);
    std::vector<std::uint32_t> spritePixels(64 * 64, 0xC0804020u);
    ImageSurface sprite;
    sprite.SetPixels(false, spritePixels.data(), 64, 64);

    auto frame = [&](int n) {
        Graphics g(layer.GetDrawBuffer());
        g.ClearRect(0, 0, 1024, 768);
        g.SetColor(Color::White());
        g.SetBatching(true);
        for (int i = 0; i < 2000; ++i) {
            const float x = static_cast<float>((i * 37) % 1000), y = static_cast<float>((i * 53 + n) % 740);
            g.DrawImageCel(&atlas, x, y, FRect(static_cast<float>((i % 16) * 16), static_cast<float>((i / 16 % 16) * 16), 12, 16));
        }
        for (int i = 0; i < 50; ++i) {
            Transform spin;
            spin.RotateDegrees(static_cast<float>(i * 7 + n), 0, 0, 1);
            g.DrawImageTransformed(&sprite, spin, 0, static_cast<float>(100 + (i % 10) * 80), static_cast<float>(100 + (i / 10) * 120));
        }
        g.SetBatching(false);
        layer.Present();
    };
    for (int warm = 0; warm < 5; ++warm)
        frame(warm);
    layer.TakeDrawCallCount();
    int frames = 0;
    for (auto _ : state)
        frame(++frames);
    state.counters["draw_calls_per_frame"] = static_cast<double>(layer.TakeDrawCallCount()) / std::max(frames, 1);
}
BENCHMARK(BusyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// An animated "singleframe" sheet: eight 256 x 256 cels kept compressed, one
// cel shown per frame, stepping every frame. Each step uploads the new cel;
// the tiles themselves are made once.
void AnimatedCompressedSheet(benchmark::State& state)
{
    GLInterface layer;
    DisplayInfo display{1024, 768, 1024, 768, 60};
    if (layer.Init(CreateOffscreenGpuDevice(1024, 768), display, true, false) != GLInterface::RESULT_OK) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::vector<std::uint32_t> pixels(2048 * 256);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i % 7 == 0) ? 0u : ((i * 2654435761u) | 0xFF000000u);
    ImageSurface sheet;
    sheet.columns = 8;
    sheet.SetFlags(ImageFlags::SingleFrame);
    sheet.SetPixels(true, pixels.data(), 2048, 256);
    int cel = 0;
    auto frame = [&] {
        Graphics g(layer.GetDrawBuffer());
        g.DrawImage(&sheet, 100, 100, cel);
        cel = (cel + 1) % 8;
        layer.Present();
    };
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(AnimatedCompressedSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
