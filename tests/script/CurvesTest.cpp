// Easing curves, their names and compositions, the waves and where an
// oscillation starts.
#include "script/Curves.h"

#include "script/CommandAttributes.h"
#include "script/Noise.h"
#include "script/Random.h"
#include "script/ScriptEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tilvora {
namespace {

// Builds a command around the given attributes. Its name is fixed because these tests are about
// the attributes; for a key given twice the later text stays.
ScriptCommand commandWith(std::vector<std::pair<std::string, std::string>> attributes)
{
    ScriptCommand command;
    command.name = "change";
    for (auto& [key, text] : attributes)
        command.attributes[key] = text;
    return command;
}

// Makes the curve and evaluates it in one statement, so the temporary attributes are still there
// during the evaluation. A curve kept for longer is tested further down.
float curveAt(const std::string& name, float t, const ScriptCommand& command, VariableTable& variables)
{
    return MakeCurve(name, CommandAttributes(command, variables))->Evaluate(t);
}

// With no attributes a curve uses its default parameters, and with no variables its name can only
// stand for itself.
float curveAt(const std::string& name, float t)
{
    VariableTable variables;
    return curveAt(name, t, ScriptCommand(), variables);
}

TEST(Curves, namedCurvesAtChosenPoints)
{
    // The composed values follow from the in-curve. An out-curve is 1 - in(1 - t): out_quad at 0.5
    // is 1 - 0.25. An in-out curve uses in(2t) / 2 up to the middle, so in_out_quad gives 0.125 at
    // 0.25 and, mirrored, 0.875 at 0.75. In in_out_out_quad the inner curve at 0.5 is 0.5, which
    // is halved to 0.25. The default in_back is 3 t^3 - 2 t^2, and an accel of 0 leaves t^3.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
        float t;
        float expected;
    } cases[] = {
        {"", {}, 0.3f, 0.3f},
        {"linear", {}, 0.7f, 0.7f},
        {"in_quad", {}, 0.5f, 0.25f},
        {"in_cubic", {}, 0.5f, 0.125f},
        {"in_quart", {}, 0.5f, 0.0625f},
        {"in_quint", {}, 0.5f, 0.03125f},
        {"in_sine", {}, 0.5f, 0.2928932f},
        {"in_sine", {}, 1.0f, 1.0f},
        {"in_circ", {}, 0.5f, 0.8660254f},
        {"in_expo", {}, 0.5f, 0.2402531f},          // (sqrt(10) - 1) / 9
        {"in_expo", {{"base", "2"}}, 0.5f, 0.4142136f},
        {"in_expo", {{"base", "1"}}, 0.4f, 0.4f},    // no value there: its limit
        {"in_elastic", {}, 1.0f, 1.0f},             // sin(12.5 pi) = 1
        {"in_elastic", {}, 0.5f, 0.0070008f},        // 99 / 9999 * sin(6.25 pi)
        {"in_elastic", {{"period", "2"}, {"fraction", "0.5"}}, 1.0f, 0.5f},
        {"in_back", {}, 0.3f, -0.099f},             // 3 t^3 - 2 t^2 dips below 0
        {"in_back", {}, 1.0f, 1.0f},
        {"in_back", {{"accel", "0"}}, 0.5f, 0.125f},
        {"in_bounce", {}, 1.0f, 1.0f},
        {"in_bounce", {}, 0.0f, -0.0020954f},       // about 0
        {"in_bounce", {}, 0.46967f, 0.25f},         // the top of the third hop
        {"out_quad", {}, 0.5f, 0.75f},
        {"in_out_quad", {}, 0.25f, 0.125f},
        {"in_out_quad", {}, 0.75f, 0.875f},
        {"in_out_cubic", {}, 0.5f, 0.5f},
        {"out_in_sine", {}, 0.25f, 0.3535534f},     // cos(pi / 4) / 2
        {"in_out_out_quad", {}, 0.25f, 0.25f},      // in-out of in-out of quad
        {"out_back", {{"accel", "0"}}, 0.5f, 0.875f},
        {"t*t", {}, 0.3f, 0.09f},                   // an expression in t
        {"1-t", {}, 0.25f, 0.75f},
    };
    for (const auto& c : cases) {
        // Each case gets an empty table, so no name here can be replaced by a variable's value.
        VariableTable variables;
        const float value = curveAt(c.name, c.t, commandWith(c.attributes), variables);
        EXPECT_NEAR(value, c.expected, 2e-6f) << c.name << " at " << c.t;
    }
}

