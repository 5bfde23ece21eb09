// The game's application object in its real window on a private Xvfb server,
// driven by real X input through xdotool: a fresh data folder per test
// (XDG_DATA_HOME in a temporary folder), the loop run until a condition
// holds, clicks and strokes at game points, the script objects of the screen
// found by their ids, and pictures of the screen written to
// e2e-screens/<test> in the build folder for people to look at.
#pragma once

#include "XSession.h"

#include "app/MyGameApp.h"
#include "platform/FileSystem.h"
#include "platform/WindowSystem.h"
#include "puzzle/PlayTileGrid.h"
#include "script/DynamicWidget.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace tilvora::test {

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x_.ok())
            GTEST_SKIP() << "Xvfb could not be started";
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvora-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
        savedDirectory_ = CurrentDirectory();
        ::setenv("XDG_DATA_HOME", (temp_ + "/data").c_str(), 1);
        dataFolder_ = temp_ + "/data/Brimko/Tilvora 6/";
        std::filesystem::create_directories(temp_ + "/game");
    }

    void TearDown() override
    {
        if (app_ && !app_->quitting)
            app_->Quit();
        app_.reset();
        ChangeDirectory(savedDirectory_);
        std::error_code ignored;
        if (!temp_.empty())
            std::filesystem::remove_all(temp_, ignored);
    }

    // The game's settings before it starts, e.g. R"(windowed="1" sfx="0")".
    void WriteSettings(const std::string& attributes)
    {
        std::filesystem::create_directories(dataFolder_);
        std::ofstream(dataFolder_ + "settings.xml") << "<settings " << attributes << "/>\n";
    }

    // A file of the data folder as it is now (empty when there is none).
    std::string ReadDataFile(const std::string& name) const
    {
        std::ifstream in(dataFolder_ + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The game installed in a folder of its own, next to the shipped
    // main.pak when asked; the executable's path.
    std::string InstallGame(bool withData)
    {
        if (withData)
            std::filesystem::create_symlink(std::string(TILVORA_BINARY_DIR) + "/main.pak", temp_ + "/game/main.pak");
        return temp_ + "/game/tilvora6";
    }

    // Creates the application and opens its window; `configure` may change
    // its switches (loading thread, opening screens) before Init.
    void StartApp(const std::string& executablePath, const std::function<void(MyGameApp&)>& configure = {})
    {
        AppPlatform platform;
        platform.executablePath = executablePath;
        platform.commandLine = executablePath;
        platform.exitProcess = [this](int code) { exitCodes_.push_back(code); };
        app_ = std::make_unique<MyGameApp>(std::move(platform));
        if (configure)
            configure(*app_);
        app_->Init();
        ASSERT_TRUE(exitCodes_.empty());
        ASSERT_NE(app_->GetDisplay(), nullptr);
        app_->BeginRun();
    }

    // Runs the loop until done() or limitMs of wall time passed (or the
    // game quits); whether done() holds.
    bool Pump(const std::function<bool()>& done, int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            if (app_->quitting)
                break;
            app_->Step(nullptr);
        }
        return done();
    }

    // The loop runs for that long (what just changed is handled and drawn).
    void Wait(int ms)
    {
        Pump([] { return false; }, ms);
    }

    // xdotool to completion, then the loop runs until its events are handled.
    void Xdo(std::vector<std::string> arguments, int settleMs = 150)
    {
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(XSession::Run(arguments), 0) << arguments[1];
        Wait(settleMs);
    }

    // A point of the window's client area in X screen coordinates.
    std::vector<std::string> ScreenPoint(float clientX, float clientY)
    {
        int wx = 0, wy = 0;
        app_->GetWindowSystem().GetWindowPosition(wx, wy);
        return {std::to_string(wx + static_cast<int>(clientX)), std::to_string(wy + static_cast<int>(clientY))};
    }

    // The pointer to a client point (a windowed game shows its screen 1:1).
    void MoveTo(float clientX, float clientY)
    {
        std::vector<std::string> command = {"mousemove"};
        for (const std::string& part : ScreenPoint(clientX, clientY))
            command.push_back(part);
        Xdo(command);
    }

    void ClickAt(float clientX, float clientY)
    {
        MoveTo(clientX, clientY);
        Xdo({"click", "1"});
    }

    // Press at `from`, move to `to`, release there, with that button.
    void Stroke(float fromX, float fromY, float toX, float toY, int button)
    {
        MoveTo(fromX, fromY);
        Xdo({"mousedown", std::to_string(button)});
        MoveTo(toX, toY);
        Xdo({"mouseup", std::to_string(button)});
    }

    // A click in the middle of a widget.
    void ClickWidget(const Widget& widget)
    {
        const WidgetRect at = widget.LocalToScreen(static_cast<float>(widget.GetWidth()) / 2.0f,
                                                   static_cast<float>(widget.GetHeight()) / 2.0f);
        ClickAt(at.x, at.y);
    }

    // The game's window for xdotool ("" when there is none).
    static std::string WindowId()
    {
        std::string out;
        XSession::Run({"xdotool", "search", "--name", "^Tilvora 6$"}, &out);
        return out.substr(0, out.find('\n'));
    }

    // The menu in front, as that class, or none.
    template <typename T>
    T* Current()
    {
        return dynamic_cast<T*>(app_->CurrentMenu());
    }

    // The shown menu of that class nearest the front, or none.
    template <typename T>
    T* Shown()
    {
        const std::vector<Menu*>& menus = CurrentMenuHost().ShownMenus();
        for (auto menu = menus.rbegin(); menu != menus.rend(); ++menu)
            if (auto* found = dynamic_cast<T*>(*menu))
                return found;
        return nullptr;
    }

    // The middle of a board's cell on the screen, from the board's own layout.
    static FPoint CellCentre(const PlayTileGrid& board, CellPos cell)
    {
        const int tile = board.TileSize();
        const WidgetRect at = board.LocalToScreen(static_cast<float>(cell.x * tile + tile / 2),
                                                  static_cast<float>(cell.y * tile + tile / 2));
        return {at.x, at.y};
    }

    // A stroke over a board from one cell to another with that button.
    void StrokeCells(const PlayTileGrid& board, CellPos from, CellPos to, int button)
    {
        const FPoint a = CellCentre(board, from);
        const FPoint b = CellCentre(board, to);
        Stroke(a.x, a.y, b.x, b.y, button);
    }

    // The visible, enabled script object of that id on the screen (or in
    // `within` when given), or none.
    DynamicWidget* Named(const std::string& name, const WidgetContainer* within = nullptr)
    {
        std::vector<const WidgetContainer*> pending = {within ? within : app_->GetWidgetManager()};
        while (!pending.empty()) {
            const WidgetContainer* container = pending.back();
            pending.pop_back();
            for (Widget* child : container->GetChildren()) {
                if (auto* dynamic = dynamic_cast<DynamicWidget*>(child);
                    dynamic && dynamic->name == name && dynamic->IsVisible() && !dynamic->IsDisabled())
                    return dynamic;
                pending.push_back(child);
            }
        }
        return nullptr;
    }

    // Waits for the widget find() answers to come and settle (its entrance
    // played: it stays enabled in one place for a while), then clicks it;
    // with a picture of the screen just before when `shot` names one.
    void ClickWhenSettled(const std::function<Widget*()>& find, const std::string& what,
                          const std::string& shot = std::string(), int limitMs = 15000)
    {
        WidgetRect last{-1.0f, -1.0f, 0.0f, 0.0f};
        auto still = std::chrono::steady_clock::now();
        const bool settled = Pump([&] {
            Widget* widget = find();
            const auto now = std::chrono::steady_clock::now();
            if (!widget || widget->IsDisabled() || !widget->IsVisible()) {
                last = {-1.0f, -1.0f, 0.0f, 0.0f};
                still = now;
                return false;
            }
            const WidgetRect at = widget->LocalToScreen(0.0f, 0.0f);
            if (at.x != last.x || at.y != last.y) {
                last = at;
                still = now;
            }
            return now - still > std::chrono::milliseconds(600);
        }, limitMs);
        ASSERT_TRUE(settled) << what << " did not come to rest";
        if (!shot.empty()) {
            Shot(shot);
            ASSERT_NE(find(), nullptr) << what << " went";
        }
        ClickWidget(*find());
    }

    // Clicks the widget find() answers once it has settled and waits for
    // the screen to react. On a loaded machine a screen may still be coming
    // in and let a click pass, so a click without effect is made once more;
    // when that does nothing either, says what lies under the click.
    void ClickAndExpect(const std::function<Widget*()>& find, const std::function<bool()>& reacted,
                        const std::string& what, const std::string& shot = std::string())
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            ClickWhenSettled(find, what, attempt == 0 ? shot : std::string());
            if (HasFatalFailure() || Pump(reacted, 10000))
                return;
        }
        FAIL() << what << " was clicked without effect; under the pointer:" << WidgetsUnder(find())
               << "\nshown menus: " << ShownMenuNames();
    }

    // The visible widgets under the middle of a widget, parents before
    // their children, for messages.
    std::string WidgetsUnder(const Widget* widget)
    {
        if (!widget)
            return " (the widget went)";
        const WidgetRect at = widget->LocalToScreen(static_cast<float>(widget->GetWidth()) / 2.0f,
                                                    static_cast<float>(widget->GetHeight()) / 2.0f);
        std::string lines;
        std::vector<std::pair<const WidgetContainer*, int>> pending = {{app_->GetWidgetManager(), 0}};
        while (!pending.empty()) {
            const auto [container, depth] = pending.back();
            pending.pop_back();
            for (Widget* child : container->GetChildren()) {
                const WidgetRect local = child->ScreenToLocal(at.x, at.y);
                if (!child->IsVisible() || local.x < 0 || local.y < 0 || local.x >= child->GetWidth() ||
                    local.y >= child->GetHeight())
                    continue;
                lines += "\n" + std::string(static_cast<std::size_t>(depth) * 2, ' ') + typeid(*child).name() +
                         (child->IsDisabled() ? " disabled" : "") + (child->mouseVisible ? "" : " (no mouse)") +
                         (child == widget ? " <- the one clicked" : "");
                pending.push_back({child, depth + 1});
            }
        }
        return lines;
    }

    // The classes of the shown menus, back to front, for messages.
    static std::string ShownMenuNames()
    {
        std::string names;
        for (Menu* menu : CurrentMenuHost().ShownMenus())
            names += std::string(typeid(*menu).name()) + (menu->IsRemoveRequested() ? " (going) " : " ");
        return names;
    }

    // The script object of that id (in the menu within() answers when
    // given), clicked once it has settled.
    void ClickNamed(const std::string& name, const std::function<const WidgetContainer*()>& within = {},
                    const std::string& shot = std::string())
    {
        ClickWhenSettled([&]() -> Widget* {
            const WidgetContainer* scope = within ? within() : nullptr;
            if (within && !scope)
                return nullptr;
            return Named(name, scope);
        }, name, shot);
    }

    // A picture of the screen as it is, as <name>.png in the test's output
    // folder (made on the first picture).
    void Shot(const std::string& name)
    {
        if (shots_.empty()) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            shots_ = std::string(TILVORA_BINARY_DIR) + "/e2e-screens/" + test->name();
            std::error_code ignored;
            std::filesystem::remove_all(shots_, ignored);
            std::filesystem::create_directories(shots_);
        }
        Wait(150);  // what just changed is drawn
        const std::string written = app_->SaveScreenshot();
        ASSERT_FALSE(written.empty()) << name;
        std::filesystem::copy_file(written, shots_ + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    XSession x_;
    std::string temp_;
    std::string savedDirectory_;
    std::string dataFolder_;
    std::string shots_;
    std::vector<int> exitCodes_;
    std::unique_ptr<MyGameApp> app_;
};

}  // namespace tilvora::test
