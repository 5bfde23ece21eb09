// What moves an object's numeric properties over time: timed controllers
// (changes, velocity motions, circles, shear motions, live bindings),
// additive oscillations and display clamps, and the script commands that
// start and stop them.
//
// Controllers hold direct references to the properties they drive, so that
// an update does no name lookups and makes no heap allocation (expressions of
// bindings are evaluated afresh at every update). All times are update ticks.
#pragma once

#include "script/Curves.h"
#include "script/DynamicWidget.h"
#include "script/PropertyReference.h"
#include "script/VariableTable.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilvora {

class CommandAttributes;

// The base of the timed controllers.
class Controller {
public:
    // An empty name becomes "controller%d" with a program-wide counter.
    Controller(std::string name, DynamicWidget& object, bool counts);
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Moves the properties on by elapsed ticks; true when finished.
    virtual bool Advance(float elapsedTicks) = 0;

    const std::string& Name() const { return name_; }
    // While it exists the object counts as changing.
    bool Counts() const { return counts_; }

    // A controller that runs for a time: the progress goes from startTicks /
    // timeTicks to 1. No time at all finishes at the next whole update.
    void SetDuration(float timeTicks, float startTicks);

    double progress = 0;
    double rate = 0;                      // progress per tick of an unbounded motion
    std::unique_ptr<EasingCurve> curve;   // none: linear

protected:
    // The progress of a timed controller, elapsed ticks later, at most 1. It
    // is the elapsed time divided by the duration rather than a sum of rates,
    // so that it is exactly 1 after a whole number of ticks.
    double advanceTime(float elapsedTicks);
    float eased(double t) { return curve ? curve->Evaluate(static_cast<float>(t)) : static_cast<float>(t); }
    // The property's reference, its group added to groups; none for an unknown name.
    float* property(std::string_view propertyName);
    void markDirty() { object_.MarkGroupsDirty(groups_); }

    DynamicWidget& object_;
    int groups_ = 0;

private:
    std::string name_;
    bool counts_;
    double durationTicks_ = 1.0;
    double elapsedTicks_ = 0.0;
};

// Timed change of properties from start to end values along a curve.
class Tweener final : public Controller {
public:
    struct Change {
        float* property;
        float start;
        float end;
    };
    Tweener(std::string name, DynamicWidget& object) : Controller(std::move(name), object, true) {}
    // Unknown names are skipped; the start value is the property's current one.
    void AddProperty(std::string_view propertyName, float end);
    bool Advance(float elapsedTicks) override;

private:
    std::vector<Change> changes_;
};

// Endless velocity motion along a curve of the unbounded progress.
class Propeller : public Controller {
public:
    Propeller(std::string name, DynamicWidget& object, bool counts = false)
        : Controller(std::move(name), object, counts) {}
    void AddProperty(std::string_view propertyName, float velocity);
    // The displacements start where the curve stands at the present progress
    // (for a start timer that is not 0).
    void StartAtProgress();
    bool Advance(float elapsedTicks) override;

protected:
    struct Motion {
        float* property;
        float velocity;
        float lastDisplacement;
        float end;
        bool rising;  // the end lies above the start
    };
    void move();
    std::vector<Motion> motions_;
};

// A velocity motion that finishes when any property reaches its end value.
class TerminalPropeller final : public Propeller {
public:
    TerminalPropeller(std::string name, DynamicWidget& object, bool snap)
        : Propeller(std::move(name), object, true), snap_(snap) {}
    void AddProperty(std::string_view propertyName, float velocity, float end);
    bool Advance(float elapsedTicks) override;

private:
    bool snap_;
};

// Turns the position about a centre by an angle (degrees) along a curve.
class Circler final : public Controller {
public:
    Circler(std::string name, DynamicWidget& object, float centerX, float centerY, float angleDegrees);
    bool Advance(float elapsedTicks) override;

private:
    float* x_;
    float* y_;
    double centerX_, centerY_, radius_;
    double startAngle_, endAngle_;  // degrees
};

// Moves shear_x and shear_y toward targets with a velocity that may first
// accelerate and then decay.
class Shearer final : public Controller {
public:
    struct Component {
        float* property = nullptr;
        float target = 0;
        float velocity = 0;
        float fullVelocity = 0;
        float acceleration = 0;  // signed toward the target; 0 when not accelerating
        bool moving = false;
    };
    Shearer(std::string name, DynamicWidget& object, float decay);
    Component& Horizontal() { return components_[0]; }
    Component& Vertical() { return components_[1]; }
    bool Advance(float elapsedTicks) override;

private:
    void advanceComponent(Component& component, float elapsedTicks);
    Component components_[2];
    float decay_;
};

