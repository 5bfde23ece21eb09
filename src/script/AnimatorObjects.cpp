// The interpreter and its objects: registration, what "changing" and
// "running scripts" mean for an object, creating objects and child
// animations, and the commands aimed at one object or at the layer.
#include "script/Animator.h"

#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/DynamicWidget.h"
#include "script/CommandAttributes.h"
#include "script/ScriptEvaluator.h"
#include "widgets/WidgetManager.h"

#include <cmath>
#include <string_view>

namespace tilvora {

namespace {

// The widget flag each flag command owns.
struct FlagCommand {
    std::string_view name;
    int flag;
};
// treeCommand searches this table, so a new flag command needs only a row here.
constexpr FlagCommand flagCommands[] = {
    {"update", WidgetFlag::Update},
    {"allow-mouse", WidgetFlag::Mouse},
    {"batch", WidgetFlag::Batch},
    {"batch-by-depth", WidgetFlag::Layer},
    {"crossfade", WidgetFlag::Group},
};

void setFlag(int& flags, int flag, bool on)
{
    // Only the bits in `flag` change. Example in binary: 0101 with flag 0100 switched off gives
    // 0001, and switching it on again gives 0101.
    flags = on ? (flags | flag) : (flags & ~flag);
}

}  // namespace

// The cast gives null for a null pointer and for widgets of other kinds, so both count as not
// changing.
bool Animator::isChanging(Widget* object)
{
    const DynamicWidget* dynamic = dynamic_cast<const DynamicWidget*>(object);
    return dynamic && dynamic->IsChanging();
}

// A cast across to another base: it succeeds only when the widget is an Animator as well, and
// passes null through.
Animator* Animator::scriptsOf(Widget* object)
{
    return dynamic_cast<Animator*>(object);
}

void Animator::enter(Widget* object, const std::string& name, bool owned)
{
    if (!object)
        return;
    // The owner is known by name only: its own removal is no object's removal.
    if (object != OwnerWidget())
        object->AddRemovalListener(&dispatch_);
    if (DynamicWidget* dynamic = dynamic_cast<DynamicWidget*>(object)) {
        dynamic->name = name;
        // A button listener set by someone else is kept; this animator takes the role only when it
        // is free.
        if (!dynamic->buttonListener && object != OwnerWidget())
            dynamic->buttonListener = &dispatch_;
    }
    // A name already in use moves to the new object. The earlier object keeps its entry by number.
    objectsById_[name] = object;
    ObjectEntry& entry = objectsByNumber_[object->GetId()];
    // Entering the same object again can add ownership but never take it away: owned, then entered
    // with false, stays owned. If the number's entry held another object, the old ownership is not
    // inherited.
    entry.owned = entry.object == object ? (entry.owned || owned) : owned;
    entry.object = object;
    entry.name = name;
}

// Undoes the hooks set by enter, and clears the button listener only if it is still this
// animator's. The entries in the two maps are left for the caller to remove.
void Animator::release(Widget* object)
{
    object->RemoveRemovalListener(&dispatch_);
    DynamicWidget* dynamic = dynamic_cast<DynamicWidget*>(object);
    if (dynamic && dynamic->buttonListener == &dispatch_)
        dynamic->buttonListener = nullptr;
}

// `add` with an image (or none), optionally running a script. The text,
// counter and video forms of `add` belong to the object commands.
Animator::Flow Animator::addObject(const ScriptCommand& command)
{
    if (command.HasAttribute("textends") || command.HasAttribute("text") || command.HasAttribute("textbox") ||
        command.HasAttribute("template") || command.HasAttribute("video"))
        return Flow::Next;
    const float atX = GetReal(command, "x");
    const float atY = GetReal(command, "y");
    Image* image = GetString(command, "image").empty() ? nullptr : GetImage(command, "image");
    DynamicWidget* object = nullptr;
    if (command.HasAttribute("animation")) {
        auto* scripted = new AnimationWidget(GetString(command, "animation"), atX, atY, false);
        if (image)
            scripted->SetImage(image);
        object = scripted;
    } else {
        object = new DynamicWidget(atX, atY, image, 1.0f);
    }
    // The sign is dropped, so -0.5 gives an opacity of 0.5.
    object->opacity = std::fabs(GetReal(command, "opacity", 1.0f));
    if (command.HasAttribute("depth"))
        object->SetPriority(GetInt(command, "depth"));
    if (command.HasAttribute("z"))
        object->z = GetReal(command, "z");
    object->MarkGroupsDirty(~0);
    // Comes after the image is set because it needs the object's size. Example: x 400 and width
    // 100 give a left edge of 350 for "center" and 300 for "right". The position is read again as
    // whole numbers, so fractions are lost here; other words leave that edge where it is.
    if (command.HasAttribute("align") || command.HasAttribute("valign")) {
        int left = GetInt(command, "x");
        int top = GetInt(command, "y");
        const std::string align = GetString(command, "align");
        const std::string valign = GetString(command, "valign");
        if (align == "center")
            left -= object->GetWidth() / 2;
        else if (align == "right")
            left -= object->GetWidth();
        if (valign == "center")
            top -= object->GetHeight() / 2;
        else if (valign == "bottom")
            top -= object->GetHeight();
        object->Move(static_cast<float>(left), static_cast<float>(top));
    }
    AddObject(object, GetString(command, "id"));
    return Flow::Next;
}

// `play`: a child animation that removes itself when its script is done.
Animator::Flow Animator::playChild(const ScriptCommand& command)
{
    const std::string name = GetString(command, "animation");
    reportMissingScript(name, &command);
    // Checked before the child is created, so nothing has to be undone when the script is missing
    // or there is no layer to put it on.
    if (!HasAnimation(name) || !layer)
        return Flow::Next;
    auto* child = new AnimationWidget(name, GetReal(command, "x"), GetReal(command, "y"), true);
    if (command.HasAttribute("depth"))
        child->SetPriority(GetInt(command, "depth"));
    // Attributes that play does not use itself become variables of the child. They are evaluated
    // here, with the calling script's variables, before the child is placed.
    for (const auto& [key, text] : command.attributes) {
        if (key == "id" || key == "animation" || key == "x" || key == "y" || key == "depth" || key == "same_layer")
            continue;
        child->variables.Set(key, Evaluate(text, variables));
    }
    // The child shares the layer and learns the names of the objects registered so far, so its
    // script can address them. This is a snapshot: objects added here later are not passed on.
    if (GetBool(command, "same_layer")) {
        child->layer = layer;
        for (const auto& [objectName, object] : objectsById_)
            if (object != child)
                child->Register(object, objectName);
    }
    // Signals from the child go directly to the owner widget if it listens to animations;
    // otherwise the child has no listener.
    child->listener = dynamic_cast<AnimationListener*>(OwnerWidget());
    AddChildAnimation(child);
    // With an `id` the child is registered under that name, so later commands can reach it;
    // without one it is only placed on the layer.
    if (command.HasAttribute("id"))
        AddObject(child, GetString(command, "id"));
    else
        layer->AddWidget(child);
    return Flow::Next;
}

Animator::Flow Animator::objectCommand(const ScriptCommand& command, Widget* object)
{
    const std::string_view name = command.name;
    DynamicWidget* dynamic = dynamic_cast<DynamicWidget*>(object);
    // `stop` and `set-layer` are settled here first. Other names are offered to the object itself,
    // then to the tree commands, and are reported only if both refuse them.
    if (name == "stop") {
        if (dynamic)
            dynamic->StopAllChanges();
        return Flow::Next;
    }
    if (name == "set-layer") {
        // Commands without `id` that fall through to the layer act on this object from now on. A
        // script can use push-layer before and pop-layer after to get the old layer back.
        layer = object;
        return Flow::Next;
    }
    if (dynamic) {
        if (dynamic->HandleObjectCommand(CommandAttributes(command, variables)))
            return Flow::Next;
    }
    if (!treeCommand(command, object))
        reportProblem(ScriptProblem::UnknownCommand, command.name, command);
    return Flow::Next;
}

// The widget-tree commands shared by objects and the layer.
bool Animator::treeCommand(const ScriptCommand& command, WidgetContainer* target)
{
    const std::string_view name = command.name;
    if (name == "remove-children") {
        target->RemoveAllWidgets();
        return true;
    }
    for (const FlagCommand& entry : flagCommands) {
        if (name != entry.name)
            continue;
        // The two attributes work on separate masks. `enable` set to false only takes the bit out
        // of flagsAdd; it does not put it into flagsRemove.
        if (command.HasAttribute("enable"))
            setFlag(target->flagsAdd, entry.flag, GetBool(command, "enable"));
        if (command.HasAttribute("disable"))
            setFlag(target->flagsRemove, entry.flag, GetBool(command, "disable"));
        target->MarkDirty();
        return true;
    }
    // A layer may be a container that is not a widget. The commands below need a widget, so false
    // goes back and the caller reports the command.
    Widget* widget = dynamic_cast<Widget*>(target);
    if (!widget)
        return false;
    WidgetContainer* parent = widget->GetParent();
    if (name == "remove") {
        // The widget is not touched again after this, since removal may be the end of it.
        widget->RemoveSelf();
    } else if (name == "show" || name == "hide") {
        widget->SetVisible(name == "show");
    } else if (name == "enable" || name == "disable") {
        widget->SetDisabled(name == "disable");
    } else if (name == "set-depth") {
        widget->SetPriority(GetInt(command, "depth"));
    } else if (name == "bring-to-front") {
        // Without a parent there is no order to change, but the command still counts as handled.
        if (parent)
            parent->BringToFront(widget);
    } else if (name == "bring-to-back") {
        if (parent)
            parent->BringToBack(widget);
    } else if (name == "mouse-visible") {
        widget->mouseVisible = GetBool(command, "enable", true);
        // What lies under a pointer can change here without the pointer moving, so it has to be
        // worked out again.
        if (WidgetManager* manager = widget->GetManager())
            manager->RecomputeUnderPointers();
    } else {
        return false;
    }
    return true;
}

}  // namespace tilvora
