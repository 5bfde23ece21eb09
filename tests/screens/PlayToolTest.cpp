// tilvora-tool play: a puzzle of a small data set played on the real play
// screen by actions from standard input; the printed board, its counters,
// hints and clue flags; actions beside the board and after the end; lines
// not understood; a library that cannot open the screen.
#include "ToolTestSupport.h"
#include "puzzle/BoardScripts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A 5 x 5 puzzle with 12 tiles; its second row is empty.
//   ###..
//   .....
//   #.#.#
//   #####
//   ....#
const char* kPuzzles = R"(<game>
  <mode>
    <set name="intro"><puzzle name="p0"><grid>11100 00000 10101 11111 00001</grid></puzzle></set>
    <set name="extra"><puzzle name="p1"><grid>11100 00000 10101 11111 00001</grid></puzzle></set>
  </mode>
  <mode><set name="bonus"><puzzle name="p2"><grid>10 01</grid></puzzle></set></mode>
</game>)";

const char* kSets = R"(<sets><mode><set name="intro"/></mode><mode/></sets>)";
const char* kGame = R"(<game><grid size="5" offset-x="100" offset-y="100" hints="2" hint-reward="2" mistakes="2"/></game>)";
const char* kConstants =
    R"(<constants><define max_hints="2" starting_hints="1" max_trails_count="5" art_reveal_delay="5" art_reveal_speed="5"/></constants>)";

// Cells finish 3 ticks after their delay; trails arrive 20 ticks after theirs.
const std::string kLibrary = std::string(R"(<animations>
  <animation name="default_play"><pause time="1"/></animation>
  <animation name="play_intro">
    <init-grid-holes/><show-grid/><show-numbers/><wait-for-numbers/><enable-grid/>
  </animation>
)") + tilvora::test::kBoardScripts + R"(
  <animation name="explosion"><signal message="explode"/></animation>
  <animation name="fade_tile"><persist/></animation>
</animations>)";

class PlayTool : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = tilvora::test::NewTestFolder("play_tool");
        std::filesystem::create_directories(folder_ / "data" / "properties");
        write("puzzles.xml", kPuzzles);
        write("sets.xml", kSets);
        write("game.xml", kGame);
        write("constants.xml", kConstants);
        write("animations.xml", kLibrary);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ / "data" / "properties" / name, std::ios::binary) << text;
    }

    // Runs the tool on the test's data with the actions on standard input.
    std::string run(const std::string& arguments, const std::string& actions, int* status = nullptr)
    {
        std::ofstream(folder_ / "actions.txt", std::ios::binary) << actions;
        const tilvora::test::ToolOutput result =
            tilvora::test::RunTool(folder_, "play " + arguments + " --data data", "actions.txt");
        if (status != nullptr)
            *status = result.status;
        errors_ = result.err;
        return result.out;
    }

    std::filesystem::path folder_;
    std::string errors_;
};

TEST_F(PlayTool, strokesRevealAndMarkAndTheCluesFollow)
{
    int status = -1;
    const std::string out = run("0 1 0",
                                "print\n"
                                "stroke left 0 3 4 3\n"      // the full row
                                "stroke right 3 2 3 2\n"     // a hole marked
                                "stroke right 1 1 1 1\n"     // opened at the start: nothing
                                "press left 0 0\n"
                                "drag 2 1\n"                 // held on row 0
                                "release 2 1\n"
                                "settle\n"
                                "print\n",
                                &status);
    EXPECT_EQ(status, 0) << errors_;
    EXPECT_EQ(out,
              "state remaining=12 mistakes=0 allowance=2 finished=0 failed=0\n"
              "hints=2,0\n"
              ".....\n"
              "xxxxx\n"
              ".....\n"
              ".....\n"
              ".....\n"
              "rows 0 - 000 0 0\n"
              "cols 00 00 00 0 0\n"
              "state remaining=4 mistakes=0 allowance=2 finished=0 failed=0\n"
              "hints=2,2\n"
              "###..\n"
              "xxxxx\n"
              "...x.\n"
              "#####\n"
              ".....\n"
              "rows 1 - 000 1 0\n"
              "cols 10 11 10 1 0\n");
}

