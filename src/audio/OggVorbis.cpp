// Ogg Vorbis through libvorbisfile, with its file callbacks over the pack
// layer (effects) or over a file held in memory (music).
#include "audio/Decoders.h"

#include "files/Pack.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tilvora {

namespace {

constexpr int kReadBytes = 4096;

// --- callbacks over an open pack file ---

size_t packRead(void* buffer, size_t size, size_t count, void* source)
{
    return PackRead(buffer, size, count, static_cast<PakFile*>(source));
}

int packSeek(void* source, ogg_int64_t offset, int origin)
{
    return PackSeek(static_cast<PakFile*>(source), static_cast<long>(offset), origin) == 0 ? 0 : -1;
}

int packClose(void* source)
{
    PackClose(static_cast<PakFile*>(source));
    return 0;
}

long packTell(void* source) { return PackTell(static_cast<PakFile*>(source)); }

// --- callbacks over bytes in memory ---

struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

size_t memoryRead(void* buffer, size_t size, size_t count, void* source)
{
    auto* file = static_cast<MemoryFile*>(source);
    if (size == 0)
        return 0;
    std::size_t left = file->bytes.size() - file->position;
    std::size_t items = std::min(count, left / size);
    if (items == 0)
        return 0;
    std::memcpy(buffer, file->bytes.data() + file->position, items * size);
    file->position += items * size;
    return items;
}

int memorySeek(void* source, ogg_int64_t offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(source);
    ogg_int64_t base = origin == SEEK_SET ? 0
                     : origin == SEEK_CUR ? static_cast<ogg_int64_t>(file->position)
                                          : static_cast<ogg_int64_t>(file->bytes.size());
    ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(file->bytes.size()))
        return -1;
    file->position = static_cast<std::size_t>(target);
    return 0;
}

int memoryClose(void*) { return 0; }  // the bytes belong to the stream object

long memoryTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->position); }

// Reads up to `frames` frames of the current link; 0 at the end, or when a
// chained stream changes its channel count.
int readFrames(OggVorbis_File& file, int channels, std::int16_t* out, int frames)
{
    int done = 0;
    while (done < frames) {
        int bitstream = 0;
        int want = std::min((frames - done) * channels * 2, kReadBytes);
        long got = ov_read(&file, reinterpret_cast<char*>(out + done * channels), want, 0, 2, 1, &bitstream);
        if (got == OV_HOLE)
            continue;  // a gap in the data; the decoder carries on after it
        if (got <= 0)
            break;
        vorbis_info* info = ov_info(&file, bitstream);
        if (!info || info->channels != channels)
            break;
        done += static_cast<int>(got / (channels * 2));
    }
    return done;
}

class OggStream : public FrameSource {
public:
    explicit OggStream(std::vector<std::uint8_t> bytes) { memory_.bytes = std::move(bytes); }
    ~OggStream() override
    {
        if (open_)
            ov_clear(&file_);
    }

    bool open()
    {
        ov_callbacks callbacks {memoryRead, memorySeek, memoryClose, memoryTell};
        if (ov_open_callbacks(&memory_, &file_, nullptr, 0, callbacks) != 0)
            return false;
        open_ = true;
        vorbis_info* info = ov_info(&file_, -1);
        if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0)
            return false;
        channels_ = info->channels;
        rate_ = static_cast<int>(info->rate);
        return true;
    }

    int Channels() const override { return channels_; }
    int SampleRate() const override { return rate_; }
    int Read(std::int16_t* out, int frames) override { return readFrames(file_, channels_, out, frames); }
    bool SeekFrame(std::int64_t frame) override { return ov_pcm_seek(&file_, frame) == 0; }

private:
    MemoryFile memory_;
    OggVorbis_File file_ {};
    bool open_ = false;
    int channels_ = 2;
    int rate_ = 44100;
};

}  // namespace

bool DecodeOggFile(const std::string& name, SampleBuffer& out)
{
    PakFile* packed = PackOpen(name, "rb");
    if (!packed)
        return false;
    OggVorbis_File file {};
    ov_callbacks callbacks {packRead, packSeek, packClose, packTell};
    if (ov_open_callbacks(packed, &file, nullptr, 0, callbacks) != 0) {
        PackClose(packed);  // a failed open leaves the source to us
        return false;
    }
    vorbis_info* info = ov_info(&file, -1);
    ogg_int64_t total = ov_pcm_total(&file, -1);
    bool usable = info && (info->channels == 1 || info->channels == 2) && info->rate > 0 && total >= 0;
    if (usable) {
        const int channels = info->channels;
        out.channels = channels;
        out.sampleRate = static_cast<int>(info->rate);
        out.samples.clear();
        // The buffer grows with what really decodes, up to the announced
        // total, so a lying header cannot make us reserve gigabytes.
        std::vector<std::int16_t> block(static_cast<std::size_t>(kReadBytes / 2));
        const int blockFrames = kReadBytes / 2 / channels;
        while (static_cast<ogg_int64_t>(out.samples.size() / channels) < total) {
            int want = static_cast<int>(std::min<ogg_int64_t>(blockFrames, total - out.samples.size() / channels));
            int got = readFrames(file, channels, block.data(), want);
            if (got <= 0)
                break;
            out.samples.insert(out.samples.end(), block.begin(), block.begin() + got * channels);
        }
    }
    ov_clear(&file);  // closes the pack file
    return usable;
}

std::unique_ptr<FrameSource> OpenOggStream(std::vector<std::uint8_t> bytes)
{
    auto stream = std::make_unique<OggStream>(std::move(bytes));
    if (!stream->open())
        return nullptr;
    return stream;
}

}  // namespace tilvora
