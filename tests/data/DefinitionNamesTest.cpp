// The shipped definition files against the names the code looks up: every
// script constant (per grid size where the name carries one), every text key
// with the arguments its format takes, the per-set and per-puzzle texts, and
// the progression numbers that must agree across files.
#include "files/Localization.h"
#include "files/Parser.h"
#include "files/XMLParser.h"
#include "puzzle/PlayRules.h"
#include "puzzle/PuzzleCatalogue.h"
#include "script/Constants.h"
#include "script/ScriptValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

// Binary mode keeps the bytes as they are on disk, which the byte-order-mark test depends on. A
// file that cannot be opened gives an empty string, not an error, so a wrong name shows up later
// as failed lookups.
std::string ReadData(const std::string& name)
{
    std::ifstream in(std::string(TILVORA_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every "define" attribute of constants.xml, as written.
class ConstantTexts final : public Parser {
public:
    // Parsing inside the constructor reaches the override below because the dynamic type is
    // already ConstantTexts in the constructor body, and values, though declared last, is
    // constructed before that body runs.
    ConstantTexts() { ParseBuffer(ReadData("properties/constants.xml"), "constants.xml"); }
    void OnElementStart(const std::string& name) override
    {
        // One define element may carry several constants, one per attribute. A name that occurs
        // twice keeps its later text, so duplicates go unnoticed here.
        if (name == "define")
            for (const auto& [key, value] : CurrentEvent().attributes)
                values[key] = value;
    }
    // Gives 0 both for a name that is not defined and for text that is not an integer. A lower
    // bound of 1 therefore catches a missing constant, while an upper bound alone lets it through.
    int number(const std::string& name) const
    {
        int value = 0;
        const auto found = values.find(name);
        return found != values.end() && StringToInt(found->second, value) ? value : 0;
    }
    std::map<std::string, std::string> values;
};

// Holds the parsed files for the whole suite, loaded once before the first test. The tests share
// this state, so they must leave the catalogue and the text tables as they found them.
class ShippedData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        catalogue = new PuzzleCatalogue;
        PuzzleStats(*catalogue, ReadData("properties/puzzles.xml"), "puzzles.xml");
        GameStats(*catalogue, ReadData("properties/game.xml"), "game.xml");
        SetStats(*catalogue, ReadData("properties/sets.xml"), "sets.xml");
        // The texts live in tables outside the fixture. Emptying them first keeps entries loaded
        // earlier in the same process from satisfying a lookup that the shipped files would fail.
        ClearTexts();
        ClearSetTexts();
        MyLocalization(ReadData("properties/localization.xml"), "localization.xml");
        constants = new ConstantTexts;
    }
    static void TearDownTestSuite()
    {
        delete catalogue;
        delete constants;
    }

    // Collects the distinct side lengths in use, taking the number of columns in each solution as
    // the size. It walks GetPuzzleSetCount and not GetSetCount, so puzzles of a set that sets.xml
    // does not list are counted too.
    static std::set<int> GridSizes()
    {
        std::set<int> sizes;
        for (int mode = 0; mode < 2; ++mode)
            for (int set = 0; set < catalogue->GetPuzzleSetCount(mode); ++set)
                for (int p = 0; p < catalogue->GetPuzzleCount(mode, set); ++p)
                    sizes.insert(static_cast<int>(catalogue->GetPuzzleInfo(mode, set, p)->solution.size()));
        return sizes;
    }

    static PuzzleCatalogue* catalogue;
    static ConstantTexts* constants;
};

PuzzleCatalogue* ShippedData::catalogue = nullptr;
ConstantTexts* ShippedData::constants = nullptr;

// The conversions of a format text in order: "d" for %d and %02d, "s" for %s.
std::string Conversions(const std::string& text)
{
    std::string kinds;
    // Stopping one short of the end means a lone percent sign as the last character is ignored.
    // For example, "%d:%02d" gives "dd" and "50%%" gives an empty string.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        std::size_t j = i + 1;
        // Steps over flags and width digits, so "%02d" lands on the d. The cast is needed because
        // isdigit is undefined for negative values, and bytes of non-ASCII text can be negative as
        // char. Precision and length modifiers are not skipped: "%ld" is recorded as "l" and would
        // fail a comparison with "d".
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '-'))
            ++j;
        if (j < text.size() && text[j] != '%')
            kinds += text[j];
        // Resuming at the character just examined consumes the second sign of "%%", so in "%%d" it
        // cannot start a conversion of its own.
        i = j;
    }
    return kinds;
}

}  // namespace

