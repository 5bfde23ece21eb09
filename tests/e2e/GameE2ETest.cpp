// The whole game in its real window on a private Xvfb server, with the
// shipped data, a fresh data folder and real X input through xdotool.
// A new player comes through the opening, names herself, reads the story,
// plays the first tutorial puzzle to its end as its pop-ups ask, sees the
// complete screen and quits through the main menu; a saved player goes to
// the map, picks a set, fails a puzzle on purpose, retries it and closes the
// window as a window manager would. Each journey checks the profiles and
// settings the game leaves behind. Pictures of every screen reached are
// written to e2e-screens/<test> in the build folder.
#include "GameWindowTest.h"

#include "app/LogoScreen.h"
#include "app/OpeningScreens.h"
#include "files/Parser.h"
#include "puzzle/PlayRules.h"
#include "puzzle/PlayTileGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "puzzle/TutorialTargets.h"
#include "screens/ConfirmMenus.h"
#include "screens/EnterNameMenu.h"
#include "screens/LevelStatusMenu.h"
#include "screens/MainMenu.h"
#include "screens/MapMenu.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/PuzzleSelectMenu.h"
#include "screens/StoryMenus.h"
#include "screens/TextboxPopup.h"
#include "screens/TutorialGrid.h"
#include "script/ButtonWidget.h"
#include "script/DialogMenu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace tilvora::test {
namespace {

// The cells a tutorial script of the shipped data makes targets before it
// first waits for strokes: its "reveal" and "mark" segments, in 1-based
// columns and rows (x2 or y2 of 0 repeating x1 or y1), as 0-based cells.
class FirstTutorialTargets : public Parser {
public:
    FirstTutorialTargets(const std::string& script, const std::string& path) : script_(script)
    {
        found = ParseFile(path);
    }

    void OnElementStart(const std::string& name) override
    {
        if (name == "animation") {
            inside_ = GetAttribute("name") == script_;
            return;
        }
        if (!inside_ || waited_)
            return;
        if (name == "do-tiles") {
            waited_ = true;
        } else if (name == "reveal" || name == "mark") {
            const int x1 = GetAttributeInt("x1");
            const int y1 = GetAttributeInt("y1");
            const int x2 = GetAttributeInt("x2", 0) == 0 ? x1 : GetAttributeInt("x2");
            const int y2 = GetAttributeInt("y2", 0) == 0 ? y1 : GetAttributeInt("y2");
            const int dx = (x2 > x1) - (x2 < x1);
            const int dy = (y2 > y1) - (y2 < y1);
            for (int x = x1, y = y1;; x += dx, y += dy) {
                cells.insert({x - 1, y - 1});
                if (x == x2 && y == y2)
                    break;
            }
        }
    }

    void OnElementEnd(const std::string& name) override
    {
        if (name == "animation")
            inside_ = false;
    }

    bool found = false;
    std::set<std::pair<int, int>> cells;

private:
    std::string script_;
    bool inside_ = false;
    bool waited_ = false;
};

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
        LogoScreen* logo = Current<LogoScreen>();
        // The letters have come down (the logo ends by itself at 500 updates).
        Pump([&] { return Current<LogoScreen>() != logo || logo->Updates() >= 320; }, 15000);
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

    // The only play screen that is shown and not on its way out.
    PlayPuzzleMenu* PlayScreen()
    {
        PlayPuzzleMenu* screen = Shown<PlayPuzzleMenu>();
        return screen && !screen->IsRemoveRequested() ? screen : nullptr;
    }

    // Waits for a play screen of that puzzle whose board takes strokes.
    // (A screen that has ended never plays again: a retry is a new screen.)
    PlayPuzzleMenu* WaitForPlay(int mode, int set, int puzzle)
    {
        auto ready = [&] {
            PlayPuzzleMenu* screen = PlayScreen();
            return screen && screen->Mode() == mode && screen->Set() == set &&
                   screen->Puzzle() == puzzle && screen->GetState() == PlayPuzzleMenu::Playing && screen->Board();
        };
        return Pump(ready, 60000) ? PlayScreen() : nullptr;
    }

    // The first cell of the board (row by row) that `want` accepts, or
    // {-1, -1}.
    static CellPos FirstCell(const PlayRules& rules, const std::function<bool(CellPos)>& want)
    {
        for (int y = 0; y < rules.Size(); ++y)
            for (int x = 0; x < rules.Size(); ++x)
                if (want({x, y}))
                    return {x, y};
        return {-1, -1};
    }