// Live expressions for properties, evaluated at every update with the
// binder's own time ("time_ptr", a property reference) in a private copy of
// the script's variables.
class Binder final : public Controller {
public:
    Binder(std::string name, DynamicWidget& object, const VariableTable& variables);
    void AddProperty(std::string_view propertyName, std::string expression);
    bool Advance(float elapsedTicks) override;

private:
    struct Binding {
        float* property;
        std::string expression;
    };
    std::vector<Binding> bindings_;
    VariableTable variables_;
    float time_ = 0;
    PropertyBinding timeReference_;
};

// An additive periodic offset of properties.
class Oscillation {
public:
    // An empty name becomes "oscillation%d" with its own counter. A period of
    // 0 keeps the phase where it starts.
    Oscillation(std::string name, DynamicWidget& object, std::unique_ptr<OscillatingCurve> wave, double periodTicks,
                double phase);
    void AddProperty(std::string_view propertyName, float amplitude);
    const std::string& Name() const { return name_; }
    // The ticks it has run (its timer).
    double ElapsedTicks() const { return elapsedTicks_; }
    void Apply(float elapsedTicks);  // advances the phase and adds the new offsets
    void TakeOut();                  // subtracts the offsets added last

private:
    struct Offset {
        float* property;
        float amplitude;
        float applied;
    };
    std::string name_;
    DynamicWidget& object_;
    std::unique_ptr<OscillatingCurve> wave_;
    // The phase is the start plus the elapsed time over the period (rather
    // than a sum of rates, which drifts).
    double periodTicks_;
    double startPhase_;
    double elapsedTicks_ = 0.0;
    std::vector<Offset> offsets_;
    int groups_ = 0;
};

// Limits what properties show without stopping the motion below: the values
// are clamped after each update and put back before the next.
class Clamp {
public:
    // An empty name becomes "clamp-%d" with its own counter.
    Clamp(std::string name, DynamicWidget& object);
    void AddProperty(std::string_view propertyName, float minimum, float maximum);
    const std::string& Name() const { return name_; }
    void Apply();    // saves the values and clamps them
    void TakeOut();  // puts the saved values back

private:
    struct Limit {
        float* property;
        float minimum;
        float maximum;
        float saved;
        float shown;      // what the clamp wrote
        bool isApplied;
    };
    std::string name_;
    DynamicWidget& object_;
    std::vector<Limit> limits_;
    int groups_ = 0;
};

// The controllers, oscillations and clamps of one object, by name, run in
// the object's update.
class PropertyControllers final : public PropertyMotions {
public:
    // Runs: clamps and oscillations taken out, timed controllers advanced
    // (finished ones deleted), oscillations and clamps applied again.
    void Update(float elapsedTicks) override;
    bool IsChanging() const override { return countingControllers_ > 0; }
    void StopAllChanges() override;

    // A controller under a name in use takes that name's place.
    void AddController(std::unique_ptr<Controller> controller);
    void RemoveController(std::string_view name);
    void AddOscillation(std::unique_ptr<Oscillation> oscillation);
    void RemoveOscillation(std::string_view name, bool undo);
    void RemoveAllOscillations(bool undo);
    const Oscillation* FindOscillation(std::string_view name) const;
    void AddClamp(std::unique_ptr<Clamp> clamp);
    void RemoveClamp(std::string_view name, bool undo);
    void RemoveAllClamps(bool undo);

    // The effect of oscillations and clamps, out and back in (a change reads
    // its start values in between).
    void TakeOutOffsets();
    void PutBackOffsets(float elapsedTicks);

    std::size_t ControllerCount() const { return controllers_.size(); }

private:
    void deleteController(std::map<std::string, std::unique_ptr<Controller>, ByteOrder>::iterator place);

    std::map<std::string, std::unique_ptr<Controller>, ByteOrder> controllers_;
    std::map<std::string, std::unique_ptr<Oscillation>, ByteOrder> oscillations_;
    std::map<std::string, std::unique_ptr<Clamp>, ByteOrder> clamps_;
    int countingControllers_ = 0;
};

// The object's controllers, made on first use.
PropertyControllers& ControllersOf(DynamicWidget& object);

// Runs a motion command ("change", "propel", "circle", "arc", "bind",
// "shear", "oscillate", "clamp" and the stop commands of controllers,
// oscillations and clamps) on the object; false for any other command.
bool HandleMotionCommand(DynamicWidget& object, const CommandAttributes& attributes);

}  // namespace tilvora
