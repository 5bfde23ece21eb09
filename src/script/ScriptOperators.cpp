// Arithmetic and comparison rules of the script language.
#include "script/ScriptOperators.h"

#include <climits>

namespace tilvora {

namespace {

// Applies the operators by looking at the operand kinds in a fixed order: strings first where text
// matters, then reals, then ints. Operands are converted by ScriptValue's own conversions, so
// unreadable text simply counts as zero. Int results go through the wrapping helpers or past
// explicit divisor checks, because signed overflow and division by zero are undefined in C++.
bool eitherReal(const ScriptValue& a, const ScriptValue& b)
{
    return a.isReal() || b.isReal();
}

bool eitherString(const ScriptValue& a, const ScriptValue& b)
{
    return a.isString() || b.isString();
}

// Serves ints, floats and string views alike. With a NaN on either side, only NotEqual holds.
template <typename T>
bool relate(T left, T right, ScriptRelation relation)
{
    switch (relation) {
    case ScriptRelation::Equal: return left == right;
    case ScriptRelation::NotEqual: return left != right;
    case ScriptRelation::Less: return left < right;
    case ScriptRelation::LessOrEqual: return left <= right;
    case ScriptRelation::Greater: return left > right;
    case ScriptRelation::GreaterOrEqual: return left >= right;
    }
    return false;
}

// The view points into value or into storage, so both must outlive it. Storage is filled only for
// kinds that are not strings.
std::string_view textOf(const ScriptValue& value, std::string& storage)
{
    if (value.isString())
        return value.text();
    storage = value.toString();
    return storage;
}

}  // namespace

ScriptValue ScriptAdd(const ScriptValue& left, const ScriptValue& right)
{
    // Tested before the reals, so "1" + 2 gives "12" and 1.5 + "x" gives "1.5x".
    if (eitherString(left, right)) {
        std::string sum = left.toString();
        if (right.isString())
            sum += right.text();
        else
            sum += right.toString();
        return ScriptValue(std::move(sum));
    }
    if (eitherReal(left, right))
        return ScriptValue(left.toReal() + right.toReal());
    return ScriptValue(WrapAdd(left.toInt(), right.toInt()));
}

ScriptValue ScriptSubtract(const ScriptValue& left, const ScriptValue& right)
{
    // A string does not count as real even if it holds a fraction: "2.5" - 1 is 2 - 1 = 1.
    if (eitherReal(left, right))
        return ScriptValue(left.toReal() - right.toReal());
    return ScriptValue(WrapSubtract(left.toInt(), right.toInt()));
}

ScriptValue ScriptMultiply(const ScriptValue& left, const ScriptValue& right)
{
    if (eitherReal(left, right))
        return ScriptValue(left.toReal() * right.toReal());
    return ScriptValue(WrapMultiply(left.toInt(), right.toInt()));
}

ScriptValue ScriptDivide(const ScriptValue& left, const ScriptValue& right)
{
    if (eitherReal(left, right)) {
        float divisor = right.toReal();
        // The left operand is returned with its kind unchanged, so int 7 / 0.0 stays int 7.
        if (divisor == 0.0f)
            return left;
        return ScriptValue(left.toReal() / divisor);
    }
    int divisor = right.toInt();
    if (divisor == 0)
        return left;
    int dividend = left.toInt();
    // INT_MIN / -1 would overflow, so this divisor is handled as a wrapping negation.
    if (divisor == -1)
        return ScriptValue(WrapSubtract(0, dividend));
    return ScriptValue(dividend / divisor);
}

ScriptValue ScriptRemainder(const ScriptValue& left, const ScriptValue& right)
{
    // Reals are truncated first: 7.9 % 2.5 is 7 % 2 = 1. A divisor of 0.5 becomes 0 and returns
    // the left operand.
    int divisor = right.toInt();
    if (divisor == 0)
        return left;
    // INT_MIN % -1 is undefined in C++, and the remainder by -1 is 0 for every int.
    if (divisor == -1)
        return ScriptValue(0);
    return ScriptValue(left.toInt() % divisor);
}

ScriptValue ScriptNegate(const ScriptValue& value)
{
    if (value.isReal())
        return ScriptValue(-value.toReal());
    return ScriptValue(WrapSubtract(0, value.toInt()));
}

bool ScriptCompare(const ScriptValue& left, const ScriptValue& right, ScriptRelation relation)
{
    // One string makes the comparison textual: 10 < "9" is true, because "1" sorts before "9".
    if (eitherString(left, right)) {
        std::string leftStorage, rightStorage;
        return relate(textOf(left, leftStorage), textOf(right, rightStorage), relation);
    }
    bool equality = relation == ScriptRelation::Equal || relation == ScriptRelation::NotEqual;
    // A colour never equals a number, even one matching its ARGB word. The ordering relations skip
    // this branch and compare colours as numbers.
    if (equality && (left.isColor() || right.isColor())) {
        bool same = left.isColor() && right.isColor() && left.color() == right.color();
        return relation == ScriptRelation::Equal ? same : !same;
    }
    // The int side becomes a float here, so 16777217 equals the real 16777216.
    if (eitherReal(left, right))
        return relate(left.toReal(), right.toReal(), relation);
    return relate(left.toInt(), right.toInt(), relation);
}

}  // namespace tilvora
