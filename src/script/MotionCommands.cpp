// The script commands that start and stop an object's controllers,
// oscillations and clamps.
#include "script/CommandAttributes.h"
#include "script/Controllers.h"
#include "script/ScriptCommand.h"

#include <cmath>
#include <utility>

namespace tilvora {

namespace {

// Each motion word of a script ends in one small function here, which reads the command's
// attributes and builds a controller, an oscillation or a clamp for the object.
// HandleMotionCommand looks the word up in a table, runs its function and tells the caller whether
// the word was found. What is built goes by unique_ptr to the object's PropertyControllers, and
// the stop commands later take it out again by name or all at once. Attribute lists run side by
// side with the property names, a short list repeating its last entry. A few commands change the
// object at once and may start no controller.
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// A coordinate attribute left at this value keeps the current value.
constexpr float kKeepValue = 268435456.0f;

// Evaluates the attribute as a list of script values and turns each into text, so that words such
// as "center" can differ from property to property.
std::vector<std::string> stringList(const CommandAttributes& attributes, std::string_view name)
{
    std::vector<std::string> strings;
    for (const ScriptValue& value : attributes.GetList(name))
        strings.push_back(value.toString());
    return strings;
}

// The i-th entry, the last one standing in for entries past the end.
template <typename T>
const T& entry(const std::vector<T>& list, std::size_t index)
{
    // The list must not be empty: size() - 1 would wrap round to the largest size_t and the index
    // would go through unchecked. The callers here test for that first. With two entries, index 5
    // becomes min(5, 1) = 1, the second one.
    return list[std::min(index, list.size() - 1)];
}

// "angle" (degrees) with "amplitude" gives the first two properties the two
// components of that vector; otherwise the list attribute gives them.
std::vector<float> vectorOrList(const CommandAttributes& attributes, std::string_view listName)
{
    // The presence of "angle" alone decides. In oscillate the list is itself named "amplitude", so
    // the same attribute is a single length with an angle and a list of amplitudes without one.
    if (!attributes.HasAttribute("angle"))
        return attributes.GetRealList(listName);
    const double angle = attributes.GetReal("angle") * kDegreesToRadians;
    const double amplitude = attributes.GetReal("amplitude");
    // Angle 90 with amplitude 10 gives about {0, 10}. The result has two entries, so a third
    // property would repeat the sine part through entry().
    return {static_cast<float>(std::cos(angle) * amplitude), static_cast<float>(std::sin(angle) * amplitude)};
}

// The end a change aligns: an "x" moves left by the width for "right" (half
// for "center"), a "y" up by the height for "bottom" (half for "center").
float alignedEnd(const DynamicWidget& object, std::string_view property, std::string_view align, float end)
{
    // The object's size at the time of the command counts; a later change of size does not move
    // the end again. An end of 400 for the x of an object 100 wide becomes 350 with "center" and
    // 300 with "right".
    if (property == "x") {
        if (align == "center")
            return end - object.GetWidth() / 2.0f;
        if (align == "right")
            return end - static_cast<float>(object.GetWidth());
    } else if (property == "y") {
        if (align == "center")
            return end - object.GetHeight() / 2.0f;
        if (align == "bottom")
            return end - static_cast<float>(object.GetHeight());
    }
    // Other properties, and words that belong to the other axis such as "bottom" for x, leave the
    // end as it was given.
    return end;
}

// Moves the named properties to their ends with a single Tweener. The start values are written
// first, so that an end given as an offset counts from the new start and not from the old value.
void change(DynamicWidget& object, const CommandAttributes& attributes)
{
    const std::vector<std::string> names = attributes.GetNameList("property");
    const std::vector<float> starts = attributes.GetRealList("start");
    const std::vector<float> ends = attributes.GetRealList("end");
    const std::vector<float> offsets = attributes.GetRealList("offset");
    // Alignment belongs to absolute ends, so the words are not even read when the ends come from
    // offsets.
    const std::vector<std::string> aligns = ends.empty() ? std::vector<std::string>() : stringList(attributes, "align");

    PropertyControllers& controllers = ControllersOf(object);
    // The properties are read and written between this call and PutBackOffsets at the end. A way
    // out of the function in between would leave the offsets out, which is why the loops skip an
    // unknown property instead of returning.
    controllers.TakeOutOffsets();
    if (!starts.empty()) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (float* property = object.GetProperty(names[i]))
                *property = entry(starts, i);
        }
    }
    auto tweener = std::make_unique<Tweener>(attributes.GetString("controller"), object);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Looked up after the start values were written: with start 100 and offset 20, the value
        // read here is 100 and the end becomes 120.
        const float* property = object.FindProperty(names[i]);
        if (!property)
            continue;
        float end;
        if (!ends.empty()) {
            end = entry(ends, i);
            if (!aligns.empty())
                end = alignedEnd(object, names[i], entry(aligns, i), end);
        } else {
            // With neither ends nor offsets the end is the present value, so a command with just a
            // start sets the property and lets it rest there.
            end = *property + (offsets.empty() ? 0.0f : entry(offsets, i));
        }
        tweener->AddProperty(names[i], end);
    }
    tweener->SetDuration(attributes.GetReal("time", 50.0f), attributes.GetReal("timer", 0.0f));
    // The curve has to be set before the tweener is moved into the controllers, as the local
    // pointer is null afterwards.
    tweener->curve = CurveFromCommand(attributes);
    controllers.AddController(std::move(tweener));
    controllers.PutBackOffsets(0.0f);
}

