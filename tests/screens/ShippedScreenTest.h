// The fixture of the tests that draw whole screens of the shipped data on a
// real OpenGL device of the game's size: a widget manager with its menu
// host, a script host with the game's texts and sounds, pictures of the
// screens written for people to look at, and boxes to check where the
// pieces of a screen stand.
#pragma once

#include "app/GameData.h"
#include "files/Localization.h"
#include "render/Assets.h"
#include "render/GLInterface.h"
#include "render/GLTestSupport.h"
#include "render/ImageFile.h"
#include "script/MenuHost.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tilvora::test {

// A piece of a screen, named for the messages.
struct Box {
    std::string what;
    float left, top, right, bottom;
};

inline Box BoxOf(const std::string& what, const Widget& widget)
{
    return {what, widget.GetX(), widget.GetY(), widget.GetX() + static_cast<float>(widget.GetWidth()),
            widget.GetY() + static_cast<float>(widget.GetHeight())};
}

inline ::testing::AssertionResult Within(const Box& box, const Box& area)
{
    if (box.left >= area.left && box.top >= area.top && box.right <= area.right && box.bottom <= area.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << box.what << " (" << box.left << ", " << box.top << ") - (" << box.right
                                         << ", " << box.bottom << ") leaves " << area.what;
}

// Within the width x height rectangle at the origin.
inline ::testing::AssertionResult Within(const Box& box, float width, float height)
{
    return Within(box, {std::to_string(static_cast<int>(width)) + " x " + std::to_string(static_cast<int>(height)), 0,
                        0, width, height});
}

// No two of the boxes overlap.
inline ::testing::AssertionResult Apart(const std::vector<Box>& boxes)
{
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                return ::testing::AssertionFailure() << a.what << " overlaps " << b.what;
        }
    return ::testing::AssertionSuccess();
}

// The game's texts, sounds and music for the scripts; the player's name
// when one is given.
class GameTextsHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override { return GetText(key); }
    std::string PlayerName() override { return playerName.empty() ? ScriptHost::PlayerName() : playerName; }
    int SoundId(const std::string& name) override { return GetSoundId(name); }
    int MusicId(const std::string& name) override { return GetMusicId(name); }
    std::string playerName;
};

class ShippedScreenTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // The data folder is the current one while the suite runs; sounds (and
    // whatever else a test keeps) go to a fresh folder of its own.
    static void SetUpTestSuite()
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(TILVORA_SOURCE_DIR) / "data");
        cache = std::filesystem::temp_directory_path() / ("tilvora-screens-gl-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(cache);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(cache, ignored);
    }

    // Called by SetUp: the device, the data (the puzzle catalogue and the art
    // settings only with puzzles), the hosts and the manager. Pictures go to
    // TILVORA_SCREENSHOT_DIR or below the build folder to screenshots/PICTURES.
    void Start(bool puzzles, const std::string& pictures)
    {
        const char* chosen = std::getenv("TILVORA_SCREENSHOT_DIR");
        pictureFolder = chosen ? std::filesystem::path(chosen)
                               : std::filesystem::path(TILVORA_BINARY_DIR) / "screenshots" / pictures;
        display = std::make_unique<GLInterface>(kWidth, kHeight);
        ASSERT_TRUE(StartOffscreen(*display, kWidth, kHeight));
        data = std::make_unique<ShippedData>(cache.string());
        data->LoadTables();
        if (puzzles)
            data->LoadPuzzles();
        data->LoadLibrary();
        SetScriptHost(&host);
        manager = std::make_unique<WidgetManager>(&app);
        manager->Resize(kWidth, kHeight);
        menuHost.menuParent = manager.get();
        SetMenuHost(&menuHost);
    }
    void TearDown() override
    {
        Clear();
        manager.reset();
        SetMenuHost(nullptr);
        SetScriptHost(nullptr);
        data.reset();
        SetRenderDevice(nullptr);
        display.reset();
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager->UpdateFrame();
            manager->UpdateFrameF(1.0);
            app.Flush();
        }
    }

    // Writes the screen as it stands now as NAME.png and answers its pixels
    // (all of the screen's, black where they could not be read).
    std::vector<std::uint32_t> Picture(const std::string& name)
    {
        ImageSurface* screen = display->GetDrawBuffer();
        manager->SetScreenImage(screen);
        manager->MarkAllDirty();
        manager->DrawScreen();
        std::vector<std::uint32_t> pixels = ReadPixels(*display, *screen, kWidth, kHeight);
        pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
        std::filesystem::create_directories(pictureFolder);
        EXPECT_TRUE(WritePngFile((pictureFolder / (name + ".png")).string(), pixels.data(), kWidth, kHeight)) << name;
        return pixels;
    }

    // Shows the menu, lets its scripts run for that many updates and writes
    // its picture; before runs after it is shown.
    template <typename T>
    T* Shoot(const std::string& name, T* menu, int updates, const std::function<void()>& before = {})
    {
        menuHost.ShowMenu(menu);
        if (before)
            before();
        Ticks(updates);
        Picture(name);
        return menu;
    }

    // Every widget goes.
    void Clear()
    {
        if (manager)
            manager->RemoveAllWidgets();
        app.Flush();
    }

    static inline std::filesystem::path previous;
    static inline std::filesystem::path cache;
    std::filesystem::path pictureFolder;
    std::unique_ptr<GLInterface> display;
    std::unique_ptr<ShippedData> data;
    GameTextsHost host;
    TestApplication app;
    std::unique_ptr<WidgetManager> manager;
    MenuHost menuHost;
};

}  // namespace tilvora::test
