// The game's own flow around the board: where "play" on the main menu
// leads, the play clock and its log line, the pause overlay, the typed
// developer codes and the title screen's play button.
#include "AppTestSupport.h"

#include "app/Board.h"
#include "app/OpeningScreens.h"
#include "puzzle/ArtReveal.h"
#include "puzzle/PlayerState.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/Image.h"
#include "files/Localization.h"
#include "screens/ScreenFlow.h"
#include "script/ButtonWidget.h"
#include "script/Menu.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tilvora::test {
namespace {

// Notes where each screen would lead, and opens nothing.
class RecordingFlow : public ScreenFlow {
public:
    // The flag is not noted, so the tests see only that the main menu was asked for.
    void ShowMainMenu(bool) override { calls.push_back("main-menu"); }
    void OpenStoryIntro() override { calls.push_back("story-intro"); }
    void OpenStoryFinal() override { calls.push_back("story-final"); }
    // The number goes into the text as it is, so -1 and a real puzzle index compare as different
    // calls.
    void OpenSetLoading(int puzzle) override { calls.push_back("set-loading " + std::to_string(puzzle)); }
    // Keeps the callback without calling it. A test then plays the part of the name entry and
    // decides when the name is given.
    void OpenEnterName(std::function<void()> onNamed) override
    {
        calls.push_back("enter-name");
        named = std::move(onNamed);
    }
    std::vector<std::string> calls;
    // Empty until OpenEnterName was called. Calling it while empty would throw, so test it first.
    std::function<void()> named;
};

// Installs the recording flow and a catalogue of puzzles for the test.
class GameFlowTest : public AppFixture {
protected:
    // The flow and the catalogue are shared by the whole process. The catalogue's puzzle sets are
    // copied here so that TearDown can put them back.
    void SetUp() override
    {
        AppFixture::SetUp();
        SetScreenFlow(&flow);
        savedCatalogue_ = GameCatalogue().puzzleSets;
    }
    // The base goes down first, while the recording flow is still installed. Only then is the flow
    // withdrawn, which must happen before the fixture and its flow member are destroyed.
    void TearDown() override
    {
        AppFixture::TearDown();
        SetScreenFlow(nullptr);
        GameCatalogue().puzzleSets = savedCatalogue_;
        // Drops whichever player a test left current, so that the next one starts without.
        ForgetCurrentPlayer(CurrentPlayer());
    }

    // Mode 0 with sets of the given sizes, mode 1 with one set of 3.
    static void UseCatalogue(const std::vector<int>& mode0Sets)
    {
        // The puzzles are default ones, as only their number matters. Mode 0 is cleared first
        // because the shared catalogue may still hold sets from elsewhere.
        PuzzleCatalogue& catalogue = GameCatalogue();
        catalogue.puzzleSets[0].clear();
        for (int size : mode0Sets)
            catalogue.puzzleSets[0].push_back(std::vector<PuzzleInfo>(size));
        catalogue.puzzleSets[1] = {std::vector<PuzzleInfo>(3)};
    }

    // A player with one record per mode-0 set size, all puzzles open.
    static PlayerState PlayerWith(const std::vector<int>& mode0Sets)
    {
        // Use the same sizes as for UseCatalogue, so that set and puzzle numbers mean the same in
        // the player and in the catalogue.
        PlayerState player;
        for (int size : mode0Sets) {
            SetProgress set;
            set.puzzles.resize(size);
            player.progress[0].push_back(set);
        }
        return player;
    }

    // Works on mode 0 only, and the set must exist because the index is not checked.
    static void Complete(PlayerState& player, int set)
    {
        for (PuzzleProgress& puzzle : player.progress[0][set].puzzles)
            puzzle.completed = true;
    }

    // The main thread takes the loading thread's hand-over on an update.
    void RunUntilLoaded()
    {
        app_->WaitForLoadingThread();
        // The limit stops the loop even if the hand-over never comes. Nothing is reported in that
        // case, so callers have to check the outcome themselves.
        for (int guard = 0; guard < 1000 && !app_->loadingFinishedHandled; ++guard)
            Steps(1, 5);
    }

