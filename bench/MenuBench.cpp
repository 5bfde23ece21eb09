// A busy menu: 40 buttons (objects the menu's script binds hover scripts
// to) and 200 script objects each running a script, updated and drawn on
// the null device, once still and once with the mouse moving from button to
// button. Goals: update + draw at most 1 ms of CPU per frame, and no heap
// allocation per update while hovering (counted by replacing the global
// operator new; "allocs/update" reports it).
#include "platform/null/NullGpuDevice.h"
#include "render/GLInterface.h"
#include "render/Image.h"
#include "script/AnimationLibrary.h"
#include "script/DynamicWidget.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using tilvora::bench::allocationCount;

using namespace tilvora;

namespace {

constexpr int kButtons = 40;
constexpr int kObjects = 200;

std::unique_ptr<ImageSurface> solidImage(int width, int height, std::uint32_t argb)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, argb);
    auto image = std::make_unique<ImageSurface>();
    image->SetPixels(false, pixels.data(), width, height);
    return image;
}

// Objects wander and pulse; buttons light up while the mouse is over them.
void readLibrary()
{
    ClearAnimations();
    AnimationStats reader;
    reader.LoadBuffer(R"x(<animations>
        <animation name="object"><define t="0"/>
          <loop><assign name="literal(t)" value="t+1"/><pause time="1"/></loop></animation>
        <animation name="hover"><define lit="1"/></animation>
        <animation name="leave"><define lit="0"/></animation>
        <animation name="menu"><persist/></animation>
      </animations>)x",
                      "bench.xml");
}

class Scene {
public:
    Scene() : display(1024, 768), manager(&application)
    {
        SetWidgetApplication(&application);
        SetMenuHost(&host);
        readLibrary();
        DisplayInfo info{1024, 768, 1024, 768, 60};
        display.Init(std::make_unique<NullGpuDevice>(), info, true, false);
        manager.Resize(1024, 768);
        manager.SetScreenImage(display.GetDrawBuffer());
        host.menuParent = &manager;
        buttonImage = solidImage(80, 24, 0xFF3060A0);
        objectImage = solidImage(16, 16, 0xFFE0A040);
        menu = new InterpreterMenu("menu");
        for (int i = 0; i < kButtons; ++i) {
            auto* button = new DynamicWidget(static_cast<float>(20 + (i % 8) * 120), static_cast<float>(40 + (i / 8) * 60),
                                             buttonImage.get());
            button->mouseVisible = true;
            menu->AddObject(button, "button" + std::to_string(i));
            ButtonBinding& binding = menu->buttons[button->GetId()];
            binding.button = button;
            binding.hoverScript = "hover";
            binding.leaveScript = "leave";
            buttons.push_back(button);
        }
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new AnimationWidget("object", static_cast<float>((i * 37) % 1000),
                                               static_cast<float>(400 + (i * 13) % 360), false);
            object->SetImage(objectImage.get());
            menu->AddObject(object, "object" + std::to_string(i));
        }
        host.ShowMenu(menu);
        pointer = manager.GetMousePointer(1, 1);
    }
    ~Scene()
    {
        manager.RemoveAllWidgets();
        application.Flush();
        SetMenuHost(nullptr);
        SetWidgetApplication(nullptr);
        ClearAnimations();
    }

    void frame()
    {
        manager.UpdateFrame();
        manager.UpdateFrameF(1.0);
        manager.MarkAllDirty();
        manager.DrawScreen();
    }
    // The mouse moves onto the next button (entering it, leaving the last).
    void hoverNext()
    {
        const DynamicWidget* button = buttons[static_cast<std::size_t>(next++ % kButtons)];
        manager.MouseMove(pointer, static_cast<int>(button->GetX()) + 10, static_cast<int>(button->GetY()) + 10);
    }

    QueuedWidgetApplication application;
    MenuHost host;
    GLInterface display;
    WidgetManager manager;
    std::unique_ptr<ImageSurface> buttonImage;
    std::unique_ptr<ImageSurface> objectImage;
    Menu* menu = nullptr;
    std::vector<DynamicWidget*> buttons;
    PointerState* pointer = nullptr;
    int next = 0;
};

void BM_MenuUpdateAndDraw(benchmark::State& state)
{
    Scene scene;
    for (int i = 0; i < 3; ++i)
        scene.frame();
    for (auto _ : state)
        scene.frame();
}
BENCHMARK(BM_MenuUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_MenuHoverUpdateAndDraw(benchmark::State& state)
{
    Scene scene;
    // One round over every button first: whatever is made once is made.
    for (int i = 0; i < 2 * kButtons; ++i) {
        scene.hoverNext();
        scene.frame();
    }
    long long allocations = 0;
    long long moveAllocations = 0;
    for (auto _ : state) {
        const long long beforeMove = allocationCount.load();
        scene.hoverNext();
        const long long before = allocationCount.load();
        moveAllocations += before - beforeMove;
        scene.manager.UpdateFrame();
        scene.manager.UpdateFrameF(1.0);
        allocations += allocationCount.load() - before;
        scene.manager.MarkAllDirty();
        scene.manager.DrawScreen();
    }
    state.counters["allocs/update"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // The mouse move itself: the widget search and the hover and leave scripts.
    state.counters["allocs/move"] =
        benchmark::Counter(static_cast<double>(moveAllocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MenuHoverUpdateAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
