// The grammar of the expression language, one function per precedence level.
#include "script/ScriptEvaluator.h"

#include "script/ScriptEvaluatorInternal.h"
#include "script/ScriptOperators.h"
#include "script/VariableTable.h"

#include <utility>

namespace tilvora {

namespace {

// Evaluates an expression while reading it, with no tree in between. Each parse function reads an
// operand through the next tighter level, then loops over its own operators, and all of them move
// the one cursor pos_. Since reading and evaluating are the same step, an operand has to be
// evaluated even when its value cannot matter, or the cursor would stop in front of it. Malformed
// text raises no error: missing closers are tolerated, and what is left after a complete
// expression is ignored.
bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '[' || c == ']' || c == '_';
}

// The empty name passes, and so does "1.2.3"; a sign never belongs to the word, as parseUnary
// takes it.
bool isNumberWord(std::string_view name)
{
    for (char c : name) {
        if (!(c >= '0' && c <= '9') && c != '.')
            return false;
    }
    return true;
}

// Counts one level of nesting for as long as it lives.
class DepthGuard {
public:
    // Counting down in the destructor keeps depth_ right on every return path of the parse
    // functions.
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    bool tooDeep() const { return depth_ > ScriptEvaluator::kMaxDepth; }

private:
    int& depth_;
};

}  // namespace

ScriptValue ScriptEvaluator::Evaluate()
{
    // Starting over from 0 makes repeated calls on one evaluator possible.
    pos_ = 0;
    return parseConditional();
}

std::vector<ScriptValue> ScriptEvaluator::EvaluateList()
{
    pos_ = 0;
    std::vector<ScriptValue> values;
    for (;;) {
        values.push_back(parseConditional());
        skipBlanks();
        // The byte is consumed whether or not it is a comma, but only a comma goes on. The list
        // thus has at least one value, and a trailing comma adds another, read from the empty
        // rest.
        if (pos_ >= text_.size() || text_[pos_++] != ',')
            break;
    }
    return values;
}

// Takes whatever byte comes next, and does nothing at the end of the text, so "(1" still gives 1.
void ScriptEvaluator::consumeOne()
{
    skipBlanks();
    if (pos_ < text_.size())
        ++pos_;
}

ScriptValue ScriptEvaluator::parseConditional()
{
    DepthGuard guard(depth_);
    // Returns without moving the cursor; the outer levels carry on from the same place.
    if (guard.tooDeep())
        return ScriptValue(std::string());
    ScriptValue condition = parseOr();
    if (!match('?'))
        return condition;
    // Both branches are evaluated (for their effects), whichever is chosen.
    ScriptValue thenValue = parseOr();
    consumeOne();  // the ":", not checked
    // The recursion makes chains group to the right: "a ? 1 : b ? 2 : 3" reads as "a ? 1 : (b ? 2
    // : 3)". The middle branch is read by parseOr, so a conditional there needs parentheses.
    ScriptValue elseValue = parseConditional();
    return condition.toBool() ? std::move(thenValue) : std::move(elseValue);
}

// A lone operand passes through with its own type; a bool comes out only once there is an
// operator.
ScriptValue ScriptEvaluator::parseOr()
{
    ScriptValue value = parseAnd();
    while (match('|', '|')) {
        // The right side is read into a variable first. Written inside the ||, it would be skipped
        // when the left is true, and its text would be left unread.
        bool right = parseAnd().toBool();
        value = ScriptValue(value.toBool() || right);
    }
    return value;
}

ScriptValue ScriptEvaluator::parseAnd()
{
    ScriptValue value = parseXor();
    while (match('&', '&')) {
        // Read ahead of the && for the same reason as in parseOr: a false left side must not leave
        // the right one unread.
        bool right = parseXor().toBool();
        value = ScriptValue(value.toBool() && right);
    }
    return value;
}

ScriptValue ScriptEvaluator::parseXor()
{
    ScriptValue value = parseEquality();
    while (match('^', '^')) {
        bool right = parseEquality().toBool();
        // Gives the int 1 or 0, unlike || and &&, which give a bool. It also binds tighter than
        // both.
        value = ScriptValue(value.toBool() != right ? 1 : 0);
    }
    return value;
}

ScriptValue ScriptEvaluator::parseEquality()
{
    ScriptValue value = parseRelational();
    for (;;) {
        ScriptRelation relation;
        if (match('=', '='))
            relation = ScriptRelation::Equal;
        else if (match('!', '='))
            relation = ScriptRelation::NotEqual;
        else
            return value;
        ScriptValue right = parseRelational();
        // The result becomes the next left operand, so "a == b == c" compares the outcome of the
        // first test with c.
        value = ScriptValue(ScriptCompare(value, right, relation));
    }
}

ScriptValue ScriptEvaluator::parseRelational()
{
    ScriptValue value = parseAdditive();
    for (;;) {
        ScriptRelation relation;
        // The two-byte operators must be tried first: matching "<" alone in "a <= b" would leave
        // the "=" in front of the next operand.
        if (match('<', '='))
            relation = ScriptRelation::LessOrEqual;
        else if (match('>', '='))
            relation = ScriptRelation::GreaterOrEqual;
        else if (match('<'))
            relation = ScriptRelation::Less;
        else if (match('>'))
            relation = ScriptRelation::Greater;
        else
            return value;
        ScriptValue right = parseAdditive();
        value = ScriptValue(ScriptCompare(value, right, relation));
    }
}

// Groups to the left by feeding each result back in: "10 - 4 - 3" is 6 - 3 = 3.
ScriptValue ScriptEvaluator::parseAdditive()
{
    ScriptValue value = parseMultiplicative();
    for (;;) {
        if (match('+'))
            value = ScriptAdd(value, parseMultiplicative());
        else if (match('-'))
            value = ScriptSubtract(value, parseMultiplicative());
        else
            return value;
    }
}

