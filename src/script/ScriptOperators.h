// The operators of the script language on values of any kind. Ints wrap
// around on overflow (two's complement), reals are 32-bit floats.
#pragma once

#include "script/ScriptValue.h"

namespace tilvora {

// "+": concatenation when either side is a string, else the real or int sum.
ScriptValue ScriptAdd(const ScriptValue& left, const ScriptValue& right);
// "-", "*": real when either side is real, else int (strings as their ints).
ScriptValue ScriptSubtract(const ScriptValue& left, const ScriptValue& right);
ScriptValue ScriptMultiply(const ScriptValue& left, const ScriptValue& right);
// "/": real or truncated int quotient; a zero divisor leaves the left
// operand as the result. The one int quotient that does not fit
// (INT_MIN / -1) wraps to INT_MIN.
ScriptValue ScriptDivide(const ScriptValue& left, const ScriptValue& right);
// "%": int remainder with the sign of the left operand; a zero divisor
// leaves the left operand as the result.
ScriptValue ScriptRemainder(const ScriptValue& left, const ScriptValue& right);
// Prefix "-": a real is negated, anything else becomes the negated int.
ScriptValue ScriptNegate(const ScriptValue& value);

enum class ScriptRelation { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// Strings (when either side is one) compare byte-wise; for equality a colour
// equals only a colour with the same five fields; otherwise reals when
// either side is real, else ints.
bool ScriptCompare(const ScriptValue& left, const ScriptValue& right, ScriptRelation relation);

// Int arithmetic that wraps instead of overflowing.
inline int WrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
inline int WrapSubtract(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }
inline int WrapMultiply(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); }

}  // namespace tilvora
