// The interpreter's own commands: flow, waiting, variables, sound and music,
// layers. Object commands go to the object named by `id`; other commands
// without `id` act on the current layer.
#include "script/Animator.h"

#include "script/AnimationLibrary.h"
#include "script/ObjectCommands.h"
#include "script/ScriptAudio.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptHost.h"
#include "widgets/AnimationListener.h"
#include "widgets/Widget.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace tilvora {

// Maps script command names to static handlers. A handler reads its attributes through the
// Animator it is given, acts on that Animator or on the audio and host services, and answers with
// a Flow value that steers the interpreter. Waiting handlers fill in the Animator's wait fields,
// set waitState and end the step. Loop, break, continue and call work together through list_,
// index_, callStack_ and loops_. Animator::execute picks between this table, the object commands
// and the layer's tree commands.
class AnimatorCommands {
public:
    using Flow = Animator::Flow;
    using Handler = Flow (*)(Animator&, const ScriptCommand&);

    // The table is built on the first call and kept. Its keys are views of string literals, so
    // they stay valid as long as it does. Null means the name is not in the table, and execute
    // then tries its remaining choices.
    static Handler Find(std::string_view name)
    {
        static const std::unordered_map<std::string_view, Handler> table = makeTable();
        const auto it = table.find(name);
        return it == table.end() ? nullptr : it->second;
    }

private:
    static std::unordered_map<std::string_view, Handler> makeTable();

    // ---- Flow ----
    static Flow If(Animator& a, const ScriptCommand& c)
    {
        return a.GetBool(c, "cond") ? Flow::Next : Flow::SkipChildren;
    }
    static Flow Unless(Animator& a, const ScriptCommand& c)
    {
        return a.GetBool(c, "cond") ? Flow::SkipChildren : Flow::Next;
    }
    // The zero test sits inside the attribute check because a written count of 0 skips the body,
    // while a missing count also leaves 0 here but still runs it. A negative count is stored as 0
    // too, so it gives the same record as no count at all; count 3 is stored as 3.
    static Flow Loop(Animator& a, const ScriptCommand& c)
    {
        int count = 0;
        if (c.HasAttribute("count")) {
            count = a.GetInt(c, "count");
            if (count == 0)
                return Flow::SkipChildren;
        }
        // A loop without a body would have nothing to end it.
        if (c.children.empty())
            return Flow::SkipChildren;
        // index_ still points at the loop command itself, and depth is the stack size before the
        // body is entered. LeaveBody depends on that: the body of a loop recorded at depth 2 runs
        // with three entries on the stack.
        a.loops_.push_back(Animator::LoopRecord{a.list_, a.index_, count < 0 ? 0 : count, a.callStack_.size()});
        return Flow::Next;
    }
    // Unwinds to the frame of the innermost loop's body and moves index_ to the end of that list,
    // so the interpreter finds the body finished. Example: a loop at depth 1 has its body at stack
    // size 2; a break inside an `if` there runs at size 3, so one entry is popped and list_
    // becomes the loop's body again.
    static Flow LeaveBody(Animator& a, bool endLoop)
    {
        if (a.loops_.empty())
            return Flow::Next;
        Animator::LoopRecord& loop = a.loops_.back();
        // With the stack no deeper than the loop command itself, its body is not being run, so
        // there is nothing to leave and the command has no effect.
        if (a.callStack_.size() < loop.depth + 1)
            return Flow::Next;
        // Each popped entry holds the list to return to, so list_ must be taken from it before the
        // pop.
        while (a.callStack_.size() > loop.depth + 1) {
            a.list_ = a.callStack_.back().list;
            a.callStack_.pop_back();
        }
        a.index_ = a.list_->size();
        // Marks the running pass as the last one. Continue leaves the count as it is, and this is
        // the only difference between the two commands.
        if (endLoop)
            loop.remaining = 1;
        // Entered goes back when a handler has placed list_ and index_ itself; Next would suit
        // only an unchanged position.
        return Flow::Entered;
    }
    static Flow Break(Animator& a, const ScriptCommand&) { return LeaveBody(a, true); }
    static Flow Continue(Animator& a, const ScriptCommand&) { return LeaveBody(a, false); }
    // Parameters are passed by setting them in this animator's own variables before the script is
    // entered. They are evaluated one by one against the same table, so one handled later already
    // sees those set before it. They are set even when the depth limit then skips the call.
    static Flow Call(Animator& a, const ScriptCommand& c)
    {
        for (const auto& [key, text] : c.attributes)
            if (key != "animation")
                a.variables.Set(key, Evaluate(text, a.variables));
        // The stack also holds the bodies of blocks, as LeaveBody shows, so nested loops and
        // conditions use up the same limit as calls. Without the limit a script that calls itself
        // would grow the stack without end.
        if (a.callStack_.size() >= Animator::kMaxCallDepth) {
            // The flag keeps a script that keeps hitting the limit from printing the message every
            // time.
            if (!a.callDepthReported_) {
                a.callDepthReported_ = true;
                std::fprintf(stderr, "Script '%s': calls nested deeper than %zu are skipped\n",
                             a.current_ ? a.current_->name.c_str() : "", Animator::kMaxCallDepth);
            }
            return Flow::SkipChildren;
        }
        const std::string called = a.GetString(c, "animation");
        a.reportMissingScript(called, &c);
        // Steps past the call before the position is left behind, so that the return lands on the
        // next command instead of running the call again.
        a.index_ += 1;
        a.EnterCalledScript(FindAnimation(called));
        return Flow::Entered;
    }
    static Flow LoadAfter(Animator& a, const ScriptCommand& c)
    {
        a.QueueAnimation(a.GetString(c, "animation"));
        return Flow::Next;
    }
    // Reached only without `id`. With one, execute hands the command to the named object and this
    // script goes on.
    static Flow Stop(Animator& a, const ScriptCommand&)
    {
        a.Stop();
        return Flow::EndStep;
    }
    static Flow Signal(Animator& a, const ScriptCommand& c)
    {
        if (a.listener) {
            // Message, owner number and listener are copied before the first callback, so both
            // calls use the same values even if the listener changes this animator's fields
            // meanwhile. The message "complete" is delivered twice, first as a signal and then as
            // completion.
            const std::string message = a.GetString(c, "message");
            const int owner = a.GetOwnerNumber();
            AnimationListener* listener = a.listener;
            listener->AnimationSignal(owner, message);
            if (message == "complete")
                listener->AnimationComplete(owner);
        }
        return a.GetBool(c, "stop") ? Flow::EndStep : Flow::Next;
    }
    static Flow Do(Animator& a, const ScriptCommand& c)
    {
        a.DoAction(a.GetString(c, "action"), a.GetString(c, "parameter"), a.GetInt(c, "object"));
        return Flow::Next;
    }

