// Decoding of the catalogue files: grid settings, puzzles and sets.
#include "puzzle/PuzzleCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace tilvora {
namespace {

using Columns = GridColumns;

// Each character of a row goes to the end of the column with its index, so the expected values
// read as the text turned on its side. In "10 1 111" the second row reaches column 0 only, and the
// last 1 of the third row starts column 2. A position within a column is the row number only while
// no earlier row was too short to reach that column.
TEST(GridText, solutionRows)
{
    const struct { const char* text; Columns columns; } cases[] = {
        {"01 10", {{0, 1}, {1, 0}}},
        {"01 10 ", {{0, 1}, {1, 0}}},           // a trailing blank changes nothing
        {"01  10", {{0, 1}, {1, 0}}},           // nor do two blanks between rows
        {" 01 10", {{0, 1}, {1, 0}}},
        {"", {}},
        {"1", {{1}}},
        {"10 1 111", {{1, 1, 1}, {0, 1}, {1}}},  // ragged rows fill the columns they reach
        {"1 101", {{1, 1}, {0}, {1}}},          // a longer later row adds columns
        {"29", {{2}, {9}}},                     // any digit
        {"a", {{'a' - '0'}}},                   // unchecked characters give other values
    };
    for (const auto& c : cases) {
        Columns columns;
        AppendSolutionRows(columns, c.text);
        EXPECT_EQ(columns, c.columns) << '"' << c.text << '"';
    }
}

// Two characters make one cell, worth 26 times the first letter plus the second, both counted from
// A: "BA" is 26 and "ZZ" is 25 * 26 + 25 = 675. In "AAB" the lone B is paired with a blank, which
// lies 33 below 'A', so that cell comes out as 26 - 33 = -7.
TEST(GridText, pictureRows)
{
    const struct { const char* text; Columns columns; } cases[] = {
        {"AAAZ BAZZ", {{0, 26}, {25, 675}}},
        {"0AAB", {{-1}, {1}}},                  // "0" and any character: no tile
        {"00 0Z", {{-1, -1}}},
        {"AB0xCD", {{1}, {-1}, {2 * 26 + 3}}},
        {"AA  AB ", {{0, 1}}},
        {"AAB", {{0}, {26 + (' ' - 'A')}}},     // a cut-short cell sees the row's end
    };
    for (const auto& c : cases) {
        Columns columns;
        AppendPictureRows(columns, c.text);
        EXPECT_EQ(columns, c.columns) << '"' << c.text << '"';
    }
}

// A second call adds its rows below those already there and never joins its text to the last row.
// PuzzleStats depends on this when the text of one grid element arrives in several pieces.
TEST(GridText, piecesAppendRowAfterRow)
{
    Columns columns;
    AppendSolutionRows(columns, "10");
    AppendSolutionRows(columns, "01 11");
    EXPECT_EQ(columns, (Columns{{1, 0, 1}, {0, 1, 1}}));
}

TEST(GameStats, gridSettingsBySize)
{
    PuzzleCatalogue catalogue;
    // The constructor does all the reading, so the catalogue is filled once this statement ends.
    // The text mixes in an element of another name, a size given twice and a grid nested one level
    // deeper.
    GameStats reader(catalogue,
                     "<game>"
                     "<grid size=\"5\" offset-x=\"40\" offset-y=\"30\" hints=\"6\" hint-reward=\"2\" mistakes=\"3\"/>"
                     "<other size=\"7\" hints=\"9\"/>"
                     "<grid size=\"10\" hints=\"1\"/>"
                     "<grid size=\"10\" offset-x=\"-8\" hints=\"12\" hint-reward=\"4\" mistakes=\"5\"/>"
                     "<section><grid size=\"15\" mistakes=\"0x7\"/></section>"
                     "</game>",
                     "game.xml");

    const GridSettings& five = catalogue.GetGridSettings(5);
    EXPECT_EQ(five.offsetX, 40);
    EXPECT_EQ(five.offsetY, 30);
    EXPECT_EQ(five.hints, 6);
    EXPECT_EQ(five.hintReward, 2);
    EXPECT_EQ(five.mistakes, 3);

    const GridSettings& ten = catalogue.GetGridSettings(10);  // the later record wins
    EXPECT_EQ(ten.offsetX, -8);
    EXPECT_EQ(ten.offsetY, 0);
    EXPECT_EQ(ten.hints, 12);
    EXPECT_EQ(ten.hintReward, 4);
    EXPECT_EQ(ten.mistakes, 5);

    // The value was written as "0x7", so numbers with a hexadecimal prefix are understood, and a
    // grid inside another element is still found.
    EXPECT_EQ(catalogue.GetGridSettings(15).mistakes, 7);
    // The map is asked directly because GetGridSettings(7) would itself create the entry whose
    // absence is being checked.
    EXPECT_EQ(catalogue.gridSettings.count(7), 0u);

    const GridSettings& unknown = catalogue.GetGridSettings(20);  // get-or-create zeros
    EXPECT_EQ(unknown.offsetX, 0);
    EXPECT_EQ(unknown.offsetY, 0);
    EXPECT_EQ(unknown.hints, 0);
    EXPECT_EQ(unknown.hintReward, 0);
    EXPECT_EQ(unknown.mistakes, 0);
    // The lookup has left an entry behind, so a later count no longer tells a size that was
    // configured from one that was merely asked for.
    EXPECT_EQ(catalogue.gridSettings.count(20), 1u);
}

// Heart has every attribute and a line break inside its grid, dot leaves the optional parts out,
// and split has its grid text cut in two by a comment. The empty set and the puzzle without a grid
// are there to show that they still count.
const char* kPuzzlesXml =
    "<?xml version=\"1.0\"?>\n"
    "<game>\n"
    " <mode>\n"
    "  <set>\n"
    "   <puzzle name=\"heart\" difficulty=\"3\" steps=\"12\" tested=\"true\">\n"
    "    <grid>01\n 10</grid>\n"
    "    <picture>AAAZ 0xZZ</picture>\n"
    "   </puzzle>\n"
    "   <puzzle name=\"dot\"><grid>1</grid></puzzle>\n"
    "  </set>\n"
    "  <set><puzzle name=\"split\" tested=\"1\"><grid>10 <!-- a note --> 01</grid></puzzle></set>\n"
    "  <set/>\n"
    " </mode>\n"
    " <mode>\n"
    "  <set><puzzle name=\"bonus\" difficulty=\"-2\" tested=\"yes\"/></set>\n"
    " </mode>\n"
    "</game>\n";

TEST(PuzzleStats, modesSetsAndPuzzles)
{
    PuzzleCatalogue catalogue;
    PuzzleStats reader(catalogue, kPuzzlesXml, "puzzles.xml");

    // The empty third set is counted, which keeps set numbers equal to their position in the file.
    // A mode or set number past the end gives a count of 0.
    EXPECT_EQ(catalogue.GetPuzzleSetCount(0), 3);
    EXPECT_EQ(catalogue.GetPuzzleSetCount(1), 1);
    EXPECT_EQ(catalogue.GetPuzzleSetCount(2), 0);
    EXPECT_EQ(catalogue.GetPuzzleCount(0, 0), 2);
    EXPECT_EQ(catalogue.GetPuzzleCount(0, 2), 0);
    EXPECT_EQ(catalogue.GetPuzzleCount(0, 3), 0);

    const PuzzleInfo* heart = catalogue.GetPuzzleInfo(0, 0, 0);
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->name, "heart");
    EXPECT_EQ(heart->difficulty, 3);
    EXPECT_EQ(heart->steps, 12);
    EXPECT_TRUE(heart->tested);
    EXPECT_EQ(heart->solution, (Columns{{0, 1}, {1, 0}}));
    // "AAAZ 0xZZ" gives 0 and 25 in the first row, then -1 and 675 in the second, stored here by
    // column.
    EXPECT_EQ(heart->picture, (Columns{{0, -1}, {25, 675}}));

