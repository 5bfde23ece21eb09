// Script-running widgets: a widget class joined with the interpreter, and
// AnimationWidget, the animated object that plays a named script.
#pragma once

#include "script/Animator.h"
#include "script/DynamicWidget.h"
#include "script/MenuHost.h"
#include "widgets/AnimationListener.h"
#include "widgets/WidgetManager.h"

#include <string>
#include <utility>

namespace tilvora {

// Base (a Widget that is an AnimationListener) with an Animator. The extra
// type parameters tell apart the owners that share a base class.
template <typename Base, typename A, typename B, typename C>
class Animation : public Base, public Animator {
public:
    template <typename... Args>
    explicit Animation(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        layer = this;
    }
    ~Animation() override
    {
        // Objects go while this widget is still whole.
        Clear(true);
        if (capturingClicks_ && Base::GetManager())
            Base::GetManager()->RemoveClickListener(&Dispatch());
    }

    // Animator slots supplied by the widget.
    bool IsAttached() const override { return Base::GetManager() != nullptr; }
    WidgetContainer* GetParent() const override { return Base::GetParent(); }
    int GetOwnerNumber() const override { return Base::GetId(); }

    // Widget.
    void AddedToParent(WidgetContainer* container) override
    {
        Base::AddedToParent(container);
        if (!listener)
            listener = dynamic_cast<AnimationListener*>(container);
    }
    void AddedToManager(WidgetManager* newManager) override
    {
        Base::AddedToManager(newManager);
        if (capturingClicks_)
            newManager->AddClickListener(&Dispatch());
        if (!Base::IsBeingMoved() && waitState == Running && !IsDone())
            Step(false);
    }
    void RemovedFromManager(WidgetManager* oldManager) override
    {
        if (capturingClicks_)
            oldManager->RemoveClickListener(&Dispatch());
        Base::RemovedFromManager(oldManager);
        if (Base::IsBeingMoved())
            return;
        StopSoundLoops();
        if (listener)
            listener->AnimationComplete(Base::GetId());
    }
    void UpdateF(double elapsedTicks) override
    {
        Base::UpdateF(elapsedTicks);
        Animator::Update(static_cast<float>(elapsedTicks));
    }
    // The menu the widget belongs to: the nearest script-running ancestor's.
    Widget* GetMenu() override
    {
        for (WidgetContainer* above = Base::GetParent(); above; above = above->GetParent())
            if (auto* scripts = dynamic_cast<Animator*>(above))
                return scripts->GetMenu();
        return nullptr;
    }
    // A child animation that completes is not passed on.
    void AnimationComplete(int owner) override
    {
        if (IsChildAnimation(owner))
            ChildAnimationComplete(owner);
        else
            Base::AnimationComplete(owner);
    }

protected:
    WidgetManager* ClickManager() const override { return Base::GetManager(); }
    Widget* ShowNoticeMenu(const std::string& noticeName) override { return ShowNoticeMenuOver(GetMenu(), noticeName); }
    bool SetMenuPauseWhenCovered(bool on) override { return tilvora::SetMenuPauseWhenCovered(GetMenu(), on); }
    Widget* OwnerWidget() override { return this; }
};

// The object made by `play` and `add` with `animation`, and the base of
// menus, buttons and overlays.
class AnimationWidget : public Animation<DynamicWidget, void*, void*, void*> {
public:
    // Plays the named script, which starts when the widget is attached; with
    // removeWhenDone it removes itself when its script finishes.
    AnimationWidget(const std::string& scriptName, float atX, float atY, bool removeWhenDone);
    // No script.
    AnimationWidget(float atX, float atY, Image* image, float opacity);

    void OnFinished() override;

    bool removeWhenDone = false;
};

}  // namespace tilvora
