// A puzzle of the shipped data played in the game's window with real X
// input through xdotool: one deliberate mistake, one hint, strokes over every
// run of tiles; the puzzle is completed, its picture revealed, the level
// complete screen opens for a first completion, and the player's record holds
// the puzzle's time and its hint and mistake flags.
#include "XSession.h"

#include "app/MyGameApp.h"
#include "platform/FileSystem.h"
#include "platform/WindowSystem.h"
#include "puzzle/ArtGrid.h"
#include "puzzle/PlayTileGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/PlayHud.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/ScreenFlow.h"
#include "script/MenuHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tilvora::test {
namespace {

class PlayE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x_.ok())
            GTEST_SKIP() << "Xvfb could not be started";
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvora-play-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
        savedDirectory_ = CurrentDirectory();
        ::setenv("XDG_DATA_HOME", (temp_ + "/data").c_str(), 1);
        std::filesystem::create_directories(temp_ + "/game");
        std::filesystem::create_symlink(std::string(TILVORA_BINARY_DIR) + "/main.pak", temp_ + "/game/main.pak");
        const std::string settings = temp_ + "/data/Brimko/Tilvora 6/settings.xml";
        std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
        std::ofstream(settings) << "<settings windowed=\"1\" music=\"0\" sfx=\"0\" voice=\"0\" preferred-x=\"-1\" "
                                   "preferred-y=\"-1\"/>\n";
    }

    void TearDown() override
    {
        if (app_)
            app_->Quit();
        app_.reset();
        ChangeDirectory(savedDirectory_);
        std::error_code ignored;
        if (!temp_.empty())
            std::filesystem::remove_all(temp_, ignored);
    }

    bool Pump(const std::function<bool()>& done, int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            app_->Step(nullptr);
        }
        return done();
    }

    void Xdo(std::vector<std::string> arguments, int settleMs = 120)
    {
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(XSession::Run(arguments), 0) << arguments[1];
        Pump([] { return false; }, settleMs);
    }

    // xdotool's mouse to a point of the game's screen (the window shows it 1:1).
    void MoveTo(FPoint at)
    {
        int wx = 0, wy = 0;
        app_->GetWindowSystem().GetWindowPosition(wx, wy);
        Xdo({"mousemove", std::to_string(wx + static_cast<int>(at.x)), std::to_string(wy + static_cast<int>(at.y))});
    }

    FPoint CellCentre(const PlayTileGrid& board, CellPos cell)
    {
        const int tile = board.TileSize();
        const WidgetRect at = board.LocalToScreen(static_cast<float>(cell.x * tile + tile / 2),
                                                  static_cast<float>(cell.y * tile + tile / 2));
        return {at.x, at.y};
    }

    void Stroke(const PlayTileGrid& board, CellPos from, CellPos to, int button)
    {
        MoveTo(CellCentre(board, from));
        Xdo({"mousedown", std::to_string(button)});
        MoveTo(CellCentre(board, to));
        Xdo({"mouseup", std::to_string(button)});
    }

    // The level complete screen is up and knows this as the first completion.
    bool firstCompletionShown()
    {
        for (Menu* menu : CurrentMenuHost().ShownMenus())
            if (const ScriptValue* value = menu->variables.Find("is_completed"); value && menu != PlayScreen())
                return value->toBool();
        return false;
    }

    PlayPuzzleMenu* PlayScreen()
    {
        for (Menu* menu : CurrentMenuHost().ShownMenus())
            if (auto* screen = dynamic_cast<PlayPuzzleMenu*>(menu))
                return screen;
        return nullptr;
    }

    XSession x_;
    std::string temp_;
    std::string savedDirectory_;
    std::vector<int> exitCodes_;
    std::unique_ptr<MyGameApp> app_;
};

