// The script interpreter: runs one animation script at a time for the widget
// that owns it, command after command, until a command waits; resumes from
// Update, clicks, button notices and removal notices.
//
// Scripts are trees of ScriptCommand. The interpreter walks them with an
// explicit call stack of (list, index) frames, so neither deep nesting nor
// a script that calls itself uses the C++ stack. One step runs at most
// kStepBudget commands; a step that uses them up yields until the next
// update (reported once per animator), so no script can hang the game.
#pragma once

#include "script/ScriptCommand.h"
#include "script/ScriptHost.h"
#include "script/VariableTable.h"
#include "widgets/ButtonListener.h"
#include "widgets/ClickListener.h"
#include "widgets/RemovalListener.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tilvora {

class Animator;
class AnimationListener;
class AnimationWidget;
class DynamicWidget;
class Font;
class Image;
class Widget;
class WidgetContainer;
class WidgetManager;

using ScriptRef = std::shared_ptr<const AnimationScript>;

// What a script button does (kept under the button's widget number).
struct ButtonBinding {
    Widget* button = nullptr;
    std::string hoverScript;  // queued when the mouse enters; empty: none
    std::string leaveScript;  // queued when the mouse leaves
    std::string target;       // the text of launch, call or action
    int kind = 0;             // 0 none, 1 launch, 2 call, 3 action
    std::string parameter;
    int object = 0;
    bool onRelease = false;   // activate on release rather than on press
};

// Forwards removal, click and button notices to its animator.
class AnimatorDispatch : public RemovalListener, public ClickListener, public ButtonListener {
public:
    explicit AnimatorDispatch(Animator& owner) : owner_(owner) {}

    void WidgetRemoved(int id) override;
    void BeforePress(int x, int y, int code) override;
    void AfterPress(int x, int y, int code) override;
    void ButtonPressed(int id) override;
    void ButtonDepressed(int id) override;
    void ButtonEntered(int id) override;
    void ButtonLeft(int id) override;

private:
    Animator& owner_;
    bool pressNoted_ = false;
};

class Animator {
public:
    // Commands one step may run before it yields until the next update.
    static constexpr int kStepBudget = 100000;
    // Deepest nesting of calls and child lists; a call beyond it is skipped.
    static constexpr std::size_t kMaxCallDepth = 10000;

    enum WaitState : int {
        Running = 0,
        Timed = 1,           // waitTime counts down; with waitTime 0 it is persist
        WaitChanging = 2,    // no named object is changing
        WaitObject = 3,      // waitObject stops changing, or is removed
        WaitAnimation = 4,   // waitObject's script is done, or it is removed
        WaitAnimations = 5,  // runningCount is 0
        WaitSound = 6,
        WaitVoice = 7,
        WaitMusic = 8,
        WaitClick = 9,
        WaitPress = 10,
        WaitDepress = 11,
        WaitNotice = 12,
        // Values above 12 belong to the owning class.
    };

    // Answers of the command hooks.
    static constexpr int kNotHandled = 0;
    static constexpr int kHandledYield = 1;
    static constexpr int kHandledContinue = 2;

    Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // Slots, in order. The owning widget class supplies 22-26.
    virtual ~Animator();
    virtual void PlayAnimation(ScriptRef script);
    virtual void PlayAnimation(const std::string& name);
    virtual void QueueAnimation(ScriptRef script);
    virtual void QueueAnimation(const std::string& name);
    virtual void PlayOrQueue(ScriptRef script);
    virtual void PlayOrQueue(const std::string& name);
    virtual bool RestartIfCurrent(const std::string& name);
    virtual void Restart();
    virtual void Clear(bool clearVariables);
    virtual void Stop();
    virtual void Halt();
    virtual void OnObjectRemoved(int number);
    virtual void OnClick();
    virtual void OnButtonEnter(int number);
    virtual void OnButtonLeave(int number);
    virtual void OnButtonPress(int number);
    virtual void OnButtonDepress(int number);
    // kNotHandled, kHandledYield or kHandledContinue.
    virtual int HandleCommand(const ScriptCommand& command);
    virtual void OnFinished() {}
    virtual void OnEmptyScript() {}
    virtual bool AnyObjectChanging();
    virtual bool IsAttached() const { return false; }
    virtual WidgetContainer* GetParent() const { return nullptr; }
    virtual int GetOwnerNumber() const { return -1; }
    virtual void CaptureClicks(bool on);
    virtual Widget* GetMenu() { return nullptr; }
    virtual void Advance(bool descend);
    virtual void OnButtonAdded(ButtonBinding& binding) { (void)binding; }
    virtual void ActivateButton(ButtonBinding& binding);
    virtual void DoAction(const std::string& action, const std::string& parameter, int object);

