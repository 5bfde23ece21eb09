// Fuzz target for the script engine: any text read as an animation library
// file, then its first script played in a script-running widget of a widget
// manager for a few hundred updates, with a click now and then.
#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"
#include "files/FatalMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

class FuzzApplication : public WidgetApplication {
public:
    void DeleteWidgetLater(Widget* widget) override { pending.push_back(widget); }
    bool IsGamePaused() const override { return false; }
    int GetCursorKind() const override { return 0; }
    void SetCursorKind(int) override {}
    void Flush()
    {
        while (!pending.empty()) {
            std::vector<Widget*> due;
            due.swap(pending);
            for (Widget* widget : due)
                delete widget;
        }
    }
    std::vector<Widget*> pending;
};

class FuzzHost : public ScriptHost {
public:
    VariableTable* PlayerGlobals() override { return &globals; }
    int SoundId(const std::string& name) override { return name == "s" ? 1 : 0; }
    VariableTable globals;
};

// A plain widget behind everything, so that clicks find a pointer.
class Backdrop : public Widget {
public:
    Backdrop() { Resize(0, 0, 1024, 768); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzHost host;
    static bool quiet = [] {
        SetFatalMessageHandler([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    SetScriptHost(&host);
    host.globals.Clear();
    ClearAnimations();
    AnimationStats reader;
    reader.LoadBuffer(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml");

    // The first script in the order of the file is not kept; any stored one will do.
    std::string first;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t at = text.find("name=\"");
    if (at != std::string::npos) {
        const std::size_t end = text.find('"', at + 6);
        if (end != std::string::npos)
            first = text.substr(at + 6, end - at - 6);
    }

    FuzzApplication application;
    SetWidgetApplication(&application);
    {
        WidgetManager manager(&application);
        manager.Resize(1024, 768);
        auto* backdrop = new Backdrop();
        manager.AddWidget(backdrop);
        auto* widget = new AnimationWidget(0, 0, nullptr, 1.0f);
        widget->Resize(0, 0, 1024, 768);
        backdrop->AddWidget(widget);
        widget->PlayAnimation(first);
        for (int update = 0; update < 300; ++update) {
            if (update % 37 == 5) {
                PointerState* pointer = manager.GetMousePointer(512, 384);
                manager.MouseDown(pointer, 1, 512, 384);
                manager.MouseUp(pointer, 512, 384, 1);
            }
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
            application.Flush();
        }
        manager.RemoveAllWidgets();
        application.Flush();
    }
    SetWidgetApplication(nullptr);
    ClearAnimations();
    return 0;
}
