// Every sound and music file of the game's data loads and is heard.
#include "AudioTestSupport.h"

#include "audio/Decoders.h"
#include "audio/MixerSoundManager.h"
#include "audio/StreamMusicInterface.h"
#include "audio/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace tilvora {
namespace {

// Lists the direct entries of one data folder by absolute or relative path under
// TILVORA_SOURCE_DIR. A missing folder makes directory_iterator throw, so it ends the test as a
// failure instead of giving an empty list.
std::vector<std::filesystem::path> DataFiles(const char* folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TILVORA_SOURCE_DIR) + "/data/" + folder))
        files.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the order of checks the same on each
    // machine.
    std::sort(files.begin(), files.end());
    return files;
}

// Takes the largest magnitude over the interleaved samples of both channels, and 0 for an empty
// buffer. Samples are widened to int first, so -32768 counts as 32768.
int PeakOf(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Plays each sound through the full path of manager, mixer and null device. Rendering 22050 frames
// covers the first half second, so a sound that starts with a longer silence fails even if it is
// loud later.
TEST(ShippedData, everySoundLoadsAndIsHeard)
{
    test::ScratchFolder folder;
    NullAudioDevice device;
    Mixer mixer;
    device.Open(mixer);
    MixerSoundManager sounds(mixer, true, folder / "data");
    auto files = DataFiles("sounds");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        std::string path = (file.parent_path() / file.stem()).string();  // without extension, as the catalogue asks
        int id = sounds.LoadSound(path);
        ASSERT_GE(id, 0) << file;
        SoundInstance* instance = sounds.NewInstance(id);
        ASSERT_NE(instance, nullptr) << file;
        instance->Play(false, true);
        device.ClearRendered();
        device.Render(22050);
        EXPECT_GT(PeakOf(device.Rendered()), 1000) << file;
        // Ends the sound before the next file plays; a long one would otherwise ring on into the
        // next peak and hide a silent file.
        instance->Release();
    }
}

// Works like the test for sounds but listens for two seconds (88200 frames), with a lower
// threshold. Each track gets its own id, starting at 1, and is stopped so that it cannot be heard
// in the next track's peak.
TEST(ShippedData, everyMusicTrackLoadsAndIsHeard)
{
    NullAudioDevice device;
    Mixer mixer;
    device.Open(mixer);
    StreamMusicInterface music(mixer, true);
    auto files = DataFiles("music");
    ASSERT_FALSE(files.empty());
    int id = 0;
    for (const auto& file : files) {
        ASSERT_TRUE(music.LoadMusic(++id, file.string())) << file;
        music.PlayMusic(id, 0, false);
        device.ClearRendered();
        device.Render(88200);
        EXPECT_GT(PeakOf(device.Rendered()), 500) << file;
        music.StopMusic(id);
    }
}

// Reads the whole file as raw bytes; one that cannot be opened gives an empty vector, which
// callers notice when decoding fails.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every frame of a stream, mixed down to mono.
std::vector<int> Drain(FrameSource& source)
{
    std::vector<int> mono;
    std::vector<std::int16_t> block(4096 * 2);
    const int channels = source.Channels();
    // Ends when Read returns 0, so the source must come to an end by itself. The block has room
    // for 4096 frames of at most two channels.
    while (int frames = source.Read(block.data(), 4096)) {
        for (int f = 0; f < frames; ++f) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += block[static_cast<std::size_t>(f) * channels + c];
            mono.push_back(sum / channels);
        }
    }
    return mono;
}

// A sound effect of data/sounds as mono samples and its rate.
std::vector<int> SoundSamples(const std::filesystem::path& file, int& rate)
{
    // Declared before the stream and so destroyed after it: the bytes stay in place for as long as
    // the stream is read.
    std::vector<std::uint8_t> bytes = FileBytes(file);
    if (file.extension() == ".ogg") {
        std::unique_ptr<FrameSource> stream = OpenOggStream(bytes);
        if (!stream)
            return {};
        rate = stream->SampleRate();
        return Drain(*stream);
    }
    SampleBuffer buffer;
    if (!ReadWav(bytes.data(), bytes.size(), buffer))
        return {};
    rate = buffer.sampleRate;
    std::vector<int> mono;
    // Steps one whole frame at a time and keeps the first channel, whereas Drain averages the
    // channels of an Ogg stream. On a failed read the result is empty and rate keeps the caller's
    // value.
    for (std::size_t i = 0; i < buffer.samples.size(); i += static_cast<std::size_t>(buffer.channels))
        mono.push_back(buffer.samples[i]);
    return mono;
}

