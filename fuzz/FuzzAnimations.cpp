// Fuzz target for the script engine: any text read as an animation library
// file, then its first script played in a script-running widget of a widget
// manager for a few hundred updates, with a click now and then.
#include "FuzzSupport.h"

#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

class FuzzHost : public ScriptHost {
public:
    VariableTable* PlayerGlobals() override { return &globals; }
    int SoundId(const std::string& name) override { return name == "s" ? 1 : 0; }
    VariableTable globals;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzHost host;
    fuzz::QuietMessages();
    SetScriptHost(&host);
    host.globals.Clear();
    ClearAnimations();
    const std::string text(reinterpret_cast<const char*>(data), size);
    AnimationStats reader;
    reader.LoadBuffer(text, "fuzz.xml");
    const std::string first = fuzz::ScriptNamesIn(text, 1)[0];

    QueuedWidgetApplication application;
    SetWidgetApplication(&application);
    {
        WidgetManager manager(&application);
        manager.Resize(1024, 768);
        auto* backdrop = new fuzz::Backdrop();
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
