// The shipped lessons against the shipped puzzles: every tutorial board's
// script exists, asks only for strokes its puzzle allows (reveal targets
// are tiles, mark targets are holes, no mark on a one-tool puzzle, no target
// on a cell an earlier step already opened, which would never be done), and
// every early puzzle has its tip, which can be left with "ok".
#include "ShippedDataSuite.h"

#include "files/Localization.h"
#include "files/Parser.h"
#include "puzzle/PuzzleCatalogue.h"
#include "script/AnimationLibrary.h"
#include "script/ScriptEvaluator.h"
#include "script/VariableTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace tilvora;
namespace fs = std::filesystem;

namespace {

// The integer constants of constants.xml, as written.
class ConstantNumbers final : public Parser {
public:
    // The map is already built when this body runs, and the class is final, so parsing here
    // reaches its own OnElementStart. The file name is relative: the data folder must be the
    // current one.
    ConstantNumbers() { ParsePropertiesFile("constants.xml"); }
    void OnElementStart(const std::string& name) override
    {
        // Attributes of every other element are ignored. All attributes of a define are tried, and
        // values[key] makes an entry even for text that is no integer.
        if (name == "define")
            for (const auto& [key, value] : CurrentEvent().attributes)
                StringToInt(value, values[key]);
    }
    std::map<std::string, int> values;
};

class ShippedLessons : public test::ShippedDataSuite {
protected:
    static void SetUpTestSuite()
    {
        // The base comes first because it makes the data folder current, which the relative path
        // of ConstantNumbers needs.
        ShippedDataSuite::SetUpTestSuite();
        catalogue = new PuzzleCatalogue;
        PuzzleStats puzzles(*catalogue);
        constants = new ConstantNumbers;
    }
    static void TearDownTestSuite()
    {
        delete catalogue;
        delete constants;
        ShippedDataSuite::TearDownTestSuite();
    }

    // Every command a script runs, in order, entering the scripts it calls
    // and those its buttons call or launch.
    static void Walk(const std::string& script, const std::function<void(const ScriptCommand&)>& visit,
                     std::set<std::string>& seen)
    {
        // Recording the name before descending ends scripts that call each other in a circle. It
        // also means a script called twice gives its commands only once, at the first call. A name
        // with no animation is passed over silently.
        if (!seen.insert(script).second || !HasAnimation(script))
            return;
        // A std::function, not auto, because the lambda calls itself for the children.
        std::function<void(const std::vector<ScriptCommand>&)> walk = [&](const std::vector<ScriptCommand>& list) {
            for (const ScriptCommand& command : list) {
                visit(command);
                for (const char* entry : {"animation", "call", "launch"}) {
                    const std::string* called = command.FindAttribute(entry);
                    // A call names its script in "animation", a button in "call" or "launch". A
                    // button's script is walked as soon as the button is met, before the commands
                    // that follow it.
                    const bool enters = (command.name == "call" && std::string(entry) == "animation") ||
                                        (command.name == "add-button" && std::string(entry) != "animation");
                    if (called && enters)
                        Walk(*called, visit, seen);
                }
                walk(command.children);
            }
        };
        walk(FindAnimation(script)->commands);
    }

    // An absent attribute gives 0, which callers can tell from a coordinate because cells count
    // from 1. The variable table is empty, so values set by the script are not seen here.
    static int Number(const ScriptCommand& command, const char* attribute)
    {
        const std::string* text = command.FindAttribute(attribute);
        VariableTable none;
        return text ? Evaluate(*text, none).toInt() : 0;
    }

    static PuzzleCatalogue* catalogue;
    static ConstantNumbers* constants;
};

PuzzleCatalogue* ShippedLessons::catalogue = nullptr;
ConstantNumbers* ShippedLessons::constants = nullptr;

}  // namespace