    // Runs commands until one waits, the script ends or is replaced.
    void Step(bool advanceFirst);
    // Once per fractional update of the owner, in update ticks.
    void Update(float elapsedTicks);
    // Persisting, or stopped with nothing left to run.
    bool IsFinished() const;
    // Nothing left to run.
    bool IsDone() const { return index_ >= list_->size() && callStack_.empty(); }

    // ---- Attribute access (every text is an expression over `variables`).
    static bool HasAttribute(const ScriptCommand& command, std::string_view name);
    static const std::string& RawAttribute(const ScriptCommand& command, std::string_view name);
    ScriptValue GetValue(const ScriptCommand& command, std::string_view name);
    std::string GetString(const ScriptCommand& command, std::string_view name);
    int GetInt(const ScriptCommand& command, std::string_view name);
    int GetInt(const ScriptCommand& command, std::string_view name, int fallback);
    float GetReal(const ScriptCommand& command, std::string_view name);
    float GetReal(const ScriptCommand& command, std::string_view name, float fallback);
    bool GetBool(const ScriptCommand& command, std::string_view name);
    bool GetBool(const ScriptCommand& command, std::string_view name, bool fallback);
    std::vector<ScriptValue> GetList(const ScriptCommand& command, std::string_view name);
    static std::vector<std::string> GetNameList(const ScriptCommand& command, std::string_view name);
    Image* GetImage(const ScriptCommand& command, std::string_view name);
    // A catalogue image by its name (composed by the command).
    Image* GetImageNamed(const std::string& imageName, const ScriptCommand& command);
    Font* GetAttributeFont(const ScriptCommand& command, std::string_view name);
    int GetSoundId(const ScriptCommand& command, std::string_view name);
    int GetVoice(const ScriptCommand& command, std::string_view name);
    int GetMusic(const ScriptCommand& command, std::string_view name);
    int GetAmbience(const ScriptCommand& command, std::string_view name);
    Widget* FindObject(const ScriptCommand& command, std::string_view attribute);

    // ---- Objects.
    // Enters the object under the name and in the number map and registers
    // the dispatcher for its removal; AddObject also puts it into `layer`.
    void Register(Widget* object, const std::string& name);
    void AddObject(Widget* object, const std::string& name);
    Widget* FindObjectByName(std::string_view name) const;
    // The name an object was registered under ("" when unknown).
    std::string NameOf(int number) const;
    const std::map<std::string, Widget*, ByteOrder>& Objects() const { return objectsById_; }
    // Child animations made by play and overlay.
    void AddChildAnimation(Widget* child);
    void ChildAnimationComplete(int number);
    int RunningChildAnimations() const { return runningCount_; }
    bool IsChildAnimation(int number) const { return childAnimations_.count(number) != 0; }

    // ---- Sound loops started by this script (id -> starts not yet stopped).
    void StopSoundLoops();
    // The ids of the loops started here and not yet stopped.
    std::vector<int> SoundLoopIds() const;

    // ---- State for the owning class and for tests.
    VariableTable variables;
    AnimationListener* listener = nullptr;
    WidgetContainer* layer = nullptr;
    std::vector<WidgetContainer*> layerStack;
    std::unordered_map<int, ButtonBinding> buttons;
    float waitTime = 0.0f;     // update ticks
    int lastButton = -1;
    int waitState = Running;
    unsigned generation = 0;
    Widget* noticeMenu = nullptr;
    bool unpauseOnNotice = false;
    bool savedPause = false;

