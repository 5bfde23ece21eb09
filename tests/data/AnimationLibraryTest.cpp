// The shipped animation library against what the code plays by name: every
// script a screen, button or board asks for exists and keeps its contract (a
// cell animation persists, a trail ends, the explosion signals "explode",
// the play screen's opening shows the board and its numbers), every command
// is one the interpreter or a screen knows, and every script, image, sound,
// music, font, text key and constant a script names is in the data set.
#include "files/Localization.h"
#include "files/Parser.h"
#include "script/AnimationLibrary.h"
#include "script/ScriptEvaluator.h"
#include "script/VariableTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace tilvora;
namespace fs = std::filesystem;

namespace {

// Image, sound and music names of assets.xml (aliases included).
class AssetNames final : public Parser {
public:
    // The parse runs inside the constructor and fills the sets through the callbacks below. The
    // members are already built by then, and the class is final, so the calls land here. The file
    // name is relative, so the data folder must be the current one when an object is made.
    AssetNames() { ParsePropertiesFile("assets.xml"); }
    void OnElementStart(const std::string& name) override
    {
        // The flag holds from the start of the intro element to its end. An image or piece seen in
        // between goes into both images and introImages. An alias counts as an image if it has an
        // image attribute and as a sound otherwise, and it is not noted as an intro image.
        if (name == "intro")
            inIntro_ = true;
        // The pieces of an atlas are images of their own names.
        if (name == "image" || name == "piece") {
            images.insert(GetAttribute("name"));
            if (inIntro_)
                introImages.insert(GetAttribute("name"));
        }
        else if (name == "sound")
            sounds.insert(GetAttribute("name"));
        else if (name == "music")
            music.insert(GetAttribute("name"));
        else if (name == "alias")
            (HasAttribute("image") ? images : sounds).insert(GetAttribute("name"));
    }
    void OnElementEnd(const std::string& name) override
    {
        if (name == "intro")
            inIntro_ = false;
    }
    std::set<std::string> images;
    std::set<std::string> introImages;  // released when the board is made, before any script runs
    std::set<std::string> sounds;
    std::set<std::string> music;

private:
    bool inIntro_ = false;
};

// Font names and aliases of fonts.xml.
class FontNames final : public Parser {
public:
    FontNames() { ParsePropertiesFile("fonts.xml"); }
    void OnElementStart(const std::string& name) override
    {
        // An alias is as good as a font here, since scripts may ask for either name.
        if (name == "font" || name == "alias")
            fonts.insert(GetAttribute("name"));
    }
    std::set<std::string> fonts;
};

// Constant names of constants.xml.
class ConstantNames final : public Parser {
public:
    ConstantNames() { ParsePropertiesFile("constants.xml"); }
    void OnElementStart(const std::string& name) override
    {
        // The constants are the attribute names of a define element, not their values, so one
        // element can declare several at once.
        if (name == "define")
            for (const auto& entry : CurrentEvent().attributes)
                constants.insert(entry.first);
    }
    std::set<std::string> constants;
};

// The names of every script in animations.xml and the files it includes.
class ScriptNames final : public Parser {
public:
    ScriptNames()
    {
        files.push_back("animations.xml");
        for (std::size_t i = 0; i < files.size(); ++i)
            ParsePropertiesFile(files[i]);
    }
    // An include is appended to files, and the constructor's loop reads the size afresh on each
    // round, so includes within included files are followed too. A file already listed is not
    // queued again, so files that include each other do not keep the loop going.
    void OnElementStart(const std::string& name) override
    {
        if (name == "include" && std::find(files.begin(), files.end(), GetAttribute("file")) == files.end())
            files.push_back(GetAttribute("file"));
        else if (name == "animation")
            scripts.insert(GetAttribute("name"));
    }
    std::vector<std::string> files;
    std::set<std::string> scripts;
};

// The data set is read once for the whole suite and shared through static members, so the tests
// must only read it. The animations and texts themselves live in global tables reached through
// FindAnimation, HasAnimation and HasText.
class ShippedLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The loaders below use names relative to the data folder, so the folder must change
        // before the first of them. The old one is kept and put back at the end, because the
        // current folder belongs to the whole process and other suites may run after this one.
        previous = fs::current_path();
        fs::current_path(fs::path(TILVORA_SOURCE_DIR) / "data");
        // Scripts left in the global table by an earlier suite could make a missing shipped script
        // look present.
        ClearAnimations();
        // This object is only needed for loading. The scripts stay in the global table after it
        // goes, and the tests look them up there.
        AnimationStats library;
        library.LoadAnimations();
        assets = new AssetNames;
        fonts = new FontNames;
        constants = new ConstantNames;
        scripts = new ScriptNames;
        ClearTexts();
        // Constructing the object is all that is done with it. HasText still answers from the
        // loaded texts when it is gone.
        MyLocalization texts;
    }
    static void TearDownTestSuite()
    {
        ClearAnimations();
        ClearTexts();
        delete assets;
        delete fonts;
        delete constants;
        delete scripts;
        fs::current_path(previous);
    }

    // Board sizes: one per "Grid<N>" picture.
    static std::vector<int> BoardSizes()
    {
        std::vector<int> sizes;
        // The name must start with "Grid" and have digits only after it. "Grid10" gives 10, while
        // plain "Grid" fails on its length and "GridLine" on its letters, so stoi gets nothing but
        // digits.
        for (const std::string& image : assets->images)
            if (image.rfind("Grid", 0) == 0 && image.size() > 4 &&
                image.find_first_not_of("0123456789", 4) == std::string::npos)
                sizes.push_back(std::stoi(image.substr(4)));
        return sizes;
    }

    // Visits a command before its children, at any depth. It reads the script without running it,
    // so commands inside an "if" are visited whatever the condition would say.
    static void Walk(const std::vector<ScriptCommand>& commands, const std::function<void(const ScriptCommand&)>& visit)
    {
        for (const ScriptCommand& command : commands) {
            visit(command);
            Walk(command.children, visit);
        }
    }

    // An empty message accepts any command of that name; otherwise the message attribute must be
    // there and match exactly. Scripts entered by `call` are not followed. The result of
    // FindAnimation is used directly, so check that the script exists before calling this.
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
    static FontNames* fonts;
    static ConstantNames* constants;
    static ScriptNames* scripts;
};

