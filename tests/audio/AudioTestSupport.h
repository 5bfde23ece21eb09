// Shared helpers of the audio tests: a scratch folder that is also the
// working directory (the pack layer reads loose files from there), sounds
// written as WAV files, and reading back what the null device heard.
#pragma once

#include "audio/SampleBuffer.h"
#include "audio/WavFile.h"
#include "platform/FileSystem.h"
#include "platform/NullAudioDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tilvora::test {

inline std::string FixturePath(const std::string& name)
{
    return std::string(TILVORA_SOURCE_DIR) + "/tests/audio/fixtures/" + name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A sound whose every frame is (left, right); mono sounds use left.
inline SampleBuffer ConstantSound(int channels, int rate, std::int16_t left, std::int16_t right, int frames)
{
    SampleBuffer sound;
    sound.channels = channels;
    sound.sampleRate = rate;
    for (int i = 0; i < frames; ++i) {
        sound.samples.push_back(left);
        if (channels == 2)
            sound.samples.push_back(right);
    }
    return sound;
}

// A mono sound whose frame i has the value i * scale (wrapping at 16 bits).
inline SampleBuffer RampSound(int rate, int frames, int scale = 1)
{
    SampleBuffer sound;
    sound.channels = 1;
    sound.sampleRate = rate;
    for (int i = 0; i < frames; ++i)
        sound.samples.push_back(static_cast<std::int16_t>(i * scale));
    return sound;
}

// A fresh folder that is the working directory for the test's lifetime.
class ScratchFolder {
public:
    ScratchFolder()
    {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("tilvora-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        previous_ = CurrentDirectory();
        ChangeDirectory(path_.string());
    }
    ~ScratchFolder()
    {
        ChangeDirectory(previous_);
        std::filesystem::remove_all(path_);
    }
    std::string Path() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    void WriteSound(const std::string& name, const SampleBuffer& sound) const
    {
        WriteBytes((path_ / name).string(), WriteWav(sound));
    }

private:
    std::filesystem::path path_;
    std::string previous_;
};

// Left and right of one rendered frame.
struct Frame {
    int left;
    int right;
};

inline Frame FrameAt(const std::vector<std::int16_t>& rendered, std::size_t index)
{
    return {rendered.at(index * 2), rendered.at(index * 2 + 1)};
}

// Renders `frames` frames and answers the last one.
inline Frame RenderLast(NullAudioDevice& device, int frames = 64)
{
    device.ClearRendered();
    device.Render(frames);
    return FrameAt(device.Rendered(), static_cast<std::size_t>(frames) - 1);
}

inline int Heard(double value)
{
    return static_cast<int>(std::lround(value));
}

}  // namespace tilvora::test
