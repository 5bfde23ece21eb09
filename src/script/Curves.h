// Easing curves for timed changes and waves for oscillations, with the rules
// by which a script names them.
//
// An easing curve maps the elapsed fraction t of a change (0 .. 1) to the
// fraction of the distance covered. A wave is periodic with period 1 in its
// phase and stays within about -1 .. 1. Curves are stateless apart from their
// parameters; the expression kinds keep a private copy of the script's
// variables, taken when they are made, for their whole life.
#pragma once

#include "script/VariableTable.h"

#include <memory>
#include <string>
#include <string_view>

namespace tilvora {

class CommandAttributes;

class EasingCurve {
public:
    virtual ~EasingCurve() = default;
    virtual float Evaluate(float t) = 0;
};

class Linear final : public EasingCurve {
public:
    float Evaluate(float t) override { return t; }
};

// a t^2 + b t + c.
class ParabolicCurve final : public EasingCurve {
public:
    ParabolicCurve(double a, double b, double c) : a_(a), b_(b), c_(c) {}
    float Evaluate(float t) override;

private:
    double a_, b_, c_;
};

class InQuad final : public EasingCurve {
public:
    float Evaluate(float t) override;
};

class InCubic final : public EasingCurve {
public:
    float Evaluate(float t) override;
};

class InQuart final : public EasingCurve {
public:
    float Evaluate(float t) override;
};

class InQuint final : public EasingCurve {
public:
    float Evaluate(float t) override;
};

class InSine final : public EasingCurve {
public:
    float Evaluate(float t) override;
};

// (base^t - 1) / (base - 1). A base of 1 or below 0, where the formula has
// no value, gives its limit at 1: t itself.
class InExpo final : public EasingCurve {
public:
    explicit InExpo(double base) : base_(base) {}
    float Evaluate(float t) override;

private:
    double base_;
};

// sqrt(1 - (1 - t)^2); 0 where the root would be of a negative number (t
// beyond 0 .. 2, reached only by unbounded motions).
class InCirc final : public EasingCurve {
public:
    float Evaluate(float t) override;
};

// The exponential curve of InExpo times a sine wobble:
// expo(t) * (sin(frequency t) * fraction + 1 - fraction).
class InElastic final : public EasingCurve {
public:
    InElastic(double base, double frequency, double fraction)
        : expo_(base), frequency_(frequency), fraction_(fraction) {}
    float Evaluate(float t) override;

private:
    InExpo expo_;
    double frequency_, fraction_;
};

// (s + 1) t^3 - s t^2: backs off below 0 before it sets out.
class InBack final : public EasingCurve {
public:
    explicit InBack(double overshoot) : overshoot_(overshoot) {}
    float Evaluate(float t) override;

private:
    double overshoot_;
};

class InBounce final : public EasingCurve {
public:
    float Evaluate(float t) override;
};

// 1 - inner(1 - t).
class OutCurve final : public EasingCurve {
public:
    explicit OutCurve(std::unique_ptr<EasingCurve> inner) : inner_(std::move(inner)) {}
    float Evaluate(float t) override;

private:
    std::unique_ptr<EasingCurve> inner_;
};

// The inner curve over the first half, its mirror image over the second.
class InOutCurve : public EasingCurve {
public:
    explicit InOutCurve(std::unique_ptr<EasingCurve> inner) : inner_(std::move(inner)) {}
    float Evaluate(float t) override;

private:
    std::unique_ptr<EasingCurve> inner_;
};

// The out form of the inner curve over the first half, then the in form.
class OutInCurve final : public InOutCurve {
public:
    explicit OutInCurve(std::unique_ptr<EasingCurve> inner)
        : InOutCurve(std::make_unique<OutCurve>(std::move(inner))) {}
};

// An expression in "t", evaluated with "t" set to the real t in the private
// variable copy; the result's real conversion.
class ExpressionCurve final : public EasingCurve {
public:
    ExpressionCurve(std::string expression, const VariableTable& variables)
        : expression_(std::move(expression)), variables_(variables) {}
    float Evaluate(float t) override;

private:
    std::string expression_;
    VariableTable variables_;
};

class OscillatingCurve {
public:
    virtual ~OscillatingCurve() = default;
    virtual double Evaluate(double phase) = 0;
};

class SineWave final : public OscillatingCurve {
public:
    double Evaluate(double phase) override;
};

// A triangle: 0 at 0, 1 at 0.25, 0 at 0.5, -1 at 0.75.
class ZigZagWave final : public OscillatingCurve {
public:
    double Evaluate(double phase) override;
};

// The gradient noise of Noise.h.
class NoiseWave final : public OscillatingCurve {
public:
    double Evaluate(double phase) override;
};

// An expression in "t" with "t" set to the phase, like ExpressionCurve.
class ExpressionWave final : public OscillatingCurve {
public:
    ExpressionWave(std::string expression, const VariableTable& variables)
        : expression_(std::move(expression)), variables_(variables) {}
    double Evaluate(double phase) override;

private:
    std::string expression_;
    VariableTable variables_;
};

// Builds a curve from its script name. "" and "linear" are linear; a name
// starting "out_in_", "out_" or "in_out_" is that composition of the "in_"
// curve of the rest; the exact names "in_quad", "in_cubic", "in_quart",
// "in_quint", "in_sine", "in_circ", "in_bounce", "in_expo" (attribute
// "base", default 10), "in_elastic" ("base" 10000, "period" 5, "fraction"
// 1) and "in_back" ("accel" 2) are the built-in curves, their parameters
// read from the command; any other text is an expression in t.
std::unique_ptr<EasingCurve> MakeCurve(std::string_view name, const CommandAttributes& command);

// The curve named by the command's raw "curve" text, or by the string value
// of the script variable of that name when there is one.
std::unique_ptr<EasingCurve> CurveFromCommand(const CommandAttributes& command);

// The wave of an oscillation from the raw "curve" text: "zigzag", "noise",
// "sine" or "" (sine); any other text is an expression wave.
std::unique_ptr<OscillatingCurve> MakeWave(std::string_view text, const VariableTable& variables);

// Where an oscillation starts: the command's "timer" when present; a noise
// wave otherwise starts at a random whole number 0 .. 99 (where the noise
// is 0); other waves by "start": "top" 0.25, "bottom" 0.75, "random" a
// random real 0 .. 100, else 0.
double StartingPhase(const CommandAttributes& command, bool isNoiseWave);

}  // namespace tilvora