TEST_F(PlayTool, theSecondMistakeFinishesAndTheMeterDeclaresTheFailure)
{
    int status = -1;
    const std::string out = run("0 1 0",
                                "stroke left 3 0 3 0\n"      // a hole revealed
                                "stroke right 0 3 0 3\n"     // a tile marked: the allowance
                                "print\n"
                                "stroke left 1 3 4 3\n"      // after the end: nothing
                                "ticks 5\n"
                                "print\n"
                                "settle\n"
                                "print\n"
                                "hint\n",
                                &status);
    EXPECT_EQ(status, 0) << errors_;
    const std::string board =
        "...X.\n"
        "xxxxx\n"
        ".....\n"
        "*....\n"
        ".....\n"
        "rows 0 - 000 0 0\n"
        "cols 00 00 00 0 0\n";
    EXPECT_EQ(out,
              "state remaining=11 mistakes=2 allowance=2 finished=1 failed=0\n"
              "hints=2,0\n" + board +
              "state remaining=11 mistakes=2 allowance=2 finished=1 failed=0\n"
              "hints=2,0\n" + board +
              "state remaining=11 mistakes=2 allowance=2 finished=1 failed=1\n"
              "hints=2,0\n" + board +
              "no hint\n");
}

TEST_F(PlayTool, aHintRevealsTilesChosenBySeedAndIsSpentOnce)
{
    const std::string actions =
        "hint\n"
        "print\n"        // the hint's trails still fly
        "settle\n"
        "print\n"
        "hint\n";       // the only charged icon was spent
    const std::string first = run("0 1 0 --seed 7", actions);
    EXPECT_EQ(first, run("0 1 0 --seed 7", actions));  // the same seed picks the same tiles
    // A hint reward of 2: two tiles revealed, charging nothing on arrival.
    EXPECT_EQ(first,
              "state remaining=12 mistakes=0 allowance=2 finished=0 failed=0\n"
              "hints=0,0\n"
              ".....\n"
              "xxxxx\n"
              ".....\n"
              ".....\n"
              ".....\n"
              "rows 0 - 000 0 0\n"
              "cols 00 00 00 0 0\n"
              "state remaining=10 mistakes=0 allowance=2 finished=0 failed=0\n"
              "hints=0,0\n"
              ".#...\n"
              "xxxxx\n"
              ".....\n"
              ".#...\n"
              ".....\n"
              "rows 0 - 000 0 0\n"
              "cols 00 11 00 0 0\n"
              "no hint\n");
}

TEST_F(PlayTool, toggleModeRightPressSwitchesTheToolAndBesideTheBoardNothingHappens)
{
    const std::string out = run("0 1 0 --toggle",
                                "stroke right 0 0 0 0\n"     // switches to the mark tool
                                "stroke left 3 0 4 0\n"      // marks two holes
                                "stroke left -1 0 -1 0\n"    // beside the board
                                "press left 0 2\n"
                                "press right 0 2\n"          // cancels the stroke
                                "release 0 2\n"
                                "print\n");
    EXPECT_EQ(out.substr(0, out.find("rows")),
              "state remaining=12 mistakes=0 allowance=2 finished=0 failed=0\n"
              "hints=2,0\n"
              "...xx\n"
              "xxxxx\n"
              ".....\n"
              ".....\n"
              ".....\n");
}

TEST_F(PlayTool, linesNotUnderstoodAreReportedAndChangeNothing)
{
    int status = -1;
    const std::string out = run("1 0 0",
                                "jump 1 1\n"
                                "press sideways 0 0\n"
                                "stroke left 0 0\n"
                                "ticks -3\n"
                                "print extra\n"
                                "stroke left 0 0 1 0\n"
                                "print\n",
                                &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "error: not understood: jump 1 1\n"
              "error: unknown button 'sideways'\n"
              "error: not understood: stroke left 0 0\n"
              "error: not understood: ticks -3\n"
              "error: not understood: print extra\n"
              // Without a grid record the allowance is 0: no stroke starts
              // and the empty meter already shows the failure.
              "state remaining=2 mistakes=0 allowance=0 finished=0 failed=1\n"
              "hints=1,0\n"
              "..\n"
              "..\n"
              "rows 0 0\n"
              "cols 0 0\n");
}

TEST_F(PlayTool, aLibraryThatCannotOpenTheScreenEndsWithCodeOne)
{
    struct Case {
        const char* puzzle;
        const char* library;
        const char* message;
    };
    const Case cases[] = {
        // The listed set "intro" has no scene of its own.
        {"0 0 0", kLibrary.c_str(), "no script 'intro_play'"},
        {"0 1 0", "<animations><animation name=\"default_play\"><pause/></animation></animations>",
         "no 'play_intro' that shows the numbers"},
        {"0 5 0", kLibrary.c_str(), "no puzzle 0 of set 5 of mode 0"},
    };
    for (const Case& c : cases) {
        write("animations.xml", c.library);
        int status = -1;
        const std::string out = run(c.puzzle, "print\n", &status);
        EXPECT_EQ(status, 1) << c.puzzle;
        EXPECT_EQ(out, "") << c.puzzle;
        EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
    }
}

}  // namespace