// Checks the compositions against the in-curve of the same name instead of against fixed numbers,
// so it holds for whatever shape the in-curve has.
TEST(Curves, compositionsFollowFromTheInCurve)
{
    const char* const inNames[] = {"quad", "cubic", "quart", "quint", "sine", "expo", "circ", "elastic", "back", "bounce"};
    const float points[] = {0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
    for (const char* base : inNames) {
        const std::string name = base;
        for (float t : points) {
            const float mirrored = curveAt("in_" + name, 1.0f - t);
            EXPECT_NEAR(curveAt("out_" + name, t), 1.0f - mirrored, 1e-6f) << name << " " << t;
            // The formulas below are for the first half. The second half is reached through 1 - t,
            // so the points from 0.5 on are needed for the out-curve alone.
            if (t >= 0.5f)
                continue;
            const float inOut = curveAt("in_out_" + name, t);
            const float outIn = curveAt("out_in_" + name, t);
            EXPECT_NEAR(inOut, curveAt("in_" + name, 2.0f * t) / 2.0f, 1e-6f) << name << " " << t;
            EXPECT_NEAR(outIn, curveAt("out_" + name, 2.0f * t) / 2.0f, 1e-6f) << name << " " << t;
            // The second half mirrors the first about (0.5, 0.5).
            EXPECT_NEAR(curveAt("in_out_" + name, 1.0f - t), 1.0f - inOut, 1e-5f) << name << " " << t;
            EXPECT_NEAR(curveAt("out_in_" + name, 1.0f - t), 1.0f - outIn, 1e-5f) << name << " " << t;
        }
        // Every in-curve runs from (about) 0 to 1, and so do its compositions.
        for (const char* prefix : {"in_", "out_", "in_out_", "out_in_"}) {
            // The tolerance is this wide because in_bounce is about -0.0021 at 0, which makes
            // out_bounce about 1.0021 at 1.
            EXPECT_NEAR(curveAt(prefix + name, 0.0f), 0.0f, 0.0025f) << prefix << name;
            EXPECT_NEAR(curveAt(prefix + name, 1.0f), 1.0f, 0.0025f) << prefix << name;
        }
    }
}

TEST(Curves, parametersAndCurveNamesComeFromTheScript)
{
    VariableTable variables;
    // The attribute text "b" is evaluated to 2, so the curve is the one with base 2: (sqrt(2) - 1)
    // / (2 - 1) at one half.
    variables.Set("b", ScriptValue(2));
    variables.Set("style", ScriptValue("out_quad"));
    variables.Set("k", ScriptValue(2.0f));

    // Attribute texts are expressions of the script's variables.
    EXPECT_NEAR(curveAt("in_expo", 0.5f, commandWith({{"base", "b"}}), variables), 0.4142136f, 1e-6f);

    // A curve text that names a variable stands for its value.
    ScriptCommand byVariable = commandWith({{"curve", "style"}});
    // The variable style holds "out_quad", hence 0.75. No variable is called in_cubic, so below
    // that text is taken as the curve's name.
    EXPECT_NEAR(CurveFromCommand(CommandAttributes(byVariable, variables))->Evaluate(0.5f), 0.75f, 1e-6f);
    ScriptCommand byName = commandWith({{"curve", "in_cubic"}});
    EXPECT_NEAR(CurveFromCommand(CommandAttributes(byName, variables))->Evaluate(0.5f), 0.125f, 1e-6f);
    ScriptCommand none = commandWith({});
    // Without a curve attribute the result is linear and gives t back.
    EXPECT_NEAR(CurveFromCommand(CommandAttributes(none, variables))->Evaluate(0.4f), 0.4f, 1e-6f);

    // An expression curve keeps the variables as they were when it was made,
    // and its "t" stays its own.
    ScriptCommand expression = commandWith({{"curve", "t*k"}});
    // The attributes are a temporary that ends with this statement, while the curve is evaluated
    // after it and after k has changed.
    std::unique_ptr<EasingCurve> curve = CurveFromCommand(CommandAttributes(expression, variables));
    variables.Set("k", ScriptValue(5.0f));
    // With the kept k of 2 this is 0.5 * 2 = 1; the new k would give 2.5.
    EXPECT_NEAR(curve->Evaluate(0.5f), 1.0f, 1e-6f);
    EXPECT_FALSE(variables.Contains("t"));
}

// Each "out_" in a name can ask for one more level of composition. The name built here is over
// 80,000 characters long, and making its curve must neither run out of stack nor give a value that
// is not a number.
TEST(Curves, aNameComposingEndlesslyStaysBounded)
{
    std::string name = "in_out_";
    for (int i = 0; i < 20000; ++i)
        name += "out_";
    name += "quad";
    const float value = curveAt(name, 0.3f);
    // Being finite is the one thing asked here, as the exact value depends on how many levels are
    // followed. An in-out curve passes through (0.5, 0.5) at any depth, so the short chain below
    // can be checked exactly.
    EXPECT_TRUE(std::isfinite(value));
    // A few levels deep the same chain is an in-out of in-outs of quad.
    EXPECT_NEAR(curveAt("in_out_out_out_quad", 0.5f), 0.5f, 1e-6f);
}

TEST(Waves, valuesAtChosenPhases)
{
    VariableTable variables;
    // One period is a phase of 1, so zigzag at 3.25 equals zigzag at 0.25. An empty name gives the
    // sine. Other texts are expressions in t, and sin(t*90) being 1 at t = 1 shows that their sine
    // takes degrees.
    const struct {
        const char* curve;
        double phase;
        double expected;
    } cases[] = {
        {"zigzag", 0.0, 0.0},    {"zigzag", 0.125, 0.5},  {"zigzag", 0.25, 1.0},  {"zigzag", 0.5, 0.0},
        {"zigzag", 0.75, -1.0},  {"zigzag", 0.875, -0.5}, {"zigzag", 3.25, 1.0},
        {"zigzag", -0.25, -1.0}, {"zigzag", -0.5, 0.0},  // backwards along the same triangle
        {"sine", 0.25, 1.0},     {"", 0.75, -1.0},        {"sine", 0.5, 0.0},     {"", 1.0, 0.0},
        {"t*2", 0.5, 1.0},       {"sin(t*90)", 1.0, 1.0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<OscillatingCurve> wave = MakeWave(c.curve, variables);
        EXPECT_NEAR(wave->Evaluate(c.phase), c.expected, 1e-6) << "\"" << c.curve << "\" at " << c.phase;
    }
}

TEST(Waves, noiseWaveIsTheNoiseOfExpressions)
{
    SeedRandom(99);
    // The tables are made before the first value is read, and both sides of each comparison then
    // use the same ones.
    MakeNoiseTables();
    VariableTable variables;
    std::unique_ptr<OscillatingCurve> wave = MakeWave("noise", variables);
    for (double x : {0.0, 0.3, 2.5, 17.75, -3.2}) {
        // The wave has to give exactly the same number as Noise. The expression below goes through
        // decimal text, so it gets a tolerance.
        EXPECT_DOUBLE_EQ(wave->Evaluate(x), Noise(x)) << x;
        const std::string text = "noise(" + std::to_string(x) + ")";
        EXPECT_NEAR(Evaluate(text, variables).toReal(), Noise(x), 1e-6) << text;
    }
}

TEST(Waves, startingPhase)
{
    VariableTable variables;
    // A given timer wins over both start and the noise flag. Without one, top and bottom are the
    // quarter and three quarters of a period where a sine has its crest and trough.
    const struct {
        std::vector<std::pair<std::string, std::string>> attributes;
        bool noise;
        double expected;
    } cases[] = {
        {{}, false, 0.0},
        {{{"start", "top"}}, false, 0.25},
        {{{"start", "bottom"}}, false, 0.75},
        {{{"start", "middle"}}, false, 0.0},
        {{{"timer", "0.4"}, {"start", "top"}}, false, 0.4},
        {{{"timer", "0.4"}}, true, 0.4},
    };
    for (const auto& c : cases) {
        ScriptCommand command = commandWith(c.attributes);
        EXPECT_NEAR(StartingPhase(CommandAttributes(command, variables), c.noise), c.expected, 1e-6);
    }

    // The random starts are the engine generator's draws.
    ScriptCommand random = commandWith({{"start", "random"}});
    // For a noise wave start="top" does not count: the phase is drawn, although the same command
    // gives 0.25 for other waves.
    ScriptCommand plain = commandWith({{"start", "top"}});
    // Seeded like the engine's generator, so both give the same sequence as long as the draws are
    // made in the same order: first the real number for the random start, then the whole number
    // for the noise wave.
    MTRand reference(7);
    SeedRandom(7);
    EXPECT_DOUBLE_EQ(StartingPhase(CommandAttributes(random, variables), false), reference.RandomFloat(100.0));
    // A noise wave starts on a whole number, where the noise is 0.
    EXPECT_DOUBLE_EQ(StartingPhase(CommandAttributes(plain, variables), true), reference.Random(100));
}

TEST(CommandAttributes, listsNamesAndDefaults)
{
    VariableTable variables;
    variables.Set("w", ScriptValue(40));
    // The values are lists of expressions around w = 40: w/2 is 20 and w+1.5 is 41.5. Names are
    // split at the commas and lose the spaces around them, and are not evaluated.
    ScriptCommand command = commandWith({{"property", " x , y,scale_x "}, {"end", "w/2, w+1.5"}, {"time", "w"}, {"blank", "  "}});
    CommandAttributes attributes(command, variables);

    EXPECT_EQ(attributes.GetNameList("property"), (std::vector<std::string>{"x", "y", "scale_x"}));
    EXPECT_EQ(attributes.GetRealList("end"), (std::vector<float>{20.0f, 41.5f}));
    // A text of nothing but spaces gives an empty list, the same as a missing attribute.
    EXPECT_TRUE(attributes.GetList("blank").empty());
    EXPECT_TRUE(attributes.GetList("missing").empty());
    EXPECT_TRUE(attributes.GetNameList("missing").empty());
    // The default of 50 does not count because the attribute is there; it evaluates to 40.
    EXPECT_EQ(attributes.GetReal("time", 50.0f), 40.0f);
    EXPECT_EQ(attributes.GetReal("missing", 50.0f), 50.0f);
    EXPECT_EQ(attributes.GetReal("missing"), 0.0f);
    EXPECT_EQ(attributes.GetString("missing"), "");
    EXPECT_TRUE(attributes.GetBool("missing", true));
    // The raw text is returned as written, even after the same attribute has been read as numbers.
    EXPECT_EQ(attributes.RawAttribute("end"), "w/2, w+1.5");
}

}  // namespace
}  // namespace tilvora
