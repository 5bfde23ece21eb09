// The shipped animation library against what the code plays by name: the
// play board's scripts exist and keep their contracts (a cell animation
// persists, a trail ends, the explosion signals "explode", the play screen's
// opening shows the board and its numbers), and every image and sound a
// script names is declared in assets.xml for every board size.
#include "files/Parser.h"
#include "script/AnimationLibrary.h"
#include "script/ScriptEvaluator.h"
#include "script/VariableTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace tilvora;
namespace fs = std::filesystem;

namespace {

// Image and sound names of assets.xml.
class AssetNames final : public Parser {
public:
    AssetNames() { ParsePropertiesFile("assets.xml"); }
    void OnElementStart(const std::string& name) override
    {
        if (name == "image")
            images.insert(GetAttribute("name"));
        else if (name == "sound")
            sounds.insert(GetAttribute("name"));
    }
    std::set<std::string> images;
    std::set<std::string> sounds;
};

class ShippedLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        previous = fs::current_path();
        fs::current_path(fs::path(TILVORA_SOURCE_DIR) / "data");
        ClearAnimations();
        AnimationStats library;
        library.LoadAnimations();
        assets = new AssetNames;
    }
    static void TearDownTestSuite()
    {
        ClearAnimations();
        delete assets;
        fs::current_path(previous);
    }

    // Board sizes: one per "Grid<N>" picture.
    static std::vector<int> BoardSizes()
    {
        std::vector<int> sizes;
        for (const std::string& image : assets->images)
            if (image.rfind("Grid", 0) == 0 && image.size() > 4 &&
                image.find_first_not_of("0123456789", 4) == std::string::npos)
                sizes.push_back(std::stoi(image.substr(4)));
        return sizes;
    }

    static void Walk(const std::vector<ScriptCommand>& commands, const std::function<void(const ScriptCommand&)>& visit)
    {
        for (const ScriptCommand& command : commands) {
            visit(command);
            Walk(command.children, visit);
        }
    }

    static bool Uses(const std::string& script, const std::string& commandName, const std::string& message = "")
    {
        bool found = false;
        Walk(FindAnimation(script)->commands, [&](const ScriptCommand& command) {
            const std::string* text = command.FindAttribute("message");
            if (command.name == commandName && (message.empty() || (text && *text == message)))
                found = true;
        });
        return found;
    }

    static fs::path previous;
    static AssetNames* assets;
};

fs::path ShippedLibrary::previous;
AssetNames* ShippedLibrary::assets = nullptr;

const char* const kCellScripts[] = {"tile_solid", "tile_hole", "tile_invalid_hole", "tile_invalid_solid",
                                    "init_hole", "intro_number"};
const char* const kEndingScripts[] = {"revealed_tile", "incorrectly_revealed_hole", "incorrectly_revealed_tile",
                                      "explosion", "default_play", "play_intro", "fade_tile"};

}  // namespace

TEST_F(ShippedLibrary, playBoardScriptsExistAndKeepTheirContracts)
{
    for (const char* name : kCellScripts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(HasAnimation(name));
        const std::vector<ScriptCommand>& commands = FindAnimation(name)->commands;
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().name, "persist");  // finished, yet still on the board
    }
    for (const char* name : kEndingScripts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(HasAnimation(name));
        EXPECT_FALSE(FindAnimation(name)->commands.empty());
        EXPECT_FALSE(Uses(name, "persist"));  // arrival and the screen's states wait for the end
    }
    for (const char* name : {"brushcursor", "shovelcursor"})
        EXPECT_TRUE(HasAnimation(name)) << name;
    EXPECT_TRUE(Uses("explosion", "signal", "explode"));
    for (const char* command : {"show-grid", "show-numbers", "wait-for-numbers"})
        EXPECT_TRUE(Uses("play_intro", command)) << command;
    // The flying pictures of a failure are found by this name.
    EXPECT_TRUE(Uses("tile_solid", "add") && Uses("tile_invalid_solid", "add"));
    for (const char* name : {"tile_solid", "tile_invalid_solid"}) {
        bool registered = false;
        Walk(FindAnimation(name)->commands, [&](const ScriptCommand& command) {
            const std::string* id = command.FindAttribute("id");
            registered = registered || (command.name == "add" && id && *id == "tile");
        });
        EXPECT_TRUE(registered) << name;
    }
}

