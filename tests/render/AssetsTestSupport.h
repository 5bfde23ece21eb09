// Shared pieces of the asset catalogue tests: a recording sound layer, a
// recording image loader and a scratch folder of small image files.
#pragma once

#include "render/Assets.h"
#include "render/ImageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <atomic>
#include <vector>

namespace tilvora::test {

// Loads succeed for the files (sounds: paths without extension) it was told
// exist; every call is recorded in order.
class RecordingAudio : public AssetAudio {
public:
    struct Call {
        std::string what;  // "load-sound", "release-sound", "load-track", "unload-track"
        int channel = -1;  // AudioChannel for tracks
        int id = 0;
        std::string file;
        bool operator==(const Call& other) const = default;
    };

    bool LoadSound(int id, const std::string& path) override
    {
        std::lock_guard guard(lock);
        calls.push_back({"load-sound", -1, id, path});
        return existing.count(path) != 0;
    }
    void ReleaseSound(int id) override
    {
        std::lock_guard guard(lock);
        calls.push_back({"release-sound", -1, id, {}});
    }
    bool LoadTrack(AudioChannel channel, int id, const std::string& file) override
    {
        std::lock_guard guard(lock);
        calls.push_back({"load-track", static_cast<int>(channel), id, file});
        return existing.count(file) != 0;
    }
    void UnloadTrack(AudioChannel channel, int id) override
    {
        std::lock_guard guard(lock);
        calls.push_back({"unload-track", static_cast<int>(channel), id, {}});
    }

    std::vector<Call> Take()
    {
        std::lock_guard guard(lock);
        std::vector<Call> out;
        out.swap(calls);
        return out;
    }

    std::mutex lock;
    std::set<std::string> existing;
    std::vector<Call> calls;
};

// A folder of its own for each test under the build folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = (std::filesystem::path(TILVORA_BINARY_DIR) / "test-scratch" /
                (std::string("assets.") + test->test_suite_name() + "." + test->name()))
                   .string();
        std::error_code error;
        std::filesystem::remove_all(root, error);
        std::filesystem::create_directories(root);
    }
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    // Writes a width x height PNG filled with argb at root/relative.png.
    void WriteImage(const std::string& relative, int width, int height, std::uint32_t argb = 0xFF336699u)
    {
        const std::filesystem::path file = std::filesystem::path(root) / (relative + ".png");
        std::filesystem::create_directories(file.parent_path());
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), argb);
        ASSERT_TRUE(WritePngFile(file.string(), pixels.data(), width, height));
    }

    std::string root;
};

// Installs a recording audio layer and a loader that counts loads by path,
// and leaves the catalogue empty before and after every test.
class AssetsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReleaseAllAssets();
        AssetServices services;
        services.audio = &audio;
        services.loadImage = [this](const ImageDecl& decl) {
            {
                std::lock_guard guard(loaderLock);
                loaded.push_back(decl);
            }
            return CreateImageFromFile(decl.path, decl.name, decl.premultiply, decl.columns, decl.rows, decl.flags,
                                       decl.pieces);
        };
        services.progressStep = [this] { ++progressSteps; };
        SetAssetServices(std::move(services));
    }
    void TearDown() override
    {
        ReleaseAllAssets();
        SetAssetServices({});
    }

    std::vector<std::string> TakeLoadedNames()
    {
        std::lock_guard guard(loaderLock);
        std::vector<std::string> names;
        for (const ImageDecl& decl : loaded)
            names.push_back(decl.declaredName);
        loaded.clear();
        return names;
    }

    RecordingAudio audio;
    std::mutex loaderLock;
    std::vector<ImageDecl> loaded;
    std::atomic<int> progressSteps{0};
    ScratchFolder folder;
};

}  // namespace tilvora::test