    // From `start`, the last cell of the row (else of the column) that
    // `want` accepts without a gap.
    static CellPos RunEnd(const PlayRules& rules, CellPos start, const std::function<bool(CellPos)>& want)
    {
        CellPos end = start;
        while (end.x + 1 < rules.Size() && want({end.x + 1, end.y}))
            ++end.x;
        if (end.x != start.x)
            return end;
        while (end.y + 1 < rules.Size() && want({end.x, end.y + 1}))
            ++end.y;
        return end;
    }

    // Plays a tutorial board to its end as it asks: each pop-up is read and
    // closed with its OK, the flashing targets are stroked (reveal targets
    // with the left button, mark targets with the right), and once the
    // tutorial leaves the player to play freely the rest of the picture is
    // revealed from the puzzle's solution. The first time targets wait, a
    // stroke beside them is tried: it is refused with a notice.
    void PlayTutorial(PlayPuzzleMenu* screen)
    {
        auto* board = dynamic_cast<TutorialGrid*>(screen->Board());
        ASSERT_NE(board, nullptr) << "the first puzzle runs a tutorial";
        const PlayRules& rules = board->Rules();
        TutorialTargets& targets = board->Targets();
        int popups = 0;
        bool triedAStray = false;
        bool sawFreePlay = false;
        bool strokeShown = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        while (screen->GetState() == PlayPuzzleMenu::Playing) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the tutorial did not end";
            if (auto* popup = dynamic_cast<TextboxPopup*>(board->Popup());
                popup && popup->OkButton() && !popup->OkButton()->IsDisabled()) {
                ++popups;
                ClickWhenSettled([&]() -> Widget* {
                    auto* shown = dynamic_cast<TextboxPopup*>(board->Popup());
                    return shown == popup ? popup->OkButton() : nullptr;
                }, "the tutorial pop-up's OK", popups <= 2 ? "08-tutorial-popup" + std::to_string(popups) : "");
                ASSERT_TRUE(Pump([&] { return board->Popup() != popup; }, 5000)) << "the pop-up stays";
                continue;
            }
            if (Shown<NoticeMenu>()) {
                ClickNamed("ok", [&] { return Shown<NoticeMenu>(); }, "09-notice");
                ASSERT_TRUE(Pump([&] { return Shown<NoticeMenu>() == nullptr; }, 5000)) << "the notice stays";
                continue;
            }
            if (!targets.IsFreePlay() && targets.Remaining() > 0 && !board->Popup()) {
                auto isTarget = [&](CellPos cell) { return targets.TargetAt(cell) != StrokeKind::none; };
                if (!triedAStray) {
                    // The targets are those the shipped script names.
                    const FirstTutorialTargets data(board->ScriptName(), std::string(TILVORA_SOURCE_DIR) +
                                                                             "/data/properties/anim_tutorial.xml");
                    ASSERT_TRUE(data.found);
                    std::set<std::pair<int, int>> shown;
                    for (int y = 0; y < rules.Size(); ++y)
                        for (int x = 0; x < rules.Size(); ++x)
                            if (isTarget({x, y}))
                                shown.insert({x, y});
                    EXPECT_FALSE(shown.empty());
                    EXPECT_EQ(shown, data.cells) << board->ScriptName();
                    // A tile of the picture that the tutorial does not ask for yet.
                    triedAStray = true;
                    const CellPos stray = FirstCell(rules, [&](CellPos cell) {
                        return rules.SolutionAt(cell) != 0 && !rules.IsOpened(cell) && !isTarget(cell);
                    });
                    if (stray.x >= 0) {
                        StrokeCells(*board, stray, stray, 1);
                        ASSERT_TRUE(Pump([&] { return Shown<NoticeMenu>() != nullptr; }, 5000))
                            << "a stroke beside the targets shows no notice";
                        EXPECT_FALSE(rules.IsOpened(stray)) << "a stroke beside the targets was taken";
                        EXPECT_EQ(rules.Mistakes(), 0);
                        continue;
                    }
                }
                const CellPos first = FirstCell(rules, isTarget);
                ASSERT_GE(first.x, 0);
                const StrokeKind kind = targets.TargetAt(first);
                const CellPos last = RunEnd(rules, first, [&](CellPos cell) { return targets.TargetAt(cell) == kind; });
                const int before = targets.Remaining();
                StrokeCells(*board, first, last, kind == StrokeKind::reveal ? 1 : 3);
                Pump([&] { return targets.Remaining() < before || board->Popup(); }, 3000);
                if (!strokeShown && targets.Remaining() > 0) {
                    strokeShown = true;
                    Shot("10-tutorial-stroke");
                }
                continue;
            }
            if (targets.IsFreePlay() && !board->Popup()) {
                if (!sawFreePlay) {
                    sawFreePlay = true;
                    Shot("11-tutorial-free-play");
                }
                auto closedTile = [&](CellPos cell) { return rules.SolutionAt(cell) != 0 && !rules.IsOpened(cell); };
                const CellPos first = FirstCell(rules, closedTile);
                if (first.x < 0) {
                    Wait(100);  // the last stroke is being taken
                    continue;
                }
                StrokeCells(*board, first, RunEnd(rules, first, closedTile), 1);
                continue;
            }
            Wait(100);  // the tutorial's script is between steps
        }
        EXPECT_EQ(screen->GetState(), PlayPuzzleMenu::Completed);
        EXPECT_GE(popups, 2);
        EXPECT_TRUE(triedAStray);
        EXPECT_TRUE(sawFreePlay);
        EXPECT_EQ(rules.Mistakes(), 0);
    }

    // The profile list as the game left it in the data folder.
    std::unique_ptr<ProfileManager> SavedProfiles()
    {
        return std::make_unique<ProfileManager>(GameCatalogue(), dataFolder_);
    }
};

