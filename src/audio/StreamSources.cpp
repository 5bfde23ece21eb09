// Streaming decoders for music: MP3 through libmpg123, tracker modules
// through libopenmpt, and decoded WAV files played from memory.
#include "audio/Decoders.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tilvora {

namespace {

// --- MP3 ---

struct MemoryReader {
    std::vector<std::uint8_t> bytes;
    // Stays within 0..bytes.size(). mp3Read subtracts it from the size in unsigned arithmetic, so
    // a larger value would wrap to a huge remainder.
    std::size_t position = 0;
};

// Hands over what is left when less than count remains: with 10 bytes left, a request for 4096
// gets 10. The next call returns 0, which libmpg123 takes as the end of the file.
mpg123_ssize_t mp3Read(void* handle, void* buffer, size_t count)
{
    auto* reader = static_cast<MemoryReader*>(handle);
    std::size_t n = std::min(count, reader->bytes.size() - reader->position);
    if (n == 0)
        return 0;
    std::memcpy(buffer, reader->bytes.data() + reader->position, n);
    reader->position += n;
    return static_cast<mpg123_ssize_t>(n);
}

// Follows lseek: the new position on success, -1 on failure with the position unchanged. In a file
// of 1000 bytes, -128 from the end gives 872. Seeking exactly to the end is allowed.
off_t mp3Seek(void* handle, off_t offset, int origin)
{
    auto* reader = static_cast<MemoryReader*>(handle);
    off_t base = origin == SEEK_SET ? 0
               : origin == SEEK_CUR ? static_cast<off_t>(reader->position)
                                    : static_cast<off_t>(reader->bytes.size());
    off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(reader->bytes.size()))
        return -1;
    reader->position = static_cast<std::size_t>(target);
    return target;
}

// The constructor only stores the bytes; open must succeed before Read or SeekFrame is used.
// libmpg123 keeps a pointer to reader_, so the object must stay at its address while the handle is
// open.
class Mp3Stream : public FrameSource {
public:
    explicit Mp3Stream(std::vector<std::uint8_t> bytes) { reader_.bytes = std::move(bytes); }
    // Also runs after a failed open, when the handle may exist without a track. The handle goes
    // before reader_, since members are destroyed only after this body.
    ~Mp3Stream() override
    {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    bool open()
    {
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_)
            return false;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted formats, then allows only signed 16-bit at the library's rates,
        // because Read fills a buffer of 16-bit samples.
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The callbacks must be set before the handle is opened, as opening already uses them. No
        // cleanup callback is given because the bytes belong to reader_.
        if (mpg123_replace_reader_handle(handle_, mp3Read, mp3Seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, &reader_) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
            (channels != 1 && channels != 2))
            return false;
        // Hold the output to this format for the whole track.
        mpg123_format_none(handle_);
        mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16);
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        return true;
    }

    int Channels() const override { return channels_; }
    int SampleRate() const override { return rate_; }

    // Works in bytes and converts to whole frames at the end. A stereo request for 100 frames
    // wants 400 bytes; if the track ends after 396, the answer is 99.
    int Read(std::int16_t* out, int frames) override
    {
        const std::size_t frameBytes = static_cast<std::size_t>(channels_) * 2;
        std::size_t wanted = static_cast<std::size_t>(frames) * frameBytes;
        std::size_t done = 0;
        while (done < wanted) {
            std::size_t got = 0;
            int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + done, wanted - done, &got);
            // Counted before the result is checked, since the final call can deliver data together
            // with MPG123_DONE.
            done += got;
            // A format notice may come without data and is not the end, so reading goes on. An OK
            // without data leaves the loop, which could otherwise spin forever.
            if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && got > 0))
                continue;
            break;  // MPG123_DONE, an error, or nothing more
        }
        return static_cast<int>(done / frameBytes);
    }

    bool SeekFrame(std::int64_t frame) override
    {
        return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    MemoryReader reader_;
    mpg123_handle* handle_ = nullptr;
    int rate_ = 44100;
    int channels_ = 2;
};

// --- tracker modules ---

// A module keeps only its file until it first plays: the player libopenmpt
// makes of it holds over a megabyte of mixing state, and most loaded tracks
// wait unplayed. The file is checked by making a player once at opening.
openmpt_module* createModule(const std::vector<std::uint8_t>& bytes)
{
    int error = 0;
    // Logging and error reports are silenced; failure shows only as a null result. The caller owns
    // the module and must destroy it.
    return openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                              openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
}

// The order count is passed in from the check at opening, so OrderCount and the range test in
// SeekOrder need no player.
class ModuleStream : public FrameSource {
public:
    ModuleStream(std::vector<std::uint8_t> bytes, int orderCount) : bytes_(std::move(bytes)), orderCount_(orderCount)
    {
    }
    ~ModuleStream() override
    {
        if (module_)
            openmpt_module_destroy(module_);
    }

    int Channels() const override { return 2; }
    int SampleRate() const override { return 44100; }

