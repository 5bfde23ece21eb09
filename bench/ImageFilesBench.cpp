// Loading image files: a 1024 × 768 PNG (and JPEG) through LoadImage, and
// the PNG decoder alone on the bytes in memory.
#include "render/ImageDecoders.h"
#include "render/ImageFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace tilvora;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Smooth gradients with a little noise and a soft alpha edge, so the file
// compresses like artwork rather than like a flat fill.
ImageData artworkLikeImage()
{
    ImageData image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(std::size_t(kWidth) * kHeight);
    // The fixed seed repeats the same noise on every run, so results from different runs are for
    // the same picture.
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // One draw of 0 to 7 per pixel is shared by the three colours.
            std::uint32_t noise = random() & 7;
            // The mask keeps a sum above 255 out of the neighbouring channel: at x = 1023 the ramp
            // gives 254, and with noise 7 the 261 wraps to 5.
            std::uint32_t red = (x * 255 / kWidth + noise) & 0xFF;
            std::uint32_t green = (y * 255 / kHeight + noise) & 0xFF;
            std::uint32_t blue = ((x + y) / 8 + noise) & 0xFF;
            // Alpha climbs in steps of 8 from 0 to 248 over the first 32 columns, then stays at
            // 255.
            std::uint32_t alpha = x < 32 ? std::uint32_t(x * 8) : 0xFF;
            image.pixels[std::size_t(y) * kWidth + x] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    return image;
}

// Gives the path of the written file, or an empty string when the encoder fails. Any extension
// other than ".png" is written as JPEG.
std::string writtenFile(const char* extension)
{
    std::string path = (std::filesystem::temp_directory_path() / (std::string("tilvora-bench-image") + extension)).string();
    ImageData image = artworkLikeImage();
    bool written = std::string(extension) == ".png" ? WritePngFile(path, image) : WriteJpegFile(path, image);
    return written ? path : std::string();
}

// Every pass loads from the path again, so the file has to stay until the loop is done.
void LoadImageFile(benchmark::State& state, const char* extension)
{
    std::string path = writtenFile(extension);
    if (path.empty()) {
        state.SkipWithError("cannot write the image file");
        return;
    }
    state.counters["file_bytes"] = double(std::filesystem::file_size(path));
    for (auto _ : state) {
        // The image is freed at the end of each pass, so its release counts in the time too.
        std::unique_ptr<ImageData> image = LoadImage(path, false);
        benchmark::DoNotOptimize(image);
    }
    // Items are pixels, 786432 per pass, which makes the reported rate pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    std::filesystem::remove(path);
}

void PngLoad1024x768(benchmark::State& state) { LoadImageFile(state, ".png"); }
void JpegLoad1024x768(benchmark::State& state) { LoadImageFile(state, ".jpg"); }

void PngDecodeFromMemory1024x768(benchmark::State& state)
{
    std::string path = writtenFile(".png");
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators take every byte as it is, where formatted input would skip
    // whitespace.
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The decoder works from bytes alone, so the file can go before timing starts.
    std::filesystem::remove(path);
    for (auto _ : state) {
        std::unique_ptr<ImageData> image = DecodePng(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(PngLoad1024x768)->Unit(benchmark::kMillisecond);
BENCHMARK(PngDecodeFromMemory1024x768)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegLoad1024x768)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