    RecordingFlow flow;

private:
    std::array<std::vector<std::vector<PuzzleInfo>>, PuzzleCatalogue::kModeCount> savedCatalogue_;
};

// Each row gives a fresh player to LeaveMainMenu and checks the screen asked for as well as the
// set and mode left current. Set 0 of mode 0 is the introductory set and sets 1 to 3 are the
// map's.
TEST_F(GameFlowTest, playFromTheMainMenuLeadsByTheCurrentSetAndTheIntroductorySet)
{
    const std::vector<int> sets = {4, 5, 5, 5};
    UseCatalogue(sets);
    // From bonus mode the next set is the number of completed ones, held at the last: two
    // completed lead to set 2, all four to set 3. In the introductory set the puzzle is one less
    // than unlock, so 3 opens puzzle 2, while 0 still opens puzzle 0. Completing its last puzzle,
    // index 3, moves on to set 1.
    const struct Case {
        const char* what;
        std::function<void(PlayerState&)> prepare;
        std::vector<std::string> expectedCalls;
        int expectedCountry;
        int expectedMode;
    } cases[] = {
        {"a map set is current: back to it", [](PlayerState& p) { p.currentCountry = 2; },
         {"set-loading -1"}, 2, 0},
        {"bonus mode: the map set after the completed ones",
         [](PlayerState& p) { p.currentMode = 1; p.currentCountry = 0; Complete(p, 0); Complete(p, 1); },
         {"set-loading -1"}, 2, 0},
        {"bonus mode with every set completed: the last set",
         [](PlayerState& p) { p.currentMode = 1; for (int s = 0; s < 4; ++s) Complete(p, s); },
         {"set-loading -1"}, 3, 0},
        {"bonus mode with no sets completed: the first set", [](PlayerState& p) { p.currentMode = 1; p.currentCountry = 3; },
         {"set-loading -1"}, 0, 0},
        {"the story was not told yet", [](PlayerState&) {}, {"story-intro"}, 0, 0},
        {"the introductory set is done: on to the map",
         [](PlayerState& p) { p.progress[0][0].introduced = true; p.progress[0][0].puzzles[3].completed = true; },
         {"set-loading -1"}, 1, 0},
        {"straight to the last open puzzle of the introductory set",
         [](PlayerState& p) { p.progress[0][0].introduced = true; p.progress[0][0].unlock = 3; },
         {"set-loading 2"}, 0, 0},
        {"no puzzle open yet: the first one",
         [](PlayerState& p) { p.progress[0][0].introduced = true; p.progress[0][0].unlock = 0; },
         {"set-loading 0"}, 0, 0},
    };
    for (const Case& c : cases) {
        PlayerState player = PlayerWith(sets);
        c.prepare(player);
        // LeaveMainMenu takes no player but works on the current one, and changes it in place.
        player.MakeCurrent();
        flow.calls.clear();
        ScreenFlow().LeaveMainMenu();  // the game's own operation, leading into the recording flow
        EXPECT_EQ(flow.calls, c.expectedCalls) << c.what;
        EXPECT_EQ(player.currentCountry, c.expectedCountry) << c.what;
        EXPECT_EQ(player.currentMode, c.expectedMode) << c.what;
        // The player is local to this pass of the loop and must not stay current once it is gone.
        ForgetCurrentPlayer(&player);
    }
}

TEST_F(GameFlowTest, thePlayClockCarriesHundredthsIntoMinutesAndMinutesIntoHours)
{
    // Centiseconds run from 0 to 5999 and so hold the seconds too. From 0:59 with 5999, one step
    // makes a full minute, that makes 60 minutes, and the result is 1:00 with 0. At the largest
    // int the hours stay put instead of overflowing, while the smaller units still wrap.
    const struct {
        int hours, minutes, centiseconds;
        int expectedHours, expectedMinutes, expectedCentiseconds;
    } cases[] = {
        {0, 0, 0, 0, 0, 1},
        {0, 0, 5998, 0, 0, 5999},
        {0, 0, 5999, 0, 1, 0},
        {0, 58, 5999, 0, 59, 0},
        {0, 59, 5999, 1, 0, 0},
        {7, 59, 5999, 8, 0, 0},
        {std::numeric_limits<int>::max(), 59, 5999, std::numeric_limits<int>::max(), 0, 0},
    };
    for (const auto& c : cases) {
        BasicPlayerState player;
        player.hours = c.hours;
        player.minutes = c.minutes;
        player.centiseconds = c.centiseconds;
        AdvancePlayClock(player);
        EXPECT_EQ(player.hours, c.expectedHours);
        EXPECT_EQ(player.minutes, c.expectedMinutes);
        EXPECT_EQ(player.centiseconds, c.expectedCentiseconds);
    }
}

TEST_F(GameFlowTest, theBoardRunsThePlayersClockAndLogsThePlayTimeWhenItGoes)
{
    MyGameApp& app = RunningApp();
    app.loggingOn = true;
    PlayerState player;
    player.hours = 1;
    player.minutes = 59;
    // Fifteen frames add one hundredth each: 5990 + 15 = 6005, which leaves 5 and carries a
    // minute. That turns 1:59 into 2:00.
    player.centiseconds = 5990;
    player.MakeCurrent();
    app.CreateBoard();
    ASSERT_NE(app.board, nullptr);
    // Creating the board asks for the main menu at once, without waiting for a frame.
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"main-menu"}));
    for (int i = 0; i < 15; ++i)
        app.TickFrame();
    EXPECT_EQ(player.hours, 2);
    EXPECT_EQ(player.minutes, 0);
    EXPECT_EQ(player.centiseconds, 5);
    app_.reset();  // the board goes with the application
    // Read only after the application is gone, because the line is written when the board goes.
    // The 5 hundredths left over do not show in it.
    const std::string log = ReadText(DataFolder() + "Tilvora 6.log");
    EXPECT_NE(log.find("] Total play time: 2:00:00\r\n"), std::string::npos) << log;
    // The player has to outlive the board, which takes the play time from it, so it is released
    // last.
    ForgetCurrentPlayer(&player);
}

