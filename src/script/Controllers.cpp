// The property controllers, oscillations and clamps of animated objects.
#include "script/Controllers.h"

#include "script/ScriptEvaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tilvora {

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Numbers are used up only by unnamed items: the first gets 0 in place of %d, and a given name
// leaves the counter alone.
std::string nameOr(std::string name, const char* pattern, int& counter)
{
    if (!name.empty())
        return name;
    char text[32];
    std::snprintf(text, sizeof text, pattern, counter++);
    return text;
}

// The counters are shared by all objects, so two unnamed controllers get different numbers even on
// different objects.
int controllerCounter = 0;
int oscillationCounter = 0;
int clampCounter = 0;

}  // namespace

// ---------------------------------------------------------------- controllers

Controller::Controller(std::string name, DynamicWidget& object, bool counts)
    : object_(object), name_(nameOr(std::move(name), "controller%d", controllerCounter)), counts_(counts)
{
}

// Starting 25 ticks into 100 gives progress 0.25 and rate 0.01 per tick. A time of zero or less
// becomes one tick with the start ignored, which avoids a division by zero and lets the change
// finish on the first advance of a full tick.
void Controller::SetDuration(float timeTicks, float startTicks)
{
    if (timeTicks <= 0.0f) {
        durationTicks_ = 1.0;
        elapsedTicks_ = 0.0;
    } else {
        durationTicks_ = timeTicks;
        elapsedTicks_ = startTicks;
    }
    progress = elapsedTicks_ / durationTicks_;
    rate = 1.0 / durationTicks_;
}

// Progress stops at 1.0 however far the time overshoots: 90 ticks plus 20 of 100 gives 1.0, not
// 1.1, so the last step lands on the end of the curve.
double Controller::advanceTime(float elapsedTicks)
{
    elapsedTicks_ += elapsedTicks;
    progress = std::min(1.0, elapsedTicks_ / durationTicks_);
    return progress;
}

// Besides finding the value, this collects the property's group, so that the groups this
// controller affects are known when it marks the object dirty. An unknown name gives null, and the
// AddProperty methods then skip it.
float* Controller::property(std::string_view propertyName)
{
    int group = 0;
    float* found = object_.FindProperty(propertyName, &group);
    if (found)
        groups_ |= group;
    return found;
}

// The start is the property's value at this moment, not at the first advance.
void Tweener::AddProperty(std::string_view propertyName, float end)
{
    if (float* found = property(propertyName))
        changes_.push_back({found, *found, end});
}

// Writes absolute values, so whatever else changed the property since the last advance is
// overwritten. From 10 to 20 with an eased value of 0.25 it writes 0.75 * 10 + 0.25 * 20 = 12.5.
bool Tweener::Advance(float elapsedTicks)
{
    const float v = eased(advanceTime(elapsedTicks));
    for (Change& change : changes_)
        *change.property = (1.0f - v) * change.start + v * change.end;
    markDirty();
    return progress >= 1.0;
}

void Propeller::AddProperty(std::string_view propertyName, float velocity)
{
    if (float* found = property(propertyName))
        motions_.push_back({found, velocity, 0.0f, 0.0f, false});
}

// Takes the displacement at the current progress as already made. Without this, a propeller that
// starts with progress above zero would jump by that whole amount on its first move.
void Propeller::StartAtProgress()
{
    const float v = eased(progress);
    for (Motion& motion : motions_)
        motion.lastDisplacement = v * motion.velocity;
}

// Adds only the difference from the last displacement, so changes made to the property by others
// survive. With velocity 50 and the eased value going from 0.2 to 0.3, displacement goes from 10
// to 15 and the property gains 5.
void Propeller::move()
{
    const float v = eased(progress);
    for (Motion& motion : motions_) {
        const float displacement = v * motion.velocity;
        *motion.property += displacement - motion.lastDisplacement;
        motion.lastDisplacement = displacement;
    }
    markDirty();
}

// Progress is not capped here, unlike in advanceTime, and the result is always false: the motion
// goes on until the controller is removed or replaced.
bool Propeller::Advance(float elapsedTicks)
{
    progress += rate * elapsedTicks;
    move();
    return false;
}

// Whether the end lies above the present value is settled here, because it decides which side
// counts as arrival later.
void TerminalPropeller::AddProperty(std::string_view propertyName, float velocity, float end)
{
    if (float* found = property(propertyName))
        motions_.push_back({found, velocity, 0.0f, end, end > *found});
}