    const PuzzleInfo* dot = catalogue.GetPuzzleInfo(0, 0, 1);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->difficulty, 0);  // a missing difficulty reads as 0, not 1
    EXPECT_EQ(dot->steps, 0);
    EXPECT_FALSE(dot->tested);
    EXPECT_TRUE(dot->picture.empty());

    const PuzzleInfo* split = catalogue.GetPuzzleInfo(0, 1, 0);
    ASSERT_NE(split, nullptr);
    EXPECT_TRUE(split->tested);
    EXPECT_EQ(split->solution, (Columns{{1, 0}, {0, 1}}));  // two text pieces, row after row

    const PuzzleInfo* bonus = catalogue.GetPuzzleInfo(1, 0, 0);
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->difficulty, -2);
    // Both "true" and "1" switch the flag on, but "yes" does not.
    EXPECT_FALSE(bonus->tested);

    // Any index out of range, be it puzzle, set or a negative mode, gives a null pointer, so
    // callers can probe without checking the counts first.
    EXPECT_EQ(catalogue.GetPuzzleInfo(0, 0, 2), nullptr);
    EXPECT_EQ(catalogue.GetPuzzleInfo(1, 1, 0), nullptr);
    EXPECT_EQ(catalogue.GetPuzzleInfo(-1, 0, 0), nullptr);
}

