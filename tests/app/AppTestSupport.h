// A test harness for the application object: a manual clock, the null
// window system, a private data folder and working directory, and an exit
// that only records its code.
#pragma once

#include "app/MyGameApp.h"
#include "app/WidgetManagerStandIn.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/NullAudioDevice.h"
#include "platform/null/NullWindowSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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
        platform.executablePath = GameFolder() + "/" + executable;
        platform.commandLine = platform.executablePath + (arguments.empty() ? "" : " " + arguments);
        return platform;
    }

    MyGameApp& MakeApp(const std::string& arguments = "", const std::string& executable = "tilvora6")
    {
        app_.reset();
        app_ = std::make_unique<MyGameApp>(Platform(arguments, executable));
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

    WidgetManagerStandIn& Widgets() { return *app_->GetWidgetManager(); }
    std::string GameFolder() const { return temp_.path() + "/game"; }
    std::string DataFolder() const { return temp_.path() + "/data/Brimko/Tilvora 6/"; }
    std::string SettingsPath() const { return DataFolder() + "settings.xml"; }

    TempFolder temp_;
    ManualClock clock_{100000};
    NullWindowSystem windows_;
    NullAudioDevice audio_;  // mixes only when a test asks
    std::vector<int> exitCodes_;
    std::unique_ptr<MyGameApp> app_;

private:
    std::string savedDirectory_;
    std::string savedXdg_;
    bool hadXdg_ = false;
};

}  // namespace tilvora::test