TEST_F(ShippedData, everyConstantTheCodeReadsIsDefined)
{
    // This list is kept by hand. A constant that the code starts to read has to be added here to
    // be covered.
    const char* names[] = {
        "logging", "short_log_lines", "justification", "dialog_fade_time", "opacity_threshold",
        "max_number_count", "highlight_color_red", "highlight_color_green", "highlight_color_blue",
        "highlight_color_alpha", "max_hints", "starting_hints", "puzzles_without_hints", "max_trails_count",
        "shades", "art_reveal_speed", "art_reveal_delay", "explosion_grid_speed_horiz",
        "explosion_grid_speed_vert", "explosion_grid_spring_horiz", "explosion_grid_spring_vert",
        "explosion_grid_dampening", "exhibit_text_x", "exhibit_text_y", "puzzle_text_x", "puzzle_text_y",
        "timer_text_x", "timer_text_y", "hint_meter_x", "hint_meter_y", "mistake_meter_x", "mistake_meter_y",
        "puzzle_options_button_x_offset", "puzzle_options_button_y_offset", "puzzle_menu_button_x_offset",
        "puzzle_menu_button_y_offset", "left_click_x", "left_click_y", "right_click_x", "right_click_y",
        "left_click_text_x", "left_click_text_y", "right_click_text_x", "right_click_text_y",
        "set_preview_x", "set_preview_y", "puzzle_preview_left", "puzzle_preview_top",
        "puzzle_preview_name_y", "puzzle_preview_time_y", "puzzle_icon_left", "puzzle_icon_top",
        "puzzle_icon_spacing_x", "puzzle_icon_spacing_y", "puzzle_icon_row_count", "tutorials",
        "puzzles_without_shovel", "puzzles_with_journal", "max_intro_set", "max_intro_puzzle",
        "sets_before_extra_puzzles", "dialog_title_y", "player_select_text_y", "profile_buttons_top",
        "profile_buttons_spacing", "enter_name_highlight_red", "enter_name_highlight_green",
        "enter_name_highlight_blue",
    };
    for (const char* name : names)
        EXPECT_EQ(constants->values.count(name), 1u) << name;
    // The size becomes the suffix of the name, so a puzzle with 10 columns requires
    // grid_number_col_offset_x_G10 and its three companions. Adding a puzzle of a new size
    // therefore means adding four constants.
    for (int size : GridSizes())
        for (const char* pattern : {"grid_number_col_offset_x_G", "grid_number_col_offset_y_G",
                                    "grid_number_row_offset_x_G", "grid_number_row_offset_y_G"})
            EXPECT_EQ(constants->values.count(pattern + std::to_string(size)), 1u) << pattern << size;
    // Divisors in the code.
    for (const char* name : {"max_hints", "max_number_count", "art_reveal_speed", "puzzle_icon_row_count", "shades"})
        EXPECT_GE(constants->number(name), 1) << name;
}

TEST_F(ShippedData, constantsEvaluateToTheirWrittenNumbers)
{
    // The game reads the file with the script evaluator: every value must be
    // a plain number that evaluates to itself (a typo would read as 0).
    ClearConstants();
    // Loads the same file a second time, now through the evaluator, so that GetConstant can be
    // compared with the raw texts gathered by the fixture.
    Constants reader(std::string(TILVORA_SOURCE_DIR) + "/data/properties/constants.xml");
    for (const auto& [name, text] : constants->values) {
        double written = 0.0;
        // Must stop the test on failure, since there is no written number to compare with if the
        // text does not parse.
        ASSERT_TRUE(StringToDouble(text, written)) << name << "=" << text;
        // The written value is narrowed to float first, because a decimal such as 0.1 has
        // different nearest values in float and double.
        EXPECT_FLOAT_EQ(GetConstant(name).toReal(), static_cast<float>(written)) << name;
    }
    // Pins one negative value through the integer accessor as well. Changing that constant in the
    // file means changing it here.
    EXPECT_EQ(GetConstantInt("grid_number_col_offset_x_G25"), -6);
}