// The first property to reach its end finishes the motion for all of them. With snapping on, each
// is then set to its own end, so one that moved from 98 to 103 with end 100 shows 100.
bool TerminalPropeller::Advance(float elapsedTicks)
{
    progress += rate * elapsedTicks;
    move();
    // Nothing to move (no known property) has nowhere to go: done at once.
    bool arrived = motions_.empty();
    for (const Motion& motion : motions_) {
        if (motion.rising ? *motion.property >= motion.end : *motion.property <= motion.end)
            arrived = true;
    }
    if (arrived && snap_) {
        for (const Motion& motion : motions_)
            *motion.property = motion.end;
    }
    return arrived;
}

// The radius and starting angle come from where the object stands now, so it starts without a
// jump. Angles are kept with the sign of atan2 reversed, and Advance reverses it again: from (10,
// 0) around (0, 0), 90 degrees leads to (0, -10).
Circler::Circler(std::string name, DynamicWidget& object, float centerX, float centerY, float angleDegrees)
    : Controller(std::move(name), object, true), x_(property("x")), y_(property("y")), centerX_(centerX),
      centerY_(centerY)
{
    const double dx = *x_ - centerX_;
    const double dy = *y_ - centerY_;
    radius_ = std::hypot(dx, dy);
    startAngle_ = -std::atan2(dy, dx) / kDegreesToRadians;
    endAngle_ = startAngle_ + angleDegrees;
}

bool Circler::Advance(float elapsedTicks)
{
    const double v = eased(advanceTime(elapsedTicks));
    const double angle = ((1.0 - v) * startAngle_ + v * endAngle_) * kDegreesToRadians;
    *x_ = static_cast<float>(std::cos(-angle) * radius_ + centerX_);
    *y_ = static_cast<float>(std::sin(-angle) * radius_ + centerY_);
    markDirty();
    return progress >= 1.0;
}

Shearer::Shearer(std::string name, DynamicWidget& object, float decay)
    : Controller(std::move(name), object, true), decay_(decay)
{
    components_[0].property = property("shear_x");
    components_[1].property = property("shear_y");
}

// A component speeds up to its full velocity, then loses speed by the decay factor on each call,
// and stops early if it reaches its target.
void Shearer::advanceComponent(Component& component, float elapsedTicks)
{
    if (!component.moving)
        return;
    if (component.acceleration != 0.0f) {
        component.velocity += component.acceleration * elapsedTicks;
        // Magnitudes are compared so that negative velocities work too. Clearing the acceleration
        // is what switches the next call to the decay branch.
        if (std::fabs(component.velocity) >= std::fabs(component.fullVelocity)) {
            component.velocity = component.fullVelocity;
            component.acceleration = 0.0f;
        }
    } else {
        component.velocity *= decay_;
        // Multiplying by the decay factor only creeps towards zero; this cutoff brings the
        // component to rest so the controller can finish.
        if (std::fabs(component.velocity) < 0.0001f) {
            component.velocity = 0.0f;
            component.moving = false;
            return;
        }
    }
    float& value = *component.property;
    value += component.velocity * elapsedTicks;
    // The direction of travel decides which side counts as past the target. A value of 0.48 moving
    // by 0.05 towards 0.5 is put on 0.5 and stops.
    if ((component.velocity > 0.0f && value >= component.target) ||
        (component.velocity < 0.0f && value <= component.target)) {
        value = component.target;
        component.velocity = 0.0f;
        component.moving = false;
    }
}

bool Shearer::Advance(float elapsedTicks)
{
    advanceComponent(components_[0], elapsedTicks);
    advanceComponent(components_[1], elapsedTicks);
    markDirty();
    return !components_[0].moving && !components_[1].moving;
}

Binder::Binder(std::string name, DynamicWidget& object, const VariableTable& variables)
    : Controller(std::move(name), object, false), variables_(variables), timeReference_(&time_)
{
    // Expressions reach the running time through this handle to time_, which Advance moves on
    // before it evaluates them.
    variables_.Set("time_ptr", ScriptValue(timeReference_.handle()));
}

void Binder::AddProperty(std::string_view propertyName, std::string expression)
{
    if (float* found = property(propertyName))
        bindings_.push_back({found, std::move(expression)});
}

