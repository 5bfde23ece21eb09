// A stage for script-run menus on the null device: a widget manager of the
// game's screen holding what a menu host shows, a script host and script
// audio that write to one event log, and that log's tick moved by each
// update.
#pragma once

#include "script/AnimationLibrary.h"
#include "script/AnimatorTestSupport.h"
#include "script/Constants.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>

namespace tilvora::test {

// Host and Audio are the logging ones of the test (Audio is made on the
// log); Menus is made on the log when it takes one.
template <typename Host, typename Audio, typename Menus = MenuHost>
struct MenuStage : ::testing::Test {
    MenuStage() : audio(log), menuHost(makeMenus(log))
    {
        manager.Resize(1024, 768);
        SetScriptHost(&host);
        SetScriptAudio(&audio);
        SetMenuHost(&menuHost);
        menuHost.menuParent = &manager;
        ClearAnimations();
    }
    ~MenuStage() override
    {
        TakeDown();
        SetMenuHost(nullptr);
        SetScriptAudio(nullptr);
        SetScriptHost(nullptr);
        ClearAnimations();
        ClearConstants();
    }

    // Every widget goes; a fixture calls it first when it takes down more
    // that the menus may use.
    void TakeDown()
    {
        manager.RemoveAllWidgets();
        app.Flush();
    }
    void Library(const std::string& xml)
    {
        AnimationStats reader;
        reader.LoadBuffer("<animations>" + xml + "</animations>", "test.xml");
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
            log.tick += 1;
        }
    }
    template <typename T>
    T* Show(T* menu)
    {
        menuHost.ShowMenu(menu);
        return menu;
    }
    bool Shown(const Menu* menu) const
    {
        const auto& menus = menuHost.ShownMenus();
        return std::find(menus.begin(), menus.end(), menu) != menus.end();
    }

    TestApplication app;
    WidgetManager manager{&app};
    EventLog log;
    Host host;
    Audio audio;
    Menus menuHost;

private:
    static Menus makeMenus(EventLog& log)
    {
        if constexpr (std::is_constructible_v<Menus, EventLog&>)
            return Menus(log);
        else
            return Menus();
    }
};

}  // namespace tilvora::test