// Moves the named properties at given velocities. Without "end" the motion is a plain Propeller;
// with "end" it is a TerminalPropeller, which takes an end for each property and the snap switch.
void propel(DynamicWidget& object, const CommandAttributes& attributes)
{
    const std::vector<std::string> names = attributes.GetNameList("property");
    std::vector<float> velocities = vectorOrList(attributes, "velocity");
    const std::vector<float> ends = attributes.GetRealList("end");
    const float timer = attributes.GetReal("timer", 0.0f);
    const float curveSpeed = attributes.GetReal("curve_speed", 0.01f);
    // The curve runs over progress in steps of curve_speed per tick; dividing
    // the velocities by it keeps a linear motion at velocity per tick.
    if (curveSpeed != 1.0f && curveSpeed != 0.0f) {
        // A velocity of 2 with curve_speed 0.01 becomes 200, and a progress step of 0.01 times 200
        // is 2 again. A curve_speed of 1 would change nothing and 0 would divide by zero, so both
        // are passed over.
        for (float& velocity : velocities)
            velocity /= curveSpeed;
    }
    auto velocityOf = [&](std::size_t i) { return velocities.empty() ? 0.0f : entry(velocities, i); };

    std::unique_ptr<Propeller> propeller;
    const std::string name = attributes.GetString("controller");
    if (ends.empty()) {
        propeller = std::make_unique<Propeller>(name, object);
        for (std::size_t i = 0; i < names.size(); ++i)
            propeller->AddProperty(names[i], velocityOf(i));
    } else {
        // Kept under its own type until the properties are in, since its AddProperty takes the end
        // as a third value; after that it is held as a Propeller like the other kind.
        auto terminal = std::make_unique<TerminalPropeller>(name, object, attributes.GetBool("snap"));
        for (std::size_t i = 0; i < names.size(); ++i)
            terminal->AddProperty(names[i], velocityOf(i), entry(ends, i));
        propeller = std::move(terminal);
    }
    // The timer attribute is a progress on the curve's scale, the same scale that curve_speed
    // steps along.
    propeller->progress = timer;
    propeller->rate = curveSpeed;
    propeller->curve = CurveFromCommand(attributes);
    // Comes after the properties, progress, rate and curve are set, so that the late start finds
    // them all in place.
    if (timer != 0.0f)
        propeller->StartAtProgress();
    ControllersOf(object).AddController(std::move(propeller));
}

// The centre is read as whole numbers, while the angle stays real and is passed on as given,
// without a conversion to radians here. The motion begins at time 0, as no timer attribute is
// read.
void circle(DynamicWidget& object, const CommandAttributes& attributes)
{
    auto circler = std::make_unique<Circler>(attributes.GetString("controller"), object,
                                             static_cast<float>(attributes.GetInt("x")),
                                             static_cast<float>(attributes.GetInt("y")), attributes.GetReal("angle"));
    circler->SetDuration(attributes.GetReal("time"), 0.0f);
    circler->curve = CurveFromCommand(attributes);
    ControllersOf(object).AddController(std::move(circler));
}

