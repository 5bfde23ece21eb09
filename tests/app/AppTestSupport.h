// A test harness for the application object: a manual clock, the null
// window system, a private data folder and working directory, and an exit
// that only records its code.
#pragma once

#include "app/MyGameApp.h"
#include "widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/NullAudioDevice.h"
#include "platform/null/NullWindowSystem.h"
#include "render/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tilvora::test {

// A fresh temporary folder, removed again at the end.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvora-app-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Intro images of the given cel sizes as PNG files with their catalogue.
struct TestImage {
    const char* name;
    int celWidth;
    int height;
    int columns;
};
inline void WriteIntroImages(const std::string& gameFolder, const std::vector<TestImage>& images)
{
    std::string catalogue = "<assets><intro>";
    for (const TestImage& image : images) {
        const int width = image.celWidth * image.columns;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * image.height), 0xFF808080u);
        std::filesystem::create_directories(gameFolder + "/images");
        ASSERT_TRUE(WritePngFile(gameFolder + "/images/" + image.name + ".png", pixels.data(), width, image.height));
        catalogue += "<image path=\"images\" name=\"" + std::string(image.name) + "\" cols=\"" +
                     std::to_string(image.columns) + "\"/>";
    }
    WriteText(gameFolder + "/properties/assets.xml", catalogue + "</intro></assets>\n");
}

// A widget over the whole game screen, holding the focus, that counts what
// the application hands the widget tree.
class ProbeWidget : public Widget {
public:
    ProbeWidget()
    {
        Resize(0, 0, 1024, 768);
        wantsFocus = true;
    }
    void Update() override
    {
        frameUpdates += 1;
        if (animating)
            MarkDirty();  // something moves: every update dirties the screen
    }
    void UpdateF(double fraction) override
    {
        smoothUpdates += 1;
        smoothTicks += fraction;
    }
    void KeyDown(int key) override { lastKeyDown = key; keyDowns += 1; }
    void KeyUp(int key) override { lastKeyUp = key; }
    void KeyChar(int ch) override { lastChar = ch; }
    void MouseMove(float x, float y) override { at(x, y); }
    void MouseDrag(float x, float y) override { at(x, y); drags += 1; }
    void MouseDown(float x, float y, int code) override { at(x, y); lastButtonDown = code; }
    void MouseUp(float x, float y, int code) override { at(x, y); lastButtonUp = code; }
    void MouseWheel(int notches) override { wheelNotches += notches; }
    void MouseLeave() override { mouseExits += 1; }

    bool animating = false;
    int frameUpdates = 0;
    int smoothUpdates = 0;
    double smoothTicks = 0.0;  // sum of the fractions given to UpdateF
    int keyDowns = 0;
    int lastKeyDown = 0;
    int lastKeyUp = 0;
    int lastChar = 0;
    int lastButtonDown = 99;
    int lastButtonUp = 99;
    int mouseX = 0;
    int mouseY = 0;
    int drags = 0;
    int wheelNotches = 0;
    int mouseExits = 0;

private:
    void at(float x, float y)
    {
        mouseX = static_cast<int>(x);
        mouseY = static_cast<int>(y);
    }
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDirectory_ = CurrentDirectory();
        const char* old = std::getenv("XDG_DATA_HOME");
        savedXdg_ = old ? old : "";
        hadXdg_ = old != nullptr;
        ::setenv("XDG_DATA_HOME", (temp_.path() + "/data").c_str(), 1);
        std::filesystem::create_directories(temp_.path() + "/game");
    }

    void TearDown() override
    {
        app_.reset();
        ChangeDirectory(savedDirectory_);
        if (hadXdg_)
            ::setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    AppPlatform Platform(const std::string& arguments = "", const std::string& executable = "tilvora6")
    {
        AppPlatform platform;
        platform.clock = &clock_;
        platform.windowSystem = &windows_;
        platform.audioDevice = &audio_;
        platform.exitProcess = [this](int code) { exitCodes_.push_back(code); };
        platform.openUrl = [this](const std::string& url) {
            openedUrls_.push_back(url);
            return urlOpenerWorks_;
        };
        platform.executablePath = GameFolder() + "/" + executable;
        platform.commandLine = platform.executablePath + (arguments.empty() ? "" : " " + arguments);
        return platform;
    }

    MyGameApp& MakeApp(const std::string& arguments = "", const std::string& executable = "tilvora6")
    {
        app_.reset();
        app_ = std::make_unique<MyGameApp>(Platform(arguments, executable));
        // The probe below stands in for the screens; tests of the opening
        // turn them back on.
        app_->showOpeningScreens = false;
        // The tree owns the probe from here; the application deletes it.
        probe_ = new ProbeWidget;
        app_->GetWidgetManager()->AddWidget(probe_);
        app_->GetWidgetManager()->SetFocus(probe_);
        return *app_;
    }

    // An initialised app whose loop has started, without a loading thread.
    MyGameApp& RunningApp()
    {
        MyGameApp& app = MakeApp();
        app.startLoadingThread = false;
        app.Init();
        app.BeginRun();
        return app;
    }

    // Runs loop steps; each pass costs workMs of clock time, as real work would.
    void Steps(int count, int workMs = 1)
    {
        for (int i = 0; i < count && app_->Step(nullptr); ++i)
            clock_.advanceMs(workMs);
    }

    ProbeWidget& Widgets() { return *probe_; }
    std::string GameFolder() const { return temp_.path() + "/game"; }
    std::string DataFolder() const { return temp_.path() + "/data/Brimko/Tilvora 6/"; }
    std::string SettingsPath() const { return DataFolder() + "settings.xml"; }

    TempFolder temp_;
    ManualClock clock_{100000};
    NullWindowSystem windows_;
    NullAudioDevice audio_;  // mixes only when a test asks
    std::vector<int> exitCodes_;
    std::unique_ptr<MyGameApp> app_;
    ProbeWidget* probe_ = nullptr;
    std::vector<std::string> openedUrls_;
    bool urlOpenerWorks_ = true;

private:
    std::string savedDirectory_;
    std::string savedXdg_;
    bool hadXdg_ = false;
};

}  // namespace tilvora::test