    const ScriptRef& Current() const { return current_; }
    bool IsCapturingClicks() const { return capturingClicks_; }
    std::size_t CallDepth() const { return callStack_.size(); }
    AnimatorDispatch& Dispatch() { return dispatch_; }
    // The command the script stands at (the one it waits on), or nullptr.
    const ScriptCommand* CurrentCommand() const { return index_ < list_->size() ? &(*list_)[index_] : nullptr; }

protected:
    // For owning classes that make their own waits (states above 12).
    void EnterCalledScript(ScriptRef script);
    // The widget manager clicks are captured from.
    virtual WidgetManager* ClickManager() const { return nullptr; }
    // The owning widget (set-layer without id), none for a bare animator.
    virtual Widget* OwnerWidget() { return nullptr; }
    // The menu's pause-when-covered switch; answers the previous value.
    virtual bool SetMenuPauseWhenCovered(bool on) { (void)on; return false; }
    // Makes and shows the notice menu named so; none when there is no menu layer.
    virtual Widget* ShowNoticeMenu(const std::string& noticeName) { (void)noticeName; return nullptr; }
    bool capturingClicks_ = false;

private:
    using CommandList = std::vector<ScriptCommand>;
    struct Frame {
        const CommandList* list;
        std::size_t index;
    };
    struct LoopRecord {
        const CommandList* list;
        std::size_t index;   // the loop command's own position
        int remaining;       // 0: endless
        std::size_t depth;   // call depth at which it started
    };
    struct ObjectEntry {
        Widget* object;
        std::string name;
        bool owned;          // made by this script: removed by Clear
    };
    // What a command asks of the step after it ran.
    enum class Flow { Next, SkipChildren, Entered, EndStep };

    friend class AnimatorCommands;
    friend class ObjectCommands;

    void descend();
    void hold(const ScriptRef& script);
    void releaseHeld();
    Flow execute(const ScriptCommand& command);
    bool conditionSkips(const ScriptCommand& command);
    void reportBudget();
    // Tells the host of a name the running command could not resolve.
    void reportProblem(ScriptProblem problem, const std::string& name, const ScriptCommand& command);
    void reportMissingScript(const std::string& scriptName, const ScriptCommand* command);
    void endWait();
    void forgetObject(int number);
    static bool isChanging(Widget* object);
    static Animator* scriptsOf(Widget* object);
    void enter(Widget* object, const std::string& name, bool owned);
    // Unhooks the dispatcher from an object that outlives this animator.
    void release(Widget* object);
    // Object commands (AnimatorObjects.cpp).
    Flow addObject(const ScriptCommand& command);
    Flow playChild(const ScriptCommand& command);
    Flow objectCommand(const ScriptCommand& command, Widget* object);
    bool treeCommand(const ScriptCommand& command, WidgetContainer* target);
    bool callDepthReported_ = false;

    ScriptRef current_;
    const CommandList* list_;
    std::size_t index_ = 0;
    std::vector<Frame> callStack_;
    std::vector<LoopRecord> loops_;
    std::vector<ScriptRef> held_;      // scripts whose commands the stacks point into
    int stepDepth_ = 0;
    bool budgetReported_ = false;

    std::map<std::string, Widget*, ByteOrder> objectsById_;
    std::unordered_map<int, ObjectEntry> objectsByNumber_;
    std::set<int> childAnimations_;
    int runningCount_ = 0;
    std::map<int, int> soundLoops_;

    Widget* waitObject_ = nullptr;
    int waitObjectNumber_ = -1;
    int waitSound_ = -1;
    std::string clickedVariable_;      // raw text of the waiting command's `clicked`
    bool clickAllowed_ = false;
    std::string pressName_;            // the id a press/depress waits for

    AnimatorDispatch dispatch_;
};

}  // namespace tilvora