// The coefficient a of a t^2 + (1 - a) t, whose extreme value is k and
// whose vertex lies between t = 0 and 1. The extreme value -(1 - a)^2 / 4a
// equals k for a = 1 - 2k +- 2 sqrt(k^2 - k); the two roots multiply to 1,
// and the vertex (a - 1) / 2a lies inside 0 .. 1 for the root of size at
// least 1. An apex between the ends (no such parabola) gives the nearest.
double arcCoefficient(double k)
{
    // Between k = 0 and k = 1 the term k^2 - k is negative; the max keeps the square root from
    // giving NaN.
    const double root = 2.0 * std::sqrt(std::max(0.0, k * k - k));
    // For k = 2 the root is 2.83 and a = 1 - 4 - 2.83 = -5.83, with the vertex at t = 0.59. For k
    // = -0.5 the root is 1.73 and a = 3.73, with the vertex at t = 0.37.
    return k > 0.5 ? 1.0 - 2.0 * k - root : 1.0 - 2.0 * k + root;
}

// Throws the object along an arc with two Tweeners of equal duration: one takes x across, the
// other takes y to its target on a parabola whose extreme point is worked out from min_dy and
// max_dy.
void arc(DynamicWidget& object, const CommandAttributes& attributes)
{
    const int timeTicks = attributes.GetInt("time");
    const int minRise = attributes.GetInt("min_dy");
    const int maxRise = attributes.GetInt("max_dy");
    // Tested before the object is touched. The sign of min_dy chooses whether the arc bulges up or
    // down, so 0 gives no direction.
    if (minRise == 0 || timeTicks <= 0)
        return;
    float* x = object.GetProperty("x");
    float* y = object.GetProperty("y");
    // Without an x or y attribute the present coordinate is the target, which the alignment and dx
    // or dy still shift: no y and a dy of 30 end 30 pixels lower.
    float targetX = attributes.GetReal("x", *x);
    float targetY = attributes.GetReal("y", *y);
    const std::string align = attributes.GetString("align");
    const std::string valign = attributes.GetString("valign");
    if (align == "center")
        targetX -= object.GetWidth() / 2.0f;
    else if (align == "right")
        targetX -= static_cast<float>(object.GetWidth());
    if (valign == "center")
        targetY -= object.GetHeight() / 2.0f;
    else if (valign == "bottom")
        targetY -= static_cast<float>(object.GetHeight());
    targetX += attributes.GetReal("dx");
    targetY += attributes.GetReal("dy");

    // The rise is never zero: a level arc first moves the object by a pixel.
    if (targetY == *y)
        *y += maxRise < 0 ? 1.0f : -1.0f;
    // Read after the nudge above, so that the trip has a length to divide by below.
    const double startY = *y;
    if (startY == targetY)
        return;  // so far out that a pixel is lost in the rounding
    // y grows downwards, so the higher of the two ends is the smaller number.
    const double top = std::min<double>(startY, targetY);
    const double bottom = std::max<double>(startY, targetY);
    // min_dy counts from the end nearer the apex, max_dy from the farther one, and the one
    // reaching out more wins. From y 300 to 200 with min_dy -50 and max_dy -120 the candidates are
    // 150 and 180, so the apex is 150.
    const double apex = minRise < 1 ? std::min(top + minRise, bottom + maxRise)
                                    : std::max(bottom + minRise, top + maxRise);
    // The apex as a fraction of the trip: from 300 to 200 with the apex at 150 it is -150 / -100 =
    // 1.5, half a trip beyond the target.
    const double a = arcCoefficient((apex - startY) / (targetY - startY));

    auto across = std::make_unique<Tweener>(std::string(), object);
    across->AddProperty("x", targetX);
    across->SetDuration(static_cast<float>(timeTicks), 0.0f);
    auto upAndDown = std::make_unique<Tweener>(std::string(), object);
    upAndDown->AddProperty("y", targetY);
    upAndDown->SetDuration(static_cast<float>(timeTicks), 0.0f);
    // The coefficients add up to 1, so the curve runs from 0 at the start to exactly 1 at the end,
    // and y lands on its target whatever the height of the arc.
    upAndDown->curve = std::make_unique<ParabolicCurve>(a, 1.0 - a, 0.0);
    PropertyControllers& controllers = ControllersOf(object);
    controllers.AddController(std::move(across));
    controllers.AddController(std::move(upAndDown));
}

