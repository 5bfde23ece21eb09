// The built-in functions of the expression language.
#include "script/Constants.h"
#include "script/Noise.h"
#include "script/PropertyReference.h"
#include "script/Random.h"
#include "script/SafeFormat.h"
#include "script/ScriptEvaluatorInternal.h"
#include "script/ScriptHost.h"
#include "script/ScriptOperators.h"
#include "script/VariableTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tilvora {

namespace {

using Builtin = ScriptEvaluator::Builtin;

// Finds a built-in by its name and computes its result. The parser calls FindBuiltin first, then
// picks one of three ways by the answer: raw text for literal, defined and globaldefined, an
// in-place word lookup for constant and global, and evaluated arguments for the rest. Values that
// depend on the running game, such as localised texts, sound ids and player globals, come from
// CurrentScriptHost. A name that is no built-in ends in plainName, so the call yields what the
// bare name would.
constexpr std::array<std::pair<std::string_view, Builtin>, 35> builtinNames = {{
    {"abs", Builtin::Abs},
    {"atan", Builtin::Atan},
    {"bool", Builtin::Bool},
    {"color", Builtin::Color},
    {"constant", Builtin::Constant},
    {"cos", Builtin::Cos},
    {"defined", Builtin::Defined},
    {"dist", Builtin::Dist},
    {"eval", Builtin::Eval},
    {"format", Builtin::Format},
    {"global", Builtin::Global},
    {"globaldefined", Builtin::GlobalDefined},
    {"int", Builtin::Int},
    {"intptr", Builtin::IntPtr},
    {"literal", Builtin::Literal},
    {"ln", Builtin::Ln},
    {"localize", Builtin::Localize},
    {"log", Builtin::Log},
    {"max", Builtin::Max},
    {"min", Builtin::Min},
    {"music", Builtin::Music},
    {"noise", Builtin::Noise},
    {"pow", Builtin::Pow},
    {"rand", Builtin::Rand},
    {"real", Builtin::Real},
    {"realptr", Builtin::RealPtr},
    {"sin", Builtin::Sin},
    {"sound", Builtin::Sound},
    {"sqrt", Builtin::Sqrt},
    {"string", Builtin::String},
    {"strlen", Builtin::Strlen},
    {"substring", Builtin::Substring},
    {"sysvalue", Builtin::SysValue},
    {"tan", Builtin::Tan},
    {"voice", Builtin::Voice},
}};

// An array size larger than the list also fails here, because the unused tail would hold empty
// names that sort before "voice".
static_assert(std::is_sorted(builtinNames.begin(), builtinNames.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }),
              "builtinNames must stay sorted for the binary search");

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;

// A number as exactly as its kind holds it: ints are not squeezed
// through a float.
double numberOf(const ScriptValue& value)
{
    // The int 16777217 stays exact as a double, while a float would round it to 16777216.
    return value.isReal() ? static_cast<double>(value.toReal()) : static_cast<double>(value.toInt());
}

// The maths is done in double and narrowed to float once, at the end.
ScriptValue realResult(double value)
{
    return ScriptValue(static_cast<float>(value));
}

ScriptValue randomValue(const ScriptEvaluator::Arguments& args)
{
    if (args.count < 2) {
        const ScriptValue& n = args[0];
        if (n.isReal())
            return realResult(RandomFloat(n.toReal()));
        return ScriptValue(Random(n.toInt()));
    }
    const ScriptValue& low = args[0];
    const ScriptValue& high = args[1];
    if (!low.isReal() && !high.isReal())
        return ScriptValue(WrapAdd(low.toInt(), Random(WrapSubtract(high.toInt(), low.toInt()))));
    // One real bound is enough to come here, and the result is then real even if the other bound
    // is an int.
    float span = high.toReal() - low.toReal();
    return realResult(low.toReal() + RandomFloat(span));
}

// A start below 0 counts from 0, a start at or past the end gives "", and a
// negative length takes the rest of the text.
ScriptValue substringValue(const ScriptEvaluator::Arguments& args)
{
    std::string text = args[0].toString();
    int start = std::max(0, args[1].toInt());
    // This test has to come before substr, which throws when the start lies beyond the end.
    if (static_cast<std::size_t>(start) >= text.size())
        return ScriptValue(std::string());
    std::size_t length = std::string::npos;
    // substring("hello", 1, 3) gives "ell"; with -1 as the third argument the length stays npos
    // and the result is "ello".
    if (args.count >= 3 && args[2].toInt() >= 0)
        length = static_cast<std::size_t>(args[2].toInt());
    return ScriptValue(text.substr(static_cast<std::size_t>(start), length));
}

