// A busy menu: 40 buttons (the game's buttons, made by the menu's script
// with add-button: a picture, a caption in a system font, state scripts, and
// hover and leave scripts bound to them) and 200 script objects each running
// a script, updated and drawn on the null device, once still and once with
// the mouse moving from button to button. Goals: update + draw at most 1 ms
// of CPU per frame, and no heap allocation per update while hovering
// (counted by replacing the global operator new; "allocs/update" reports it).
#include "platform/null/NullGpuDevice.h"
#include "render/Assets.h"
#include "render/Fonts.h"
#include "render/GLInterface.h"
#include "render/Image.h"
#include "render/SysFont.h"
#include "script/AnimationLibrary.h"
#include "script/ButtonWidget.h"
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

class BenchApplication : public WidgetApplication {
public:
    void DeleteWidgetLater(Widget* widget) override { pending.push_back(widget); }
    bool IsGamePaused() const override { return false; }
    int GetCursorKind() const override { return 0; }
    void SetCursorKind(int) override {}
    std::vector<Widget*> pending;
};

std::unique_ptr<ImageSurface> solidImage(int width, int height, std::uint32_t argb)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, argb);
    auto image = std::make_unique<ImageSurface>();
    image->SetPixels(false, pixels.data(), width, height);
    return image;
}

// The menu's script makes the buttons; objects count and pulse; buttons
// grow while the mouse is over them (their state scripts) and their bound
// hover and leave scripts set a variable.
void readLibrary()
{
    ClearAnimations();
    std::string menu = R"x(<animation name="menu">)x";
    for (int i = 0; i < kButtons; ++i)
        menu += "<add-button id=\"button" + std::to_string(i) + "\" type=\"bench_button\" text=\"Button " +
                std::to_string(i) + "\" lookup=\"false\" font=\"bench\" x=\"" + std::to_string(20 + (i % 8) * 120) +
                "\" y=\"" + std::to_string(40 + (i / 8) * 60) + "\" hover=\"hover\" leave=\"leave\" action=\"go\"/>";
    menu += "<persist/></animation>";
    AnimationStats reader;
    reader.LoadBuffer(R"x(<animations>
        <animation name="object"><define t="0"/>
          <loop><assign name="literal(t)" value="t+1"/><pause time="1"/></loop></animation>
        <animation name="hover"><define lit="1"/></animation>
        <animation name="leave"><define lit="0"/></animation>
        <animation name="button_hover"><set property="scale_x, scale_y" value="1.05"/></animation>
        <animation name="button_leave"><set property="scale_x, scale_y" value="1"/></animation>)x" +
                          menu + "</animations>",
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
        objectImage = solidImage(16, 16, 0xFFE0A040);
        AssetServices services;
        services.loadImage = [](const ImageDecl& decl) {
            auto image = solidImage(100, 30, 0xFF3060A0);
            image->name = decl.name;
            return image;
        };
        SetAssetServices(std::move(services));
        Assets catalogue(false, R"(<assets><game><image path="i" name="bench_button"/></game></assets>)", "bench");
        SetFont("bench", std::make_unique<SysFont>("Arial Unicode MS", 10.0f, false, false, false));
        menu = new InterpreterMenu("menu");
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new AnimationWidget("object", static_cast<float>((i * 37) % 1000),
                                               static_cast<float>(400 + (i * 13) % 360), false);
            object->SetImage(objectImage.get());
            menu->AddObject(object, "object" + std::to_string(i));
        }
        host.ShowMenu(menu);
        pointer = manager.GetMousePointer(1, 1);
        frame();  // the menu's script makes the buttons
        for (int i = 0; i < kButtons; ++i)
            if (auto* button = dynamic_cast<ButtonWidget*>(menu->FindObjectByName("button" + std::to_string(i))))
                buttons.push_back(button);
    }
    ~Scene()
    {
        manager.RemoveAllWidgets();
        for (Widget* widget : application.pending)
            delete widget;
        SetMenuHost(nullptr);
        SetWidgetApplication(nullptr);
        ClearAnimations();
        DestroyFonts();
        ReleaseAllAssets();
        SetAssetServices({});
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
        const ButtonWidget* button = buttons[static_cast<std::size_t>(next++ % buttons.size())];
        manager.MouseMove(pointer, static_cast<int>(button->GetX()) + 10, static_cast<int>(button->GetY()) + 10);
    }

    BenchApplication application;
    MenuHost host;
    GLInterface display;
    WidgetManager manager;
    std::unique_ptr<ImageSurface> objectImage;
    Menu* menu = nullptr;
    std::vector<ButtonWidget*> buttons;
    PointerState* pointer = nullptr;
    int next = 0;
};

void BM_MenuUpdateAndDraw(benchmark::State& state)
{
    Scene scene;
    if (scene.buttons.size() != kButtons) {
        state.SkipWithError("the menu's script did not make its buttons");
        return;
    }
    for (int i = 0; i < 3; ++i)
        scene.frame();
    for (auto _ : state)
        scene.frame();
}
BENCHMARK(BM_MenuUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_MenuHoverUpdateAndDraw(benchmark::State& state)
{
    Scene scene;
    if (scene.buttons.size() != kButtons) {
        state.SkipWithError("the menu's script did not make its buttons");
        return;
    }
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
