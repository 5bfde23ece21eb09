// The whole game in its real window on a private Xvfb server, with the
// shipped data and real X input through xdotool: a fresh start through the
// logo, the splash pictures, the title and the name entry to the main menu
// and out through its quit button; and a start with a saved player that
// goes from the title to the main menu and on, and ends by closing the
// window. Pictures of every screen reached are written to
// e2e-screens/<test> in the build folder.
#include "GameWindowTest.h"

#include "app/LogoScreen.h"
#include "app/OpeningScreens.h"
#include "puzzle/PlayerState.h"
#include "screens/EnterNameMenu.h"
#include "screens/MainMenu.h"
#include "script/ButtonWidget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tilvora::test {
namespace {

class GameE2E : public GameWindowTest {
protected:
    // The game as installed: the executable's folder holds main.pak.
    void StartGame() { StartApp(std::string(TILVORA_BINARY_DIR) + "/tilvora6"); }

    ButtonWidget* TitlePlayButton()
    {
        auto* title = dynamic_cast<MyTitleScreen*>(app_->titleScreen);
        return title ? title->PlayButton() : nullptr;
    }

    // The logo and the splash pictures (however many the data holds), each
    // passed with a click, until the title's play button shows; then it is
    // pressed. Pictures 01-... of each screen on the way.
    void PassTheOpening()
    {
        ASSERT_TRUE(Pump([&] { return Current<LogoScreen>() != nullptr; }, 20000));
        Wait(800);
        Shot("01-logo");
        Menu* shown = app_->CurrentMenu();
        int splashes = 0;
        for (int clicks = 0; !TitlePlayButton() && clicks < 8; ++clicks) {
            ClickAt(512, 384);
            Pump([&] { return TitlePlayButton() || app_->CurrentMenu() != shown; }, 20000);
            if (DistributorScreen* splash = Current<DistributorScreen>(); splash && splash != shown) {
                // Its picture has faded in.
                Pump([&] { return Current<DistributorScreen>() != splash || splash->Updates() > 110; }, 8000);
                Shot("02-splash" + std::to_string(++splashes));
            }
            shown = app_->CurrentMenu();
            if (Current<TitleScreen>()) {
                ASSERT_TRUE(Pump([&] { return TitlePlayButton() != nullptr; }, 30000)) << "the title's loading";
            }
        }
        ASSERT_NE(TitlePlayButton(), nullptr);
        Wait(300);
        Shot("03-title");
        ClickWidget(*TitlePlayButton());
    }
};

TEST_F(GameE2E, aNewPlayerComesThroughTheOpeningToTheMainMenuAndQuitsThroughIt)
{
    StartGame();
    PassTheOpening();
    ASSERT_TRUE(Pump([&] { return Current<EnterNameMenu>() != nullptr; }, 5000));
    Wait(800);
    Shot("04-enter-name");
    Xdo({"type", "--delay", "60", "Ada"});
    Xdo({"key", "Return"}, 500);
    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() != nullptr; }, 8000));
    ASSERT_NE(app_->board, nullptr);
    Wait(2000);
    Shot("05-main-menu");
    ClickNamed("quit");
    Wait(1200);
    Shot("06-confirm-quit");
    ClickNamed("ok");
    ASSERT_TRUE(Pump([&] { return app_->quitting; }, 8000));
    app_->FinishRun();
    app_.reset();

    const std::string profiles = ReadDataFile("profiles.xml");
    EXPECT_NE(profiles.find("<profile name=\"Ada\">"), std::string::npos) << profiles;
    EXPECT_NE(ReadDataFile("settings.xml").find("in-progress=\"0\""), std::string::npos);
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
    Shot("04-main-menu");
    ClickNamed("play");
    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() == nullptr; }, 8000));
    Wait(3000);
    Shot("05-after-play");

    // The window's close button (there is no window manager to draw one:
    // the close message it would send).
    app_->WindowProc({WindowMessage::Close, 0, 0, 0});
    ASSERT_TRUE(Pump([&] { return app_->quitting; }, 5000));
    app_->FinishRun();
    app_.reset();
    const std::string profiles = ReadDataFile("profiles.xml");
    EXPECT_NE(profiles.find("<profile name=\"Bo\">"), std::string::npos) << profiles;
    EXPECT_NE(ReadDataFile("settings.xml").find("in-progress=\"0\""), std::string::npos);
}

}  // namespace
}  // namespace tilvora::test
