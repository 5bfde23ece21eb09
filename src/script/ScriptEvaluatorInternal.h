// Pieces shared by the two halves of the evaluator (grammar and built-ins).
#pragma once

#include "script/ScriptEvaluator.h"

namespace tilvora {

enum class ScriptEvaluator::Builtin : int {
    None,
    Abs, Atan, Bool, Color, Constant, Cos, Defined, Dist, Eval, Format, Global,
    GlobalDefined, Int, IntPtr, Literal, Ln, Localize, Log, Max, Min, Music,
    Noise, Pow, Rand, Real, RealPtr, Sin, Sound, Sqrt, Strlen, String,
    Substring, SysValue, Tan, Voice,
};

// The first few arguments of a call are kept; later ones are still
// evaluated (for their effects, such as random draws) and counted.
struct ScriptEvaluator::Arguments {
    static constexpr int kKept = 4;

    ScriptValue values[kKept];
    int count = 0;

    // A missing argument reads as int 0.
    const ScriptValue& operator[](int index) const;
};

ScriptEvaluator::Builtin FindBuiltin(std::string_view name);
// literal, defined and globaldefined take their argument unevaluated.
bool TakesRawArgument(ScriptEvaluator::Builtin builtin);

}  // namespace tilvora
