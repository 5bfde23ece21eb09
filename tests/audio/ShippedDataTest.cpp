// Every sound and music file of the game's data loads and is heard.
#include "AudioTestSupport.h"

#include "audio/MixerSoundManager.h"
#include "audio/StreamMusicInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tilvora {
namespace {

std::vector<std::filesystem::path> DataFiles(const char* folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TILVORA_SOURCE_DIR) + "/data/" + folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

int PeakOf(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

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
        instance->Release();
    }
}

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

}  // namespace
}  // namespace tilvora