// The last moment (seconds) at which 20 ms windows of the sound are still
// within 40 dB of its loudest window.
double AudibleUntil(const std::vector<int>& samples, int rate)
{
    // At 44100 Hz a window is 882 samples. The rate must be at least 50, or the window is 0 and
    // the loop below never advances. A remainder shorter than a window is not measured.
    const std::size_t window = static_cast<std::size_t>(rate) / 50;
    std::vector<double> levels;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        levels.push_back(std::sqrt(sum / window));
    }
    const double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    double until = 0;
    // 40 dB is a factor of 100 in amplitude. The last window above the limit wins, so quiet gaps
    // in between don't matter, and its end is returned: k = 49 at 44100 Hz gives 50 * 882 / 44100
    // = 1.0 s. Pure silence gives 0, because the comparison is strict.
    for (std::size_t k = 0; k < levels.size(); ++k)
        if (levels[k] > loudest / 100)
            until = double((k + 1) * window) / rate;
    return until;
}

// Finds the first name="digits" in the text and returns the number, or -1 if there is none. That
// is why callers check for at least 0.
int Constant(const std::string& constants, const std::string& name)
{
    std::smatch match;
    const std::regex pattern(name + "=\"(\\d+)\"");
    return std::regex_search(constants, match, pattern) ? std::stoi(match[1]) : -1;
}

TEST(ShippedData, everySoundDiesAwayWithoutAClick)
{
    for (const auto& file : DataFiles("sounds")) {
        int rate = 0;
        std::vector<int> samples = SoundSamples(file, rate);
        // Catches files that failed to decode, and keeps the start index below from wrapping: at
        // 44100 Hz the tail is 88 samples, fewer than the 100 required here.
        ASSERT_GT(samples.size(), 100u) << file;
        // the last 2 ms: a step larger than 1 % of full scale is heard as a click
        int tail = 0;
        for (std::size_t i = samples.size() - static_cast<std::size_t>(rate) / 500; i < samples.size(); ++i)
            tail = std::max(tail, std::abs(samples[i]));
        EXPECT_LT(tail, 328) << file;
    }
}

TEST(ShippedData, revealSoundsLastAsLongAsTheReveal)
{
    // The last cell of an N x N reveal starts 20 N + art_reveal_delay ticks
    // in and takes art_reveal_speed ticks; 100 ticks a second.
    const auto text = FileBytes(std::string(TILVORA_SOURCE_DIR) + "/data/properties/constants.xml");
    const std::string constants(text.begin(), text.end());
    const int delay = Constant(constants, "art_reveal_delay");
    const int speed = Constant(constants, "art_reveal_speed");
    ASSERT_GE(delay, 0);
    ASSERT_GE(speed, 0);
    int checked = 0;
    for (const auto& file : DataFiles("sounds")) {
        std::smatch match;
        // A named string, since match points into it and is read again further down.
        const std::string stem = file.stem().string();
        if (!std::regex_match(stem, match, std::regex("reveal(\\d+)")))
            continue;
        const int size = std::stoi(match[1]);
        int rate = 0;
        std::vector<int> samples = SoundSamples(file, rate);
        ASSERT_GT(rate, 0) << file;
        // With a delay of 50 and a speed of 100, for example, a size of 10 needs (200 + 50 + 100)
        // / 100 = 3.5 seconds.
        EXPECT_GE(AudibleUntil(samples, rate), (20.0 * size + delay + speed) / 100.0) << file;
        ++checked;
    }
    // Without this the test would pass when no file name fits the pattern.
    EXPECT_GE(checked, 5);
}

TEST(ShippedData, everyTuneRunsTwoMinutesBeforeItStartsOver)
{
    auto files = DataFiles("music");
    ASSERT_GE(files.size(), 6u);
    for (const auto& file : files) {
        std::vector<std::uint8_t> bytes = FileBytes(file);
        std::unique_ptr<FrameSource> stream =
            file.extension() == ".ogg" ? OpenOggStream(bytes) : OpenModuleStream(bytes);
        ASSERT_NE(stream, nullptr) << file;
        // Repeating has to be off, since the loop below counts frames until Read returns 0. At
        // 44100 Hz a tune needs 5292000 frames to pass.
        stream->SetRepeat(false);
        std::int64_t frames = 0;
        std::vector<std::int16_t> block(8192 * 2);
        while (int got = stream->Read(block.data(), 8192))
            frames += got;
        EXPECT_GE(frames, 120 * std::int64_t(stream->SampleRate())) << file;
    }
}

}  // namespace
}  // namespace tilvora
