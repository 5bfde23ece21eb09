// The front-end screens on the null device: a widget manager holding the
// shown menus, a flow that records where the screens lead (and shows a
// plain menu for the screens that stay), localised texts as "<key>" unless
// a test gives one, and a profile list over a small catalogue.
#pragma once

#include "puzzle/CatalogueFixture.h"
#include "puzzle/PlayerState.h"
#include "puzzle/ProfileManager.h"
#include "screens/ScreenFlow.h"
#include "script/AnimatorTestSupport.h"
#include "script/MenuTestSupport.h"
#include "script/Constants.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "script/OptionsHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tilvora::test {

// Lets a test open front-end menus and read back, as text, what they asked for. FrontFixture owns
// the options host, the flow, a scratch folder and the profile list, and registers the hosts and
// the catalogue before a test runs. A menu's request becomes a line in flow.calls; a request for a
// screen that stays also shows a placeholder menu, whose pointer is the key into flow.screens.
// StandingScreens matches that map with the menu host's shown list, so a test can tell a screen
// that was opened from one that is still up.
class TextHost : public LogHost {
public:
    std::string LocalizedText(const std::string& key) override
    {
        auto found = texts.find(key);
        return found != texts.end() ? found->second : "<" + key + ">";
    }
    std::string PlayerName() override { return playerName; }
    int SoundId(const std::string& name) override { return name == "Bell" ? 7 : LogHost::SoundId(name); }

    std::map<std::string, std::string> texts;
    std::string playerName;
};

class StopLogAudio : public LogAudio {
public:
    explicit StopLogAudio(EventLog& log) : LogAudio(log), log_(log) {}
    void StopAllSounds() override { log_.Add("stop all sounds"); }

private:
    // Held by reference, so the log must outlive this object.
    EventLog& log_;
};

// Every call is a line in `calls`; the screens that stand when a test
// wants them (main menu, play, puzzle select, set loading) are shown as a
// plain menu named in `screens`.
class RecordingFlow : public ScreenFlow {
public:
    ProfileManager* Profiles() override { return profiles; }
    void SaveProfiles() override { calls.push_back("save"); }
    void Quit() override { calls.push_back("quit"); }
    void ShowMainMenu(bool fromMap) override { shown("main menu" + std::string(fromMap ? " from map" : "")); }
    void LeaveMainMenu() override { calls.push_back("leave main menu"); }
    void OpenPlayScreen(int mode, int set, int puzzle) override
    {
        shown("play " + numbers({mode, set, puzzle}));
    }
    void OpenPuzzleSelect(int mode, int set, int justPlayed, bool defaultTransition) override
    {
        shown("puzzle select " + numbers({mode, set, justPlayed, defaultTransition ? 1 : 0}));
    }
    void OpenSetLoading(int puzzle) override { shown("set loading " + std::to_string(puzzle)); }
    void OpenSelectSet(int mode) override { calls.push_back("select set " + std::to_string(mode)); }
    void OpenPlayerSelect() override { calls.push_back("player select"); }
    void OpenTips() override { calls.push_back("tips"); }
    void OpenCredits() override { calls.push_back("credits"); }
    void OpenStoryIntro() override { calls.push_back("story intro"); }
    void OpenStoryFinal() override { calls.push_back("story final"); }
    void OpenOptions(const std::string& origin, int mode, int set) override
    {
        calls.push_back("options " + origin + " " + numbers({mode, set}));
    }
    // Only whether a covered menu was passed is recorded, not which one.
    void OpenConfirmMainMenu(Menu* covered) override
    {
        calls.push_back(std::string("confirm main menu") + (covered ? " over a menu" : ""));
    }
    void OpenConfirmPuzzleSelect(int mode, int set, Menu* covered) override
    {
        calls.push_back("confirm puzzle select " + numbers({mode, set}) + (covered ? " over a menu" : ""));
    }
    void OpenConfirmQuit() override { calls.push_back("confirm quit"); }
    void OpenConfirmTutorial() override { calls.push_back("confirm tutorial"); }
    void OpenConfirmDelete(const std::string& playerName, PlayerSelectMenu* asker) override
    {
        calls.push_back("confirm delete " + playerName + (asker ? " for a selection" : ""));
    }

    // Joins the values with single spaces, so {0, 2, -1} gives "0 2 -1"; an empty list gives an
    // empty string.
    static std::string numbers(std::initializer_list<int> values)
    {
        std::string out;
        for (int value : values)
            out += (out.empty() ? "" : " ") + std::to_string(value);
        return out;
    }
    // The name is entered before ShowMenu, so it can be looked up as soon as the menu is shown.
    // The map uses the pointer only as a key and does not own the menu; a later placeholder at the
    // same address overwrites the old name.
    void shown(const std::string& what)
    {
        calls.push_back(what);
        auto* menu = new InterpreterMenu("");
        screens[menu] = what;
        CurrentMenuHost().ShowMenu(menu);
    }

    std::vector<std::string> calls;
    std::map<const Menu*, std::string> screens;
    // Not owned; FrontFixture sets it once its profile list exists.
    ProfileManager* profiles = nullptr;
};

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::random_device seed;
        // The random number keeps test processes that run side by side out of each other's folder.
        path_ = std::filesystem::temp_directory_path() / ("tilvora-front-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

struct FrontFixture : MenuStage<TextHost, StopLogAudio> {
    FrontFixture()
    {
        SetOptionsHost(&options);
        SetScreenFlow(&flow);
        // With no fade, a closing dialog need not be ticked through one; CancelClosesAndQuitQuits
        // allows it a single tick.
        SetConstant("dialog_fade_time", ScriptValue(0));
        // Filled before the profile list is built, because that list is given the catalogue.
        GameCatalogue() = testing::StandardCatalogue();
        profiles = std::make_unique<ProfileManager>(GameCatalogue(), folder.path(), nullptr, "");
        flow.profiles = profiles.get();
    }
    ~FrontFixture() override
    {
        // The menus go first, while the profiles, the flow and the options they may ask are still
        // in place. The profile list then goes before its catalogue is cleared.
        TakeDown();
        profiles.reset();
        GameCatalogue().Clear();
        SetScreenFlow(nullptr);
        SetOptionsHost(nullptr);
    }
    // The names of the recorded screens still shown, in showing order.
    std::vector<std::string> StandingScreens() const
    {
        std::vector<std::string> names;
        for (const Menu* menu : menuHost.ShownMenus()) {
            auto found = flow.screens.find(menu);
            // Menus that the flow did not open, such as the one under test, appear as "other" and
            // so would break an exact comparison.
            names.push_back(found != flow.screens.end() ? found->second : "other");
        }
        return names;
    }
    // A player in the first free slot, selected.
    PlayerState& NewPlayer(const std::string& name)
    {
        const int index = profiles->CreateProfile(name);
        // TextHost::PlayerName answers with this, which is where the letters to the player can get
        // the name.
        host.playerName = name;
        return profiles->GetProfileState(index);
    }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log.lines)
            if (line.find(prefix) != std::string::npos)
                out.push_back(line);
        return out;
    }
    static std::string Var(const Animator& menu, const std::string& name)
    {
        const ScriptValue* value = menu.variables.Find(name);
        // Keeps a variable that was never set apart from one that holds an empty text.
        return value ? value->toString() : "<none>";
    }

    OptionsHost options;
    RecordingFlow flow;
    ScratchFolder folder;
    std::unique_ptr<ProfileManager> profiles;
};

}  // namespace tilvora::test