ScriptValue formatValue(const ScriptEvaluator::Arguments& args)
{
    std::string format = args[0].toString();
    // The text still goes through the formatter without a value, so "100%%" becomes "100%".
    if (args.count < 2)
        return ScriptValue(FormatText(format, {}));
    // Only the first value after the format is used: format("%d %d", 3) gives "3 %d".
    const ScriptValue& value = args[1];
    // The argument keeps a view of the text, which is sound because args outlives the call.
    if (value.isString())
        return ScriptValue(FormatText(format, {FormatArg(value.text())}));
    if (value.isReal())
        return ScriptValue(FormatText(format, {FormatArg(static_cast<double>(value.toReal()))}));
    return ScriptValue(FormatText(format, {FormatArg(value.toInt())}));
}

// Two values that are not real are compared as ints and give an int. If either is real, both are
// compared as floats and the result is real, so max(2, 1.5) gives 2 as a real.
ScriptValue minMax(const ScriptEvaluator::Arguments& args, bool wantMax)
{
    const ScriptValue& a = args[0];
    const ScriptValue& b = args[1];
    if (!a.isReal() && !b.isReal()) {
        int x = a.toInt(), y = b.toInt();
        return ScriptValue(wantMax ? std::max(x, y) : std::min(x, y));
    }
    float x = a.toReal(), y = b.toReal();
    return ScriptValue(wantMax ? std::max(x, y) : std::min(x, y));
}

// Without player globals the result is the int 0, not an empty text.
ScriptValue globalValue(std::string_view name)
{
    VariableTable* globals = CurrentScriptHost().PlayerGlobals();
    if (globals == nullptr)
        return ScriptValue(0);
    return (*globals)[name];
}

}  // namespace

const ScriptValue& ScriptEvaluator::Arguments::operator[](int index) const
{
    static const ScriptValue missing;
    // Both bounds are needed, since count also includes arguments past kKept that were never
    // stored. A missing argument reads as a default value, so the built-ins can index without
    // checking count.
    return index < count && index < kKept ? values[index] : missing;
}

ScriptEvaluator::Builtin FindBuiltin(std::string_view name)
{
    auto found = std::lower_bound(builtinNames.begin(), builtinNames.end(), name,
                                  [](const auto& entry, std::string_view key) { return entry.first < key; });
    // lower_bound gives the first entry not below the name, which need not be equal: "mix" lands
    // on "music" and must be turned away.
    if (found == builtinNames.end() || found->first != name)
        return Builtin::None;
    return found->second;
}

bool TakesRawArgument(ScriptEvaluator::Builtin builtin)
{
    // These need the argument as written: defined(x) asks about the name x, and evaluating it
    // first would leave only the value of x.
    return builtin == Builtin::Literal || builtin == Builtin::Defined || builtin == Builtin::GlobalDefined;
}

ScriptValue ScriptEvaluator::callRawBuiltin(Builtin builtin, std::string_view raw)
{
    switch (builtin) {
    // literal(a+b) gives the text "a+b", with nothing looked up or added.
    case Builtin::Literal: return ScriptValue(raw);
    case Builtin::Defined: return ScriptValue(table_.Contains(raw));
    case Builtin::GlobalDefined: {
        VariableTable* globals = CurrentScriptHost().PlayerGlobals();
        return ScriptValue(globals != nullptr && globals->Contains(raw));
    }
    // parseCall comes here only after TakesRawArgument said yes, so a built-in added there needs a
    // case here too.
    default: return ScriptValue(std::string());
    }
}

// constant(name) and global(name): the common bare-word argument is looked
// up in place; anything else goes through the argument list.
ScriptValue ScriptEvaluator::callNamedLookup(Builtin builtin)
{
    std::string_view word;
    if (!readBareWordArgument(word)) {
        Arguments args;
        readArguments(args);
        // An empty name is enough, because neither constant nor global falls through to plainName,
        // the one use of the name in callBuiltin.
        return callBuiltin(builtin, args, {});
    }
    if (builtin == Builtin::Global)
        return globalValue(word);
    return GetConstant(word);
}