// Never reports completion, so a binding lasts until it is removed; it is also constructed as not
// counting.
bool Binder::Advance(float elapsedTicks)
{
    time_ += elapsedTicks;
    for (Binding& binding : bindings_)
        *binding.property = Evaluate(binding.expression, variables_).toReal();
    markDirty();
    return false;
}

// ---------------------------------------------------------------- oscillations and clamps

Oscillation::Oscillation(std::string name, DynamicWidget& object, std::unique_ptr<OscillatingCurve> wave,
                         double periodTicks, double phase)
    : name_(nameOr(std::move(name), "oscillation%d", oscillationCounter)), object_(object), wave_(std::move(wave)),
      periodTicks_(periodTicks), startPhase_(phase)
{
}

void Oscillation::AddProperty(std::string_view propertyName, float amplitude)
{
    int group = 0;
    if (float* found = object_.FindProperty(propertyName, &group)) {
        offsets_.push_back({found, amplitude, 0.0f});
        groups_ |= group;
    }
}

void Oscillation::Apply(float elapsedTicks)
{
    elapsedTicks_ += elapsedTicks;
    // A zero period freezes the wave at its starting phase instead of dividing by zero. Otherwise
    // phase 0.25 with 30 of 60 ticks elapsed gives 0.75.
    const double phase = periodTicks_ != 0.0 ? startPhase_ + elapsedTicks_ / periodTicks_ : startPhase_;
    const double w = wave_->Evaluate(phase);
    // The amount added is remembered, because TakeOut must subtract exactly this and not a newly
    // computed value.
    for (Offset& offset : offsets_) {
        offset.applied = static_cast<float>(w * offset.amplitude);
        *offset.property += offset.applied;
    }
    object_.MarkGroupsDirty(groups_);
}

void Oscillation::TakeOut()
{
    for (Offset& offset : offsets_) {
        *offset.property -= offset.applied;
        // Zeroed so that a second TakeOut before the next Apply changes nothing.
        offset.applied = 0.0f;
    }
    object_.MarkGroupsDirty(groups_);
}

Clamp::Clamp(std::string name, DynamicWidget& object)
    : name_(nameOr(std::move(name), "clamp-%d", clampCounter)), object_(object)
{
}

void Clamp::AddProperty(std::string_view propertyName, float minimum, float maximum)
{
    int group = 0;
    if (float* found = object_.FindProperty(propertyName, &group)) {
        limits_.push_back({found, minimum, maximum, 0.0f, 0.0f, false});
        groups_ |= group;
    }
}

// Keeps the unclamped value aside while the property shows the limited one: with limits 0 and 1, a
// value of 1.3 is saved and 1 is shown. The maximum is applied last, so it wins if the two limits
// cross.
void Clamp::Apply()
{
    for (Limit& limit : limits_) {
        limit.saved = *limit.property;
        limit.shown = std::min(std::max(limit.minimum, limit.saved), limit.maximum);
        *limit.property = limit.shown;
        limit.isApplied = true;
    }
    object_.MarkGroupsDirty(groups_);
}

void Clamp::TakeOut()
{
    for (Limit& limit : limits_) {
        // A value the script set meanwhile stays; only what the clamp showed
        // is put back.
        if (limit.isApplied && *limit.property == limit.shown)
            *limit.property = limit.saved;
        limit.isApplied = false;
    }
    object_.MarkGroupsDirty(groups_);
}

// ---------------------------------------------------------------- one object's set

void PropertyControllers::Update(float elapsedTicks)
{
    // Controllers must work on the underlying values. If the offsets stayed in, a propeller would
    // build on a clamped value, and the oscillations would be added a second time below.
    TakeOutOffsets();
    for (auto place = controllers_.begin(); place != controllers_.end();) {
        // Taken before the advance, since a finished controller is erased and its iterator with
        // it; other map iterators stay valid.
        auto next = std::next(place);
        if (place->second->Advance(elapsedTicks))
            deleteController(place);
        place = next;
    }
    PutBackOffsets(elapsedTicks);
}