    // ---- Waiting ----
    static Flow Wait(Animator& a, const ScriptCommand&)
    {
        // With nothing changing the script goes on within the same step, so a needless `wait`
        // costs no delay.
        if (!a.AnyObjectChanging())
            return Flow::Next;
        a.waitState = Animator::WaitChanging;
        return Flow::EndStep;
    }
    static Flow Pause(Animator& a, const ScriptCommand& c)
    {
        a.waitTime = a.GetReal(c, "time");
        // A time of zero or less is no pause: the script goes on in the same step and waitState is
        // left alone.
        if (a.waitTime <= 0.0f)
            return Flow::Next;
        a.waitState = Animator::Timed;
        return Flow::EndStep;
    }
    static Flow Persist(Animator& a, const ScriptCommand&)
    {
        // Pause and wait-for refuse to start a timed wait of zero or less, so among these handlers
        // only this one leaves Timed together with a time of 0.
        a.waitTime = 0.0f;
        a.waitState = Animator::Timed;
        // The wait is already set up when the listener is told, so it finds the animator in its
        // final state for this step.
        if (a.listener)
            a.listener->AnimationPersist(a.GetOwnerNumber());
        return Flow::EndStep;
    }
    // Not a command of its own: Click and WaitFor end here. It leaves waitTime alone, so the
    // caller must set that first. The `clicked` attribute is kept unevaluated because it names a
    // variable to be used later.
    static Flow WaitForClick(Animator& a, const ScriptCommand& c)
    {
        a.clickedVariable_ = Animator::RawAttribute(c, "clicked");
        a.CaptureClicks(true);
        a.waitState = Animator::WaitClick;
        return Flow::EndStep;
    }
    static Flow Click(Animator& a, const ScriptCommand& c)
    {
        a.waitTime = a.GetReal(c, "time");
        return WaitForClick(a, c);
    }
    static Flow WaitForAnimations(Animator& a, const ScriptCommand&)
    {
        a.waitState = Animator::WaitAnimations;
        return Flow::EndStep;
    }
    // Waits for one thing, chosen by the first attribute present in the order id, sound, voice,
    // music. With none of them, or with an object that is not found or not changing, the script
    // goes straight on.
    static Flow WaitFor(Animator& a, const ScriptCommand& c)
    {
        if (c.HasAttribute("id")) {
            Widget* object = a.FindObject(c, "id");
            if (!object || !Animator::isChanging(object))
                return Flow::Next;
            // The object's number is stored beside the pointer, so the wait can also be matched
            // without touching the object.
            a.waitObject_ = object;
            a.waitObjectNumber_ = object->GetId();
            a.waitState = Animator::WaitObject;
            return Flow::EndStep;
        }
        int state = 0;
        int id = 0;
        if (c.HasAttribute("sound")) {
            state = Animator::WaitSound;
            id = a.GetSoundId(c, "sound");
        } else if (c.HasAttribute("voice")) {
            state = Animator::WaitVoice;
            id = a.GetVoice(c, "voice");
        } else if (c.HasAttribute("music")) {
            state = Animator::WaitMusic;
            id = a.GetMusic(c, "music");
        } else {
            return Flow::Next;
        }
        // Read before the two ways of waiting part, because a click may end the wait for a real
        // sound as well as the fallback time.
        const bool click = a.GetBool(c, "click");
        a.clickedVariable_ = Animator::RawAttribute(c, "clicked");
        a.clickAllowed_ = click;
        // Catalogue ids start at 1: 0 is a name the catalogue does not know,
        // -1 one that failed to load. Both wait the fallback time instead.
        if (id > 0) {
            a.waitSound_ = id;
            if (click)
                a.CaptureClicks(true);
            a.waitState = state;
            return Flow::EndStep;
        }
        // Example: an unknown sound without a `fallback` attribute waits 500, while fallback 0
        // does not wait at all. The time is set before WaitForClick is called because that method
        // does not set it.
        a.waitTime = static_cast<float>(a.GetInt(c, "fallback", 500));
        if (a.waitTime <= 0.0f)
            return Flow::Next;
        if (click)
            return WaitForClick(a, c);
        a.waitState = Animator::Timed;
        return Flow::EndStep;
    }
    // Waits for the scripts that run on the named object, unlike wait-for with `id`, which waits
    // for its changes. An object without scripts, or one whose scripts are done, does not hold the
    // caller up.
    static Flow WaitForAnimation(Animator& a, const ScriptCommand& c)
    {
        Widget* object = a.FindObject(c, "id");
        Animator* scripts = object ? Animator::scriptsOf(object) : nullptr;
        if (!scripts || scripts->IsDone())
            return Flow::Next;
        a.waitObject_ = object;
        a.waitObjectNumber_ = object->GetId();
        a.waitState = Animator::WaitAnimation;
        return Flow::EndStep;
    }
    // Keeps the name rather than an object, and does not look it up, so the widget need not exist
    // yet when the command runs. Unlike Pause, it waits even when the time is zero.
    static Flow PressOrDepress(Animator& a, const ScriptCommand& c, int state)
    {
        a.pressName_ = a.GetString(c, "id");
        a.waitTime = a.GetReal(c, "time");
        a.waitState = state;
        return Flow::EndStep;
    }
    static Flow Press(Animator& a, const ScriptCommand& c) { return PressOrDepress(a, c, Animator::WaitPress); }
    static Flow Depress(Animator& a, const ScriptCommand& c) { return PressOrDepress(a, c, Animator::WaitDepress); }
    static Flow NoticeMenu(Animator& a, const ScriptCommand& c)
    {
        if (a.noticeMenu) {
            Widget* old = a.noticeMenu;
            // The field is cleared and the listener taken off before the old menu goes, so that
            // its removal is not reported to this animator as the end of the notice about to be
            // shown.
            a.noticeMenu = nullptr;
            old->RemoveRemovalListener(&a.dispatch_);
            old->RemoveSelf();
        }
        Widget* menu = a.ShowNoticeMenu(a.GetString(c, "text"));
        if (!menu)
            return Flow::Next;
        a.noticeMenu = menu;
        menu->AddRemovalListener(&a.dispatch_);
        // Ends the step without setting a wait state, so the script does not wait for the notice
        // to be answered. The pause setting is left alone too.
        if (a.GetBool(c, "continue"))
            return Flow::EndStep;
        a.unpauseOnNotice = a.GetBool(c, "unpause", true);
        // The earlier setting is kept so that it can be put back when the notice ends. savedPause
        // is written only in this branch, so it means something only while unpauseOnNotice is
        // true.
        if (a.unpauseOnNotice)
            a.savedPause = a.SetMenuPauseWhenCovered(false);
        a.waitState = Animator::WaitNotice;
        return Flow::EndStep;
    }

