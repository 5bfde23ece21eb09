// The set loading screen.
#include "screens/SetLoadingMenu.h"

#include "platform/CrashSignals.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Color.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "screens/ScreenFlow.h"
#include "screens/ScreenTransition.h"
#include "script/DynamicWidget.h"
#include "script/MenuHost.h"

namespace tilvora {

SetLoadingMenu::SetLoadingMenu(int puzzle) : InterpreterMenu("set_loading_menu"), puzzle_(puzzle)
{
    wantsTransition = true;
    listener = this;
    picture_.reset(CurrentMenuHost().CaptureScreen());
    if (picture_)
        AddObject(new DynamicWidget(0.0f, 0.0f, picture_.get(), 1.0f), "screenshot");
}

SetLoadingMenu::~SetLoadingMenu()
{
    cancel_ = true;
    WaitForLoading();
    // The picture's object goes with the script's objects before the picture.
    Clear(true);
    RemoveAllWidgets();
}

Menu* SetLoadingMenu::GetTransition()
{
    return new ScreenTransition(this, "map_to_select_transition");
}

void SetLoadingMenu::AddedToManager(WidgetManager* newManager)
{
    if (!started_ && !IsBeingMoved()) {
        started_ = true;
        if (const PlayerState* player = CurrentPlayer()) {
            mode_ = player->currentMode;
            set_ = player->currentCountry;
        }
        // A set without a name would match every dynamic path: it asks for nothing.
        const SetInfo* info = GameCatalogue().GetSetInfo(mode_, set_);
        if (info && !info->name.empty())
            CollectDynamicAssets(info->name, request_);
        ScreenFlow* flow = &CurrentScreenFlow();
        loader_ = std::thread([this, flow] {
            PrepareThreadForCrashes();
            flow->SetThrottled(true);
            SwitchDynamicAssets(std::string(), request_, cancel_, std::string());
            flow->SetThrottled(false);
            loadingDone_ = true;
        });
    }
    InterpreterMenu::AddedToManager(newManager);
}

void SetLoadingMenu::WaitForLoading()
{
    if (loader_.joinable())
        loader_.join();
}

void SetLoadingMenu::RemovedFromManager(WidgetManager* oldManager)
{
    if (!IsBeingMoved()) {
        // Left before the set was in: what is loaded so far stays, and the
        // next switch finishes the job.
        if (!loadingDone_)
            cancel_ = true;
        WaitForLoading();
    }
    InterpreterMenu::RemovedFromManager(oldManager);
}

void SetLoadingMenu::Update()
{
    DynamicWidget::Update();
    if (opened_ || !loadingDone_ || !scriptDone_ || IsRemoveRequested())
        return;
    opened_ = true;
    WaitForLoading();
    if (puzzle_ < 0)
        CurrentScreenFlow().OpenPuzzleSelect(mode_, set_, -1, false);
    else
        CurrentScreenFlow().OpenPlayScreen(mode_, set_, puzzle_);
    Remove();
}

void SetLoadingMenu::DrawAll(ModalFlags& flags, Graphics& graphics)
{
    if (!scriptDone_) {
        InterpreterMenu::DrawAll(flags, graphics);
        return;
    }
    // The script ends covered in white; the screen stays so until it goes.
    Graphics white(graphics);
    white.SetColor(Color(255, 255, 255, 255));
    white.FillRect(0, 0, GetWidth(), GetHeight());
}

void SetLoadingMenu::AnimationSignal(int owner, const std::string& message)
{
    (void)owner;
    if (message == "intro_finished")
        scriptDone_ = true;
}

}  // namespace tilvora