    int Read(std::int16_t* out, int frames) override
    {
        if (!player())
            return 0;
        int done = 0;
        while (done < frames) {
            // The count is in frames, but out advances two samples for each. If 600 of 1024 frames
            // arrive, the next call asks for 424 at out + 1200. A result of 0 marks the end of the
            // song.
            std::size_t got = openmpt_module_read_interleaved_stereo(
                module_, 44100, static_cast<std::size_t>(frames - done), out + done * 2);
            if (got == 0)
                break;
            done += static_cast<int>(got);
        }
        return done;
    }

    bool SeekFrame(std::int64_t frame) override
    {
        if (!player())
            return false;
        // The library seeks by time, so the frame is converted at the fixed output rate: frame
        // 66150 is 1.5 seconds.
        openmpt_module_set_position_seconds(module_, static_cast<double>(frame) / 44100.0);
        return true;
    }

    bool IsModule() const override { return true; }
    int OrderCount() const override { return orderCount_; }

    bool SeekOrder(int order) override
    {
        // The range is tested before player(), so a refused order neither creates a player nor
        // moves the position. An offset of -1 masked to 16 bits arrives as 65535 and is normally
        // refused here.
        if (order < 0 || order >= orderCount_ || !player())
            return false;
        openmpt_module_set_position_order_row(module_, order, 0);
        return true;
    }

    void SetRepeat(bool loopForever) override
    {
        // For libopenmpt -1 repeats forever and 0 plays the song once.
        if (player())
            openmpt_module_set_repeat_count(module_, loopForever ? -1 : 0);
    }

    void SetAmplify(double amplify) override
    {
        if (!player())
            return;
        // 50 plays the module as written; the scale is linear, 100 doubles it.
        amplify = std::clamp(amplify, 0.0, 100.0);
        // Turns the linear scale into hundredths of a decibel: 50 gives 0, 100 about 602 and 25
        // about -602. Zero is handled apart because its logarithm is minus infinity, which lround
        // cannot convert.
        int millibel = amplify <= 0.0 ? -10000 : static_cast<int>(std::lround(2000.0 * std::log10(amplify / 50.0)));
        // The lower bound also catches tiny positive values: 0.0001 would give about -11398.
        openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, std::max(millibel, -10000));
    }

private:
    // Made on the first call that needs it (all of them come from the
    // mixing thread once the track plays).
    openmpt_module* player()
    {
        // A failed creation leaves the pointer null, so callers must check the result, and the
        // next call tries again.
        if (!module_)
            module_ = createModule(bytes_);
        return module_;
    }

    std::vector<std::uint8_t> bytes_;
    int orderCount_ = 0;
    openmpt_module* module_ = nullptr;
};

// --- decoded sound in memory ---

class SampleStream : public FrameSource {
public:
    explicit SampleStream(std::shared_ptr<const SampleBuffer> sound) : sound_(std::move(sound)) {}

    int Channels() const override { return sound_->channels; }
    int SampleRate() const override { return sound_->sampleRate; }

    int Read(std::int16_t* out, int frames) override
    {
        // At frame 900 of 1000, a request for 256 gets 100; at the end the count is 0.
        std::int64_t count = std::min<std::int64_t>(frames, sound_->Frames() - position_);
        if (count <= 0)
            return 0;
        // The position counts frames, so it is scaled by the channel count: frame 900 in stereo
        // starts at sample 1800.
        const std::int16_t* from = sound_->samples.data() + position_ * sound_->channels;
        std::copy(from, from + count * sound_->channels, out);
        position_ += count;
        return static_cast<int>(count);
    }

    bool SeekFrame(std::int64_t frame) override
    {
        // The position just past the last frame is accepted; Read then returns 0.
        if (frame < 0 || frame > sound_->Frames())
            return false;
        position_ = frame;
        return true;
    }

private:
    // Shared ownership keeps the samples alive while the stream exists, and const keeps the stream
    // from changing them. The position is this stream's own.
    std::shared_ptr<const SampleBuffer> sound_;
    std::int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenMp3Stream(std::vector<std::uint8_t> bytes)
{
    auto stream = std::make_unique<Mp3Stream>(std::move(bytes));
    if (!stream->open())
        return nullptr;
    return stream;
}

// Builds a module once to prove that the file loads and to learn its order count, then discards
// it. The stream gets its own copy of the bytes to build its player from later.
std::unique_ptr<FrameSource> OpenModuleStream(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    openmpt_module* check = createModule(bytes);
    if (!check)
        return nullptr;
    const int orders = openmpt_module_get_num_orders(check);
    openmpt_module_destroy(check);
    return std::make_unique<ModuleStream>(bytes, orders);
}

std::unique_ptr<FrameSource> OpenSampleStream(std::shared_ptr<const SampleBuffer> sound)
{
    // Refuses what SampleStream could not play sensibly; its methods use the sound, channel count
    // and rate without further checks.
    if (!sound || (sound->channels != 1 && sound->channels != 2) || sound->sampleRate <= 0)
        return nullptr;
    return std::make_unique<SampleStream>(std::move(sound));
}

}  // namespace tilvora