TEST_F(ShippedData, progressionNumbersAgreeWithTheCatalogue)
{
    // Mode 0, set 0 is the introductory set. The four constants checked next are compared with its
    // length, so shortening the set can make them too large.
    const int introPuzzles = catalogue->GetPuzzleCount(0, 0);
    for (const char* name : {"tutorials", "puzzles_without_shovel", "puzzles_with_journal", "puzzles_without_hints"}) {
        EXPECT_GE(constants->number(name), 0) << name;
        EXPECT_LE(constants->number(name), introPuzzles) << name;
    }
    const int extra = constants->number("sets_before_extra_puzzles");
    EXPECT_GE(extra, 1);
    EXPECT_LE(extra, catalogue->GetSetCount(0));
    // Has to hold before the next line dereferences the info of the first set in mode 1.
    ASSERT_GE(catalogue->GetSetCount(1), 1);
    // The same number is written in two files: as a constant, and as the unlock value of the first
    // bonus set. Change both together.
    EXPECT_EQ(catalogue->GetSetInfo(1, 0)->unlock, extra) << "the locked countdown of bonus set 0";
    EXPECT_LE(constants->number("starting_hints"), constants->number("max_hints"));
    EXPECT_LE(constants->number("max_intro_set"), catalogue->GetSetCount(0));

    // The mistake meter lays its icons out in rows of floor(sqrt(M)).
    for (int size : GridSizes()) {
        const int mistakes = catalogue->gridSettings[size].mistakes;
        // Stops before the modulo below, where a value of 0 would give a square root of 0 and a
        // division by zero.
        ASSERT_GE(mistakes, 1) << size;
        // A remainder would leave the icons unevenly spread over the rows. With 12 mistakes the
        // root is 3 and 12 % 3 is 0, which passes; with 10 the root is also 3, but 1 is left over,
        // which fails.
        EXPECT_EQ(mistakes % static_cast<int>(std::sqrt(mistakes)), 0) << "mistakes of grid " << size;
    }
}

TEST_F(ShippedData, everyPuzzleButTheFirstTutorialsEarnsHints)
{
    // A puzzle starts with "starting_hints" charged icons, none for the first
    // "puzzles_without_hints" puzzles of the introductory set; the icon after
    // the charged ones takes a charge from every tile the player reveals.
    const int maxHints = constants->number("max_hints");
    const int startingHints = constants->number("starting_hints");
    const int withoutHints = constants->number("puzzles_without_hints");
    // At least one opening puzzle must go without hints, otherwise the noHints branch below would
    // have nothing to check.
    ASSERT_GE(withoutHints, 1);
    int puzzlesWithHints = 0;
    for (int mode = 0; mode < 2; ++mode)
        for (int set = 0; set < catalogue->GetPuzzleSetCount(mode); ++set)
            for (int p = 0; p < catalogue->GetPuzzleCount(mode, set); ++p) {
                const PuzzleInfo* info = catalogue->GetPuzzleInfo(mode, set, p);
                const std::string label = info->name;
                const int size = static_cast<int>(info->solution.size());
                const GridSettings grid = catalogue->gridSettings[size];
                int tiles = 0;
                for (const auto& column : info->solution)
                    tiles += static_cast<int>(std::count_if(column.begin(), column.end(), [](int v) { return v != 0; }));

                // The index is zero-based: with a value of 3, puzzles 0, 1 and 2 start without
                // charged icons and puzzle 3 is the first to get them.
                const bool noHints = mode == 0 && set == 0 && p < withoutHints;
                HintCharges charges;
                charges.Reset(maxHints, grid.hints, noHints ? 0 : startingHints);
                if (noHints) {
                    // Resetting with no charged icons must switch hints off entirely: -1 means
                    // that no icon is charging and none can be spent.
                    EXPECT_EQ(charges.ChargingIcon(), -1) << label;
                    EXPECT_EQ(charges.FirstUsable(), -1) << label;
                    continue;
                }
                ++puzzlesWithHints;
                EXPECT_GE(charges.ChargingIcon(), 0) << label;

                // Played through spending every hint as soon as it is usable:
                // hints are earned while tiles are left, and what they uncover
                // (tiles that charge nothing) stays a small share of the picture.
                int left = tiles;
                int uncoveredByHints = 0;
                int earned = 0;
                // Suppose 100 tiles, 20 charges a hint, a reward of 5 and one starting hint, with
                // each hint needing its full 20 charges. The starting hint leaves 95, then three
                // rounds of 20 reveals and one hint leave 20, and the last 20 reveals finish the
                // picture. That earns 3 hints and uncovers 20 tiles by hint; 20 * 4 is 80, within
                // the limit of 100.
                while (left > 0) {
                    // Asks for a usable icon again after every spend, so several charged icons are
                    // used up before the next reveal.
                    for (int icon = charges.FirstUsable(); icon >= 0 && left > 0; icon = charges.FirstUsable()) {
                        charges.Spend(icon);
                        // The last hint may find fewer tiles than its reward, so the amount is
                        // capped to keep left from going below zero.
                        const int uncovered = std::min(grid.hintReward, left);
                        uncoveredByHints += uncovered;
                        left -= uncovered;
                    }
                    // Hints alone can finish the picture, and then there is no tile left for the
                    // player to reveal.
                    if (left == 0)
                        break;
                    --left;  // a tile the player reveals
                    // A hint completed by the very last tile does not count as earned, because
                    // there is nothing left to spend it on.
                    if (charges.AddCharge() >= 0 && left > 0)
                        ++earned;
                }
                EXPECT_GE(earned, 1) << label << ": " << tiles << " tiles, " << grid.hints << " charges a hint";
                // Multiplying by 4 compares against a quarter without the rounding an integer
                // division would bring.
                EXPECT_LE(uncoveredByHints * 4, tiles) << label << ": hints uncover more than a quarter";
            }
    // Guards against an empty pass: if every puzzle were skipped as hintless, the checks in the
    // loop would never have run.
    EXPECT_GT(puzzlesWithHints, 0);
}