// Its operands are unary, so "-2 * 3" negates the 2 before multiplying, and "8 / 4 * 2" runs left
// to right to 4.
ScriptValue ScriptEvaluator::parseMultiplicative()
{
    ScriptValue value = parseUnary();
    for (;;) {
        if (match('*'))
            value = ScriptMultiply(value, parseUnary());
        else if (match('/'))
            value = ScriptDivide(value, parseUnary());
        else if (match('%'))
            value = ScriptRemainder(value, parseUnary());
        else
            return value;
    }
}

ScriptValue ScriptEvaluator::parseUnary()
{
    // Each sign is one recursion, so a long run such as "----1" has to count toward the depth
    // limit as well.
    DepthGuard guard(depth_);
    if (guard.tooDeep())
        return ScriptValue(std::string());
    if (match('+'))
        return parseUnary();
    if (match('-'))
        return ScriptNegate(parseUnary());
    if (match('!'))
        return ScriptValue(!parseUnary().toBool());
    return parsePrimary();
}

ScriptValue ScriptEvaluator::parsePrimary()
{
    if (match('(')) {
        ScriptValue value = parseConditional();
        consumeOne();  // the ")", not checked
        return value;
    }
    std::string_view name = readName();
    // The bracket alone makes it a call, even if a variable has that name.
    if (!name.empty() && match('('))
        return parseCall(name);
    return plainName(name);
}

// Dots and square brackets are name bytes, so "list[2].x" is a single name and nothing inside the
// brackets is evaluated. The result is a view into text_, empty when the cursor is not on a name
// byte.
std::string_view ScriptEvaluator::readName()
{
    std::size_t start = pos_;
    while (pos_ < text_.size() && isNameByte(text_[pos_]))
        ++pos_;
    return text_.substr(start, pos_ - start);
}

// Variables come first, so one named "true" hides the constant; a word that is nothing else
// evaluates to its own text.
ScriptValue ScriptEvaluator::plainName(std::string_view name)
{
    const bool numberWord = isNumberWord(name);  // the empty name included
    // Spares number literals the table lookup unless the table may hold names made of digits.
    if (!numberWord || table_.MayHoldNumberNames()) {
        if (const ScriptValue* value = table_.Find(name))
            return *value;
    }
    // Has to come before the number branch, because the empty name counts as a number word.
    if (name.empty())
        return ScriptValue(std::string());
    if (numberWord) {
        // The dot alone decides the type: "12" is an int, "12.0" a real.
        if (name.find('.') == std::string_view::npos)
            return ScriptValue(LeadingInt(name));
        return ScriptValue(static_cast<float>(LeadingNumber(name)));
    }
    if (name == "true")
        return ScriptValue(true);
    if (name == "false")
        return ScriptValue(false);
    return ScriptValue(name);
}

// The bytes up to the matching ")" or a "," outside inner parentheses;
// that byte is consumed, blanks inside are kept.
std::string_view ScriptEvaluator::readRawArgument()
{
    std::size_t start = pos_;
    // Starts at 1 because the caller has already consumed the opening bracket. In "f(a,b),c" the
    // first comma is at level 2 and skipped, the second ends the argument as "f(a,b)".
    int nesting = 1;
    for (; pos_ < text_.size(); ++pos_) {
        char c = text_[pos_];
        if (c == '(') {
            ++nesting;
        } else if (c == ')') {
            if (--nesting == 0)
                break;
        } else if (c == ',' && nesting == 1) {
            break;
        }
    }
    std::string_view raw = text_.substr(start, pos_ - start);
    if (pos_ < text_.size())
        ++pos_;
    return raw;
}

// Expressions separated by ","; after each one a byte is consumed and the
// list goes on while it was a ",". "()" is one empty-string argument.
void ScriptEvaluator::readArguments(Arguments& args)
{
    for (;;) {
        ScriptValue value = parseConditional();
        // Arguments past kKept are still evaluated and counted, only their values are dropped, so
        // count stays the number written.
        if (args.count < Arguments::kKept)
            args.values[args.count] = std::move(value);
        ++args.count;
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_++] != ',')
            return;
    }
}

// A shortcut with the same result as readArguments for the common
// "name(word)", where the word is neither a variable nor a number or
// true/false and so evaluates to itself: the word is used in place,
// without building a string value. The position is unchanged on false.
bool ScriptEvaluator::readBareWordArgument(std::string_view& word)
{
    std::size_t start = pos_;
    skipBlanks();
    std::string_view name = readName();
    // match comes last because it moves the cursor on success; the other tests only look.
    if (name.empty() || isNumberWord(name) || name == "true" || name == "false" ||
        table_.Contains(name) || !match(')')) {
        pos_ = start;
        return false;
    }
    word = name;
    return true;
}

ScriptValue ScriptEvaluator::parseCall(std::string_view name)
{
    // The built-in has to be known before its arguments are read, since it decides whether they
    // are evaluated or taken as text.
    Builtin builtin = FindBuiltin(name);
    if (TakesRawArgument(builtin))
        return callRawBuiltin(builtin, readRawArgument());
    if (builtin == Builtin::Constant || builtin == Builtin::Global)
        return callNamedLookup(builtin);
    Arguments args;
    readArguments(args);
    return callBuiltin(builtin, args, name);
}

// Each call makes its own evaluator, so no cursor position is carried from one text to the next;
// variables persist through the table.
ScriptValue Evaluate(std::string_view text, VariableTable& table)
{
    return ScriptEvaluator(text, table).Evaluate();
}

std::vector<ScriptValue> EvaluateList(std::string_view text, VariableTable& table)
{
    return ScriptEvaluator(text, table).EvaluateList();
}

}  // namespace tilvora
