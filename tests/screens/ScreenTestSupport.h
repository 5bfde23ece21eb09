// A stage for the game's screens: a widget manager the menus are shown in,
// a script host with texts, a catalogue and a current player built in code,
// and a screen flow that records where each screen leads instead of
// opening it.
#pragma once

#include "puzzle/PlayerState.h"
#include "render/Assets.h"
#include "render/Image.h"
#include "puzzle/PuzzleCatalogue.h"
#include "screens/ScreenFlow.h"
#include "script/AnimationLibrary.h"
#include "script/Constants.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetTestSupport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tilvora::test {

class RecordingFlow : public ScreenFlow {
public:
    void SaveProfiles() override { saves += 1; }
    void ShowMainMenu(bool fromMap) override { calls.push_back(fromMap ? "main-menu from-map" : "main-menu"); }
    void OpenPlayScreen(int mode, int set, int puzzle) override
    {
        calls.push_back("play " + numbers({mode, set, puzzle}));
    }
    void OpenLevelComplete(const PuzzleResult& result, PlayArtGrid*, bool first) override
    {
        calls.push_back("complete " + numbers({result.mode, result.set, result.puzzle, first ? 1 : 0}));
    }
    void OpenLevelFail(const PuzzleResult& result) override
    {
        calls.push_back("fail " + numbers({result.mode, result.set, result.puzzle}));
    }
    void OpenLevelIntro(int mode, int set, int puzzle) override
    {
        calls.push_back("intro " + numbers({mode, set, puzzle}));
    }
    void OpenPuzzleSelect(int mode, int set, int justPlayed, bool defaultTransition) override
    {
        calls.push_back("select " + numbers({mode, set, justPlayed, defaultTransition ? 1 : 0}));
    }
    void OpenSetLoading(int puzzle) override { calls.push_back("loading " + std::to_string(puzzle)); }
    void OpenMap(Image* previousScreen, const std::string& setName) override
    {
        calls.push_back(std::string("map ") + (previousScreen ? "picture" : "none") +
                        (setName.empty() ? "" : " " + setName));
    }
    void OpenSelectSet(int mode) override { calls.push_back("sets " + std::to_string(mode)); }
    void OpenStoryFinal() override { calls.push_back("story-final"); }
    void SetThrottled(bool on) override { throttled = on; }

    std::vector<std::string> calls;
    int saves = 0;
    std::atomic<bool> throttled{false};

private:
    static std::string numbers(std::initializer_list<int> values)
    {
        std::string text;
        for (int value : values)
            text += (text.empty() ? "" : " ") + std::to_string(value);
        return text;
    }
};

class TextsHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override
    {
        auto found = texts.find(key);
        return found == texts.end() ? std::string() : found->second;
    }
    VariableTable* PlayerGlobals() override { return &globals; }

    std::map<std::string, std::string> texts;
    VariableTable globals;
};

// Menus are shown in the manager; the pictures of the screen are none.
class StageHost : public MenuHost {};

struct ScreenStage {
    ScreenStage()
    {
        manager.Resize(1024, 768);
        SetScriptHost(&host);
        SetScriptAudio(&audio);
        SetMenuHost(&menuHost);
        menuHost.menuParent = &manager;
        SetScreenFlow(&flow);
        ClearAnimations();
        ClearConstants();
    }
    ~ScreenStage()
    {
        manager.RemoveAllWidgets();
        app.Flush();
        SetScreenFlow(nullptr);
        SetMenuHost(nullptr);
        SetScriptAudio(nullptr);
        SetScriptHost(nullptr);
        ClearAnimations();
        ClearConstants();
        ForgetCurrentPlayer(&player);
        GameCatalogue().Clear();
    }

