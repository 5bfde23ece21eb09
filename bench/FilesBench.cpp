// Throughput of the XML reader and of packed-file reads.
#include "files/Pack.h"
#include "files/PakInterface.h"
#include "files/PakWriter.h"
#include "files/Parser.h"
#include "platform/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace tilvora;

namespace {

// A definition file shaped like the asset catalogue, about size bytes long.
std::string generatedDefinitions(std::size_t size)
{
    std::string text = "<?xml version=\"1.0\"?>\n<assets>\n";
    int n = 0;
    // The size is tested before each entry, so the text ends up to one entry past size, plus the
    // closing tag.
    while (text.size() < size) {
        // The fixed text and four numbers of at most ten digits stay under 200 characters, so no
        // entry is cut short.
        char line[256];
        std::snprintf(line, sizeof line,
                      "  <image name=\"tile_%d\" path=\"images/board/tile_%d.png\" cols=\"4\" rows=\"2\" "
                      "group=\"game\" alpha=\"true\"/>\n  <!-- entry %d -->\n  <sound name=\"s%d\">a &amp; b</sound>\n",
                      n, n, n, n);
        text += line;
        ++n;
    }
    return text + "</assets>\n";
}

class CountingReader : public Parser {
public:
    // Adds name lengths, not a count of elements: an image named tile_0 adds 5 + 6 = 11. The sum
    // makes the attribute lookup part of the measured work.
    void OnElementStart(const std::string& name) override { elements += name.size() + GetAttribute("name").size(); }
    std::size_t elements = 0;
};

void XmlParseThroughput(benchmark::State& state)
{
    const std::string text = generatedDefinitions(8 << 20);
    for (auto _ : state) {
        // A new reader for each pass starts the sum at zero again.
        CountingReader reader;
        reader.ParseBuffer(text, "assets.xml");
        benchmark::DoNotOptimize(reader.elements);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(XmlParseThroughput)->Unit(benchmark::kMillisecond);

void PackedReadThroughput(benchmark::State& state)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tilvora-bench-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string path = folder + "/bench.pak";
    const std::size_t fileSize = 4 << 20;
    std::vector<PakWriterEntry> entries;
    for (int i = 0; i < 16; ++i)
        entries.push_back({"data\\file" + std::to_string(i) + ".bin", std::vector<std::uint8_t>(fileSize, std::uint8_t(i)), 0});
    std::string error;
    if (!WritePack(path, entries, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    PakInterface pak;
    pak.AddPack(path);
    std::vector<std::uint8_t> buffer(fileSize);
    for (auto _ : state) {
        // One pass opens, reads and closes all 16 files of 4 MiB, 64 MiB in total, which is what
        // the byte count below reports.
        for (int i = 0; i < 16; ++i) {
            // The entries were written with a backslash in their names and are asked for with a
            // slash, so the lookup has to treat the two alike.
            PakFile* file = PackOpen("data/file" + std::to_string(i) + ".bin");
            benchmark::DoNotOptimize(PackRead(buffer.data(), 1, buffer.size(), file));
            PackClose(file);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 16 * fileSize));
    // The pack goes first, because remove deletes a folder only when it is empty.
    std::remove(path.c_str());
    std::remove(folder.c_str());
}
BENCHMARK(PackedReadThroughput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