// A puzzle or set takes part only at its proper depth: "early" stands outside any mode, and the
// first set does too, so neither shifts the numbering of what follows.
TEST(PuzzleStats, contentOutsideTheShapeIsSkipped)
{
    PuzzleCatalogue catalogue;
    PuzzleStats reader(catalogue,
                       "<game>stray text<puzzle name=\"early\"><grid>1</grid></puzzle>"
                       "<set/><mode><set><puzzle name=\"a\"><grid>1</grid></puzzle></set></mode>"
                       "<mode/><mode><set><puzzle name=\"third\"><grid>11</grid></puzzle></set></mode>"
                       "</game>",
                       "puzzles.xml");

    EXPECT_EQ(catalogue.GetPuzzleSetCount(0), 1);
    // The empty mode keeps number 1. Were it dropped, the mode that holds "third" would move up
    // and this count would be 1.
    EXPECT_EQ(catalogue.GetPuzzleSetCount(1), 0);
    ASSERT_EQ(catalogue.GetPuzzleCount(0, 0), 1);
    EXPECT_EQ(catalogue.GetPuzzleInfo(0, 0, 0)->name, "a");
}

TEST(SetStats, setsAndMusic)
{
    // Music names are turned into ids while the sets are read, so the ids must be registered
    // before the reader is built. The table is shared between tests, hence the clearing here and
    // again at the end.
    ClearMusicIds();
    SetMusicId("calm", 4);
    SetMusicId("storm", 9);
    PuzzleCatalogue catalogue;
    SetStats reader(catalogue,
                    "<sets>"
                    "<mode>"
                    "<set name=\"garden\" wing=\"north\" x=\"120\" y=\"80\" unlock=\"2\" separate=\"true\">"
                    "<music name=\"calm\"/><music name=\"storm\"/><music name=\"unheard\"/></set>"
                    "<set name=\"hidden\" x=\"0\" y=\"0\" separate=\"false\"/>"
                    "</mode>"
                    "<mode><set name=\"extra\" separate=\"1\"/></mode>"
                    "</sets>",
                    "sets.xml");

    ASSERT_EQ(catalogue.GetSetCount(0), 2);
    ASSERT_EQ(catalogue.GetSetCount(1), 1);
    const SetInfo* garden = catalogue.GetSetInfo(0, 0);
    EXPECT_EQ(garden->name, "garden");
    EXPECT_EQ(garden->wing, "north");
    EXPECT_EQ(garden->x, 120);
    EXPECT_EQ(garden->y, 80);
    EXPECT_EQ(garden->unlock, 2);
    EXPECT_TRUE(garden->separate);
    // Ids keep the order of the file, and the unregistered "unheard" holds its place as 0 instead
    // of being left out.
    EXPECT_EQ(garden->music, (std::vector<int>{4, 9, 0}));

    const SetInfo* hidden = catalogue.GetSetInfo(0, 1);  // listed, without a map button
    EXPECT_EQ(hidden->name, "hidden");
    EXPECT_EQ(hidden->x, 0);
    EXPECT_EQ(hidden->y, 0);
    EXPECT_FALSE(hidden->separate);
    EXPECT_TRUE(hidden->music.empty());
    EXPECT_EQ(hidden->wing, "");

    EXPECT_TRUE(catalogue.GetSetInfo(1, 0)->separate);
    EXPECT_EQ(catalogue.GetSetInfo(1, 1), nullptr);
    ClearMusicIds();
}

// The readers' plain constructors read "properties/" under the working
// folder (through the pack layer, which prefers loose files).
TEST(CatalogueFiles, readFromThePropertiesFolder)
{
    namespace fs = std::filesystem;
    // The working folder belongs to the whole process, so it is remembered here and put back
    // before the checks, where a failing ASSERT would leave the test early.
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("tilvora-catalogue-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "properties");
    // Each stream is a temporary that is flushed and closed at the end of its statement, so the
    // readers find complete files.
    std::ofstream(folder / "properties" / "game.xml") << "<game><grid size=\"5\" mistakes=\"3\"/></game>";
    std::ofstream(folder / "properties" / "puzzles.xml")
        << "<game><mode><set><puzzle name=\"one\"><grid>1</grid></puzzle></set></mode></game>";
    std::ofstream(folder / "properties" / "sets.xml") << "<sets><mode><set name=\"first\"/></mode></sets>";
    fs::current_path(folder);

    // The plain constructors fill the one shared catalogue, which must be empty before they run
    // and is emptied again for later tests.
    GameCatalogue().Clear();
    // All three readers must be built while the working folder is still the temporary one, because
    // they load their files during construction.
    PuzzleStats puzzles;
    GameStats game;
    SetStats sets;
    fs::current_path(previous);
    fs::remove_all(folder);

    EXPECT_EQ(GameCatalogue().GetGridSettings(5).mistakes, 3);
    ASSERT_NE(GameCatalogue().GetPuzzleInfo(0, 0, 0), nullptr);
    EXPECT_EQ(GameCatalogue().GetPuzzleInfo(0, 0, 0)->name, "one");
    ASSERT_NE(GameCatalogue().GetSetInfo(0, 0), nullptr);
    EXPECT_EQ(GameCatalogue().GetSetInfo(0, 0)->name, "first");
    GameCatalogue().Clear();
}

}  // namespace
}  // namespace tilvora