TEST_F(ShippedData, aHintIsEarnedAndSpentPlayingTheFirstPuzzleWithHints)
{
    // The first puzzle of the introductory set that gets hints, played
    // through the play rules with the shipped constants: correct reveals
    // charge the charging icon until it is usable, and spending it sends
    // trails that uncover "hint-reward" tiles on arrival.
    const int withoutHints = constants->number("puzzles_without_hints");
    // Since the hintless puzzles are numbered from 0, their count is also the index of the first
    // puzzle after them.
    const PuzzleInfo* puzzle = catalogue->GetPuzzleInfo(0, 0, withoutHints);
    ASSERT_NE(puzzle, nullptr);
    const int size = static_cast<int>(puzzle->solution.size());
    const GridSettings grid = catalogue->gridSettings[size];

    // Stands in for the animation: it records the trails that the rules start, and the test itself
    // reports their arrival.
    struct Trails : PlayRulesListener {
        void OnTrailStarted(const TrailStart& trail) override { flying.push_back(trail.id); }
        void OnHintReady(int icon) override { ready.push_back(icon); }
        std::vector<int> flying;
        std::vector<int> ready;
    } listener;
    // A fixed seed makes each run draw the same random sequence, so a failure can be repeated.
    std::mt19937 random(1);
    PlayRulesSetup setup;
    setup.size = size;
    setup.tileSize = 1;
    setup.mistakeAllowance = grid.mistakes;
    setup.sparkleLimit = constants->number("max_trails_count");
    // Flattens the grid column by column, so cell (x, y) lands at x * size + y; in a grid of 10,
    // cell (2, 3) is entry 23. The picture must be square, because size bounds both indices.
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            setup.solution.push_back(puzzle->solution[x][y]);
    // The listener and the generator are declared before the rules and so outlive them.
    PlayRules rules(setup, listener, random);
    rules.SetEnabled(true);
    rules.AttachMeters(true, true);
    rules.Hints().Reset(constants->number("max_hints"), grid.hints, constants->number("starting_hints"));
    // Remembers which icon was usable before any reveal, to tell a starting hint from an earned
    // one later.
    const int spare = rules.Hints().FirstUsable();

    // Reveal tiles one by one until a charge makes another icon usable.
    for (int x = 0; x < size && listener.ready.empty(); ++x) {
        for (int y = 0; y < size && listener.ready.empty(); ++y) {
            // Blank cells are skipped so that each press is a correct one, which the final check
            // for zero mistakes relies on.
            if (puzzle->solution[x][y] == 0)
                continue;
            rules.Press(1, x, y);
            rules.Release(x, y);
            // The exchange empties flying before the loop starts. TrailArrived may start further
            // trails, and those go into the fresh list instead of growing the one being walked;
            // they are delivered after the next reveal.
            for (int id : std::exchange(listener.flying, {}))
                rules.TrailArrived(id);
        }
    }
    ASSERT_EQ(listener.ready.size(), 1u) << puzzle->name << ": no hint was earned";
    const int earned = listener.ready[0];
    // The charge has to go to an icon other than the one that was charged at the start.
    EXPECT_NE(earned, spare);

    const int before = rules.RemainingTiles();
    ASSERT_TRUE(rules.SpendHint(earned, 900, 100, grid.hintReward));
    EXPECT_EQ(rules.Hints().HintsUsed(), 1);
    // Spending the hint only launches the trails. Their tiles count as uncovered on arrival, so
    // the arrivals must come before the remaining tiles are compared.
    for (int id : std::exchange(listener.flying, {}))
        rules.TrailArrived(id);
    // Capped in the same way as in the simulation above: with 60 tiles left and a reward of 5, 55
    // must remain.
    EXPECT_EQ(rules.RemainingTiles(), before - std::min(grid.hintReward, before));
    EXPECT_EQ(rules.Mistakes(), 0);
}

