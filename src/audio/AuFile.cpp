// The AU reader.
#include "audio/AuFile.h"

#include <cstring>

namespace tilvora {

namespace {

// Decodes an AU file held in memory into interleaved 16-bit samples. ReadAu takes the big-endian
// header apart with readBe32, checks every field it relies on, and only then writes to the output,
// so a rejected file leaves it unchanged. Mu-law bytes go through ExpandMuLaw, linear ones are
// scaled in place.
constexpr std::uint32_t kEncodingMuLaw = 1;
constexpr std::uint32_t kEncodingLinear8 = 2;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr std::uint32_t kMaxSampleRate = 192000;

std::uint32_t readBe32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// The magnitude of a mu-law code whose top bit is set (128..255).
int muLawMagnitude(int level)
{
    struct Segment { int from; int base; int slope; };
    // Ordered from the highest level down, so the first match is the right segment. Level 240
    // gives 510 - 2 * 240 = 30, which ExpandMuLaw turns into 120.
    static constexpr Segment segments[] = {
        {240, 510, 2},   {224, 988, 4},    {208, 1880, 8},   {192, 3536, 16},
        {176, 6592, 32}, {160, 12192, 64}, {144, 22368, 128}, {129, 40672, 256},
    };
    for (const Segment& segment : segments) {
        if (level >= segment.from)
            return segment.base - segment.slope * level;
    }
    return 255;  // level 128
}

}  // namespace

std::int16_t ExpandMuLaw(std::uint8_t code)
{
    // Both signs share one table: 0x70 and 0xF0 both look up level 240 and give -120 and +120.
    int level = code | 0x80;
    int sign = (code & 0x80) ? 1 : -1;
    return static_cast<std::int16_t>(sign * muLawMagnitude(level) * 4);
}

bool ReadAu(const std::uint8_t* data, std::size_t size, SampleBuffer& out)
{
    if (size < 24 || std::memcmp(data, ".snd", 4) != 0)
        return false;
    const std::uint32_t offset = readBe32(data + 4);
    std::uint32_t byteCount = readBe32(data + 8);
    const std::uint32_t encoding = readBe32(data + 12);
    const std::uint32_t rate = readBe32(data + 16);
    const std::uint32_t channels = readBe32(data + 20);
    if (encoding != kEncodingMuLaw && encoding != kEncodingLinear8)
        return false;
    // The offset check comes before the subtractions below, which are unsigned and would wrap.
    if ((channels != 1 && channels != 2) || rate == 0 || rate > kMaxSampleRate || offset > size)
        return false;
    if (byteCount == kUnknownSize)  // the writer did not know the length: up to the end
        byteCount = static_cast<std::uint32_t>(size - offset);
    if (byteCount > size - offset)
        return false;

    const std::uint8_t* bytes = data + offset;
    // Whole frames only: 7 stereo bytes yield 6 samples.
    const std::size_t samples = byteCount / channels * channels;
    out.channels = static_cast<int>(channels);
    out.sampleRate = static_cast<int>(rate);
    out.samples.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        if (encoding == kEncodingMuLaw)
            out.samples[i] = ExpandMuLaw(bytes[i]);
        else
            out.samples[i] = static_cast<std::int16_t>(static_cast<std::int8_t>(bytes[i]) * 256);
    }
    return true;
}

}  // namespace tilvora
