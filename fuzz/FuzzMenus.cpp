// Fuzz target for the menus: any text read as an animation library, its
// first script played in a menu with a dialog over it that plays the second,
// pop-up intros and outros from the library, and clicks at places taken from
// the input for a few hundred updates; the menus close themselves or are
// closed half-way.
#include "FuzzSupport.h"

#include "script/AnimationLibrary.h"
#include "script/Constants.h"
#include "script/DialogMenu.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

class FuzzApplication : public QueuedWidgetApplication {
public:
    void DeleteWidgetLater(Widget* widget) override
    {
        for (Widget* queued : pending)
            if (queued == widget)
                __builtin_trap();  // a widget queued twice would be deleted twice
        QueuedWidgetApplication::DeleteWidgetLater(widget);
    }
};

// Closes the dialog (or the menu) when the script asks, as a game screen does.
class FuzzMenu : public InterpreterMenu {
public:
    using InterpreterMenu::InterpreterMenu;
    void DoAction(const std::string& action, const std::string& parameter, int object) override
    {
        if (action == "remove")
            Remove();
        else
            InterpreterMenu::DoAction(action, parameter, object);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ScriptHost host;
    fuzz::QuietMessages();
    SetScriptHost(&host);
    ClearAnimations();
    SetConstant("dialog_fade_time", ScriptValue(5));
    const std::string text(reinterpret_cast<const char*>(data), size);
    AnimationStats reader;
    reader.LoadBuffer(text, "fuzz.xml");
    const std::vector<std::string> names = fuzz::ScriptNamesIn(text, 2);

    FuzzApplication application;
    SetWidgetApplication(&application);
    MenuHost menus;
    SetMenuHost(&menus);
    {
        WidgetManager manager(&application);
        manager.Resize(1024, 768);
        auto* backdrop = new fuzz::Backdrop();
        manager.AddWidget(backdrop);
        menus.menuParent = backdrop;
        auto* menu = new FuzzMenu(names[0]);
        menus.ShowMenu(menu);
        bool dialogShown = false;
        for (int update = 0; update < 300; ++update) {
            const std::uint8_t byte = size ? data[update % size] : 0;
            if (update == 20 && !dialogShown && menus.CurrentMenu() == menu) {
                auto* dialog = new ConfirmMenu("t", "x", "ok", "cancel", menu);
                dialog->PlayAnimation(names[1]);
                menus.ShowMenu(dialog);
                dialogShown = true;
            }
            if (byte % 7 == 3) {
                const int atX = (byte * 13) % 1024;
                const int atY = (byte * 29) % 768;
                if (PointerState* pointer = manager.GetMousePointer(atX, atY)) {
                    manager.MouseDown(pointer, 1, atX, atY);
                    manager.MouseUp(pointer, atX, atY, 1);
                }
            }
            if (update == 150 && byte % 2 == 0) {
                menus.PurgeClosedMenus();
                menus.CloseAllMenus();
            }
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
            application.Flush();
        }
        manager.RemoveAllWidgets();
        application.Flush();
    }
    SetMenuHost(nullptr);
    SetWidgetApplication(nullptr);
    ClearAnimations();
    ClearConstants();
    return 0;
}