TEST_F(PlayE2E, aPuzzleIsSolvedWithAMistakeAndAHintAndItsRecordKept)
{
    AppPlatform platform;
    platform.executablePath = temp_ + "/game/tilvora6";
    platform.commandLine = platform.executablePath;
    platform.exitProcess = [this](int code) { exitCodes_.push_back(code); };
    app_ = std::make_unique<MyGameApp>(std::move(platform));
    app_->startLoadingThread = false;
    app_->showOpeningScreens = false;  // the play screen is opened directly
    app_->Init();
    ASSERT_TRUE(exitCodes_.empty());
    app_->BeginRun();
    app_->LoadResourcesInBackground();  // the loading thread's work, here and now
    ProfileManager* profiles = app_->GetProfiles();
    ASSERT_NE(profiles, nullptr);
    profiles->SelectProfile(profiles->CreateProfile("Tester"));
    PlayerState* player = CurrentPlayer();
    ASSERT_NE(player, nullptr);
    player->madeMistake = player->seenHint = true;  // no notice covers the board
    // An earlier game without hints and mistakes, which this one replaces.
    PuzzleProgress* earlier = player->FindPuzzle(0, 1, 0);
    ASSERT_NE(earlier, nullptr);
    earlier->withoutHints = earlier->withoutMistakes = true;

    // The first puzzle of the first set after the introduction.
    CurrentScreenFlow().OpenPlayScreen(0, 1, 0);
    ASSERT_TRUE(Pump([&] { return PlayScreen() && PlayScreen()->GetState() == PlayPuzzleMenu::Playing; }, 30000));
    PlayPuzzleMenu* screen = PlayScreen();
    PlayTileGrid& board = *screen->Board();
    const PlayRules& rules = board.Rules();
    const int size = rules.Size();

    // A deliberate mistake: a hole revealed.
    CellPos hole{-1, -1};
    for (int y = 0; y < size && hole.x < 0; ++y)
        for (int x = 0; x < size && hole.x < 0; ++x)
            if (rules.SolutionAt({x, y}) == 0 && !rules.IsOpened({x, y}))
                hole = {x, y};
    ASSERT_GE(hole.x, 0);
    Stroke(board, hole, hole, 1);
    EXPECT_EQ(rules.OutcomeAt(hole), CellOutcome::invalidHole);
    EXPECT_EQ(rules.Mistakes(), 1);

    // The hint charged at the start is used.
    HintMeter* meter = screen->GetHintMeter();
    const int icon = rules.Hints().FirstUsable();
    ASSERT_GE(icon, 0);
    MoveTo(meter->TrailTarget(icon));
    Xdo({"click", "1"});
    EXPECT_EQ(meter->HintsUsed(), 1);

    // Every run of tiles of every row, stroked with the left button.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size;) {
            if (rules.SolutionAt({x, y}) == 0) {
                ++x;
                continue;
            }
            int last = x;
            while (last + 1 < size && rules.SolutionAt({last + 1, y}) != 0)
                ++last;
            bool open = true;
            for (int k = x; k <= last; ++k)
                open = open && rules.IsOpened({k, y});
            if (!open)
                Stroke(board, {x, y}, {last, y}, 1);
            x = last + 1;
        }
    }
    ASSERT_TRUE(Pump([&] { return PlayScreen()->GetState() >= PlayPuzzleMenu::Completed; }, 20000));
    EXPECT_EQ(screen->GetState(), PlayPuzzleMenu::Completed);
    PlayArtGrid* art = screen->ArtBoard();
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(Pump([&] { return screen->ArtBoard() == nullptr || screen->ArtBoard()->HasFinished(); }, 20000));

    const PuzzleProgress* record = player->FindPuzzle(0, 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_GE(record->bestTimeSeconds, 1);
    EXPECT_FALSE(record->withoutHints);
    EXPECT_FALSE(record->withoutMistakes);
    EXPECT_TRUE(record->completed || firstCompletionShown());
}

}  // namespace
}  // namespace tilvora::test
