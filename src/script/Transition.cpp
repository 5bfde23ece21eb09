// Screen transitions.
#include "script/Transition.h"

#include "render/Image.h"
#include "script/DynamicWidget.h"
#include "script/MenuHost.h"

namespace tilvora {

Transition::Transition(const std::string& scriptName, Menu* menu, bool pauseWhenCovered)
    : Menu(nullptr, false, false), menu_(menu)
{
    SetPriority(kPriority);
    overlayThreshold = kPriority;
    SetPauseWhenCovered(pauseWhenCovered);
    removeWhenDone = true;
    screenshot.reset(CurrentMenuHost().CaptureScreen());
    if (screenshot)
        AddObject(new DynamicWidget(0.0f, 0.0f, screenshot.get(), 1.0f), "screenshot");
    if (menu_)
        Register(menu_, "menu");
    PlayAnimation(scriptName);
}

Transition::~Transition()
{
    // The screenshot object goes with the other objects of the script before
    // the picture it shows.
    Clear(true);
    RemoveAllWidgets();
    if (menu_ && !menuShown_)
        delete menu_;
}

void Transition::AddedToManager(WidgetManager* newManager)
{
    const bool moved = IsBeingMoved();
    Menu::AddedToManager(newManager);
    if (moved || !menu_ || menuShown_ || !GetManager())
        return;
    // Shown after the transition, so that the new menu is the current one.
    menuShown_ = true;
    if (!CurrentMenuHost().AddMenu(menu_))
        menu_ = nullptr;
}

}  // namespace tilvora