TEST_F(ShippedData, everyScreenTextKeyTakesItsArguments)
{
    // Pairs each key with the kinds of its arguments in order. A translation may change widths and
    // wording, but not the kind, number or order of the conversions: "dd" accepts "%d:%02d" and
    // rejects a text with one %d or with a %s.
    const struct { const char* key; const char* conversions; } keys[] = {
        {"paused", ""}, {"options_title", ""}, {"disable_tips", ""}, {"custom_cursors", ""},
        {"toggle_mode", ""}, {"toggle_numbers", ""}, {"full_screen", ""}, {"stretch_screen", ""},
        {"choose_title", ""}, {"no_name", ""}, {"enter_your_name", ""}, {"credits_time", "dd"},
        {"credits_time_hour", "dd"}, {"credits_time_minute", "dd"}, {"credits_time_hour_minute", "dd"},
        {"intro_letter_start", "ss"}, {"intro_letter_end", "s"}, {"final_letter_start", "s"},
        {"final_letter_end", ""}, {"unbeaten_puzzle_name", ""}, {"puzzle_time", "dd"},
        {"puzzle_left_click", ""}, {"puzzle_right_click", ""}, {"hints_title", ""}, {"mistakes_title", ""},
        {"map_unknown_set", ""}, {"exhibit_name_unbeaten", ""}, {"exhibit_time_unbeaten", ""},
        {"exhibit_time", "dd"}, {"bonus_set_info", "sdd"}, {"bonus_set_locked_plural", "d"},
        {"bonus_set_locked_singular", ""}, {"complete_time", "dd"}, {"complete_mistakes", "d"},
        {"complete_hints", "d"}, {"button_menu", ""}, {"button_cancel", ""}, {"button_quit", ""},
        {"button_delete", ""}, {"button_desk", ""}, {"button_museum", ""}, {"button_yes", ""},
        {"button_no", ""}, {"button_close", ""}, {"button_ok", ""}, {"button_play", ""},
        {"play_game_btn", ""}, {"mark_tool_btn", ""}, {"tile_tool_btn", ""}, {"profile_ok_btn", ""},
        {"enter_name_btn", ""},
    };
    for (const auto& k : keys) {
        // A missing key ends the test here, so the keys after it in the table are not checked in
        // that run.
        ASSERT_TRUE(HasText(k.key)) << k.key;
        EXPECT_FALSE(GetText(k.key).empty()) << k.key;
        EXPECT_EQ(Conversions(GetText(k.key)), k.conversions) << k.key;
    }
}

TEST_F(ShippedData, everyNoticeHasATitleAndAText)
{
    for (const char* name : {"mistake_intro", "hint_intro", "unlocked_bonus", "completed_bonus", "incorrect_tile",
                             "blank_tile", "no_windowed_mode", "return_to_menu", "quit", "delete",
                             "return_to_desk", "return_to_museum", "confirm_tutorial"}) {
        EXPECT_FALSE(GetText(std::string(name) + "_title").empty()) << name;
        const std::string text = GetText(std::string(name) + "_text");
        EXPECT_FALSE(text.empty()) << name;
        // Only the delete notice takes an argument, a single string; a conversion in the text of
        // another notice fails.
        EXPECT_EQ(Conversions(text), std::string(name) == "delete" ? "s" : "") << name;
    }
}