TEST_F(ShippedLessons, tutorialsAskOnlyForStrokesTheirPuzzleAllows)
{
    // A constant missing from the file reads as 0 through operator[]. The check below catches that
    // for the number of tutorials.
    const int tutorials = constants->values["tutorials"];
    const int oneTool = constants->values["puzzles_without_shovel"];
    ASSERT_GT(tutorials, 0);
    // Tutorial k belongs to puzzle k - 1 of set 0, so this bound keeps every lookup in the loop
    // within the set.
    ASSERT_LE(tutorials, catalogue->GetPuzzleCount(0, 0));
    for (int k = 1; k <= tutorials; ++k) {
        const std::string script = "tutorial_" + std::to_string(k);
        SCOPED_TRACE(script);
        ASSERT_TRUE(HasAnimation(script));
        const GridColumns& solution = catalogue->GetPuzzleInfo(0, 0, k - 1)->solution;
        const int n = static_cast<int>(solution.size());
        // Targets gathers the cells asked for since the last do-tiles, and opened holds those of
        // the finished steps.
        std::set<std::pair<int, int>> targets;
        std::set<std::pair<int, int>> opened;
        int popups = 0;
        int oks = 0;
        std::string say;
        std::set<std::string> seen;
        Walk(script, [&](const ScriptCommand& command) {
            EXPECT_NE(command.name, "persist");  // the lesson must end for free play
            // A step puts the key of its pop-up's text in `say`.
            if (const std::string* key = command.name == "define" ? command.FindAttribute("say") : nullptr)
                say = *key;
            // The text checked is that of the latest "say", so a step must define it before its
            // pop-up.
            if (command.name == "popup") {
                ++popups;
                EXPECT_FALSE(GetText(say).empty()) << "no text for the pop-up '" << say << "'";
            }
            if (command.name == "ok")
                ++oks;
            // Here a step ends: its targets move to opened, and the next step starts with none.
            if (command.name == "do-tiles") {
                EXPECT_FALSE(targets.empty()) << "waits for no target";
                opened.insert(targets.begin(), targets.end());
                targets.clear();
            }
            if (command.name != "reveal" && command.name != "mark")
                return;
            // With oneTool at 3, for example, the first mark may come in tutorial_4.
            EXPECT_FALSE(command.name == "mark" && k <= oneTool) << "a mark on a one-tool puzzle";
            const int x1 = Number(command, "x1");
            const int y1 = Number(command, "y1");
            // Without an end point the stroke is the single cell x1, y1. Each coordinate falls
            // back alone, so giving only x2 makes a horizontal stroke.
            const int x2 = Number(command, "x2") == 0 ? x1 : Number(command, "x2");
            const int y2 = Number(command, "y2") == 0 ? y1 : Number(command, "y2");
            // The sign of each difference is the step. From (2,5) to (4,3) it is 1 and -1,
            // visiting (2,5), (3,4) and (4,3).
            const int dx = (x2 > x1) - (x2 < x1);
            const int dy = (y2 > y1) - (y2 < y1);
            // The loop below stops only on the exact end cell, and a bent segment would miss it:
            // (1,1) to (3,2) would go through (2,2) to (3,3).
            ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(x2 - x1) == std::abs(y2 - y1)) << "a bent segment";
            for (int x = x1, y = y1;; x += dx, y += dy) {
                // This must come before the solution is indexed.
                ASSERT_TRUE(x >= 1 && y >= 1 && x <= n && y <= n) << "off the board at " << x << "," << y;
                const int wanted = command.name == "reveal" ? 1 : 0;
                EXPECT_EQ(solution[x - 1][y - 1], wanted) << command.name << " at " << x << "," << y;
                // Only finished steps count, so strokes of the same step may cross.
                EXPECT_FALSE(opened.count({x, y})) << "already opened: " << x << "," << y;
                targets.insert({x, y});
                if (x == x2 && y == y2)
                    break;
            }
        }, seen);
        EXPECT_TRUE(targets.empty()) << "targets left without a do-tiles";
        EXPECT_GT(popups, 0);
        EXPECT_EQ(oks, popups);  // every pop-up can be closed
    }
}

TEST_F(ShippedLessons, everyEarlyPuzzleHasATipThatLeadsToPlay)
{
    // The last set is given as an index from 0, but the last puzzle as a count. With 1 and 5, all
    // puzzles of set 0 are checked, then intro_2_1 to intro_2_5.
    const int maxSet = constants->values["max_intro_set"];
    const int maxPuzzle = constants->values["max_intro_puzzle"];
    ASSERT_LT(maxSet, catalogue->GetPuzzleSetCount(0));
    for (int set = 0; set <= maxSet; ++set) {
        const int count = set < maxSet ? catalogue->GetPuzzleCount(0, set) : maxPuzzle;
        for (int puzzle = 0; puzzle < count; ++puzzle) {
            const std::string script = "intro_" + std::to_string(set + 1) + "_" + std::to_string(puzzle + 1);
            SCOPED_TRACE(script);
            ASSERT_TRUE(HasAnimation(script));
            bool signalsOk = false;
            std::string tip;
            std::set<std::string> seen;
            Walk(script, [&](const ScriptCommand& command) {
                const std::string* message = command.FindAttribute("message");
                // Once found it stays true. The signal may sit in a script that a button starts,
                // since Walk enters those too.
                signalsOk = signalsOk || (command.name == "signal" && message && *message == "ok");
                if (const std::string* key = command.name == "define" ? command.FindAttribute("tip") : nullptr)
                    tip = *key;
            }, seen);
            EXPECT_TRUE(signalsOk);
            EXPECT_FALSE(GetText(tip).empty()) << "no text for the tip '" << tip << "'";
        }
    }
}