    // ---- Variables ----
    static Flow Define(Animator& a, const ScriptCommand& c)
    {
        for (const auto& [key, text] : c.attributes)
            a.variables.Set(key, Evaluate(text, a.variables));
        return Flow::Next;
    }
    static Flow DefineGlobal(Animator& a, const ScriptCommand& c)
    {
        // Without a globals table the command does nothing. The expressions are evaluated with the
        // script's own variables; only the results go to the globals.
        VariableTable* globals = CurrentScriptHost().PlayerGlobals();
        if (globals)
            for (const auto& [key, text] : c.attributes)
                globals->Set(key, Evaluate(text, a.variables));
        return Flow::Next;
    }
    static Flow Assign(Animator& a, const ScriptCommand& c)
    {
        a.variables.Set(a.GetString(c, "name"), a.GetValue(c, "value"));
        return Flow::Next;
    }
    static Flow AssignGlobal(Animator& a, const ScriptCommand& c)
    {
        if (VariableTable* globals = CurrentScriptHost().PlayerGlobals())
            globals->Set(a.GetString(c, "name"), a.GetValue(c, "value"));
        return Flow::Next;
    }
    static Flow Undefine(Animator& a, const ScriptCommand& c)
    {
        // The name is taken as written, without evaluation, since it is the variable itself that
        // is meant and not its value.
        a.variables.Remove(Animator::RawAttribute(c, "name"));
        return Flow::Next;
    }
    static Flow UndefineGlobal(Animator&, const ScriptCommand& c)
    {
        if (VariableTable* globals = CurrentScriptHost().PlayerGlobals())
            globals->Remove(Animator::RawAttribute(c, "name"));
        return Flow::Next;
    }
    // Null covers two cases, an `id` that finds no object and an object that runs no scripts. The
    // define-in, assign-in and undefine-in commands do nothing for either.
    static Animator* ScriptsNamed(Animator& a, const ScriptCommand& c)
    {
        Widget* object = a.FindObject(c, "id");
        return object ? Animator::scriptsOf(object) : nullptr;
    }
    static Flow DefineIn(Animator& a, const ScriptCommand& c)
    {
        if (Animator* other = ScriptsNamed(a, c))
            for (const auto& [key, text] : c.attributes)
                if (key != "id")
                    other->variables.Set(key, Evaluate(text, a.variables));
        return Flow::Next;
    }
    static Flow AssignIn(Animator& a, const ScriptCommand& c)
    {
        if (Animator* other = ScriptsNamed(a, c))
            other->variables.Set(a.GetString(c, "name"), a.GetValue(c, "value"));
        return Flow::Next;
    }
    static Flow UndefineIn(Animator& a, const ScriptCommand& c)
    {
        if (Animator* other = ScriptsNamed(a, c))
            other->variables.Remove(Animator::RawAttribute(c, "name"));
        return Flow::Next;
    }