TEST_F(ShippedData, everySetAndPuzzleHasItsTexts)
{
    for (int mode = 0; mode < 2; ++mode) {
        for (int set = 0; set < catalogue->GetSetCount(mode); ++set) {
            // The set's name serves as the key for three things: its display name, its short name
            // with the "_short" suffix, and its record of puzzle texts.
            const std::string name = catalogue->GetSetInfo(mode, set)->name;
            EXPECT_FALSE(GetText(name).empty()) << name;
            EXPECT_FALSE(GetText(name + "_short").empty()) << name;
            const SetTextRecord& texts = GetSetTexts(name);
            // The counts must match before the loop indexes puzzleTexts by puzzle number,
            // otherwise it could read past the end.
            ASSERT_EQ(static_cast<int>(texts.puzzleTexts.size()), catalogue->GetPuzzleCount(mode, set)) << name;
            for (int p = 0; p < catalogue->GetPuzzleCount(mode, set); ++p) {
                EXPECT_FALSE(texts.puzzleTexts[p].empty()) << name << " " << p;
                EXPECT_FALSE(GetText(catalogue->GetPuzzleInfo(mode, set, p)->name).empty())
                    << catalogue->GetPuzzleInfo(mode, set, p)->name;
            }
        }
        // The set that sets.xml does not list still has display names for its puzzles.
        const int last = catalogue->GetPuzzleSetCount(mode) - 1;
        // Looks at the highest set index alone, so it relies on no more than one set per mode
        // being absent from sets.xml.
        for (int p = 0; p < catalogue->GetPuzzleCount(mode, last); ++p)
            EXPECT_FALSE(GetText(catalogue->GetPuzzleInfo(mode, last, p)->name).empty());
    }
}

TEST_F(ShippedData, noTwoPuzzlesShareADisplayName)
{
    std::map<std::string, std::string> owners;  // display name -> puzzle key
    for (int mode = 0; mode < 2; ++mode)
        for (int set = 0; set < catalogue->GetPuzzleSetCount(mode); ++set)
            for (int p = 0; p < catalogue->GetPuzzleCount(mode, set); ++p) {
                const std::string& key = catalogue->GetPuzzleInfo(mode, set, p)->name;
                // emplace leaves an existing entry untouched and returns it, so on a clash
                // it->second is still the first puzzle that took the name. A puzzle key that
                // appears twice in the catalogue fails here as well.
                auto [it, fresh] = owners.emplace(GetText(key), key);
                EXPECT_TRUE(fresh) << key << " and " << it->second << " are both \"" << it->first << "\"";
            }
}

TEST_F(ShippedData, definitionFilesBeyondAsciiCarryTheUtf8Mark)
{
    // The reader takes a file without a byte-order mark as single bytes, so
    // a file written as UTF-8 needs the mark once it holds more than ASCII
    // (or "\xC3\xA9" would read as two characters instead of one U+00E9).
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TILVORA_SOURCE_DIR) / "data" / "properties")) {
        if (entry.path().extension() != ".xml")
            continue;
        ++files;
        const std::string bytes = ReadData("properties/" + entry.path().filename().string());
        // ASCII leaves the top bit of a byte clear. Masking it works whether char is signed or
        // not.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; a mark further inside the file does not count.
        EXPECT_TRUE(ascii || bytes.rfind("\xEF\xBB\xBF", 0) == 0) << entry.path().filename();
    }
    // Catches a directory where few or no definitions were found. The six files that this suite
    // reads by name already satisfy it.
    EXPECT_GT(files, 5);
}

TEST_F(ShippedData, configNamesTheProductAndEveryCursorHotSpot)
{
    // The file is searched as plain text and not parsed, so spacing, quotes and attribute order
    // count: an equivalent element written differently would fail.
    const std::string config = ReadData("properties/config.xml");
    EXPECT_NE(config.find("<title name=\"Tilvora 6\"/>"), std::string::npos);
    EXPECT_NE(config.find("<config version=\""), std::string::npos);
    // The closing quote is part of the search, so a longer name that merely begins with one of
    // these does not match.
    for (const char* cursor : {"custom_pointer", "custom_hand", "custom_dragging", "custom_text"})
        EXPECT_NE(config.find(std::string("<cursor name=\"") + cursor + "\""), std::string::npos) << cursor;
}
