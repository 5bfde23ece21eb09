// The WAV reader and the cache writer.
#include "audio/WavFile.h"

#include <algorithm>
#include <cstring>

namespace tilvora {

namespace {

constexpr int kMaxSampleRate = 192000;

std::uint16_t readLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t readLe32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift: as a plain int, p[3] << 24 would run into
    // the sign bit for bytes of 128 and more.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t readLe64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(readLe32(p)) | (static_cast<std::uint64_t>(readLe32(p + 4)) << 32);
}

// Takes 32 bits but stores only the low 16, low byte first: 0x1234 goes out as 0x34, 0x12.
// writeLe32 builds on this for its two halves.
void writeLe16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void writeLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    writeLe16(out, value & 0xFFFF);
    writeLe16(out, value >> 16);
}

void writeTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// What the chunks read so far have said about the samples. A scramble of 0 leaves the bytes as
// they are, since b ^ 0 is b.
struct WavFormat {
    int bits = 16;
    int channels = 1;
    int rate = 22050;
    std::uint8_t scramble = 0;
};

// Must pass before decodeSamples runs: with these bits and channels a frame there is 1 to 4 bytes,
// so the division by the frame size never meets zero.
bool formatPlayable(const WavFormat& format)
{
    return (format.bits == 8 || format.bits == 16) && (format.channels == 1 || format.channels == 2) &&
           format.rate > 0 && format.rate <= kMaxSampleRate;
}

// Reads the "fmt " chunk; false for anything but PCM.
bool readFormat(const std::uint8_t* chunk, std::size_t available, WavFormat& format)
{
    if (available < 16 || readLe16(chunk) != 1)
        return false;
    format.channels = readLe16(chunk + 2);
    // The cap keeps a rate of 0x80000000 or more from turning negative in the cast; formatPlayable
    // then refuses it as above kMaxSampleRate.
    format.rate = static_cast<int>(std::min<std::uint32_t>(readLe32(chunk + 4), 0x7FFFFFFF));
    format.bits = readLe16(chunk + 14);
    return true;
}

// true when the named file still has the recorded time.
bool dependencyCurrent(const std::uint8_t* chunk, std::size_t available, const FileTimeLookup& fileTime)
{
    if (available < 2)
        return false;
    std::size_t length = std::min<std::size_t>(readLe16(chunk), 255);
    // The chunk is two bytes of name length, the name, then eight bytes of time: a 10-byte name
    // needs 20 bytes.
    if (available < 2 + length + 8)
        return false;
    std::string name(reinterpret_cast<const char*>(chunk + 2), length);
    std::uint64_t recorded = readLe64(chunk + 2 + length);
    std::uint64_t current = fileTime ? fileTime(name) : 0;
    return current == recorded;
}

void decodeSamples(const std::uint8_t* bytes, std::size_t count, const WavFormat& format, SampleBuffer& out)
{
    const std::size_t bytesPerSample = static_cast<std::size_t>(format.bits / 8);
    const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(format.channels);
    // Only whole frames count. For 16-bit stereo a frame is 4 bytes, so 10 bytes give 10 / 4 = 2
    // frames, 4 samples, and the last 2 bytes are dropped.
    const std::size_t samples = count / frameBytes * static_cast<std::size_t>(format.channels);
    out.channels = format.channels;
    out.sampleRate = format.rate;
    out.samples.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        if (format.bits == 8) {
            std::uint8_t b = bytes[i] ^ format.scramble;
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            out.samples[i] = static_cast<std::int16_t>((b - 128) * 256);
        } else {
            std::uint8_t lo = bytes[i * 2] ^ format.scramble;
            std::uint8_t hi = bytes[i * 2 + 1] ^ format.scramble;
            out.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
        }
    }
}

}  // namespace

// Walks the chunks in file order and acts on each at once, so "fmt " and "xor " affect only a
// "data" chunk that follows them. A later chunk can still fail the file after the samples were
// decoded, so out is meaningful only when the result is true.
bool ReadWav(const std::uint8_t* data, std::size_t size, SampleBuffer& out, const FileTimeLookup& fileTime)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    WavFormat format;
    bool haveData = false;
    std::size_t position = 12;
    while (position + 8 <= size) {
        const std::uint8_t* header = data + position;
        const std::uint64_t chunkSize = readLe32(header + 4);
        const std::size_t start = position + 8;
        const std::uint8_t* chunk = data + start;
        const std::size_t available = size - start;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!readFormat(chunk, available, format))
                return false;
        } else if (std::memcmp(header, "dep ", 4) == 0) {
            if (!dependencyCurrent(chunk, available, fileTime))
                return false;
        } else if (std::memcmp(header, "xor ", 4) == 0) {
            if (available < 1)
                return false;
            format.scramble = chunk[0];
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!formatPlayable(format) || chunkSize > available)
                return false;
            decodeSamples(chunk, static_cast<std::size_t>(chunkSize), format, out);
            haveData = true;
        }
        // A chunk that claims more bytes than remain ends the walk, which keeps position from
        // passing size. Samples decoded before it still count.
        if (chunkSize > available)
            break;
        position = start + static_cast<std::size_t>(chunkSize);
    }
    return haveData;
}

std::vector<std::uint8_t> WriteWav(const SampleBuffer& sound)
{
    const std::uint32_t channels = static_cast<std::uint32_t>(sound.channels);
    const std::uint32_t rate = static_cast<std::uint32_t>(sound.sampleRate);
    const std::uint32_t block = channels * 2;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    writeTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the "fmt " chunk and 8
    // for the "data" header make 36. With 400 sample bytes it is 436, in a file of 444.
    writeLe32(out, dataBytes + 36);
    writeTag(out, "WAVE");
    writeTag(out, "fmt ");
    writeLe32(out, 16);
    writeLe16(out, 1);
    writeLe16(out, channels);
    writeLe32(out, rate);
    writeLe32(out, rate * block);
    writeLe16(out, block);
    writeLe16(out, 16);
    writeTag(out, "data");
    writeLe32(out, dataBytes);
    for (std::int16_t sample : sound.samples)
        writeLe16(out, static_cast<std::uint16_t>(sample));
    return out;
}

}  // namespace tilvora