    // ---- Sound and music ----
    static double FadeSpeed(Animator& a, const ScriptCommand& c)
    {
        // Without `fade` the speed is 0.004. Zero or a negative value would make no progress, so
        // it becomes 1.0, which is 250 times the default; 0.01 passes through unchanged.
        const double speed = a.GetReal(c, "fade", 0.004f);
        return speed <= 0.0 ? 1.0 : speed;
    }
    static Flow Sound(Animator& a, const ScriptCommand& c)
    {
        CurrentScriptAudio().PlaySound(a.GetSoundId(c, "name"), a.GetInt(c, "delay", 0), a.GetReal(c, "volume", 1.0f));
        return Flow::Next;
    }
    static Flow StopSound(Animator& a, const ScriptCommand& c)
    {
        CurrentScriptAudio().StopSound(a.GetSoundId(c, "name"));
        return Flow::Next;
    }
    static Flow StopSounds(Animator&, const ScriptCommand&)
    {
        CurrentScriptAudio().StopAllSounds();
        return Flow::Next;
    }
    static Flow Voice(Animator& a, const ScriptCommand& c)
    {
        CurrentScriptAudio().PlayVoice(a.GetVoice(c, "name"));
        return Flow::Next;
    }
    static Flow StopVoice(Animator& a, const ScriptCommand& c)
    {
        CurrentScriptAudio().StopVoice(a.GetVoice(c, "name"));
        return Flow::Next;
    }
    static Flow StopVoices(Animator&, const ScriptCommand&)
    {
        CurrentScriptAudio().StopAllVoices();
        return Flow::Next;
    }
    static Flow Ambience(Animator& a, const ScriptCommand& c)
    {
        CurrentScriptAudio().StartAmbience(a.GetAmbience(c, "name"));
        return Flow::Next;
    }
    static Flow StopAmbience(Animator& a, const ScriptCommand& c)
    {
        CurrentScriptAudio().StopAmbience(a.GetAmbience(c, "name"));
        return Flow::Next;
    }
    static Flow StopAllAmbience(Animator&, const ScriptCommand&)
    {
        CurrentScriptAudio().StopAllAmbience();
        return Flow::Next;
    }
    static Flow PlayMusic(Animator& a, const ScriptCommand& c)
    {
        ScriptAudio& audio = CurrentScriptAudio();
        // The fade-out of everything must come before the new piece starts, or it would catch that
        // piece as well. It runs at the fixed default speed, whatever `fade` says; that attribute
        // governs only the piece being started. With `sole` false the music already playing is
        // kept.
        if (a.GetBool(c, "sole", true))
            audio.FadeOutAllMusic(0.004);
        audio.FadeInMusic(a.GetMusic(c, "name"), FadeSpeed(a, c), a.GetBool(c, "loop", true));
        return Flow::Next;
    }
    static Flow StopMusic(Animator& a, const ScriptCommand& c)
    {
        ScriptAudio& audio = CurrentScriptAudio();
        // Without a name the command applies to all music.
        if (c.HasAttribute("name"))
            audio.StopMusic(a.GetMusic(c, "name"), FadeSpeed(a, c));
        else
            audio.FadeOutAllMusic(FadeSpeed(a, c));
        return Flow::Next;
    }
    static Flow PauseMusic(Animator&, const ScriptCommand&)
    {
        CurrentScriptHost().PauseMusic();
        return Flow::Next;
    }
    static Flow ResumeMusic(Animator&, const ScriptCommand&)
    {
        CurrentScriptHost().ResumeMusic();
        return Flow::Next;
    }
    static Flow StartSoundLoop(Animator& a, const ScriptCommand& c)
    {
        const int id = a.GetSoundId(c, "name");
        // Ids of 0 or less stand for unknown or unloadable sounds. They are neither started nor
        // counted, so a later stop finds no entry for them.
        if (id <= 0)
            return Flow::Next;
        CurrentScriptAudio().StartSoundLoop(id, a.GetReal(c, "fade"));
        // Counts the starts made by this animator for each sound; indexing creates a missing entry
        // at 0 first.
        a.soundLoops_[id] += 1;
        return Flow::Next;
    }
    static Flow StopSoundLoop(Animator& a, const ScriptCommand& c)
    {
        const int id = a.GetSoundId(c, "name");
        const auto it = a.soundLoops_.find(id);
        if (it == a.soundLoops_.end())
            return Flow::Next;  // not started here: another script's loop is left alone
        CurrentScriptAudio().StopSoundLoop(id, a.GetReal(c, "fade"));
        // Each stop undoes one start. After two starts the count goes 2, 1, 0, the entry is erased
        // at 0, and a third stop is ignored.
        if (--it->second < 1)
            a.soundLoops_.erase(it);
        return Flow::Next;
    }