TEST_F(GameFlowTest, losingTheFocusPausesTheBoardInFrontOfEveryMenuUntilItComesBack)
{
    MyGameApp& app = RunningApp();
    app.CreateBoard();
    auto* menu = new Menu(nullptr, false, false);
    app.ShowMenu(menu);
    auto* dialog = new Menu(nullptr, true, false);
    app.ShowMenu(dialog);
    WidgetManager& widgets = *app.GetWidgetManager();
    // The board must not be in front yet, or finding it there later would prove nothing. The last
    // child is the front one.
    ASSERT_NE(widgets.GetChildren().back(), app.board);

    // The window is made active first, so that the next message is a real loss of focus.
    windows_.Queue({WindowMessage::ActivateApp, 1, 0, 0});
    Steps(3);
    windows_.Queue({WindowMessage::ActivateApp, 0, 0, 0});
    Steps(3);
    EXPECT_TRUE(app.board->IsPausedBoard());
    EXPECT_EQ(widgets.GetChildren().back(), app.board);
    EXPECT_TRUE(app.board->mouseVisible);  // nothing behind it takes a click
    EXPECT_TRUE(dialog->IsPaused());

    // When the focus returns, all of it is undone: the board goes back behind the menus, lets
    // clicks through again, and the dialog runs on.
    windows_.Queue({WindowMessage::ActivateApp, 1, 0, 0});
    Steps(3);
    EXPECT_FALSE(app.board->IsPausedBoard());
    EXPECT_EQ(widgets.GetChildren().front(), app.board);
    EXPECT_FALSE(app.board->mouseVisible);
    EXPECT_FALSE(dialog->IsPaused());
}

