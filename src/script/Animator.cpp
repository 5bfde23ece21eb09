// The interpreter's state machine: playing, queueing, stepping, advancing
// through the command tree, waiting and the notices that end waits.
#include "script/Animator.h"

#include "render/Assets.h"
#include "render/Fonts.h"
#include "script/AnimationLibrary.h"
#include "script/CommandAttributes.h"
#include "script/ScriptAudio.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptHost.h"
#include "widgets/AnimationListener.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <cstdio>

namespace tilvora {

namespace {

// Walks a tree of script commands, with a position made of the current list, an index and a stack
// of return frames. Step is the engine: it moves on with Advance, checks the command's conditions,
// then offers it to the owner's hook, the host and the built-in commands in that order, until one
// waits. The position stays on a waiting command, and Update or a notice ends the wait with
// Step(true), which moves past it. Playing another script raises the generation, which tells a
// Step still on the C++ stack to leave.
const std::vector<ScriptCommand> noCommands;

// For the reads that evaluate nothing.
VariableTable& noVariables()
{
    static VariableTable table;
    return table;
}

}  // namespace

// ---- Dispatch ----------------------------------------------------------------

void AnimatorDispatch::WidgetRemoved(int id)
{
    owner_.OnObjectRemoved(id);
}

void AnimatorDispatch::BeforePress(int, int, int)
{
    // Remembers that this listener saw the press begin. If capture starts while a press is being
    // handled, the AfterPress of that press finds no note and is ignored, so it can't end the new
    // wait.
    pressNoted_ = true;
}

void AnimatorDispatch::AfterPress(int, int, int)
{
    if (!pressNoted_)
        return;
    // Cleared before OnClick, because the resumed script may start capturing again and must then
    // wait for a whole new press.
    pressNoted_ = false;
    if (owner_.IsCapturingClicks())
        owner_.OnClick();
}

void AnimatorDispatch::ButtonPressed(int id)
{
    owner_.OnButtonPress(id);
}

void AnimatorDispatch::ButtonDepressed(int id)
{
    owner_.OnButtonDepress(id);
}

void AnimatorDispatch::ButtonEntered(int id)
{
    owner_.OnButtonEnter(id);
}

void AnimatorDispatch::ButtonLeft(int id)
{
    owner_.OnButtonLeave(id);
}

// ---- Life ----------------------------------------------------------------------

Animator::Animator() : list_(&noCommands), dispatch_(*this) {}

// The owning class is already destroyed when this body runs, so the virtual calls made from here
// reach Animator's own versions, not the overrides.
Animator::~Animator()
{
    // The objects it made go with it; objects it only knows of forget it.
    Clear(true);
    // What Clear leaves in the map are objects made elsewhere. They outlive this animator, so the
    // dispatcher, which is a member of it, has to be unhooked from them.
    for (auto& [number, entry] : objectsByNumber_)
        release(entry.object);
    objectsByNumber_.clear();
    if (noticeMenu)
        noticeMenu->RemoveRemovalListener(&dispatch_);
}

// Frames, loop records and list_ are raw pointers into a script's commands; the shared pointers
// collected here keep those commands alive. Each script is entered once, so a script that keeps
// calling itself doesn't make the list grow.
void Animator::hold(const ScriptRef& script)
{
    for (const ScriptRef& held : held_)
        if (held == script)
            return;
    held_.push_back(script);
}

void Animator::releaseHeld()
{
    // Commands of the running step may still be in use further up the C++
    // stack, so scripts are let go only between steps.
    if (stepDepth_ > 0)
        return;
    held_.clear();
    // The current script stays held because Halt points list_ at its commands.
    if (current_)
        held_.push_back(current_);
}

// ---- Playing -----------------------------------------------------------------------

void Animator::PlayAnimation(ScriptRef script)
{
    // Halt comes first so that no frame or loop record still points into a script that releaseHeld
    // may let go.
    Halt();
    // A Step further up the stack compares this number with the one it started with. On a
    // difference it leaves without touching the position, which by then belongs to the new script.
    generation += 1;
    current_ = script ? std::move(script) : FindAnimation(std::string());
    releaseHeld();
    hold(current_);
    list_ = &current_->commands;
    index_ = 0;
    if (list_->empty())
        OnEmptyScript();
    else if (IsAttached())
        Step(false);
}

void Animator::PlayAnimation(const std::string& name)
{
    // Reported before the switch, while CurrentCommand still gives the old position.
    reportMissingScript(name, CurrentCommand());
    PlayAnimation(FindAnimation(name));
}

void Animator::QueueAnimation(ScriptRef script)
{
    if (!script)
        return;
    // Has to be read before the frame is inserted, since IsDone is false while the call stack
    // holds a frame.
    const bool wasIdle = IsDone();
    hold(script);
    // The bottom of the stack is popped last, so the queued script runs after the current script
    // and its calls. Scripts queued one after another run in the order they were queued.
    callStack_.insert(callStack_.begin(), Frame{&script->commands, 0});
    // The new bottom frame lifts all frames above it by one, so the recorded loop depths must
    // follow. A loop recorded at depth 2 ends its pass at depth 3 from now on.
    for (LoopRecord& loop : loops_)
        loop.depth += 1;
    if (!wasIdle)
        return;
    waitState = Running;
    if (script->commands.empty()) {
        // With nothing to run, the frame and the depth shift are taken back, so the animator is
        // idle again when OnEmptyScript is called.
        callStack_.erase(callStack_.begin());
        for (LoopRecord& loop : loops_)
            loop.depth -= 1;
        OnEmptyScript();
    } else if (IsAttached()) {
        // The idle position is past the end of its list, so Advance pops the new frame and lands
        // on the script's first command.
        Step(true);
    }
}

void Animator::QueueAnimation(const std::string& name)
{
    reportMissingScript(name, CurrentCommand());
    QueueAnimation(FindAnimation(name));
}

void Animator::PlayOrQueue(ScriptRef script)
{
    // A persisting script counts as finished but still stands on its command, and no update would
    // move it on. Halt drops it, so the queued script starts now instead of waiting behind it.
    if (IsFinished())
        Halt();
    QueueAnimation(std::move(script));
}

void Animator::PlayOrQueue(const std::string& name)
{
    reportMissingScript(name, CurrentCommand());
    PlayOrQueue(FindAnimation(name));
}

bool Animator::RestartIfCurrent(const std::string& name)
{
    if (!current_ || current_->name != name)
        return false;
    Restart();
    return true;
}

void Animator::Restart()
{
    // Variables survive a restart; only the objects the script made are cleared.
    Clear(false);
    PlayAnimation(current_);
}

void Animator::Clear(bool clearVariables)
{
    // The objects this script made are removed (each removal notice takes
    // one out of the maps); objects it only knows by name are forgotten.
    std::vector<Widget*> made;
    // Collected first, because the removal notices erase entries from the map this loop walks.
    for (const auto& [number, entry] : objectsByNumber_)
        if (entry.owned)
            made.push_back(entry.object);
    for (Widget* object : made) {
        const int number = object->GetId();
        if (object->GetParent()) {
            object->RemoveSelf();
        }
        // A number still in the map means that no removal notice arrived for it. The object is
        // unhooked and forgotten here, and deleted only if no parent holds it.
        if (objectsByNumber_.count(number)) {
            // Not in the tree (never added, or kept by its parent): ours to delete.
            release(object);
            forgetObject(number);
            if (!object->GetParent())
                delete object;
        }
    }
    for (auto it = objectsById_.begin(); it != objectsById_.end();) {
        const auto entry = objectsByNumber_.find(it->second->GetId());
        if (entry == objectsByNumber_.end() || !entry->second.owned)
            ++it;
        else
            it = objectsById_.erase(it);
    }
    if (clearVariables)
        variables.Clear();
}

// Unlike Halt alone, this also tells the owner through OnFinished.
void Animator::Stop()
{
    Halt();
    OnFinished();
}

void Animator::Halt()
{
    waitState = Running;
    // list_ is never null: with no script it points at the shared empty list. An index equal to
    // the size, together with an empty call stack, is what IsDone takes as the end.
    list_ = current_ ? &current_->commands : &noCommands;
    index_ = list_->size();
    callStack_.clear();
    // Loop records are matched by call depth, so they mean nothing once the stack is emptied.
    loops_.clear();
    if (capturingClicks_)
        CaptureClicks(false);
}

bool Animator::IsFinished() const
{
    // A timed wait of exactly 0 is persist: it never counts down, so it is finished although its
    // command is still current.
    if (waitState == Timed && waitTime == 0.0f)
        return true;
    return waitState == Running && IsDone();
}

// ---- Stepping ----------------------------------------------------------------------

void Animator::descend()
{
    if (index_ >= list_->size())
        return;
    const ScriptCommand& command = (*list_)[index_];
    if (command.children.empty()) {
        index_ += 1;
        return;
    }
    // The frame stores the position after the parent. A command at index 3 with two children
    // pushes 4; once the child index reaches 2, Advance pops the frame and goes on at 4.
    callStack_.push_back(Frame{list_, index_ + 1});
    list_ = &command.children;
    index_ = 0;
}

void Animator::Advance(bool descendFirst)
{
    if (descendFirst)
        descend();
    // Repeats because a popped frame may itself stand at the end of its list, as when the last
    // child of a last child is done.
    while (!callStack_.empty() && index_ >= list_->size()) {
        const Frame frame = callStack_.back();
        callStack_.pop_back();
        list_ = frame.list;
        index_ = frame.index;
        // Returning to the depth at which the innermost loop started means its body has ended.
        // Child lists and calls inside the body return at greater depths and don't count as a
        // pass.
        if (loops_.empty() || loops_.back().depth != callStack_.size())
            continue;
        LoopRecord& loop = loops_.back();
        // A count of 3 becomes 2 after the first pass and 1 after the second; the third pass ends
        // here and drops the record, with the position already behind the loop command. A count of
        // 0 is never changed, so that loop is endless.
        if (loop.remaining == 1) {
            loops_.pop_back();
            continue;
        }
        if (loop.remaining > 1)
            loop.remaining -= 1;
        // Goes back to the loop command only to enter its children again; the command itself isn't
        // run a second time, so no new record is made.
        list_ = loop.list;
        index_ = loop.index;
        descend();
    }
}

bool Animator::conditionSkips(const ScriptCommand& command)
{
    // A condition counts only if its text is given. With both, the command runs only when `if` is
    // true and `unless` is false.
    if (!command.ifText.empty() && !Evaluate(command.ifText, variables).toBool())
        return true;
    return !command.unlessText.empty() && Evaluate(command.unlessText, variables).toBool();
}

void Animator::reportBudget()
{
    if (budgetReported_)
        return;
    budgetReported_ = true;
    std::fprintf(stderr, "Script '%s' ran %d commands in one update; it goes on at the next update\n",
                 current_ ? current_->name.c_str() : "", kStepBudget);
}

// Pass true to move past the command the position stands on, false when that command has yet to
// run: a new script, a call just entered, or a step resumed after its budget ran out.
void Animator::Step(bool advanceFirst)
{
    waitState = Running;
    const unsigned startGeneration = generation;
    // While this is above 0, releaseHeld keeps all scripts, so the command reference below stays
    // valid even if the command plays another script.
    stepDepth_ += 1;
    bool descendNext = advanceFirst;
    int budget = kStepBudget;
    for (;;) {
        Advance(descendNext);
        descendNext = true;
        if (IsDone()) {
            waitState = Running;
            // Lowered before OnFinished, so that a handler which plays the next script can let the
            // old ones go.
            stepDepth_ -= 1;
            OnFinished();
            return;
        }
        // Counts commands reached, including those their conditions skip. With 100000 allowed, the
        // count is 0 after the last of them, and the next command makes it -1 and stops the step
        // before it runs.
        if (--budget < 0) {
            // The command at index has not run yet; a timed wait shorter than
            // any update resumes without advancing past it.
            reportBudget();
            waitState = Timed;
            // Negative sets this apart from persist, which is 0, and from a real countdown, which
            // is above 0. Update resumes it with Step(false), so the pending command isn't lost.
            waitTime = -1.0f;
            break;
        }
        const ScriptCommand& command = (*list_)[index_];
        if (conditionSkips(command))
            continue;
        int answer = HandleCommand(command);
        // If the owner's hook replaced the script, this command belongs to the old one and isn't
        // offered to the host.
        if (answer == kNotHandled && generation == startGeneration)
            answer = CurrentScriptHost().HandleScriptCommand(command, *this);
        // Leaving here keeps the index on the command, so the Step(true) that ends the wait moves
        // past it.
        if (generation != startGeneration || answer == kHandledYield)
            break;
        if (answer == kHandledContinue)
            continue;
        const Flow flow = execute(command);
        if (generation != startGeneration || flow == Flow::EndStep)
            break;
        if (flow == Flow::SkipChildren) {
            // Steps over the command by hand, because the next Advance must not descend into its
            // children.
            index_ += 1;
            descendNext = false;
        } else if (flow == Flow::Entered) {
            // The command has already set the position to one that hasn't run yet, so Advance must
            // not move past it.
            descendNext = false;
        }
    }
    stepDepth_ -= 1;
}

void Animator::endWait()
{
    // Capture ends before the step, because the next commands may start a capture of their own
    // that has to stay on.
    if (capturingClicks_)
        CaptureClicks(false);
    Step(true);
}

void Animator::Update(float elapsedTicks)
{
    switch (waitState) {
    case Timed:
        if (waitTime < 0.0f) {
            // A step that used up its budget goes on with the command it stopped at.
            waitState = Running;
            Step(false);
            return;
        }
        [[fallthrough]];
    case WaitPress:
    case WaitDepress:
        // Only a time above 0 counts down. With 0, persist stays where it is, and a wait for a
        // press or release has no time limit.
        if (waitTime > 0.0f) {
            waitTime -= elapsedTicks;
            if (waitTime <= 0.0f)
                endWait();
        }
        return;
    case WaitChanging:
        if (!AnyObjectChanging())
            Step(true);
        return;
    case WaitObject:
        // A null object means it was removed while the animator was not attached; the wait ends at
        // this update instead.
        if (!waitObject_ || !isChanging(waitObject_))
            Step(true);
        return;
    case WaitAnimation: {
        Animator* scripts = waitObject_ ? scriptsOf(waitObject_) : nullptr;
        if (!scripts || scripts->IsDone())
            Step(true);
        return;
    }
    case WaitAnimations:
        // ChildAnimationComplete only lowers the count; this wait notices it at the next update.
        if (runningCount_ <= 0)
            Step(true);
        return;
    case WaitSound:
    case WaitVoice:
    case WaitMusic: {
        ScriptAudio& audio = CurrentScriptAudio();
        const bool playing = waitState == WaitSound   ? audio.IsSoundPlaying(waitSound_)
                             : waitState == WaitVoice ? audio.IsVoicePlaying(waitSound_)
                                                      : audio.IsMusicPlaying(waitSound_);
        if (playing)
            return;
        // The sound ended without a click that counted, so the variable is set to false; OnClick
        // sets it to true.
        if (!clickedVariable_.empty())
            variables.Set(clickedVariable_, ScriptValue(false));
        endWait();
        return;
    }
    case WaitClick:
        // With a time of 0 only a click ends this wait. When a time limit runs out, the variable
        // tells the script that no click came.
        if (waitTime > 0.0f) {
            waitTime -= elapsedTicks;
            if (waitTime <= 0.0f) {
                if (!clickedVariable_.empty())
                    variables.Set(clickedVariable_, ScriptValue(false));
                endWait();
            }
        }
        return;
    default:
        return;  // running, notice menu, or a state of the owning class
    }
}

// ---- Notices ---------------------------------------------------------------------

void Animator::OnClick()
{
    // One click ends the capture, whether it counts for the wait or not.
    CaptureClicks(false);
    const bool counts = waitState == WaitClick ||
                        ((waitState == WaitSound || waitState == WaitVoice || waitState == WaitMusic) && clickAllowed_);
    if (!counts)
        return;
    // Set before the step so that the commands which follow can already test it.
    if (!clickedVariable_.empty())
        variables.Set(clickedVariable_, ScriptValue(true));
    Step(true);
}

void Animator::forgetObject(int number)
{
    const auto entry = objectsByNumber_.find(number);
    if (entry == objectsByNumber_.end())
        return;
    // Searches by pointer, so every name that leads to the object goes. This must come before the
    // number entry is erased, because that entry supplies the pointer.
    for (auto it = objectsById_.begin(); it != objectsById_.end();) {
        if (it->second == entry->second.object)
            it = objectsById_.erase(it);
        else
            ++it;
    }
    release(entry->second.object);
    objectsByNumber_.erase(entry);
    buttons.erase(number);
}

void Animator::OnObjectRemoved(int number)
{
    if (noticeMenu && noticeMenu->GetId() == number) {
        // Cleared before the step, since the resumed script may show another notice menu.
        noticeMenu = nullptr;
        if (waitState != WaitNotice)
            return;
        // The pause setting is put back before the script goes on, so its next commands run with
        // the restored value.
        if (unpauseOnNotice)
            SetMenuPauseWhenCovered(savedPause);
        Step(true);
        return;
    }
    forgetObject(number);
    if (childAnimations_.count(number))
        ChildAnimationComplete(number);
    // Compared by number, so the removed object itself isn't touched.
    if ((waitState == WaitObject || waitState == WaitAnimation) && number == waitObjectNumber_) {
        // If the animator isn't attached, the null pointer lets Update end the wait later.
        waitObject_ = nullptr;
        if (IsAttached())
            Step(true);
    }
}

void Animator::OnButtonEnter(int number)
{
    const auto it = buttons.find(number);
    if (it == buttons.end() || it->second.hoverScript.empty())
        return;
    variables.Set("button_id", ScriptValue(NameOf(number)));
    PlayOrQueue(it->second.hoverScript);
}

void Animator::OnButtonLeave(int number)
{
    const auto it = buttons.find(number);
    if (it == buttons.end() || it->second.leaveScript.empty())
        return;
    variables.Set("button_id", ScriptValue(NameOf(number)));
    PlayOrQueue(it->second.leaveScript);
}

void Animator::OnButtonPress(int number)
{
    lastButton = number;
    // A script waiting for this very button takes the press, and the button's own binding isn't
    // activated.
    if (waitState == WaitPress && NameOf(number) == pressName_) {
        Step(true);
        return;
    }
    const auto it = buttons.find(number);
    if (it != buttons.end() && !it->second.onRelease) {
        // Works on a copy, because the script it starts may remove the button, which erases the
        // binding from the map.
        ButtonBinding binding = it->second;
        ActivateButton(binding);
    }
}

void Animator::OnButtonDepress(int number)
{
    lastButton = number;
    if (waitState == WaitDepress && NameOf(number) == pressName_) {
        Step(true);
        return;
    }
    // onRelease decides which of the two notices activates a binding, so one press and release
    // activates it at most once.
    const auto it = buttons.find(number);
    if (it != buttons.end() && it->second.onRelease) {
        ButtonBinding binding = it->second;
        ActivateButton(binding);
    }
}

void Animator::ActivateButton(ButtonBinding& binding)
{
    const int number = binding.button ? binding.button->GetId() : -1;
    variables.Set("button_id", ScriptValue(NameOf(number)));
    switch (binding.kind) {
    case 1:
        PlayAnimation(binding.target);
        break;
    case 2:
        reportMissingScript(binding.target, nullptr);
        // The return frame holds the position as it stands, without moving past it. If the script
        // was waiting on command 4, the called script runs first and then command 4 runs again, so
        // its wait starts anew. An idle animator returns to the end and is done.
        EnterCalledScript(FindAnimation(binding.target));
        Step(false);
        break;
    case 3:
        DoAction(binding.target, binding.parameter, binding.object);
        break;
    default:
        break;
    }
}

void Animator::EnterCalledScript(ScriptRef script)
{
    if (!script)
        return;
    hold(script);
    // The caller decides what happens on return: the saved index is the next command to run
    // afterwards.
    callStack_.push_back(Frame{list_, index_});
    list_ = &script->commands;
    index_ = 0;
}

int Animator::HandleCommand(const ScriptCommand&)
{
    return kNotHandled;
}

// Passes the action up through parents that are animators until one overrides this; with no such
// parent it is dropped.
void Animator::DoAction(const std::string& action, const std::string& parameter, int object)
{
    if (Animator* parent = dynamic_cast<Animator*>(GetParent()))
        parent->DoAction(action, parameter, object);
}

void Animator::CaptureClicks(bool on)
{
    // Repeated calls change nothing, so the dispatcher is added once and removed once.
    if (capturingClicks_ == on)
        return;
    capturingClicks_ = on;
    if (WidgetManager* manager = ClickManager()) {
        if (on)
            manager->AddClickListener(&dispatch_);
        else
            manager->RemoveClickListener(&dispatch_);
    }
}

bool Animator::AnyObjectChanging()
{
    // Looks at named objects only. Child animations are entered by number alone, so they don't
    // hold up this wait.
    for (const auto& [name, object] : objectsById_)
        if (isChanging(object))
            return true;
    return false;
}

// ---- Objects -------------------------------------------------------------------------

void Animator::Register(Widget* object, const std::string& name)
{
    // Entered as not owned, so Clear doesn't remove or delete the object.
    enter(object, name, false);
}

void Animator::AddObject(Widget* object, const std::string& name)
{
    // Entered as owned. Without a layer the object isn't put into the tree here; if it still has
    // no parent, Clear deletes it.
    enter(object, name, true);
    if (object && layer)
        layer->AddWidget(object);
}

Widget* Animator::FindObjectByName(std::string_view name) const
{
    const auto it = objectsById_.find(name);
    return it == objectsById_.end() ? nullptr : it->second;
}

std::string Animator::NameOf(int number) const
{
    const auto it = objectsByNumber_.find(number);
    return it == objectsByNumber_.end() ? std::string() : it->second.name;
}

void Animator::AddChildAnimation(Widget* child)
{
    // The insert fails for a child already known, which keeps runningCount_ equal to the size of
    // the set.
    if (!child || !childAnimations_.insert(child->GetId()).second)
        return;
    child->AddRemovalListener(&dispatch_);
    objectsByNumber_.emplace(child->GetId(), ObjectEntry{child, std::string(), true});
    runningCount_ += 1;
}

void Animator::ChildAnimationComplete(int number)
{
    // A child may be reported both when it finishes and when it is removed; only the first report
    // lowers the count. Its object entry stays after a finish, so Clear can still remove it.
    if (childAnimations_.erase(number) == 0)
        return;
    runningCount_ -= 1;
    if (waitState == WaitAnimation && number == waitObjectNumber_)
        Step(true);
}

void Animator::StopSoundLoops()
{
    ScriptAudio& audio = CurrentScriptAudio();
    // Each recorded start gets its own stop: a loop started three times is stopped three times.
    for (const auto& [id, count] : soundLoops_)
        for (int i = 0; i < count; ++i)
            audio.StopSoundLoop(id, 0.0);
    soundLoops_.clear();
}

std::vector<int> Animator::SoundLoopIds() const
{
    std::vector<int> ids;
    ids.reserve(soundLoops_.size());
    for (const auto& [id, count] : soundLoops_)
        ids.push_back(id);
    return ids;
}

// ---- Attributes ------------------------------------------------------------------------

bool Animator::HasAttribute(const ScriptCommand& command, std::string_view name)
{
    return command.HasAttribute(name);
}

const std::string& Animator::RawAttribute(const ScriptCommand& command, std::string_view name)
{
    // Raw text isn't evaluated, which lets this be static and use the shared empty table.
    return CommandAttributes(command, noVariables()).RawAttribute(name);
}

ScriptValue Animator::GetValue(const ScriptCommand& command, std::string_view name)
{
    return CommandAttributes(command, variables).GetValue(name);
}

std::string Animator::GetString(const ScriptCommand& command, std::string_view name)
{
    return CommandAttributes(command, variables).GetString(name);
}

int Animator::GetInt(const ScriptCommand& command, std::string_view name)
{
    return CommandAttributes(command, variables).GetInt(name);
}

int Animator::GetInt(const ScriptCommand& command, std::string_view name, int fallback)
{
    return CommandAttributes(command, variables).GetInt(name, fallback);
}

float Animator::GetReal(const ScriptCommand& command, std::string_view name)
{
    return CommandAttributes(command, variables).GetReal(name);
}

float Animator::GetReal(const ScriptCommand& command, std::string_view name, float fallback)
{
    return CommandAttributes(command, variables).GetReal(name, fallback);
}

bool Animator::GetBool(const ScriptCommand& command, std::string_view name)
{
    return CommandAttributes(command, variables).GetBool(name);
}

bool Animator::GetBool(const ScriptCommand& command, std::string_view name, bool fallback)
{
    return CommandAttributes(command, variables).GetBool(name, fallback);
}

std::vector<ScriptValue> Animator::GetList(const ScriptCommand& command, std::string_view name)
{
    return CommandAttributes(command, variables).GetList(name);
}

std::vector<std::string> Animator::GetNameList(const ScriptCommand& command, std::string_view name)
{
    return CommandAttributes(command, noVariables()).GetNameList(name);
}

Image* Animator::GetImage(const ScriptCommand& command, std::string_view name)
{
    return GetImageNamed(GetString(command, name), command);
}

Image* Animator::GetImageNamed(const std::string& imageName, const ScriptCommand& command)
{
    // The qualifier is needed because the member GetImage hides the function of the same name in
    // the namespace.
    Image* image = tilvora::GetImage(imageName);
    // An empty name quietly means no image; only a name that can't be found is reported.
    if (!image && !imageName.empty())
        reportProblem(ScriptProblem::Image, imageName, command);
    return image;
}

Font* Animator::GetAttributeFont(const ScriptCommand& command, std::string_view name)
{
    const std::string fontName = GetString(command, name);
    Font* font = fontName.empty() ? nullptr : tilvora::GetFont(fontName);
    // Stricter than for images: a font attribute that is present but evaluates to an empty name is
    // reported too.
    if (!font && command.HasAttribute(name))
        reportProblem(ScriptProblem::Font, fontName, command);
    return font;
}

int Animator::GetSoundId(const ScriptCommand& command, std::string_view name)
{
    const std::string soundName = GetString(command, name);
    const int id = CurrentScriptHost().SoundId(soundName);
    // Ids of 0 and below count as not found. The id is still returned, so callers have to check
    // it.
    if (id <= 0 && !soundName.empty())
        reportProblem(ScriptProblem::Sound, soundName, command);
    return id;
}

int Animator::GetVoice(const ScriptCommand& command, std::string_view name)
{
    return CurrentScriptHost().VoiceId(GetString(command, name));
}

int Animator::GetMusic(const ScriptCommand& command, std::string_view name)
{
    return CurrentScriptHost().MusicId(GetString(command, name));
}

int Animator::GetAmbience(const ScriptCommand& command, std::string_view name)
{
    return CurrentScriptHost().AmbienceId(GetString(command, name));
}

Widget* Animator::FindObject(const ScriptCommand& command, std::string_view attribute)
{
    // A missing attribute and an empty name give null without a report; only an unknown name is
    // reported. Callers get null in all three cases.
    if (!command.HasAttribute(attribute))
        return nullptr;
    const std::string name = GetString(command, attribute);
    if (name.empty())
        return nullptr;
    Widget* object = FindObjectByName(name);
    if (!object)
        reportProblem(ScriptProblem::Object, name, command);
    return object;
}

void Animator::reportProblem(ScriptProblem problem, const std::string& name, const ScriptCommand& command)
{
    // The name given is that of the script being played, even when the command belongs to a script
    // it called or queued.
    CurrentScriptHost().ReportScriptProblem(problem, name, command, current_ ? current_->name : std::string());
}

void Animator::reportMissingScript(const std::string& scriptName, const ScriptCommand* command)
{
    // Stands in when no command asked for the script, as when a button calls it or the animator is
    // idle.
    static const ScriptCommand none;
    if (!scriptName.empty() && !HasAnimation(scriptName))
        reportProblem(ScriptProblem::Script, scriptName, command ? *command : none);
}

}  // namespace tilvora
