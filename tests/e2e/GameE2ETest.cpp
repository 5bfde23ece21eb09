// The whole game in its real window on a private Xvfb server, with the
// shipped data and real X input through xdotool: a fresh start through the
// logo, the title and the name entry to the main menu
// and out through its quit button; and a start with a saved player that
// goes from the title to the main menu and on, and ends by closing the
// window. Pictures of every screen reached are written to
// e2e-screens/<test> in the build folder.
#include "XSession.h"

#include "app/LogoScreen.h"
#include "app/MyGameApp.h"
#include "app/OpeningScreens.h"
#include "platform/FileSystem.h"
#include "platform/WindowSystem.h"
#include "puzzle/PlayerState.h"
#include "screens/EnterNameMenu.h"
#include "screens/MainMenu.h"
#include "script/ButtonWidget.h"
#include "script/DynamicWidget.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tilvora::test {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class GameE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x_.ok())
            GTEST_SKIP() << "Xvfb could not be started";
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvora-game-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
        savedDirectory_ = CurrentDirectory();
        ::setenv("XDG_DATA_HOME", (temp_ + "/data").c_str(), 1);
        dataFolder_ = temp_ + "/data/Brimko/Tilvora 6/";
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        shots_ = std::string(TILVORA_BINARY_DIR) + "/e2e-screens/" + test->name();
        std::error_code ignored;
        std::filesystem::remove_all(shots_, ignored);
        std::filesystem::create_directories(shots_);
    }

    void TearDown() override
    {
        app_.reset();
        ChangeDirectory(savedDirectory_);
        std::error_code ignored;
        if (!temp_.empty())
            std::filesystem::remove_all(temp_, ignored);
    }

    // The game as installed: the executable's folder holds main.pak.
    void StartGame()
    {
        AppPlatform platform;
        platform.executablePath = std::string(TILVORA_BINARY_DIR) + "/tilvora6";
        platform.commandLine = platform.executablePath;
        platform.exitProcess = [this](int code) { exitCodes_.push_back(code); };
        app_ = std::make_unique<MyGameApp>(std::move(platform));
        app_->Init();
        ASSERT_TRUE(exitCodes_.empty());
        ASSERT_NE(app_->GetDisplay(), nullptr);
        app_->BeginRun();
    }

    // Runs the loop until done() or limitMs of wall time passed.
    bool Pump(const std::function<bool()>& done, int limitMs)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            if (app_->quitting)
                break;
            app_->Step(nullptr);
        }
        return done();
    }

    void Wait(int ms) { Pump([] { return false; }, ms); }

    template <typename T>
    T* Current()
    {
        return dynamic_cast<T*>(app_->CurrentMenu());
    }

    // A picture of the screen as it is, into the test's output folder.
    void Shot(const std::string& name)
    {
        Wait(150);  // what just changed is drawn
        const std::string written = app_->SaveScreenshot();
        ASSERT_FALSE(written.empty()) << name;
        std::filesystem::copy_file(written, shots_ + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void Xdo(std::vector<std::string> arguments, int settleMs = 150)
    {
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(XSession::Run(arguments), 0) << arguments[1];
        Wait(settleMs);
    }

    // A click at a game point (the window shows the game unscaled).
    void ClickAt(float gameX, float gameY)
    {
        int wx = 0, wy = 0;
        app_->GetWindowSystem().GetWindowPosition(wx, wy);
        Xdo({"mousemove", std::to_string(wx + static_cast<int>(gameX)), std::to_string(wy + static_cast<int>(gameY))});
        Xdo({"click", "1"});
    }

    void ClickWidget(const Widget& widget)
    {
        const WidgetRect at = widget.LocalToScreen(static_cast<float>(widget.GetWidth()) / 2.0f,
                                                   static_cast<float>(widget.GetHeight()) / 2.0f);
        ClickAt(at.x, at.y);
    }

    // The visible script object of that id on the screen, or none.
    DynamicWidget* Named(const std::string& name)
    {
        std::vector<const WidgetContainer*> pending = {app_->GetWidgetManager()};
        while (!pending.empty()) {
            const WidgetContainer* container = pending.back();
            pending.pop_back();
            for (Widget* child : container->GetChildren()) {
                if (auto* dynamic = dynamic_cast<DynamicWidget*>(child);
                    dynamic && dynamic->name == name && dynamic->IsVisible() && !dynamic->IsDisabled())
                    return dynamic;
                pending.push_back(child);
            }
        }
        return nullptr;
    }

    // Waits for the named object to come and settle, then clicks it.
    void ClickNamed(const std::string& name)
    {
        ASSERT_TRUE(Pump([&] { return Named(name) != nullptr; }, 8000)) << name;
        Wait(1500);  // its entrance has played
        DynamicWidget* widget = Named(name);
        ASSERT_NE(widget, nullptr) << name;
        ClickWidget(*widget);
    }

    // The logo, passed with a click; the shipped data has no splash
    // pictures, so the title follows it.
    void PassTheOpening()
    {
        ASSERT_TRUE(Pump([&] { return Current<LogoScreen>() != nullptr; }, 5000));
        Wait(800);
        Shot("01-logo");
        ClickAt(512, 384);
        ASSERT_TRUE(Pump([&] { return Current<LogoScreen>() == nullptr; }, 3000));
        EXPECT_EQ(Current<DistributorScreen>(), nullptr);
        ASSERT_TRUE(Pump([&] {
            auto* title = dynamic_cast<MyTitleScreen*>(app_->titleScreen);
            return title && title->PlayButton();
        }, 10000));
        Shot("04-title");
        ClickWidget(*dynamic_cast<MyTitleScreen*>(app_->titleScreen)->PlayButton());
    }

    XSession x_;
    std::string temp_;
    std::string savedDirectory_;
    std::string dataFolder_;
    std::string shots_;
    std::vector<int> exitCodes_;
    std::unique_ptr<MyGameApp> app_;
};

TEST_F(GameE2E, aNewPlayerComesThroughTheOpeningToTheMainMenuAndQuitsThroughIt)
{
    StartGame();
    PassTheOpening();
    ASSERT_TRUE(Pump([&] { return Current<EnterNameMenu>() != nullptr; }, 5000));
    Wait(800);
    Shot("05-enter-name");
    Xdo({"type", "--delay", "60", "Ada"});
    Xdo({"key", "Return"}, 500);
    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() != nullptr; }, 8000));
    ASSERT_NE(app_->board, nullptr);
    Wait(2000);
    Shot("06-main-menu");
    ClickNamed("quit");
    Wait(1200);
    Shot("07-confirm-quit");
    ClickNamed("ok");
    ASSERT_TRUE(Pump([&] { return app_->quitting; }, 8000));
    app_->FinishRun();
    app_.reset();

    const std::string profiles = ReadFile(dataFolder_ + "profiles.xml");
    EXPECT_NE(profiles.find("<profile name=\"Ada\">"), std::string::npos) << profiles;
    EXPECT_NE(ReadFile(dataFolder_ + "settings.xml").find("in-progress=\"0\""), std::string::npos);
}