// The test catalogue as files: two sets of two puzzles in mode 0.
void WritePuzzleFiles(const std::string& gameFolder)
{
    // One puzzle serves for all, since the tests only count them. Besides the two sets of mode 0,
    // mode 1 gets one set with a single puzzle.
    const std::string puzzle =
        "<puzzle name=\"p\" difficulty=\"1\" steps=\"1\"><solution>11111 11111 11111 11111 11111</solution></puzzle>";
    WriteText(gameFolder + "/properties/puzzles.xml",
              "<puzzles><mode><set>" + puzzle + puzzle + "</set><set>" + puzzle + puzzle +
                  "</set></mode><mode><set>" + puzzle + "</set></mode></puzzles>\n");
}

TEST_F(GameFlowTest, typedDeveloperCodesOpenSolveSaveShowTheEndAndQuitWithoutSaving)
{
    WritePuzzleFiles(GameFolder());
    // The first text has to be in place before the start, so that the later change to another word
    // shows that the file was read again.
    WriteText(GameFolder() + "/properties/localization.xml",
              "<texts><id tag=\"paused\" value=\"Paused\"/></texts>\n");
    MyGameApp& app = MakeApp();
    app.Init();
    app.BeginRun();
    app.WaitForLoadingThread();
    ASSERT_EQ(GameCatalogue().GetPuzzleCount(0, 1), 2);
    ProfileManager* profiles = app.GetProfiles();
    ASSERT_NE(profiles, nullptr);
    profiles->CreateProfile("Ada");
    PlayerState& player = *profiles->GetCurrentProfile();
    auto* menu = new Menu(nullptr, false, false);
    app.ShowMenu(menu);
    // Hands the characters to the menu one by one, as typing would, without going through the
    // window's messages.
    auto type = [menu](const std::string& text) {
        for (char ch : text)
            menu->KeyChar(ch);
    };
    const std::string profilePath = DataFolder() + "profiles.xml";

    // Stray letters in front of a code must not spoil it.
    type("xx");
    type(DeveloperCode::Unlock);
    ASSERT_GE(player.progress[0].size(), 1u);
    for (const SetProgress& set : player.progress[0]) {
        // 2 is the number of puzzles in each set, so all are open. Opening them must not mark them
        // as completed.
        EXPECT_EQ(set.unlock, 2);
        for (const PuzzleProgress& puzzle : set.puzzles)
            EXPECT_FALSE(puzzle.completed);
    }
    // The unlock code also saves the list, since nothing here asked for that separately.
    EXPECT_NE(ReadText(profilePath).find("name=\"Ada\""), std::string::npos);

    type(DeveloperCode::UnlockAndSolve);
    for (int mode = 0; mode < 2; ++mode)
        for (const SetProgress& set : player.progress[mode])
            for (const PuzzleProgress& puzzle : set.puzzles)
                EXPECT_TRUE(puzzle.completed);
    EXPECT_EQ(player.CompletedSets(0), static_cast<int>(player.progress[0].size()));

    type(DeveloperCode::FinalStory);
    // This is the first and only screen asked for, so the codes before it opened none.
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"story-final"}));

    WriteText(GameFolder() + "/properties/localization.xml",
              "<texts><id tag=\"paused\" value=\"Halted\"/></texts>\n");
    type(DeveloperCode::ReloadTexts);
    EXPECT_EQ(GetText("paused"), "Halted");

    // The file exists from the earlier codes. Removing it makes sure that the one found next was
    // written by the save code.
    std::filesystem::remove(profilePath);
    type(DeveloperCode::Save);
    EXPECT_TRUE(std::filesystem::exists(profilePath));

    // Removed once more, because an exit save would bring the file back and be noticed below.
    std::filesystem::remove(profilePath);
    type(DeveloperCode::QuitUnsaved);
    EXPECT_TRUE(app.quitting);
    app_.reset();
    EXPECT_FALSE(std::filesystem::exists(profilePath));  // no exit save
    // The settings are still written on this way out. Only the profile list is held back.
    EXPECT_NE(ReadText(SettingsPath()).find("in-progress=\"0\""), std::string::npos);
}