    // Scripts from the text of a library file.
    void Library(const std::string& xml)
    {
        AnimationStats reader;
        reader.LoadBuffer("<animations>" + xml + "</animations>", "test.xml");
    }
    // The game's catalogue becomes this one and the player a new one sized from it.
    void Catalogue(const PuzzleCatalogue& catalogue)
    {
        GameCatalogue() = catalogue;
        player = PlayerState::FromCatalogue(GameCatalogue());
        player.MakeCurrent();
    }
    template <typename MenuType>
    MenuType* Show(MenuType* menu)
    {
        CurrentMenuHost().ShowMenu(menu);
        return menu;
    }
    // n updates of one tick each.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
        }
    }
    // The mouse moves to (x, y), then one update runs.
    void PointAt(int x, int y)
    {
        if (PointerState* pointer = manager.GetMousePointer(x, y))
            manager.MouseMove(pointer, x, y);
        Ticks(1);
    }
    bool IsShown(const Menu* menu) const
    {
        for (const Menu* shown : menuHost.ShownMenus())
            if (shown == menu)
                return true;
        return false;
    }

    TestApplication app;
    WidgetManager manager{&app};
    TextsHost host;
    ScriptAudio audio;
    StageHost menuHost;
    RecordingFlow flow;
    PlayerState player;
};

// Images for the catalogue without files: each declared image is a blank
// opaque surface of its cel size times its cel grid. Construct with the catalogue
// text ("<assets>...</assets>"); the start-up pass and the loading pass run.
class TestImages {
public:
    struct Size {
        int width;
        int height;
    };

    TestImages(std::map<std::string, Size> sizes, const std::string& assetsXml) : sizes_(std::move(sizes))
    {
        ReleaseAllAssets();
        AssetServices services;
        services.loadImage = [this](const ImageDecl& decl) -> std::unique_ptr<ImageSurface> {
            auto found = sizes_.find(decl.declaredName);
            if (found == sizes_.end() || failing.count(decl.declaredName) != 0)
                return nullptr;
            // Opaque, so that the mouse finds buttons made of it.
            const int width = found->second.width * decl.columns;
            const int height = found->second.height * decl.rows;
            const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF808080u);
            auto surface = std::make_unique<ImageSurface>();
            surface->SetPixels(false, pixels.data(), width, height);
            surface->columns = decl.columns;
            surface->rows = decl.rows;
            loads += 1;
            return surface;
        };
        SetAssetServices(std::move(services));
        Assets startup(true, assetsXml, "assets.xml");
        Assets loading(false, assetsXml, "assets.xml");
    }
    ~TestImages()
    {
        ReleaseAllAssets();
        SetAssetServices({});
    }

    std::set<std::string> failing;  // names whose files "do not load"
    std::atomic<int> loads{0};

private:
    std::map<std::string, Size> sizes_;
};

// puzzleCounts[mode] lists the puzzles of each set of "puzzles.xml" (named
// "m<mode>s<set>p<puzzle>"); listedSets[mode] is how many "sets.xml" lists
// (named "set<mode><set, two digits>").
inline PuzzleCatalogue MakeCatalogue(const std::vector<std::vector<int>>& puzzleCounts,
                                     const std::vector<int>& listedSets, int size = 5)
{
    PuzzleCatalogue catalogue;
    for (int mode = 0; mode < 2; ++mode) {
        for (std::size_t set = 0; set < puzzleCounts[mode].size(); ++set) {
            std::vector<PuzzleInfo> puzzles(static_cast<std::size_t>(puzzleCounts[mode][set]));
            for (std::size_t i = 0; i < puzzles.size(); ++i) {
                puzzles[i].name = "m" + std::to_string(mode) + "s" + std::to_string(set) + "p" + std::to_string(i);
                puzzles[i].solution.assign(size, std::vector<int>(size, 1));
                puzzles[i].picture.assign(size, std::vector<int>(size, 0));
            }
            catalogue.puzzleSets[mode].push_back(std::move(puzzles));
        }
        for (int set = 0; set < listedSets[mode]; ++set) {
            SetInfo info;
            info.name = "set" + std::to_string(mode) + (set < 10 ? "0" : "") + std::to_string(set);
            catalogue.sets[mode].push_back(info);
        }
    }
    return catalogue;
}

}  // namespace tilvora::test