ScriptValue ScriptEvaluator::callBuiltin(Builtin builtin, const Arguments& args, std::string_view name)
{
    const ScriptValue& x = args[0];
    switch (builtin) {
    case Builtin::Int: return ScriptValue(x.toInt());
    case Builtin::Real: return ScriptValue(x.toReal());
    case Builtin::Bool: return ScriptValue(x.toBool());
    case Builtin::String: return ScriptValue(x.toString());
    case Builtin::Color:
        // Alpha is tested by count, because a missing fourth argument must mean 255 and not the
        // default value.
        return ScriptValue(Color(x.toInt(), args[1].toInt(), args[2].toInt(), args.count >= 4 ? args[3].toInt() : 255));
    case Builtin::Sqrt: return realResult(std::sqrt(numberOf(x)));
    case Builtin::Dist: {
        // The arguments go in pairs per axis, not per point: x1, x2, y1, y2. dist(0, 3, 0, 4) has
        // dx -3 and dy -4 and gives 5.
        double dx = numberOf(ScriptSubtract(args[0], args[1]));
        double dy = numberOf(ScriptSubtract(args[2], args[3]));
        return realResult(std::sqrt(dx * dx + dy * dy));
    }
    case Builtin::Pow: return realResult(std::pow(numberOf(x), numberOf(args[1])));
    case Builtin::Ln: return realResult(std::log(numberOf(x)));
    case Builtin::Log:
        // One argument means base 10, two give the base second: log(8, 2) is ln 8 / ln 2 = 3. With
        // three or more, the name is treated as a plain word.
        if (args.count == 1)
            return realResult(std::log10(numberOf(x)));
        if (args.count == 2)
            return realResult(std::log(numberOf(x)) / std::log(numberOf(args[1])));
        return plainName(name);
    case Builtin::Abs:
        // Ints stay ints here. The smallest int has no positive counterpart, so it is negated by
        // WrapSubtract rather than a plain minus, which would be undefined for it.
        if (x.isInt())
            return ScriptValue(x.toInt() < 0 ? WrapSubtract(0, x.toInt()) : x.toInt());
        return ScriptValue(std::fabs(x.toReal()));
    case Builtin::Min: return minMax(args, false);
    case Builtin::Max: return minMax(args, true);
    // Angles are in degrees: 90 becomes pi / 2, and the sine is 1.
    case Builtin::Sin: return realResult(std::sin(numberOf(x) * kPi / 180.0));
    case Builtin::Cos: return realResult(std::cos(numberOf(x) * kPi / 180.0));
    case Builtin::Tan: return realResult(std::tan(numberOf(x) * kPi / 180.0));
    // The order is y, then x, as for atan2, and the result is in degrees: atan(1, 1) gives 45.
    case Builtin::Atan: return realResult(std::atan2(numberOf(x), numberOf(args[1])) * kDegreesPerRadian);
    case Builtin::Rand: return randomValue(args);
    case Builtin::Noise: return realResult(Noise(numberOf(x)));
    case Builtin::Substring: return substringValue(args);
    // Counts bytes, not characters: a letter stored as two UTF-8 bytes counts as 2.
    case Builtin::Strlen: return ScriptValue(static_cast<int>(x.toString().size()));
    case Builtin::Constant: return GetConstant(x.toString());
    case Builtin::Localize: return ScriptValue(CurrentScriptHost().LocalizedText(x.toString()));
    case Builtin::IntPtr: return ScriptValue(ReadPropertyInt(x.toInt()));
    case Builtin::RealPtr: return ScriptValue(ReadPropertyReal(x.toInt()));
    case Builtin::Global: return globalValue(x.toString());
    case Builtin::SysValue: return CurrentScriptHost().SystemValue(x.toString());
    case Builtin::Sound: return ScriptValue(CurrentScriptHost().SoundId(x.toString()));
    case Builtin::Voice: return ScriptValue(CurrentScriptHost().VoiceId(x.toString()));
    case Builtin::Music: return ScriptValue(CurrentScriptHost().MusicId(x.toString()));
    case Builtin::Eval: {
        std::string text = x.toString();
        // The inner evaluator is given the current depth, so nested evals count against the same
        // limit. Starting from zero, a variable x holding "eval(x)" would recurse until the stack
        // ran out.
        return ScriptEvaluator(text, table_, depth_).Evaluate();
    }
    case Builtin::Format: return formatValue(args);
    // The first three are answered by callRawBuiltin. None is the unknown name: its arguments have
    // been evaluated by now, but the result is that of the name alone.
    case Builtin::Literal:
    case Builtin::Defined:
    case Builtin::GlobalDefined:
    case Builtin::None: break;
    }
    return plainName(name);
}

}  // namespace tilvora