TEST_F(GameFlowTest, theTitlesPlayButtonComesWithLoadingAndLeadsToTheNameEntryOrTheBoard)
{
    WritePuzzleFiles(GameFolder());
    MyGameApp& app = MakeApp();
    // Both switches must be set before Init, which creates the title screen.
    app.showOpeningScreens = true;
    app.showCompanyLogo = false;  // straight to the title
    app.Init();
    auto* title = dynamic_cast<MyTitleScreen*>(app.titleScreen);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(app.splashStep, 101);
    EXPECT_EQ(title->PlayButton(), nullptr);
    title->Play();  // nothing before loading is done
    EXPECT_TRUE(flow.calls.empty());

    app.BeginRun();
    RunUntilLoaded();
    // RunUntilLoaded gives up silently, so this is where a load that never finished is caught.
    ASSERT_TRUE(app.gameLoaded);
    ASSERT_NE(title->PlayButton(), nullptr);
    EXPECT_EQ(title->PlayButton()->buttonId, MyTitleScreen::kPlayButtonId);

    // No player yet: the name entry, over the title.
    title->Play();
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"enter-name"}));
    EXPECT_EQ(app.board, nullptr);
    EXPECT_EQ(app.titleScreen, title);

    // The name was entered: the board with the main menu, the title gone.
    app.GetProfiles()->CreateProfile("Bo");
    // The profile is created before the callback runs, in the order a real name entry would
    // follow. The callback then opens the board.
    ASSERT_TRUE(flow.named);
    flow.named();
    EXPECT_NE(app.board, nullptr);
    EXPECT_EQ(app.titleScreen, nullptr);
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"enter-name", "main-menu"}));
    EXPECT_EQ(app.FindDialog(title->GetId()), nullptr);
}

TEST_F(GameFlowTest, withAPlayerThePlayButtonOpensTheBoardAtOnce)
{
    WritePuzzleFiles(GameFolder());
    // An empty list file must not stop the start: the application loads with no player, and one
    // can be created as usual.
    WriteText(DataFolder() + "profiles.xml", "");
    MyGameApp& app = MakeApp();
    app.showOpeningScreens = true;
    app.showCompanyLogo = false;
    app.Init();
    app.BeginRun();
    RunUntilLoaded();
    auto* title = dynamic_cast<MyTitleScreen*>(app.titleScreen);
    ASSERT_NE(title, nullptr);
    app.GetProfiles()->CreateProfile("Cy");
    // Since a player exists, the name entry is skipped and the main menu is the only screen asked
    // for.
    title->Play();
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"main-menu"}));
    EXPECT_NE(app.board, nullptr);
    EXPECT_EQ(app.titleScreen, nullptr);
}

