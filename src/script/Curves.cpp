// The built-in easing curves and waves, and how names become curves.
#include "script/Curves.h"

#include "script/CommandAttributes.h"
#include "script/Noise.h"
#include "script/Random.h"
#include "script/ScriptEvaluator.h"

#include <cmath>
#include <utility>
#include <vector>

namespace tilvora {

// Works in double and narrows only the final sum, so the three terms do not each lose precision.
float ParabolicCurve::Evaluate(float t)
{
    const double x = t;
    return static_cast<float>(a_ * x * x + b_ * x + c_);
}

float InQuad::Evaluate(float t)
{
    return t * t;
}

float InCubic::Evaluate(float t)
{
    return t * t * t;
}

float InQuart::Evaluate(float t)
{
    const float square = t * t;
    return square * square;
}

float InQuint::Evaluate(float t)
{
    const float square = t * t;
    return square * square * t;
}

// The factor is a quarter turn in radians, so the cosine falls from 1 to 0 while the result rises
// from 0 to 1; t = 0.5 gives about 0.293.
float InSine::Evaluate(float t)
{
    return static_cast<float>(1.0 - std::cos(t * 1.5707963));
}

float InExpo::Evaluate(float t)
{
    // A base of 1 would divide by zero, and a negative base has no real power for a fractional t.
    // A base of 0 passes this test and yields 0 at t = 0 and 1 for every t above it.
    if (base_ == 1.0 || base_ < 0.0)
        return t;
    return static_cast<float>((std::pow(base_, static_cast<double>(t)) - 1.0) / (base_ - 1.0));
}

float InCirc::Evaluate(float t)
{
    const double away = 1.0 - t;
    // At t = 0.5 this is 1 - 0.25 = 0.75, whose root is about 0.866.
    const double square = 1.0 - away * away;
    return square > 0.0 ? static_cast<float>(std::sqrt(square)) : 0.0f;
}

float InElastic::Evaluate(float t)
{
    // A fraction of 0 leaves the plain exponential curve and a fraction of 1 multiplies it by the
    // bare sine.
    const double wobble = std::sin(frequency_ * t) * fraction_ + (1.0 - fraction_);
    return static_cast<float>(expo_.Evaluate(t) * wobble);
}

float InBack::Evaluate(float t)
{
    const double x = t;
    // With an overshoot of 2 the value at t = 0.5 is 0.375 - 0.5 = -0.125. It stays negative until
    // t = s / (s + 1), here 2/3, and reaches 1 at t = 1 for any overshoot.
    return static_cast<float>((overshoot_ + 1.0) * x * x * x - overshoot_ * x * x);
}

float InBounce::Evaluate(float t)
{
    // Four parabolic hops of growing height, the last one landing on 1.
    const double x = t;
    // The limits lie about where neighbouring parabolas meet, so moving a peak means moving its
    // limits too. They are tested from the top down, which lets each branch check only its lower
    // limit.
    double result;
    if (x > 0.646)
        result = 1.0 - 8.0 * (x - 1.0) * (x - 1.0);
    else if (x > 0.293)
        result = 0.25 - 8.0 * (x - 0.46967) * (x - 0.46967);
    else if (x > 0.116)
        result = 0.0625 - 8.0 * (x - 0.204505) * (x - 0.204505);
    else
        result = 0.027 - 8.0 * (x - 0.0603075) * (x - 0.0603075);
    return static_cast<float>(result);
}

float OutCurve::Evaluate(float t)
{
    // With in_quad inside, t = 0.25 gives 1 - 0.75 * 0.75 = 0.4375: the fast end of the inner
    // curve comes first.
    return 1.0f - inner_->Evaluate(1.0f - t);
}

float InOutCurve::Evaluate(float t)
{
    // Each half of t is stretched to a full run of the inner curve. With in_quad, t = 0.25 gives u
    // = 0.5 and 0.125, and t = 0.75 gives u = 1.5 and 1 - 0.125 = 0.875. OutInCurve uses the same
    // code with an OutCurve inside.
    const float u = 2.0f * t;
    if (u < 1.0f)
        return inner_->Evaluate(u) / 2.0f;
    return 1.0f - inner_->Evaluate(2.0f - u) / 2.0f;
}

float ExpressionCurve::Evaluate(float t)
{
    // Replaces any script variable called "t" in the private copy only; the script's own table is
    // untouched.
    variables_.Set("t", ScriptValue(t));
    // The qualification is needed because the member Evaluate hides the namespace function of that
    // name.
    return tilvora::Evaluate(expression_, variables_).toReal();
}

double SineWave::Evaluate(double phase)
{
    return std::sin(2.0 * 3.1415926 * phase);
}

double ZigZagWave::Evaluate(double phase)
{
    // An infinite phase minus its floor is not a number, and that would be returned and added to
    // the properties as an offset.
    if (!std::isfinite(phase))
        return 0.0;
    // The fraction is taken below the phase, so that a negative phase (a
    // negative starting timer) continues the same triangle backwards.
    const double f = 4.0 * (phase - std::floor(phase));
    // f runs from 0 to just under 4, one unit per quarter period. A phase of -0.25 has the
    // fraction 0.75, so f = 3 and the result is -1, the same as at 0.75.
    if (f < 1.0)
        return f;
    if (f < 3.0)
        return 2.0 - f;
    return f - 4.0;
}

double NoiseWave::Evaluate(double phase)
{
    return Noise(phase);
}

double ExpressionWave::Evaluate(double phase)
{
    // The expression receives the whole phase, not its fraction, so it has to repeat by itself if
    // the motion is to be periodic.
    variables_.Set("t", ScriptValue(static_cast<float>(phase)));
    return tilvora::Evaluate(expression_, variables_).toReal();
}

namespace {

enum class Composition { Out, InOut, OutIn };

// A name that composes more curves than this stops composing there: the
// rest is read as an expression, like any name that is not a curve's.
constexpr std::size_t kMaxComposition = 32;

// Each unit adds one and a quarter turns. The default period of 5 makes 6.25 turns by t = 1, where
// the sine is about 1 and the curve lands on its target.
constexpr double kElasticFrequencyPerPeriod = 2.5 * 3.1415925;

// Gives every parameterless curve a maker of the same signature, so that the table below can hold
// plain function pointers.
template <typename Curve>
std::unique_ptr<EasingCurve> makePlain()
{
    return std::make_unique<Curve>();
}

// The curves without parameters, by their script names.
constexpr std::pair<std::string_view, std::unique_ptr<EasingCurve> (*)()> plainCurveNames[] = {
    {"in_quad", makePlain<InQuad>},   {"in_cubic", makePlain<InCubic>}, {"in_quart", makePlain<InQuart>},
    {"in_quint", makePlain<InQuint>}, {"in_sine", makePlain<InSine>},   {"in_circ", makePlain<InCirc>},
    {"in_bounce", makePlain<InBounce>},
};

// Names must match exactly, and anything else is kept as an expression. The text is copied into
// the curve, so the caller may pass a temporary string.
std::unique_ptr<EasingCurve> makeNamedCurve(std::string_view name, const CommandAttributes& command)
{
    for (const auto& [curveName, make] : plainCurveNames) {
        if (name == curveName)
            return make();
    }
    if (name == "in_expo")
        return std::make_unique<InExpo>(command.GetReal("base", 10.0f));
    if (name == "in_elastic") {
        const double base = command.GetReal("base", 10000.0f);
        const double frequency = command.GetInt("period", 5) * kElasticFrequencyPerPeriod;
        return std::make_unique<InElastic>(base, frequency, command.GetReal("fraction", 1.0f));
    }
    if (name == "in_back")
        return std::make_unique<InBack>(command.GetReal("accel", 2.0f));
    return std::make_unique<ExpressionCurve>(std::string(name), command.variables());
}

std::unique_ptr<EasingCurve> composed(Composition composition, std::unique_ptr<EasingCurve> inner)
{
    switch (composition) {
    case Composition::Out:
        return std::make_unique<OutCurve>(std::move(inner));
    case Composition::InOut:
        return std::make_unique<InOutCurve>(std::move(inner));
    case Composition::OutIn:
        return std::make_unique<OutInCurve>(std::move(inner));
    }
    return inner;
}

}  // namespace

std::unique_ptr<EasingCurve> MakeCurve(std::string_view name, const CommandAttributes& command)
{
    if (name.empty() || name == "linear")
        return std::make_unique<Linear>();

    // Each composition goes on with "in_" + the rest of the name. After the
    // first, the name starts with "in_", so only "in_out_" can follow: the
    // chain is walked here instead of by recursion on ever new strings.
    std::vector<Composition> compositions;
    std::string_view rest;
    // "out_in_" must be tested before "out_"; otherwise "out_in_quad" would look for a curve
    // called "in_in_quad" and end as an expression.
    if (name.starts_with("out_in_")) {
        compositions.push_back(Composition::OutIn);
        rest = name.substr(7);
    } else if (name.starts_with("out_")) {
        compositions.push_back(Composition::Out);
        rest = name.substr(4);
    } else if (name.starts_with("in_out_")) {
        compositions.push_back(Composition::InOut);
        rest = name.substr(7);
    } else {
        return makeNamedCurve(name, command);
    }
    // The rest stands for "in_" + rest, so a leading "out_" here means "in_out_". "out_out_quad"
    // collects Out and then InOut, leaving "quad".
    while (rest.starts_with("out_") && compositions.size() < kMaxComposition) {
        compositions.push_back(Composition::InOut);
        rest.remove_prefix(4);
    }

    std::unique_ptr<EasingCurve> curve = makeNamedCurve("in_" + std::string(rest), command);
    // The last composition collected is the innermost, so wrapping runs backwards: "out_out_quad"
    // becomes Out(InOut(in_quad)).
    for (auto outer = compositions.rbegin(); outer != compositions.rend(); ++outer)
        curve = composed(*outer, std::move(curve));
    return curve;
}

std::unique_ptr<EasingCurve> CurveFromCommand(const CommandAttributes& command)
{
    const std::string& raw = command.RawAttribute("curve");
    if (!raw.empty()) {
        // A variable wins over a built-in curve of the same name, and its value is not looked up
        // as a variable again.
        if (const ScriptValue* variable = command.variables().Find(raw))
            return MakeCurve(variable->toString(), command);
    }
    return MakeCurve(raw, command);
}

std::unique_ptr<OscillatingCurve> MakeWave(std::string_view text, const VariableTable& variables)
{
    if (text.empty() || text == "sine")
        return std::make_unique<SineWave>();
    if (text == "zigzag")
        return std::make_unique<ZigZagWave>();
    if (text == "noise")
        return std::make_unique<NoiseWave>();
    return std::make_unique<ExpressionWave>(std::string(text), variables);
}

double StartingPhase(const CommandAttributes& command, bool isNoiseWave)
{
    // The timer is used directly as a phase, in periods rather than ticks, and overrides "start"
    // even when it is 0.
    if (command.HasAttribute("timer"))
        return command.GetReal("timer");
    // Noise ignores "start".
    if (isNoiseWave)
        return Random(100);
    const std::string start = command.GetString("start");
    if (start == "top")
        return 0.25;
    if (start == "bottom")
        return 0.75;
    if (start == "random")
        return RandomFloat(100.0);
    return 0.0;
}

}  // namespace tilvora