    // ---- Layers ----
    static Flow PushLayer(Animator& a, const ScriptCommand&)
    {
        // Only saves the current layer; it stays in use until a set-layer changes it.
        a.layerStack.push_back(a.layer);
        return Flow::Next;
    }
    static Flow PopLayer(Animator& a, const ScriptCommand&)
    {
        // A pop without a matching push leaves the layer as it is.
        if (!a.layerStack.empty()) {
            a.layer = a.layerStack.back();
            a.layerStack.pop_back();
        }
        return Flow::Next;
    }

    // ---- Objects ----
    static Flow Play(Animator& a, const ScriptCommand& c) { return a.playChild(c); }
};

// A new command needs its row here. If its handler reads `id` itself, the name must also join
// ownUseOfId in execute; otherwise a command with `id` goes to the object and the handler is never
// reached.
std::unordered_map<std::string_view, AnimatorCommands::Handler> AnimatorCommands::makeTable()
{
    return {
        {"if", If},
        {"unless", Unless},
        {"loop", Loop},
        {"break", Break},
        {"continue", Continue},
        {"call", Call},
        {"load-after", LoadAfter},
        {"stop", Stop},
        {"signal", Signal},
        {"do", Do},
        {"wait", Wait},
        {"pause", Pause},
        {"persist", Persist},
        {"click", Click},
        {"wait-for", WaitFor},
        {"wait-for-animation", WaitForAnimation},
        {"wait-for-animations", WaitForAnimations},
        {"press", Press},
        {"depress", Depress},
        {"notice-menu", NoticeMenu},
        {"define", Define},
        {"define-global", DefineGlobal},
        {"assign", Assign},
        {"assign-global", AssignGlobal},
        {"undefine", Undefine},
        {"undefine-global", UndefineGlobal},
        {"define-in", DefineIn},
        {"assign-in", AssignIn},
        {"undefine-in", UndefineIn},
        {"sound", Sound},
        {"stop-sound", StopSound},
        {"stop-sounds", StopSounds},
        {"voice", Voice},
        {"stop-voice", StopVoice},
        {"stop-voices", StopVoices},
        {"ambience", Ambience},
        {"stop-ambience", StopAmbience},
        {"stop-all-ambience", StopAllAmbience},
        {"play-music", PlayMusic},
        {"stop-music", StopMusic},
        {"pause-music", PauseMusic},
        {"resume-music", ResumeMusic},
        {"start-soundloop", StartSoundLoop},
        {"stop-soundloop", StopSoundLoop},
        {"push-layer", PushLayer},
        {"pop-layer", PopLayer},
        {"play", Play},
    };
}