// Counts overlapping matches too, as the search goes on one character after each hit: "aa" is
// found twice in "aaa".
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_F(GameFlowTest, aDamagedOldOrAbsurdProfileListStartsKeepsItsRecordsAndLetsThePlayerGoOn)
{
    const std::string puzzles = "<puzzle completed=\"1\" best-time=\"40\" without-hints=\"1\" without-mistakes=\"0\"/>";
    // Holds one set with seven puzzles, where the catalogue has at most two to a set. The second
    // row below uses it five times for mode 0 and once for mode 1.
    const std::string fiveSets = "<set unlock=\"7\" introduced=\"1\">" + puzzles + puzzles + puzzles + puzzles +
                                 puzzles + puzzles + puzzles + "</set>";
    // The first file breaks off inside a tag. Its unlock of 2 still counts, so play leads to
    // puzzle 1. In the last one, the nameless profile is dropped and the selection of 42 points at
    // nobody, yet Cy has to become the current player.
    const struct Case {
        const char* what;
        std::string file;
        bool damaged;
        const char* expectedCall;  // where "play" on the main menu leads
    } cases[] = {
        {"cut short", "<profiles selected=\"0\"><profile name=\"Ada\"><state current-country=\"0\"><mode>"
                      "<set unlock=\"2\" introduced=\"1\">" + puzzles + "<puzzle compl",
         true, "set-loading 1"},
        {"from an older data set: more sets and puzzles than there are",
         "<profiles selected=\"0\"><profile name=\"Bo\"><state current-country=\"4\" current-mode=\"0\"><mode>" +
             fiveSets + fiveSets + fiveSets + fiveSets + fiveSets + "</mode><mode>" + fiveSets +
             "</mode></state></profile></profiles>",
         false, "set-loading -1"},
        {"written by hand with absurd values",
         "<profiles selected=\"42\"><profile name=\"\"/><profile name=\"Cy\"><state current-country=\"-7\" "
         "current-mode=\"9\" hours=\"-3\" minutes=\"999\" centiseconds=\"123456\"><mode><set unlock=\"-5\" "
         "introduced=\"1\"><puzzle best-time=\"-1\"/></set><set unlock=\"99999\"/></mode></state></profile>"
         "</profiles>",
         false, "set-loading -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePuzzleFiles(GameFolder());
        const std::string path = DataFolder() + "profiles.xml";
        // Removes the copy an earlier row may have left, so that one found later belongs to this
        // row.
        std::filesystem::remove(path + ".damaged");
        WriteText(path, c.file);
        MyGameApp& app = MakeApp();
        app.showOpeningScreens = true;
        app.showCompanyLogo = false;
        app.Init();
        app.BeginRun();
        RunUntilLoaded();
        ASSERT_NE(app.GetProfiles(), nullptr);
        EXPECT_EQ(app.GetProfiles()->GetUsedProfileCount(), 1);
        auto* title = dynamic_cast<MyTitleScreen*>(app.titleScreen);
        ASSERT_NE(title, nullptr);
        // The flow is shared by all the rows, so the calls of the previous one have to go.
        flow.calls.clear();
        title->Play();
        ASSERT_NE(app.board, nullptr);
        ASSERT_NE(CurrentPlayer(), nullptr);  // the one player is the current one
        // Lets the board and the play clock run for a while on the values that were loaded, the
        // absurd ones included.
        for (int i = 0; i < 200; ++i)
            app.TickFrame();
        ScreenFlow().LeaveMainMenu();
        EXPECT_EQ(flow.calls, (std::vector<std::string>{"main-menu", c.expectedCall}));
        app.Quit();
        app_.reset();

        const std::string written = ReadText(path);
        // Reads back what the exit save wrote. Whatever the first file looked like, the new one
        // must load undamaged and hold the one player.
        ProfileManager reread(GameCatalogue(), DataFolder(), nullptr, written);
        EXPECT_FALSE(reread.WasDamagedOnLoad());
        EXPECT_EQ(reread.GetUsedProfileCount(), 1);
        if (c.damaged) {
            // A damaged list is kept beside the new one, byte for byte as it was.
            EXPECT_EQ(ReadText(path + ".damaged"), c.file);
        } else {
            // Records beyond the catalogue must not be lost on saving. The older list has 6 sets
            // with 42 puzzles, and at least as many must be written. There may be more, since
            // saving can add records.
            EXPECT_GE(CountOf(written, "<set "), CountOf(c.file, "<set "));
            EXPECT_GE(CountOf(written, "<puzzle "), CountOf(c.file, "<puzzle "));
        }
        EXPECT_NE(ReadText(SettingsPath()).find("in-progress=\"0\""), std::string::npos);
    }
}

TEST_F(GameFlowTest, theLoadingBarShowsWholePixelsOfTheProgressWithinTheBar)
{
    WriteIntroImages(GameFolder(), {{"Loadingbar_base", 420, 30, 1}, {"Loadingbar_Top", 420, 30, 1}});
    MyGameApp& app = MakeApp();
    app.showOpeningScreens = true;
    app.showCompanyLogo = false;
    app.Init();
    auto* title = dynamic_cast<MyTitleScreen*>(app.titleScreen);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->LoadingBarWidth(app.GetLoadingProgress()), 0);  // the loading thread has not started
    // The width is the progress times the 420 pixels of the image, cut to a whole number: 0.0024
    // gives 1.008 and so 1, and 0.9999 gives 419.958 and so 419. Progress below 0 or above 1 is
    // held at the ends of the bar.
    const struct {
        double progress;
        int width;
    } cases[] = {{-0.5, 0}, {0.0, 0}, {0.001, 0}, {0.0024, 1}, {0.5, 210}, {0.9999, 419}, {1.0, 420}, {1.7, 420}};
    for (const auto& c : cases)
        EXPECT_EQ(title->LoadingBarWidth(c.progress), c.width) << c.progress;
}