TEST_F(GameE2E, aNewPlayerPlaysTheFirstTutorialPuzzleToItsEndAndQuitsThroughTheMainMenu)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    PassTheOpening();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(Pump([&] { return Current<EnterNameMenu>() != nullptr; }, 10000));
    Wait(800);
    Shot("04-name-entry");
    Xdo({"type", "--delay", "60", "Ada"});
    Shot("04-name-typed");
    Xdo({"key", "Return"}, 500);
    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() != nullptr; }, 15000));
    ASSERT_NE(CurrentPlayer(), nullptr);
    ClickNamed("play", [&] { return Current<MainMenu>(); }, "05-main-menu");

    // The story's letter, then the question about the tutorial.
    ASSERT_TRUE(Pump([&] { return Shown<StoryIntroMenu>() != nullptr; }, 15000));
    Wait(2500);  // its paragraphs have appeared
    ClickNamed("ok", [&] { return Shown<StoryIntroMenu>(); }, "06-story-intro");
    ASSERT_TRUE(Pump([&] { return Shown<ConfirmTutorialMenu>() != nullptr; }, 10000));
    ClickNamed("ok", [&] { return Shown<ConfirmTutorialMenu>(); }, "07-confirm-tutorial");

    PlayPuzzleMenu* screen = WaitForPlay(0, 0, 0);
    ASSERT_NE(screen, nullptr) << "the first tutorial puzzle did not open";
    PlayTutorial(screen);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(Pump([&] { return Shown<LevelCompleteMenu>() != nullptr; }, 30000));
    ClickNamed("ok", [&] { return Shown<LevelCompleteMenu>(); }, "12-level-complete");

    // Its OK leads on to the next tutorial puzzle; from there the menu
    // button goes back to the main menu after a confirmation.
    PlayPuzzleMenu* next = WaitForPlay(0, 0, 1);
    ASSERT_NE(next, nullptr) << "the second tutorial puzzle did not open";
    auto* nextBoard = dynamic_cast<TutorialGrid*>(next->Board());
    ASSERT_NE(nextBoard, nullptr);
    ASSERT_TRUE(Pump([&] { return nextBoard->Popup() != nullptr; }, 15000)) << "the second tutorial says nothing";
    ClickWhenSettled([&]() -> Widget* {
        auto* popup = dynamic_cast<TextboxPopup*>(nextBoard->Popup());
        return popup ? popup->OkButton() : nullptr;
    }, "the second tutorial's OK", "13-next-tutorial");
    ASSERT_NE(next->MenuButton(), nullptr);
    // Once the pop-up has gone (it is modal while it fades).
    ClickWhenSettled([&]() -> Widget* { return Shown<TextboxPopup>() ? nullptr : next->MenuButton(); },
                     "the menu button");
    ASSERT_TRUE(Pump([&] { return Shown<ConfirmMainMenu>() != nullptr; }, 10000));
    ClickNamed("ok", [&] { return Shown<ConfirmMainMenu>(); }, "14-confirm-main-menu");

    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() != nullptr && !PlayScreen(); }, 20000));
    ClickNamed("quit", [&] { return Current<MainMenu>(); });
    ASSERT_TRUE(Pump([&] { return Shown<ConfirmQuitMenu>() != nullptr; }, 10000));
    const auto savedBefore = std::filesystem::last_write_time(dataFolder_ + "profiles.xml");
    ClickNamed("ok", [&] { return Shown<ConfirmQuitMenu>(); }, "15-confirm-quit");
    ASSERT_TRUE(Pump([&] { return app_->quitting; }, 10000));
    app_->FinishRun();
    app_.reset();  // as the program's end does: the exit save
    EXPECT_TRUE(exitCodes_.empty());
    EXPECT_GT(std::filesystem::last_write_time(dataFolder_ + "profiles.xml"), savedBefore) << "no save at exit";

    const std::string text = ReadDataFile("profiles.xml");
    EXPECT_NE(text.find("<profile name=\"Ada\">"), std::string::npos) << text;
    std::unique_ptr<ProfileManager> saved = SavedProfiles();
    PlayerState* player = saved->GetCurrentProfile();
    ASSERT_NE(player, nullptr) << text;
    EXPECT_EQ(saved->GetProfile(saved->GetSelectedIndex()).name, "Ada");
    const SetProgress* intro = player->FindSet(0, 0);
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->introduced);
    const PuzzleProgress* first = player->FindPuzzle(0, 0, 0);
    ASSERT_NE(first, nullptr) << text;
    EXPECT_TRUE(first->completed) << text;
    EXPECT_GE(first->bestTimeSeconds, 1);
    const PuzzleProgress* second = player->FindPuzzle(0, 0, 1);
    EXPECT_TRUE(second == nullptr || !second->completed) << text;
    EXPECT_NE(ReadDataFile("settings.xml").find("in-progress=\"0\""), std::string::npos);
}