// Clamps come out before oscillations. With base 8, an offset of 5 and a maximum of 10, the clamp
// restores 13 and the oscillation then leaves 8; the other way round, 10 - 5 = 5 would no longer
// match the shown value and the clamp would leave it there.
void PropertyControllers::TakeOutOffsets()
{
    // The reverse of the order they were applied in, so that two clamps of
    // one property unwind correctly.
    for (auto clamp = clamps_.rbegin(); clamp != clamps_.rend(); ++clamp)
        clamp->second->TakeOut();
    for (auto oscillation = oscillations_.rbegin(); oscillation != oscillations_.rend(); ++oscillation)
        oscillation->second->TakeOut();
}

// Oscillations go first so that clamps limit the sum of value and offsets.
void PropertyControllers::PutBackOffsets(float elapsedTicks)
{
    for (auto& [name, oscillation] : oscillations_)
        oscillation->Apply(elapsedTicks);
    for (auto& [name, clamp] : clamps_)
        clamp->Apply();
}

// Properties stay where the controllers left them; oscillations and clamps are not touched.
void PropertyControllers::StopAllChanges()
{
    while (!controllers_.empty())
        deleteController(controllers_.begin());
}

// Every removal of a controller goes through here, which keeps countingControllers_ in step with
// the map.
void PropertyControllers::deleteController(
    std::map<std::string, std::unique_ptr<Controller>, ByteOrder>::iterator place)
{
    if (place->second->Counts())
        --countingControllers_;
    controllers_.erase(place);
}

void PropertyControllers::AddController(std::unique_ptr<Controller> controller)
{
    // A controller of the same name is replaced. It has to go first, because emplace leaves an
    // existing entry in place and the new controller would be lost.
    auto place = controllers_.find(controller->Name());
    if (place != controllers_.end())
        deleteController(place);
    if (controller->Counts())
        ++countingControllers_;
    const std::string name = controller->Name();
    controllers_.emplace(name, std::move(controller));
}

void PropertyControllers::RemoveController(std::string_view name)
{
    auto place = controllers_.find(name);
    if (place != controllers_.end())
        deleteController(place);
}

// The old oscillation of this name has its offset taken out before it goes, so nothing of it
// remains in the property.
void PropertyControllers::AddOscillation(std::unique_ptr<Oscillation> oscillation)
{
    RemoveOscillation(oscillation->Name(), true);
    const std::string name = oscillation->Name();
    oscillations_.emplace(name, std::move(oscillation));
}

// Without undo, the offset last applied stays in the property for good, as nothing remembers it
// after the erase.
void PropertyControllers::RemoveOscillation(std::string_view name, bool undo)
{
    auto place = oscillations_.find(name);
    if (place == oscillations_.end())
        return;
    if (undo)
        place->second->TakeOut();
    oscillations_.erase(place);
}

const Oscillation* PropertyControllers::FindOscillation(std::string_view name) const
{
    const auto it = oscillations_.find(name);
    return it == oscillations_.end() ? nullptr : it->second.get();
}

void PropertyControllers::RemoveAllOscillations(bool undo)
{
    if (undo) {
        for (auto oscillation = oscillations_.rbegin(); oscillation != oscillations_.rend(); ++oscillation)
            oscillation->second->TakeOut();
    }
    oscillations_.clear();
}

void PropertyControllers::AddClamp(std::unique_ptr<Clamp> clamp)
{
    RemoveClamp(clamp->Name(), true);
    const std::string name = clamp->Name();
    clamps_.emplace(name, std::move(clamp));
}

// With undo the property gets its unclamped value back; without it, the limited value becomes the
// real one.
void PropertyControllers::RemoveClamp(std::string_view name, bool undo)
{
    auto place = clamps_.find(name);
    if (place == clamps_.end())
        return;
    if (undo)
        place->second->TakeOut();
    clamps_.erase(place);
}

void PropertyControllers::RemoveAllClamps(bool undo)
{
    if (undo) {
        for (auto clamp = clamps_.rbegin(); clamp != clamps_.rend(); ++clamp)
            clamp->second->TakeOut();
    }
    clamps_.clear();
}

// Creates the set on first use. Motions of another type fail the cast and are replaced by a new
// set.
PropertyControllers& ControllersOf(DynamicWidget& object)
{
    if (auto* controllers = dynamic_cast<PropertyControllers*>(object.GetMotions()))
        return *controllers;
    auto made = std::make_unique<PropertyControllers>();
    // The reference is taken before ownership moves to the object; the set itself stays at the
    // same address.
    PropertyControllers& controllers = *made;
    object.SetMotions(std::move(made));
    return controllers;
}

}  // namespace tilvora