TEST_F(GameE2E, aSavedPlayerGoesFromTheTitleToTheMainMenuAndOnAndTheWindowIsClosed)
{
    // A player past the introduction, on the first set of the map.
    std::filesystem::create_directories(dataFolder_);
    std::ofstream(dataFolder_ + "profiles.xml")
        << "<profiles selected=\"0\"><profile name=\"Bo\"><state current-country=\"1\" current-mode=\"0\" "
           "made-mistake=\"1\" seen-hint=\"1\" disable-tips=\"1\"><mode><set unlock=\"3\" introduced=\"1\">"
           "<puzzle completed=\"1\"/><puzzle completed=\"1\"/><puzzle completed=\"1\"/></set>"
           "<set unlock=\"1\" introduced=\"1\"/></mode><mode/></state></profile></profiles>";
    StartGame();
    PassTheOpening();
    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() != nullptr; }, 8000));
    ASSERT_NE(CurrentPlayer(), nullptr);
    Wait(2000);
    Shot("05-main-menu");
    ClickNamed("play");
    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() == nullptr; }, 8000));
    Wait(3000);
    Shot("06-after-play");

    // The window's close button (there is no window manager to draw one:
    // the close message it would send).
    app_->WindowProc({WindowMessage::Close, 0, 0, 0});
    ASSERT_TRUE(Pump([&] { return app_->quitting; }, 5000));
    app_->FinishRun();
    app_.reset();
    const std::string profiles = ReadFile(dataFolder_ + "profiles.xml");
    EXPECT_NE(profiles.find("<profile name=\"Bo\">"), std::string::npos) << profiles;
    EXPECT_NE(ReadFile(dataFolder_ + "settings.xml").find("in-progress=\"0\""), std::string::npos);
}

}  // namespace
}  // namespace tilvora::test