TEST_F(ShippedLibrary, everyImageAndSoundAScriptNamesIsDeclared)
{
    const std::vector<int> sizes = BoardSizes();
    ASSERT_FALSE(sizes.empty());
    std::vector<std::string> names;
    for (const char* name : kCellScripts)
        names.push_back(name);
    for (const char* name : kEndingScripts)
        names.push_back(name);
    for (const char* name : {"brushcursor", "shovelcursor", "trail_flight", "trail_sparkle", "explosion_spark"})
        names.push_back(name);
    int checked = 0;
    for (const std::string& script : names) {
        Walk(FindAnimation(script)->commands, [&](const ScriptCommand& command) {
            const std::string* image = command.name == "add" ? command.FindAttribute("image") : nullptr;
            const std::string* sound = command.name == "sound" ? command.FindAttribute("name") : nullptr;
            for (int size : sizes) {
                VariableTable variables;
                variables.Set("dim", ScriptValue(size));
                if (image) {
                    const std::string named = Evaluate(*image, variables).toString();
                    EXPECT_TRUE(assets->images.count(named)) << script << ": image " << named;
                    ++checked;
                }
                if (sound) {
                    const std::string named = Evaluate(*sound, variables).toString();
                    EXPECT_TRUE(assets->sounds.count(named)) << script << ": sound " << named;
                    ++checked;
                }
            }
        });
    }
    EXPECT_GT(checked, 0);
}

namespace {

// The sets of sets.xml, both modes.
class ListedSets final : public Parser {
public:
    ListedSets() { ParsePropertiesFile("sets.xml"); }
    void OnElementStart(const std::string& name) override
    {
        if (name == "set")
            names.push_back(GetAttribute("name"));
    }
    std::vector<std::string> names;
};

// Every command a script runs, the scripts it enters by `call` included.
void WalkWithCalls(const std::string& script, const std::function<void(const ScriptCommand&)>& visit,
                   std::set<std::string>& seen)
{
    if (!seen.insert(script).second || !HasAnimation(script))
        return;
    std::function<void(const std::vector<ScriptCommand>&)> walk = [&](const std::vector<ScriptCommand>& commands) {
        for (const ScriptCommand& command : commands) {
            visit(command);
            if (command.name == "call")
                if (const std::string* called = command.FindAttribute("animation"))
                    WalkWithCalls(*called, visit, seen);
            walk(command.children);
        }
    };
    walk(FindAnimation(script)->commands);
}

// What a screen script does, as raw command names and attribute texts.
struct ScriptUse {
    std::set<std::string> commands;
    std::set<std::string> statusButtons;  // ids of add-status-button
    std::set<std::string> signals;
    bool loopsForever = false;             // a loop without count at its top level
};

ScriptUse UseOf(const std::string& script)
{
    ScriptUse use;
    std::set<std::string> seen;
    WalkWithCalls(script, [&](const ScriptCommand& command) {
        use.commands.insert(command.name);
        const std::string* id = command.FindAttribute("id");
        const std::string* message = command.FindAttribute("message");
        if (command.name == "add-status-button" && id)
            use.statusButtons.insert(*id);
        if (command.name == "signal" && message)
            use.signals.insert(*message);
    }, seen);
    seen.clear();
    for (const ScriptCommand& command : FindAnimation(script)->commands)
        use.loopsForever = use.loopsForever || (command.name == "loop" && !command.FindAttribute("count"));
    return use;
}

}  // namespace

TEST_F(ShippedLibrary, everyListedSetHasAPlaySceneThatEnds)
{
    ListedSets sets;
    ASSERT_FALSE(sets.names.empty());
    for (const std::string& set : sets.names) {
        const std::string scene = set + "_play";
        SCOPED_TRACE(scene);
        ASSERT_TRUE(HasAnimation(scene));
        ASSERT_FALSE(FindAnimation(scene)->commands.empty());  // an empty scene never leaves its first state
        const ScriptUse use = UseOf(scene);
        EXPECT_FALSE(use.commands.count("persist"));
        EXPECT_FALSE(use.loopsForever);
    }
}

TEST_F(ShippedLibrary, levelEndScriptsPlaceTheirButtonsAndSignalTheSummary)
{
    struct Case {
        const char* script;
        std::set<std::string> buttons;
        bool summary;
    };
    const Case cases[] = {
        {"level_complete", {"ok"}, true},
        {"level_complete_first", {"ok"}, true},
        {"level_complete_extra", {"ok"}, true},
        {"level_fail", {"ok", "quit"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(HasAnimation(c.script));
        const ScriptUse use = UseOf(c.script);
        EXPECT_EQ(use.statusButtons, c.buttons);
        EXPECT_FALSE(use.commands.count("persist"));
        if (c.summary) {
            EXPECT_TRUE(use.commands.count("wait-for-art"));
            EXPECT_TRUE(use.signals.count("summary_shown"));
        }
    }
}