TEST_F(GameFlowTest, loadingPreparesThePictureTileSheetAndItsShades)
{
    WritePuzzleFiles(GameFolder());
    // An opaque white sheet of 64 by 32 pixels, which the 4 columns and 2 rows divide into tiles
    // of 16 by 16.
    std::vector<std::uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
    std::filesystem::create_directories(GameFolder() + "/images");
    ASSERT_TRUE(WritePngFile(GameFolder() + "/images/ArtTiles.png", pixels.data(), 64, 32));
    WriteText(GameFolder() + "/properties/assets.xml",
              "<assets><persistent><image path=\"images\" name=\"ArtTiles\" cols=\"4\" rows=\"2\"/>"
              "</persistent></assets>\n");
    WriteText(GameFolder() + "/properties/constants.xml", "<constants><define shades=\"3\"/></constants>\n");
    // These settings are shared by the process. Emptying them first proves that the sheet found
    // later comes from this load.
    GameArtSettings() = {};
    MyGameApp& app = MakeApp();
    app.Init();
    app.BeginRun();
    app.WaitForLoadingThread();
    ASSERT_NE(GameArtSettings().tiles, nullptr);
    // The very image the name leads to, not a copy of it.
    EXPECT_EQ(GameArtSettings().tiles, GetImage("ArtTiles"));
    EXPECT_EQ(GameArtSettings().shades, 3);
    GameArtSettings() = {};
}

// A second load in the same process (a second application object) reads
// the catalogue afresh instead of adding every set and puzzle again.
TEST_F(GameFlowTest, loadingAgainReadsTheCatalogueAfresh)
{
    // Both files describe two sets in mode 0 and one in mode 1, so their counts agree.
    WritePuzzleFiles(GameFolder());
    WriteText(GameFolder() + "/properties/sets.xml",
              "<sets><mode><set name=\"a\" x=\"10\" y=\"20\"/><set name=\"b\" x=\"30\" y=\"40\"/></mode>"
              "<mode><set name=\"c\"/></mode></sets>\n");
    MyGameApp& app = MakeApp();
    app.Init();
    app.BeginRun();
    app.WaitForLoadingThread();
    // Both passes expect the same numbers. If the second load added to the first, mode 0 would
    // show four sets. Nothing waits after the repeated load, so it must be complete when the call
    // returns.
    for (int load = 1; load <= 2; ++load) {
        const PuzzleCatalogue& catalogue = GameCatalogue();
        EXPECT_EQ(catalogue.GetSetCount(0), 2) << load;
        EXPECT_EQ(catalogue.GetSetCount(1), 1) << load;
        EXPECT_EQ(catalogue.puzzleSets[0].size(), 2u) << load;
        EXPECT_EQ(catalogue.GetPuzzleCount(0, 1), 2) << load;
        EXPECT_EQ(catalogue.GetPuzzleCount(1, 0), 1) << load;
        if (load == 1)
            app.LoadResourcesInBackground();
    }
    // TearDown puts back only the puzzle sets, so the rest of what was loaded is cleared here.
    GameCatalogue().Clear();
}

}  // namespace
}  // namespace tilvora::test