// The texts of a comma-separated list of expressions, split at the commas
// outside parentheses.
std::vector<std::string> expressionTexts(const std::string& text)
{
    std::vector<std::string> texts;
    // Blank text gives an empty list and not one blank expression, which lets bind tell that there
    // is nothing to bind.
    if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return texts;
    // The text "max(a, b), c" gives "max(a, b)" and " c", blanks kept. A closing parenthesis
    // without an opening one is passed over, so the count does not go below 0 and later commas
    // still split.
    int nesting = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(')
            ++nesting;
        else if (text[i] == ')' && nesting > 0)
            --nesting;
        else if (text[i] == ',' && nesting == 0) {
            texts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The part after the last comma, or the whole text when no comma split it.
    texts.push_back(text.substr(start));
    return texts;
}

// Hands the expressions to the Binder as raw text together with the script's variables; nothing is
// evaluated here.
void bind(DynamicWidget& object, const CommandAttributes& attributes)
{
    const std::vector<std::string> names = attributes.GetNameList("property");
    const std::vector<std::string> expressions = expressionTexts(attributes.RawAttribute("value"));
    auto binder = std::make_unique<Binder>(attributes.GetString("controller"), object, attributes.variables());
    if (!expressions.empty()) {
        for (std::size_t i = 0; i < names.size(); ++i)
            binder->AddProperty(names[i], entry(expressions, i));
    }
    ControllersOf(object).AddController(std::move(binder));
}

// The shear reference line: an explicit offset from the centre, else the
// edge named by the alignment word.
float shearOffset(const CommandAttributes& attributes, std::string_view offsetName, std::string_view alignName,
                  std::string_view before, std::string_view after, int size)
{
    const float half = size / 2.0f;
    // The attribute counts from the left or top edge and the result from the centre: 30 on a width
    // of 100 gives 30 - 50 = -20. It wins over the alignment word.
    if (attributes.HasAttribute(offsetName))
        return attributes.GetReal(offsetName) - half;
    const std::string align = attributes.GetString(alignName);
    if (align == before)
        return -half;
    if (align == after)
        return half;
    // Any other word, or none, puts the line through the centre.
    return 0.0f;
}

// Sets the reference lines at once, even when no motion follows, then moves both shears toward
// their targets along a straight line.
void shear(DynamicWidget& object, const CommandAttributes& attributes)
{
    *object.GetProperty("shear_x_offset") =
        shearOffset(attributes, "x_offset", "align", "left", "right", object.GetWidth());
    *object.GetProperty("shear_y_offset") =
        shearOffset(attributes, "y_offset", "valign", "top", "bottom", object.GetHeight());

    float* shearX = object.GetProperty("shear_x");
    float* shearY = object.GetProperty("shear_y");
    float targetX = attributes.GetReal("x", kKeepValue);
    float targetY = attributes.GetReal("y", kKeepValue);
    // The comparison is exact because the marker is a power of two, which a float holds without
    // rounding.
    if (targetX == kKeepValue)
        targetX = *shearX;
    if (targetY == kKeepValue)
        targetY = *shearY;
    float speed = attributes.GetReal("speed", -1.0f);
    // A speed of 0 means a jump with no controller. An absent or negative speed becomes 0.01
    // below.
    if (speed == 0.0f) {
        *shearX = targetX;
        *shearY = targetY;
        return;
    }
    if (speed < 0.0f)
        speed = 0.01f;
    const double dx = targetX - *shearX;
    const double dy = targetY - *shearY;
    // The speed is shared out by direction so that both shears arrive together: for 0.3 and 0.4
    // the distance is 0.5, and speed 0.01 splits into 0.006 and 0.008, which both need 50 steps. A
    // distance of 0 must leave first, as it is the divisor.
    const double distance = std::hypot(dx, dy);
    if (distance == 0.0)
        return;

    // The sign is dropped here because the direction supplies it for each component.
    const float acceleration = std::fabs(attributes.GetReal("accel", 0.0f));
    auto shearer = std::make_unique<Shearer>(attributes.GetString("controller"), object,
                                             attributes.GetReal("decay", 1.0f));
    const double direction[2] = {dx / distance, dy / distance};
    const float targets[2] = {targetX, targetY};
    Shearer::Component* components[2] = {&shearer->Horizontal(), &shearer->Vertical()};
    for (int i = 0; i < 2; ++i) {
        Shearer::Component& component = *components[i];
        component.target = targets[i];
        component.fullVelocity = static_cast<float>(speed * direction[i]);
        // A component with nothing to cover is marked as standing still.
        component.moving = direction[i] != 0.0;
        if (acceleration != 0.0f) {
            // With an acceleration the component starts from rest; without one it has its full
            // velocity from the first step.
            component.velocity = 0.0f;
            component.acceleration = static_cast<float>(acceleration * direction[i]);
        } else {
            component.velocity = component.fullVelocity;
        }
    }
    ControllersOf(object).AddController(std::move(shearer));
}

// The wave is built from the raw curve text and the script's variables, and the word "noise" also
// changes how the starting phase is found. Without amplitudes the oscillation is still added, with
// no properties in it.
void oscillate(DynamicWidget& object, const CommandAttributes& attributes)
{
    const std::vector<std::string> names = attributes.GetNameList("property");
    const std::vector<float> amplitudes = vectorOrList(attributes, "amplitude");
    const std::string& waveText = attributes.RawAttribute("curve");
    const double phase =
        StartingPhase(attributes, waveText == "noise");
    auto oscillation = std::make_unique<Oscillation>(attributes.GetString("oscillation"), object,
                                                     MakeWave(waveText, attributes.variables()),
                                                     attributes.GetReal("rate", 200.0f), phase);
    if (!amplitudes.empty()) {
        for (std::size_t i = 0; i < names.size(); ++i)
            oscillation->AddProperty(names[i], entry(amplitudes, i));
    }
    ControllersOf(object).AddOscillation(std::move(oscillation));
}

void clamp(DynamicWidget& object, const CommandAttributes& attributes)
{
    const std::vector<std::string> names = attributes.GetNameList("property");
    const std::vector<float> minimums = attributes.GetRealList("min");
    const std::vector<float> maximums = attributes.GetRealList("max");
    auto limits = std::make_unique<Clamp>(attributes.GetString("clamp"), object);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A side without limits gets a bound of 1e20 in size, far beyond usual property values, so
        // a command with just "min" holds the value from below alone.
        limits->AddProperty(names[i], minimums.empty() ? -1e20f : entry(minimums, i),
                            maximums.empty() ? 1e20f : entry(maximums, i));
    }
    ControllersOf(object).AddClamp(std::move(limits));
}

void stopController(DynamicWidget& object, const CommandAttributes& attributes)
{
    ControllersOf(object).RemoveController(attributes.GetString("controller"));
}

void stopOscillation(DynamicWidget& object, const CommandAttributes& attributes)
{
    // "undo" counts as true when the command leaves it out; the same holds for the three stop
    // commands below.
    ControllersOf(object).RemoveOscillation(attributes.GetString("oscillation"), attributes.GetBool("undo", true));
}

void stopOscillations(DynamicWidget& object, const CommandAttributes& attributes)
{
    ControllersOf(object).RemoveAllOscillations(attributes.GetBool("undo", true));
}

void stopClamp(DynamicWidget& object, const CommandAttributes& attributes)
{
    ControllersOf(object).RemoveClamp(attributes.GetString("clamp"), attributes.GetBool("undo", true));
}

void stopClamps(DynamicWidget& object, const CommandAttributes& attributes)
{
    ControllersOf(object).RemoveAllClamps(attributes.GetBool("undo", true));
}

using MotionCommand = void (*)(DynamicWidget&, const CommandAttributes&);

// The order has no meaning, since whole words are compared. A new motion word needs just its
// function and a row here.
constexpr std::pair<std::string_view, MotionCommand> motionCommandNames[] = {
    {"arc", arc},
    {"bind", bind},
    {"change", change},
    {"circle", circle},
    {"clamp", clamp},
    {"oscillate", oscillate},
    {"propel", propel},
    {"shear", shear},
    {"stop-clamp", stopClamp},
    {"stop-clamps", stopClamps},
    {"stop-controller", stopController},
    {"stop-oscillation", stopOscillation},
    {"stop-oscillations", stopOscillations},
};

}  // namespace

// False tells the caller that the word is not a motion command. True means that its function ran,
// even if that function found nothing to do, as arc does with a time of 0.
bool HandleMotionCommand(DynamicWidget& object, const CommandAttributes& attributes)
{
    const std::string& word = attributes.command().name;
    for (const auto& [name, run] : motionCommandNames) {
        if (word == name) {
            run(object, attributes);
            return true;
        }
    }
    return false;
}

}  // namespace tilvora
