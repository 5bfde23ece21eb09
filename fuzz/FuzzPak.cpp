// Feeds arbitrary bytes to the pack reader as a pack file, then reads
// every entry it accepted.
#include "files/Pack.h"
#include "files/PakInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// Writes the input to a temporary file, because AddPack takes a path; the process id in its name
// keeps parallel runs from overwriting each other's file. Each catalogued entry that opens is then
// read line by line, sought in, read once more and closed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/fuzz-pak-" + std::to_string(getpid()) + ".pak";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    tilvora::PakInterface pak;
    if (pak.AddPack(path)) {
        char line[512];
        for (const auto& [key, record] : pak.Catalogue()) {
            tilvora::PakFile* file = pak.OpenFile(record.name, "rb");
            if (!file)
                continue;
            while (pak.ReadLine(line, sizeof line, file)) {
            }
            // Seeking after the line loop has stopped exercises moving back from wherever reading
            // ended.
            pak.SeekFile(file, -3, 2);
            pak.ReadByte(file);
            pak.CloseFile(file);
        }
    }
    return 0;
}