fs::path ShippedLibrary::previous;
AssetNames* ShippedLibrary::assets = nullptr;
FontNames* ShippedLibrary::fonts = nullptr;
ConstantNames* ShippedLibrary::constants = nullptr;
ScriptNames* ShippedLibrary::scripts = nullptr;

// Scripts whose last top-level command must be "persist". A name added here is also included in
// the check of images and sounds.
const char* const kCellScripts[] = {"tile_solid", "tile_hole", "tile_invalid_hole", "tile_invalid_solid",
                                    "init_hole", "intro_number"};
// Scripts in which "persist" must not occur at any depth, not even in a branch.
const char* const kEndingScripts[] = {"revealed_tile", "incorrectly_revealed_hole", "incorrectly_revealed_tile",
                                      "explosion", "default_play", "play_intro", "fade_tile"};

}  // namespace

TEST_F(ShippedLibrary, playBoardScriptsExistAndKeepTheirContracts)
{
    for (const char* name : kCellScripts) {
        SCOPED_TRACE(name);
        // ASSERT rather than EXPECT, because the lookup on the next line is dereferenced. The
        // failure leaves the test, and the trace above says which script it was.
        ASSERT_TRUE(HasAnimation(name));
        const std::vector<ScriptCommand>& commands = FindAnimation(name)->commands;
        // Calling back() on an empty list would be undefined, so an empty script has to stop the
        // test here.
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
    // The message is compared as literal text, so a script that computed it from an expression
    // would fail this check.
    EXPECT_TRUE(Uses("explosion", "signal", "explode"));
    for (const char* command : {"show-grid", "show-numbers", "wait-for-numbers"})
        EXPECT_TRUE(Uses("play_intro", command)) << command;
    // The flying pictures of a failure are found by this name.
    EXPECT_TRUE(Uses("tile_solid", "add") && Uses("tile_invalid_solid", "add"));
    for (const char* name : {"tile_solid", "tile_invalid_solid"}) {
        bool registered = false;
        // The id may sit on any "add" in the script, nested ones included, and once found the flag
        // stays true. Only the literal text "tile" counts, not an expression that would yield it.
        Walk(FindAnimation(name)->commands, [&](const ScriptCommand& command) {
            const std::string* id = command.FindAttribute("id");
            registered = registered || (command.name == "add" && id && *id == "tile");
        });
        EXPECT_TRUE(registered) << name;
    }
}

TEST_F(ShippedLibrary, everyImageAndSoundAScriptNamesIsDeclared)
{
    // Image and sound names may be expressions over the board size, so each is worked out once for
    // every size that has a grid picture. Without sizes the inner loop would check nothing, hence
    // the assertion that follows.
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
            // Both pointers stay null for other commands and for a command without the attribute,
            // and the loop below then skips it.
            const std::string* image = command.name == "add" ? command.FindAttribute("image") : nullptr;
            const std::string* sound = command.name == "sound" ? command.FindAttribute("name") : nullptr;
            for (int size : sizes) {
                VariableTable variables;
                // "dim" is the only variable set, so the names in these scripts must be computable
                // from it alone. A fixed name gives the same result for each size and is simply
                // looked up again.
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
    // Guards against passing on nothing: if the attributes were renamed, no lookup would take
    // place and the expectations above would not run.
    EXPECT_GT(checked, 0);
}

namespace {

// Scripts the code plays by name, with what each must do: keep running
// (a persisting cell), or end by itself (an overlay above everything, a
// transition, a button's state change).
enum class Ending { Any, Ends };
struct AskedScript {
    const char* name;
    Ending ending;
};
// Ending::Any asks only that the script exists and is not empty. Ending::Ends also forbids the
// commands that wait for ever or for the player. When code starts to play another script by name,
// it needs a row here to be covered.
const AskedScript kAskedScripts[] = {
    // buttons of every type without scripts of their own, and the player slots
    {"button_init", Ending::Ends}, {"button_disabled", Ending::Ends}, {"button_enabled", Ending::Ends},
    {"button_hover", Ending::Ends}, {"button_leave", Ending::Ends}, {"button_down", Ending::Ends},
    {"button_up", Ending::Ends}, {"button_refresh", Ending::Ends},
    // pop-ups and dialogs
    {"popup_intro", Ending::Ends}, {"popup_outro", Ending::Ends}, {"confirm_menu", Ending::Any},
    {"notice_menu", Ending::Any},
    // front end screens
    {"main_menu", Ending::Any}, {"tips", Ending::Any}, {"credits", Ending::Any}, {"story_intro", Ending::Any},
    {"story_final", Ending::Any},
    // screen transitions
    {"transition", Ending::Ends}, {"map_transition", Ending::Ends}, {"map_to_select_transition", Ending::Ends},
    {"puzzle_select_transition", Ending::Ends}, {"mainmenu_transition", Ending::Ends},
    // the map, the loading of a set, the puzzle list and its objects, the bonus list
    {"map_menu", Ending::Any}, {"update_set_name", Ending::Ends}, {"set_loading_menu", Ending::Ends},
    {"puzzle_select", Ending::Any}, {"puzzle_preview", Ending::Ends}, {"update_puzzle_select_stars", Ending::Ends},
    {"new_puzzle_flash", Ending::Any}, {"new_puzzle_sparkles", Ending::Ends}, {"puzzle_mouse_over", Ending::Ends},
    {"puzzle_mouse_leave", Ending::Ends}, {"select_set", Ending::Any},
    // the level end screens
    {"level_complete", Ending::Ends}, {"level_complete_first", Ending::Ends}, {"level_complete_extra", Ending::Ends},
    {"level_fail", Ending::Ends},
};

// Every command the interpreter, the object commands and the game's screens
// answer; anything else in a script would silently do nothing.
const std::set<std::string> kKnownCommands = {
    // flow, waiting, variables, sound, layers
    "if", "unless", "loop", "break", "continue", "call", "load-after", "stop", "signal", "do", "wait", "pause",
    "persist", "click", "wait-for", "wait-for-animation", "wait-for-animations", "press", "depress", "notice-menu",
    "define", "define-global", "assign", "assign-global", "undefine", "undefine-global", "define-in", "assign-in",
    "undefine-in", "sound", "stop-sound", "stop-sounds", "voice", "stop-voice", "stop-voices", "ambience",
    "stop-ambience", "stop-all-ambience", "play-music", "stop-music", "pause-music", "resume-music",
    "start-soundloop", "stop-soundloop", "push-layer", "pop-layer", "set-layer", "put-in-front", "put-behind",
    // objects
    "add", "add-button", "add-label", "add-rect", "play", "overlay", "play-in", "get-object", "attach", "pick", "set",
    "analyze", "when-done", "remove", "remove-children", "show", "hide", "enable", "disable", "set-depth",
    "bring-to-front", "bring-to-back", "merge", "get-point", "batch", "batch-by-depth", "crossfade", "allow-mouse",
    "update", "mouse-visible", "resize", "replace", "child-image", "cache", "check-pixels", "do-finger",
    "config-button", "config-label",
    // appearance and motion
    "flip", "blend", "cull", "tesselate", "shader", "set-shader-constant", "set-center", "rotation-axis", "set-mask",
    "mask-rect", "recursive", "flash", "cycle", "cycle-mask", "set-frame", "fade-to-frame", "set-mask-frame", "change",
    "propel", "bind", "stop-controller", "oscillate", "stop-oscillation", "stop-oscillations", "clamp", "stop-clamp",
    "stop-clamps", "arc", "circle", "shear",
    // the game's screens: play, level end, level intro, bonus list, tutorials
    "init-grid-holes", "add-grid", "add-hud", "show-grid", "enable-grid", "show-numbers", "wait-for-numbers",
    "add-status-button", "wait-for-art", "checkbox", "set-info", "set-column", "popup", "ok", "reveal", "mark",
    "do-tiles", "clear-tiles", "set-flash-groups", "highlight", "unhighlight", "reset-timer", "add-link",
    "remove-link",
};

// Variables the code hands to scripts before they run (and the button state
// variables); a bare word naming one of them is a variable, not a name.
const std::set<std::string> kCodeVariables = {
    "disabled", "mouse_over", "mouse_down", "button_id", "up_frame", "over_frame", "self", "menu", "screenshot",
    "title", "text", "ok_text", "cancel_text", "text_font", "lock_bonus", "from_map", "time", "version",
    "letter_start", "letter_end", "delay", "dim", "x", "y", "frame", "fade_delay", "source_x", "source_y",
    "target_x", "target_y", "show_sparkles", "meter_x", "meter_y", "progress", "t", "time_ptr",
    // the map, the puzzle list and its objects
    "animate_map", "set_name", "new_btn_x", "new_btn_y", "selected_btn_name", "btn_x", "btn_y", "mode",
    "old_complete_level", "new_complete_level", "completed_set", "show_complete_star", "show_hint_star",
    "show_mistake_star", "width", "height",
    // the level end screens
    "puzzle_name", "puzzle_time", "puzzle_mistakes", "puzzle_hints", "puzzle_info", "was_completed",
    "was_without_hints", "was_without_mistakes", "without_hints", "without_mistakes", "is_completed", "intro",
    "bonus",
};

// The actions of the buttons a script adds, following the scripts it calls
// by name.
std::set<std::string> ButtonActions(const std::string& script, int depth = 0)
{
    std::set<std::string> actions;
    // A std::function rather than a plain lambda, because the body calls itself by name for the
    // children.
    std::function<void(const std::vector<ScriptCommand>&)> walk = [&](const std::vector<ScriptCommand>& list) {
        for (const ScriptCommand& command : list) {
            const std::string* action = command.FindAttribute("action");
            if (command.name == "add-button" && action)
                actions.insert(*action);
            const std::string* called = command.FindAttribute("animation");
            // The depth limit ends scripts that call each other in a circle. The first script is
            // at depth 0 and calls are followed down to depth 8, so a chain of nine scripts is
            // read. The called name is used as written, so it must be the name of a loaded script
            // and not an expression.
            if (command.name == "call" && called && depth < 8) {
                const std::set<std::string> inner = ButtonActions(*called, depth + 1);
                actions.insert(inner.begin(), inner.end());
            }
            walk(command.children);
        }
    };
    walk(FindAnimation(script)->commands);
    return actions;
}

bool IsBareWord(const std::string& text)
{
    // regex_match has to cover the whole text. "tile_solid" and "a.b" pass, while "3x", "a+b", a
    // quoted text and an empty one do not. The pattern is static so that it is built once, as this
    // runs for a great many attributes.
    static const std::regex word("[A-Za-z_][A-Za-z0-9_.]*");
    return std::regex_match(text, word);
}

// Every name a script stores a value under: `define` and pass-through
// attribute names, and the variables `analyze` and `get-point` fill.
std::set<std::string> ScriptVariables(const std::vector<ScriptCommand>& commands)
{
    std::set<std::string> names;
    std::function<void(const std::vector<ScriptCommand>&)> walk = [&](const std::vector<ScriptCommand>& list) {
        for (const ScriptCommand& command : list) {
            // For these commands the attribute names are the variables: a define with count="3"
            // stores "count". The set is deliberately wide, since the commands' own attributes,
            // such as "animation" on a call, land in it as well.
            if (command.name == "define" || command.name == "call" || command.name == "play" ||
                command.name == "play-in" || command.name == "overlay" || command.name == "define-in")
                for (const auto& entry : command.attributes)
                    names.insert(entry.first);
            if (command.name == "analyze" || command.name == "get-point")
                for (const auto& entry : command.attributes)
                    names.insert(entry.second);
            // An assignment carries the variable in its "name" attribute, so only that value is
            // taken and the other attributes are ignored.
            if (command.name == "assign" || command.name == "assign-in")
                if (const std::string* name = command.FindAttribute("name"))
                    names.insert(*name);
            walk(command.children);
        }
    };
    walk(commands);
    return names;
}

}  // namespace

TEST_F(ShippedLibrary, everyScriptTheCodeAsksForExistsAndEndsWhereItMust)
{
    for (const AskedScript& asked : kAskedScripts) {
        SCOPED_TRACE(asked.name);
        ASSERT_TRUE(HasAnimation(asked.name));
        EXPECT_FALSE(FindAnimation(asked.name)->commands.empty());
        if (asked.ending == Ending::Ends) {
            // The search covers nested commands, so one of these in a branch that seldom runs
            // still fails the script. It does not look into scripts entered by `call`.
            for (const char* waitsForEver : {"persist", "click", "press", "depress"})
                EXPECT_FALSE(Uses(asked.name, waitsForEver)) << waitsForEver;
        }
    }
    // Every action a screen handles has a button in its script (or in a
    // script it calls): the way on from each screen.
    const std::pair<const char*, std::vector<std::string>> ways[] = {
        {"confirm_menu", {"ok", "close"}},
        {"notice_menu", {"close"}},
        {"main_menu", {"player_select_link", "play", "bonus", "tips", "credits", "options", "quit"}},
        {"tips", {"mainmenu"}},
        {"credits", {"mainmenu"}},
        {"story_intro", {"ok"}},
        {"story_final", {"ok"}},
    };
    // Each action is looked up on its own, so a failure names the missing button. Buttons beyond
    // the listed ones are allowed.
    for (const auto& [script, actions] : ways)
        for (const std::string& action : actions)
            EXPECT_TRUE(ButtonActions(script).count(action)) << script << ": no button for " << action;
}

TEST_F(ShippedLibrary, everyCommandIsOneTheGameKnows)
{
    // With no scripts found the loop would pass without looking at a single command.
    ASSERT_FALSE(scripts->scripts.empty());
    // Goes through the names read from animations.xml and its includes, not just the ones the code
    // asks for, so helper scripts are held to the same list. A new command must be added to
    // kKnownCommands before a script may use it.
    for (const std::string& script : scripts->scripts)
        Walk(FindAnimation(script)->commands, [&](const ScriptCommand& command) {
            EXPECT_TRUE(kKnownCommands.count(command.name)) << script << ": unknown command " << command.name;
        });
}

// Scripts, images, sounds, music, fonts, text keys and constants named by a
// bare word (not a variable of the script) must be in the data set.
TEST_F(ShippedLibrary, everyNameAScriptUsesIsInTheDataSet)
{
    // One kind of name: where scripts mention it and how to tell that it exists. Covering another
    // attribute takes only another pair in uses. An empty command name matches any command, as for
    // "font".
    struct Family {
        const char* what;
        std::vector<std::pair<std::string, std::string>> uses;  // command ("" any), attribute
        std::function<bool(const std::string&)> exists;
    };
    // The image uses appear twice with different tests. The first wants the name declared, the
    // second wants it outside the intro group. An undeclared name passes the second and is
    // reported by the first, so each failure shows which of the two went wrong.
    const std::vector<Family> families = {
        {"script",
         {{"call", "animation"}, {"load-after", "animation"}, {"play", "animation"}, {"overlay", "animation"},
          {"play-in", "animation"}, {"add", "animation"}, {"add-button", "launch"}, {"add-button", "call"},
          {"add-button", "hover"}, {"add-button", "leave"}},
         [](const std::string& name) { return HasAnimation(name); }},
        {"image",
         {{"add", "image"}, {"replace", "image"}, {"child-image", "image"}, {"set-mask", "image"},
          {"analyze", "image"}, {"add-button", "type"}},
         [](const std::string& name) { return assets->images.count(name) > 0; }},
        {"image kept after the opening",
         {{"add", "image"}, {"replace", "image"}, {"child-image", "image"}, {"set-mask", "image"},
          {"analyze", "image"}, {"add-button", "type"}},
         [](const std::string& name) { return assets->introImages.count(name) == 0; }},
        {"sound",
         {{"sound", "name"}, {"stop-sound", "name"}, {"start-soundloop", "name"}, {"stop-soundloop", "name"},
          {"wait-for", "sound"}, {"", "sound_down"}, {"", "sound_over"}, {"add-button", "sound"},
          {"", "up_sound"}, {"", "down_sound"}},
         [](const std::string& name) { return assets->sounds.count(name) > 0; }},
        {"music",
         {{"play-music", "name"}, {"stop-music", "name"}, {"wait-for", "music"}},
         [](const std::string& name) { return assets->music.count(name) > 0; }},
        {"font",
         {{"", "font"}, {"", "font_over"}, {"", "font_down"}, {"", "font_disabled"}, {"", "font-over"}},
         [](const std::string& name) { return fonts->fonts.count(name) > 0; }},
    };
    // Texts shown with the localisation lookup on (the default).
    const std::set<std::pair<std::string, std::string>> shownTexts = {
        {"add-label", "text"}, {"add-button", "text"}, {"config-label", "text"}, {"config-button", "text"},
        {"add", "text"}, {"add", "template"}, {"add-link", "text"}, {"add-link", "popup-text"}, {"popup", "text"}};
    // Captures the name between the brackets, with spaces allowed around it. It is searched for
    // inside longer expressions, which the bare-word checks leave out.
    static const std::regex constantCall("constant\\(\\s*([A-Za-z0-9_.]+)\\s*\\)");
    // Scripts share variables through `call`, so a name stored anywhere in
    // the library counts as a variable everywhere.
    std::set<std::string> variables = kCodeVariables;
    // This pass has to finish before any name is checked, because a script early in the order may
    // use a variable that a later one stores.
    for (const std::string& script : scripts->scripts) {
        const std::set<std::string> stored = ScriptVariables(FindAnimation(script)->commands);
        variables.insert(stored.begin(), stored.end());
    }
    int checked = 0;
    for (const std::string& script : scripts->scripts) {
        const std::vector<ScriptCommand>& commands = FindAnimation(script)->commands;
        // Decides whether an attribute is a literal name worth looking up. A missing attribute, an
        // expression, a known variable and the words true and false all give false. The null test
        // comes first, so callers can pass the result of FindAttribute straight in.
        auto named = [&](const std::string* raw) {
            return raw && IsBareWord(*raw) && !variables.count(*raw) && *raw != "true" && *raw != "false";
        };
        Walk(commands, [&](const ScriptCommand& command) {
            for (const Family& family : families)
                for (const auto& [commandName, attribute] : family.uses) {
                    const std::string* raw = command.FindAttribute(attribute);
                    // The attribute is checked only on its listed command, or on any command when
                    // the pair leaves the command empty.
                    if ((commandName.empty() || commandName == command.name) && named(raw)) {
                        EXPECT_TRUE(family.exists(*raw)) << script << ": " << family.what << " " << *raw;
                        ++checked;
                    }
                }
            const std::string* lookup = command.FindAttribute("lookup");
            // A missing attribute means the lookup is on. Any value other than the literal "true",
            // an expression included, counts as off, and the text is then not treated as a key.
            const bool looksUp = !lookup || *lookup == "true";
            for (const auto& entry : command.attributes)
                if (looksUp && shownTexts.count({command.name, entry.first}) && named(&entry.second)) {
                    EXPECT_TRUE(HasText(entry.second)) << script << ": text key " << entry.second;
                    ++checked;
                }
            if (command.name == "notice-menu" && named(command.FindAttribute("text"))) {
                // The dereference relies on named() having returned true, which it does not do for
                // a null pointer. One notice needs two keys: a text of "quit" asks for
                // "quit_title" and "quit_text".
                const std::string& notice = *command.FindAttribute("text");
                EXPECT_TRUE(HasText(notice + "_title") && HasText(notice + "_text")) << script << ": notice "
                                                                                       << notice;
                ++checked;
            }
            // Every attribute of every command is searched, and the iterator steps through all
            // matches, so "constant(a) + constant(b)" checks both a and b.
            for (const auto& entry : command.attributes)
                for (std::sregex_iterator it(entry.second.begin(), entry.second.end(), constantCall), end; it != end;
                     ++it) {
                    EXPECT_TRUE(constants->constants.count((*it)[1].str())) << script << ": constant " << (*it)[1];
                    ++checked;
                }
        });
    }
    // One counter serves all the families, so this shows that some name was checked, not that each
    // family found one.
    EXPECT_GT(checked, 0);
}

namespace {

// The sets of sets.xml, both modes.
class ListedSets final : public Parser {
public:
    // Like the readers above, this parses on construction, so it must be made while the suite's
    // data folder is the current one. Names are kept in file order, and a set listed twice is
    // checked twice.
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
    // A script is entered once only, which ends calls that run in a circle. A name without a
    // script is passed over silently, which also covers a computed name, as it is not evaluated
    // here. The caller passes an empty set, or scripts already in it would be skipped.
    if (!seen.insert(script).second || !HasAnimation(script))
        return;
    std::function<void(const std::vector<ScriptCommand>&)> walk = [&](const std::vector<ScriptCommand>& commands) {
        for (const ScriptCommand& command : commands) {
            visit(command);
            // The called script is walked at the point of its call, after the call itself has been
            // visited and before the call's own children.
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

// Sums up a script and the scripts it calls. The script must exist: WalkWithCalls would skip a
// missing one, but the loop check further down dereferences the lookup. Both tests that use this
// assert it first.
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
    // Looks only at the top level of the script itself. A loop without a count that is nested or
    // inside a called script does not set the flag.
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
        // The scene's name is built from the set's name, so a set called "garden" needs a script
        // "garden_play". Adding a set to sets.xml without such a script fails here.
        const std::string scene = set + "_play";
        SCOPED_TRACE(scene);
        ASSERT_TRUE(HasAnimation(scene));
        ASSERT_FALSE(FindAnimation(scene)->commands.empty());  // an empty scene never leaves its first state
        const ScriptUse use = UseOf(scene);
        // Unlike Uses, this sees the commands of called scripts too, so a "persist" in a shared
        // helper also fails the scene.
        EXPECT_FALSE(use.commands.count("persist"));
        EXPECT_FALSE(use.loopsForever);
    }
}

TEST_F(ShippedLibrary, levelEndScriptsPlaceTheirButtonsAndSignalTheSummary)
{
    struct Case {
        const char* script;
        std::set<std::string> buttons;
        // True demands the wait for the art and the "summary_shown" signal. False demands nothing,
        // so it does not say that the script must lack them.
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
        // The sets must be equal, so an extra status button fails as well as a missing one. The
        // buttons may be added by a called script, since UseOf follows calls, but their ids must
        // be literal.
        EXPECT_EQ(use.statusButtons, c.buttons);
        EXPECT_FALSE(use.commands.count("persist"));
        if (c.summary) {
            EXPECT_TRUE(use.commands.count("wait-for-art"));
            EXPECT_TRUE(use.signals.count("summary_shown"));
        }
    }
}
