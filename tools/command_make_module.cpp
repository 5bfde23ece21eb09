// tilvora-tool make-module: writes a small four-channel "M.K." tracker
// module, the same bytes every time, for tests and placeholder music.
//
// One looped square-wave sample; two orders of 16 rows at speed 3. Order 0
// plays C-2 (period 428), order 1 plays C-3 (period 214), so the two halves
// are told apart by pitch. Each order lasts 16 rows x 3 ticks x 20 ms.
#include "ToolCommands.h"

#include <cstdint>
#include <cstdio>
#include <vector>

using namespace tilvora;

namespace {

constexpr int kSamples = 31;
constexpr int kRows = 64;
constexpr int kChannels = 4;
constexpr int kSampleBytes = 64;

void putBe16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void putText(std::vector<std::uint8_t>& out, const char* text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        char c = *text ? *text++ : '\0';
        out.push_back(static_cast<std::uint8_t>(c));
    }
}

// One cell: sample number, Amiga period, effect and its parameter.
void putCell(std::uint8_t* cell, int sample, int period, int effect, int parameter)
{
    cell[0] = static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
    cell[1] = static_cast<std::uint8_t>(period & 0xFF);
    cell[2] = static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
    cell[3] = static_cast<std::uint8_t>(parameter);
}

std::vector<std::uint8_t> pattern(int period)
{
    std::vector<std::uint8_t> cells(kRows * kChannels * 4, 0);
    putCell(&cells[0], 1, period, 0xF, 3);                    // row 0: the note, speed 3
    putCell(&cells[(15 * kChannels) * 4], 0, 0, 0xD, 0);      // row 15: on to the next order
    return cells;
}

std::vector<std::uint8_t> buildModule()
{
    std::vector<std::uint8_t> out;
    putText(out, "tilvora test tune", 20);
    for (int i = 0; i < kSamples; ++i) {
        putText(out, i == 0 ? "square" : "", 22);
        bool used = i == 0;
        putBe16(out, used ? kSampleBytes / 2 : 0);  // length in words
        out.push_back(0);                           // finetune
        out.push_back(used ? 64 : 0);               // volume
        putBe16(out, 0);                            // loop start
        putBe16(out, used ? kSampleBytes / 2 : 1);  // loop length; 1 = none
    }
    out.push_back(2);    // song length in orders
    out.push_back(127);
    std::vector<std::uint8_t> orders(128, 0);
    orders[1] = 1;
    out.insert(out.end(), orders.begin(), orders.end());
    putText(out, "M.K.", 4);
    for (int period : {428, 214}) {
        std::vector<std::uint8_t> cells = pattern(period);
        out.insert(out.end(), cells.begin(), cells.end());
    }
    for (int i = 0; i < kSampleBytes; ++i)
        out.push_back(static_cast<std::uint8_t>(i < kSampleBytes / 2 ? 64 : -64));
    return out;
}

int run(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tilvora-tool make-module OUT.mod\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes = buildModule();
    std::FILE* file = std::fopen(args[0].c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make-module: cannot write %s\n", args[0].c_str());
        return 1;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    return written ? 0 : 1;
}

tool::CommandRegistration registration({"make-module", "make-module OUT.mod  (a small test tracker module)", run});

}  // namespace