// Commands that name an object with `id` act on it (wait-for and the
// variable commands of other objects read `id` themselves); the rest runs
// by name, and an unknown name without `id` acts on the current layer.
Animator::Flow Animator::execute(const ScriptCommand& command)
{
    const std::string_view name = command.name;
    const ObjectCommands::Entry* objectEntry = ObjectCommands::Find(name);
    // These come first because their `id` names the object about to be made; looking it up as an
    // existing one would drop the command.
    if (objectEntry && objectEntry->createsObject)
        return objectEntry->run(*this, command, nullptr);
    const bool ownUseOfId = name == "wait-for" || name == "wait-for-animation" || name == "press" ||
                            name == "depress" || name == "define-in" || name == "assign-in" ||
                            name == "undefine-in" || name == "play";
    if (!ownUseOfId && command.HasAttribute("id")) {
        Widget* object = FindObject(command, "id");
        // A command for an object that is not found is dropped and the script goes on. It is not
        // passed to the handlers below, where it would act on the script or the layer instead.
        if (!object)
            return Flow::Next;
        return objectEntry ? objectEntry->run(*this, command, object) : objectCommand(command, object);
    }
    // Without `id` the interpreter's own handler wins over an object command of the same name.
    if (const AnimatorCommands::Handler handler = AnimatorCommands::Find(name))
        return handler(*this, command);
    if (objectEntry)
        return objectEntry->run(*this, command, nullptr);
    if (name == "set-layer") {
        // Without `id` the layer goes back to the owner widget, or stays if there is none. The
        // form with `id` is handled in objectCommand.
        if (Widget* owner = OwnerWidget())
            layer = owner;
        return Flow::Next;
    }
    // With no layer set, even a valid tree command ends up reported as unknown.
    if (!layer || !treeCommand(command, layer))
        reportProblem(ScriptProblem::UnknownCommand, command.name, command);
    return Flow::Next;
}

}  // namespace tilvora
