// The expression language of script attributes: a direct recursive-descent
// pass over the text, evaluated as it is read. Nothing is parsed ahead of
// time and nothing is cached; the only allocations are those of the string
// values themselves.
//
// Precedence, lowest first: c ? a : b, "||", "&&", "^^", "==" "!=",
// "<=" ">=" "<" ">", "+" "-", "*" "/" "%", prefix "+" "-" "!", primary.
// A primary is "(" expression ")", a call name(arguments) or a bare name
// (a variable, true/false, a number, or else the word itself as a string).
// The evaluator never fails: malformed text yields a value by these rules,
// and text left after the expression is ignored. Blanks before the unchecked
// ":" of a conditional and ")" of a group are skipped like those before any
// operator.
//
// Choices for the built-ins where the language leaves them open:
// - a missing argument reads as int 0 (pow(2) is 2 to the 0);
// - rand with more than two arguments uses the first two;
// - substring: a negative start counts from 0, a start at or past the end
//   gives "", a negative length takes the rest of the text;
// - format and every other data-supplied format text go through FormatText
//   (SafeFormat.h);
// - intptr/realptr of an int that is no live property reference give 0.
#pragma once

#include "script/ScriptValue.h"

#include <string_view>
#include <vector>

namespace tilvora {

class VariableTable;

class ScriptEvaluator {
public:
    // Nesting (parentheses, calls, prefixes, conditionals, eval) deeper
    // than this yields the empty string at that point instead of
    // exhausting the stack.
    static constexpr int kMaxDepth = 200;

    ScriptEvaluator(std::string_view text, VariableTable& table, int depth = 0)
        : text_(text), table_(table), depth_(depth) {}

    // The whole text from its start.
    ScriptValue Evaluate();
    // A comma-separated list of expressions.
    std::vector<ScriptValue> EvaluateList();

    // Details of the implementation, shared by its two source files.
    struct Arguments;
    enum class Builtin : int;

private:

    ScriptValue parseConditional();
    ScriptValue parseOr();
    ScriptValue parseAnd();
    ScriptValue parseXor();
    ScriptValue parseEquality();
    ScriptValue parseRelational();
    ScriptValue parseAdditive();
    ScriptValue parseMultiplicative();
    ScriptValue parseUnary();
    ScriptValue parsePrimary();
    ScriptValue parseCall(std::string_view name);
    ScriptValue plainName(std::string_view name);

    std::string_view readName();
    std::string_view readRawArgument();
    void readArguments(Arguments& args);
    bool readBareWordArgument(std::string_view& word);
    ScriptValue callBuiltin(Builtin builtin, const Arguments& args, std::string_view name);
    ScriptValue callRawBuiltin(Builtin builtin, std::string_view raw);
    ScriptValue callNamedLookup(Builtin builtin);

    // Operators: blanks are skipped, then the bytes are compared; a failed
    // match consumes nothing but the blanks.
    void skipBlanks()
    {
        // Every blank byte is at most " ", so most calls stop at once.
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ' && isBlank(text_[pos_]))
            ++pos_;
    }
    char peek()  // the next byte after blanks, 0 at the end
    {
        skipBlanks();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    bool match(char op)
    {
        if (peek() != op)
            return false;
        ++pos_;
        return true;
    }
    bool match(char first, char second)
    {
        if (peek() != first || pos_ + 1 >= text_.size() || text_[pos_ + 1] != second)
            return false;
        pos_ += 2;
        return true;
    }
    void consumeOne();  // after blanks, one byte whatever it is
    static bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    VariableTable& table_;
    int depth_ = 0;
};

ScriptValue Evaluate(std::string_view text, VariableTable& table);
std::vector<ScriptValue> EvaluateList(std::string_view text, VariableTable& table);

}  // namespace tilvora