TEST_F(GameE2E, aSavedPlayerFailsAPuzzleOfAMapSetRetriesItAndClosesTheWindow)
{
    // A player past the introduction, on the first set of the map.
    std::filesystem::create_directories(dataFolder_);
    std::ofstream(dataFolder_ + "profiles.xml")
        << "<profiles selected=\"0\"><profile name=\"Bo\"><state current-country=\"1\" current-mode=\"0\" "
           "made-mistake=\"1\" seen-hint=\"1\" disable-tips=\"1\"><mode><set unlock=\"3\" introduced=\"1\">"
           "<puzzle completed=\"1\"/><puzzle completed=\"1\"/><puzzle completed=\"1\"/></set>"
           "<set unlock=\"1\" introduced=\"1\"/></mode><mode/></state></profile></profiles>";
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    PassTheOpening();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Pump([&] { return Current<MainMenu>() != nullptr; }, 15000));
    ASSERT_NE(CurrentPlayer(), nullptr);
    ClickNamed("play", [&] { return Current<MainMenu>(); }, "04-main-menu");

    // The current set's puzzles, then the map, where the set is picked.
    ASSERT_TRUE(Pump([&] { return Shown<PuzzleSelectMenu>() != nullptr; }, 30000));
    ClickNamed("leave", [&] { return Shown<PuzzleSelectMenu>(); }, "05-puzzle-select");
    ASSERT_TRUE(Pump([&] { return Shown<MapMenu>() != nullptr && !Shown<PuzzleSelectMenu>(); }, 20000));
    MapMenu* map = Shown<MapMenu>();
    ClickAndExpect([&]() -> Widget* {
        for (const MapMenu::MapButton& button : map->Buttons())
            if (button.set == 1)
                return button.button;
        return nullptr;
    }, [&] {
        MapMenu* shown = Shown<MapMenu>();
        return shown != map || shown->IsRemoveRequested();
    }, "the first map set's button", "06-map");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Pump([&] { return Shown<PuzzleSelectMenu>() != nullptr && !Shown<MapMenu>(); }, 30000))
        << ShownMenuNames();
    PuzzleSelectMenu* select = Shown<PuzzleSelectMenu>();
    EXPECT_EQ(select->Set(), 1);
    ClickAndExpect([&]() -> Widget* {
        return select->Icons().empty() ? nullptr : select->Icons()[0].button;
    }, [&] {
        PuzzleSelectMenu* shown = Shown<PuzzleSelectMenu>();
        return shown != select || shown->IsRemoveRequested();
    },
        "the set's first puzzle", "07-set-puzzles");
    ASSERT_FALSE(HasFatalFailure());

    // Mistakes on purpose: holes revealed up to the allowance.
    PlayPuzzleMenu* screen = WaitForPlay(0, 1, 0);
    ASSERT_NE(screen, nullptr) << "the puzzle did not open";
    Shot("08-play");
    const PlayRules& rules = screen->Board()->Rules();
    const int allowance = rules.MistakeAllowance();
    ASSERT_GT(allowance, 0);
    auto countOpened = [](const PlayRules& board) {
        int opened = 0;
        for (int y = 0; y < board.Size(); ++y)
            for (int x = 0; x < board.Size(); ++x)
                opened += board.IsOpened({x, y});
        return opened;
    };
    const int openedAtStart = countOpened(rules);
    for (int mistake = 1; mistake <= allowance; ++mistake) {
        const CellPos hole = FirstCell(rules, [&](CellPos cell) {
            return rules.SolutionAt(cell) == 0 && !rules.IsOpened(cell);
        });
        ASSERT_GE(hole.x, 0);
        StrokeCells(*screen->Board(), hole, hole, 1);
        ASSERT_TRUE(Pump([&] { return rules.Mistakes() == mistake; }, 5000)) << mistake;
        if (mistake == 1)
            Shot("09-first-mistake");
        if (mistake < allowance) {
            EXPECT_EQ(screen->GetState(), PlayPuzzleMenu::Playing) << "failed before the allowance";
        }
    }
    ASSERT_TRUE(Pump([&] { return Shown<LevelFailMenu>() != nullptr; }, 30000)) << "no fail screen";
    EXPECT_FALSE(Shown<LevelCompleteMenu>());

    // Retry: the same puzzle again, fresh.
    ClickNamed("ok", [&] { return Shown<LevelFailMenu>(); }, "10-level-fail");
    PlayPuzzleMenu* again = WaitForPlay(0, 1, 0);
    ASSERT_NE(again, nullptr) << "retry did not open the puzzle again";
    Wait(1000);
    Shot("11-retry");
    const PlayRules& fresh = again->Board()->Rules();
    EXPECT_EQ(fresh.Mistakes(), 0);
    EXPECT_EQ(countOpened(fresh), openedAtStart);
    EXPECT_FALSE(Shown<LevelFailMenu>());
    EXPECT_NE(ReadDataFile("settings.xml").find("in-progress=\"1\""), std::string::npos);

    // The window manager's close button, in the middle of the puzzle; the
    // profiles are written again as the game ends.
    const auto savedBefore = std::filesystem::last_write_time(dataFolder_ + "profiles.xml");
    const std::string window = WindowId();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(XSession::Run({std::string(TILVORA_BINARY_DIR) + "/tests/e2e/wm_close", window}), 0);
    ASSERT_TRUE(Pump([&] { return app_->quitting; }, 10000)) << "the close message was not taken";
    app_->FinishRun();
    app_.reset();  // as the program's end does: the exit save
    EXPECT_TRUE(exitCodes_.empty());
    EXPECT_GT(std::filesystem::last_write_time(dataFolder_ + "profiles.xml"), savedBefore) << "no save at exit";

    const std::string text = ReadDataFile("profiles.xml");
    EXPECT_NE(text.find("<profile name=\"Bo\">"), std::string::npos) << text;
    std::unique_ptr<ProfileManager> saved = SavedProfiles();
    PlayerState* player = saved->GetCurrentProfile();
    ASSERT_NE(player, nullptr) << text;
    EXPECT_EQ(saved->GetProfile(saved->GetSelectedIndex()).name, "Bo");
    for (int puzzle = 0; puzzle < 3; ++puzzle) {
        const PuzzleProgress* done = player->FindPuzzle(0, 0, puzzle);
        ASSERT_NE(done, nullptr) << puzzle;
        EXPECT_TRUE(done->completed) << puzzle;
    }
    const PuzzleProgress* failed = player->FindPuzzle(0, 1, 0);
    EXPECT_TRUE(failed == nullptr || !failed->completed) << text;
    EXPECT_NE(ReadDataFile("settings.xml").find("in-progress=\"0\""), std::string::npos);
}

}  // namespace
}  // namespace tilvora::test
