// The expression grammar: precedence, tokens, bare words and operators.
#include "script/ScriptEvaluator.h"

#include "ScriptTestSupport.h"
#include "script/Constants.h"

#include <gtest/gtest.h>

namespace tilvora {
namespace {

using test::describe;

struct Case {
    const char* text;
    ScriptValue expected;
};

// The cases of one list share the caller's table, so variables set beforehand apply to the whole
// list.
void expectCases(std::initializer_list<Case> cases, VariableTable& table)
{
    for (const Case& c : cases) {
        ScriptValue value = Evaluate(c.text, table);
        EXPECT_TRUE(value.sameAs(c.expected))
            << "\"" << c.text << "\" gave " << describe(value) << ", expected " << describe(c.expected);
    }
}

TEST(ScriptEvaluator, documentedCases)
{
    VariableTable table;
    table.Set("x", ScriptValue(2));
    // The format text has to come from a variable, because "%" inside an expression is the
    // remainder operator.
    table.Set("f", ScriptValue("%03d"));
    // Division stays in ints until one side is real: 3/2 is 1 and 3/2.0 is 1.5. An unknown word
    // stands for its own text, so a+1 joins to "a1". Evaluation ends where the grammar finds no
    // operator, so "Hello world" gives just its first word.
    expectCases({
        {"3/2", ScriptValue(1)},
        {"3/2.0", ScriptValue(1.5f)},
        {"7/0", ScriptValue(7)},
        {"7%0", ScriptValue(7)},
        {"1.0/0.5", ScriptValue(2.0f)},
        {"2+3*4", ScriptValue(14)},
        {"-2*3", ScriptValue(-6)},
        {"!0", ScriptValue(true)},
        {"1^^1", ScriptValue(0)},
        {"string(1^^1)", ScriptValue("0")},
        {"1||0", ScriptValue(true)},
        {"string(1||0)", ScriptValue("true")},
        {"a+1", ScriptValue("a1")},
        {"hello", ScriptValue("hello")},
        {"Hello world", ScriptValue("Hello")},
        {"x>1 ? big : small", ScriptValue("big")},
        {"min(2,2.5)", ScriptValue(2.0f)},
        {"max(3,3)", ScriptValue(3)},
        {"abs(-4)", ScriptValue(4)},
        {"dist(0,3,0,4)", ScriptValue(5.0f)},
        {"atan(1,1)", ScriptValue(45.0f)},
        {"sin(90)", ScriptValue(1.0f)},
        {"log(100)", ScriptValue(2.0f)},
        {"log(8,2)", ScriptValue(3.0f)},
        {"substring(abcdef,2)", ScriptValue("cdef")},
        {"substring(abcdef,2,2)", ScriptValue("cd")},
        {"strlen(abc)", ScriptValue(3)},
        {"literal(a+b)", ScriptValue("a+b")},
        {"format(f,7)", ScriptValue("007")},
    }, table);
}

TEST(ScriptEvaluator, precedenceAndAssociativity)
{
    VariableTable table;
    // Operators of one level run from left to right, so 2*3%4 is 6%4, which is 2. In 1^^0==0 the
    // comparison comes first and gives true, and 1^^true is 0. In -!0 the inner result is true,
    // which counts as 1 and is negated to -1. In "1 ? 0 ? p : q : r" the first then-part ends at
    // 0, and that is the result.
    expectCases({
        {"10-4-3", ScriptValue(3)},          // left to right
        {"100/10/5", ScriptValue(2)},
        {"2*3%4", ScriptValue(2)},
        {"1+2<4", ScriptValue(true)},
        {"1<2==2<3", ScriptValue(true)},
        {"1==1&&2==3", ScriptValue(false)},
        {"0&&1||1", ScriptValue(true)},
        {"1||0&&0", ScriptValue(true)},      // && binds tighter
        {"1^^0==0", ScriptValue(0)},         // == binds tighter than ^^
        {"0 ? a : 0 ? b : c", ScriptValue("c")},  // nests to the right
        {"1 ? 0 ? p : q : r", ScriptValue(0)},  // a then-part is no conditional
        {"(1+2)*3", ScriptValue(9)},
        {"--3", ScriptValue(3)},
        {"-+-3", ScriptValue(3)},
        {"!!5", ScriptValue(true)},
        {"-!0", ScriptValue(-1)},
        {"-2.5*2", ScriptValue(-5.0f)},
        {"- 1.5", ScriptValue(-1.5f)},
        {"-abc", ScriptValue(0)},            // negation makes an int
        {" \t\r\n 4 \v\f+ 1 ", ScriptValue(5)},
    }, table);
}

TEST(ScriptEvaluator, tokensAndBareWords)
{
    VariableTable table;
    // Dots and brackets are part of a name, so the whole of "a.b[1]" is one key in the table and
    // no indexing takes place.
    table.Set("a.b[1]", ScriptValue(8));
    table.Set("true", ScriptValue(5));  // a variable hides the word
    // Text that does not fit the grammar ends the evaluation without an error, and the value
    // reached so far is kept: "5 6" gives 5 and "1 = 2" gives 1. Where an operand is missing, as
    // after a lone "(", the empty string stands in for it.
    expectCases({
        {"a.b[1]", ScriptValue(8)},
        {"a.b[1]+1", ScriptValue(9)},
        {"true", ScriptValue(5)},
        {"false", ScriptValue(false)},
        {"007", ScriptValue(7)},
        {"1.5.5", ScriptValue(1.5f)},
        {"2e3", ScriptValue("2e3")},         // not made of digits only: a word
        {"3abc", ScriptValue("3abc")},
        {"_x", ScriptValue("_x")},
        {"", ScriptValue("")},
        {"   ", ScriptValue("")},
        {"\"quoted\"", ScriptValue("")},      // no string literals
        {"1 = 2", ScriptValue(1)},           // a single "=" is no operator
        {"1 | 0", ScriptValue(1)},
        {"5 6", ScriptValue(5)},
        {"(", ScriptValue("")},
        {"(2", ScriptValue(2)},              // missing ")" is not detected
        {"2)", ScriptValue(2)},
        {"1 ? yes", ScriptValue("yes")},     // missing ":" is not detected
        {"0 ? yes", ScriptValue("")},
        {"abc(1,2)", ScriptValue("abc")},    // unknown function: arguments dropped
        {"sin (90)", ScriptValue(1.0f)},     // blanks before "(" are allowed
        {"1 <= 1", ScriptValue(true)},
        {"2 >= 3", ScriptValue(false)},
        {"1 != 1", ScriptValue(false)},
    }, table);
}

TEST(ScriptEvaluator, variablesHideNumbersAndTheEmptyName)
{
    VariableTable table;
    // Run with an empty table first, to show the plain meaning of "10" and "" before variables of
    // those names exist.
    expectCases({{"10 + 1", ScriptValue(11)}, {"", ScriptValue("")}}, table);
    // Names are matched by the text of the token and not by its number, so "10" finds this
    // variable while "10.0" remains a real.
    table.Set("10", ScriptValue("ten"));
    // An empty operand is looked up as the empty name. That is why both "" and a lone "+", which
    // has nothing after it, give 4.
    table.Set("", ScriptValue(4));
    expectCases({
        {"10 + 1", ScriptValue("ten1")},
        {"10.0", ScriptValue(10.0f)},
        {"", ScriptValue(4)},
        {"+", ScriptValue(4)},
    }, table);
}

TEST(ScriptEvaluator, arithmeticKinds)
{
    VariableTable table;
    table.Set("s", ScriptValue("5"));
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // It also has to be a variable, since a script that spells the number out gets one more than
    // it, as a case below shows.
    table.Set("m", ScriptValue(-2147483647 - 1));
    // The kind of the operands decides the operation. The text "5" plus 1 joins to "51", while s*2
    // reads the text as the int 5 and gives 10. Results outside the int range wrap: m/-1 would be
    // 2147483648 and becomes m again.
    expectCases({
        {"1+2", ScriptValue(3)},
        {"1+2.5", ScriptValue(3.5f)},
        {"s+1", ScriptValue("51")},          // a string makes "+" concatenate
        {"1+s", ScriptValue("15")},
        {"true+1", ScriptValue(2)},
        {"1.5+true", ScriptValue(2.5f)},
        {"true+a", ScriptValue("truea")},
        {"0.5+a", ScriptValue("0.5a")},
        {"s*2", ScriptValue(10)},            // "-" and "*" take ints of strings
        {"s-2", ScriptValue(3)},
        {"s*1.5", ScriptValue(7.5f)},
        {"7/2", ScriptValue(3)},
        {"-7/2", ScriptValue(-3)},           // truncated toward zero
        {"7.0/2", ScriptValue(3.5f)},
        {"-7%3", ScriptValue(-1)},           // sign of the left operand
        {"7%-3", ScriptValue(1)},
        {"7.9%2", ScriptValue(1)},           // remainder of the ints
        {"2147483647+1", ScriptValue(-2147483647 - 1)},  // ints wrap
        {"-2147483648", ScriptValue(-2147483647)},  // the word is clamped, then negated
        {"m/-1", ScriptValue(-2147483647 - 1)},
        {"m%-1", ScriptValue(0)},
        {"-m", ScriptValue(-2147483647 - 1)},
    }, table);
}

TEST(ScriptEvaluator, divisionByZeroKeepsTheLeftOperand)
{
    VariableTable table;
    // The trailing letter shows whether the left operand is really untouched: a conversion to a
    // number would leave 9 and lose the "z".
    table.Set("s", ScriptValue("9z"));
    table.Set("zero", ScriptValue("0"));
    // The two operators test for zero differently. "/" looks at the divisor as a real, so 7/0.4 is
    // an ordinary 17.5, while "%" cuts 0.5 to the int 0 and therefore returns 7. Texts that read
    // as 0, such as abc, count as zero too.
    expectCases({
        {"7/0", ScriptValue(7)},
        {"7.5/0", ScriptValue(7.5f)},
        {"7/0.0", ScriptValue(7)},           // compared as a real, left stays an int
        {"s/0", ScriptValue("9z")},          // left unchanged, kind and all
        {"7/zero", ScriptValue(7)},
        {"7/0.4", ScriptValue(17.5f)},       // not zero as a real
        {"7/abc", ScriptValue(7)},
        {"7%0.5", ScriptValue(7)},           // "%" uses the int divisor
        {"7.5%0", ScriptValue(7.5f)},
        {"s%0", ScriptValue("9z")},
    }, table);
}

TEST(ScriptEvaluator, comparisonRules)
{
    VariableTable table;
    table.Set("red", ScriptValue(Color(255, 0, 0)));
    table.Set("red2", ScriptValue(Color(255, 0, 0)));
    // Differs from red in the last argument alone, so an unequal result must come from that flag.
    table.Set("pm", ScriptValue(Color(255, 0, 0, 255, true)));
    // Two numbers compare by value, so 10 < 9 is false. One text operand turns both sides into
    // text, so 10 < 9a compares "1" with "9" and is true. A fifth argument to color() has no
    // effect on the result.
    expectCases({
        {"10 < 9", ScriptValue(false)},
        {"10 < 9a", ScriptValue(true)},      // a string side compares texts: "10" < "9a"
        {"abc < abd", ScriptValue(true)},
        {"ab < abc", ScriptValue(true)},     // a shorter prefix sorts first
        {"b > abc", ScriptValue(true)},
        {"1 == 1.0", ScriptValue(true)},
        {"1 == 1.5", ScriptValue(false)},
        {"1.5 > 1", ScriptValue(true)},
        {"true == 1", ScriptValue(true)},
        {"5 == 5.0a", ScriptValue(false)},   // texts "5" and "5.0a"
        {"1.0 == 1", ScriptValue(true)},
        {"string(1.0) == 1", ScriptValue(true)},  // "%g" of 1.0 is "1"
        {"red == red2", ScriptValue(true)},
        {"red == pm", ScriptValue(false)},   // the premultiplied flag counts
        {"red != pm", ScriptValue(true)},
        {"red == 1", ScriptValue(false)},
        {"red == color(255,0,0)", ScriptValue(true)},
        {"color(1,2,3,4) == color(1,2,3,4,5)", ScriptValue(true)},
    }, table);
}

TEST(ScriptEvaluator, bothBranchesOfAConditionalAreEvaluated)
{
    // The table is emptied first so that the entries found afterwards must come from this
    // evaluation.
    ClearConstants();
    VariableTable table;
    // constant() adds a missing name when it is read, so an entry in the table is proof that the
    // branch ran, even though its value was dropped.
    ScriptValue value = Evaluate("1 ? constant(then_part) : constant(else_part)", table);
    EXPECT_TRUE(value.sameAs(ScriptValue(0)));
    ConstantsLock lock;
    EXPECT_TRUE(lock.table().Contains("then_part"));
    EXPECT_TRUE(lock.table().Contains("else_part"));
}

TEST(ScriptEvaluator, logicalOperatorsEvaluateBothSides)
{
    ClearConstants();
    VariableTable table;
    // The left side already settles both results here, so an evaluator that stopped early would
    // leave the right-hand names out of the table. Scripts may therefore rely on side effects on
    // either side.
    EXPECT_TRUE(Evaluate("1 || constant(right_of_or)", table).sameAs(ScriptValue(true)));
    EXPECT_TRUE(Evaluate("0 && constant(right_of_and)", table).sameAs(ScriptValue(false)));
    ConstantsLock lock;
    EXPECT_TRUE(lock.table().Contains("right_of_or"));
    EXPECT_TRUE(lock.table().Contains("right_of_and"));
}

TEST(ScriptEvaluator, variablesAreCopiedOut)
{
    VariableTable table;
    table.Set("name", ScriptValue("abc"));
    // The result must own its text: the entry is overwritten on the next line, and the value still
    // has to read "abc".
    ScriptValue value = Evaluate("name", table);
    table.Set("name", ScriptValue(1));
    EXPECT_EQ(value.text(), "abc");
    EXPECT_FALSE(table.Contains("missing"));
    Evaluate("missing + 1", table);
    EXPECT_FALSE(table.Contains("missing"));  // bare names never create entries
}

TEST(ScriptEvaluator, evaluateList)
{
    VariableTable table;
    table.Set("w", ScriptValue(10));
    // The comma at the end opens a fourth, empty item, and the blanks around "left" are not part
    // of its value.
    std::vector<ScriptValue> values = EvaluateList("w*2, left ,1.5,", table);
    // This stops the test on a wrong count, since the checks below index the vector directly.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_TRUE(values[0].sameAs(ScriptValue(20)));
    EXPECT_TRUE(values[1].sameAs(ScriptValue("left")));
    EXPECT_TRUE(values[2].sameAs(ScriptValue(1.5f)));
    EXPECT_TRUE(values[3].sameAs(ScriptValue("")));
    // An empty text is still one expression, so the list has one value and is not empty.
    EXPECT_EQ(EvaluateList("", table).size(), 1u);
    // The list goes on only if a comma follows the value. After 1 comes 2, so the list ends there
    // and the 3 is never reached.
    EXPECT_EQ(EvaluateList("1 2, 3", table).size(), 1u);  // the byte after 1 was not a ","
}

TEST(ScriptEvaluator, deepNestingEndsInsteadOfExhaustingTheStack)
{
    VariableTable table;
    // One hundred thousand open parentheses would need as many nested calls. The depth limit cuts
    // the nesting off, the innermost level gives the empty string, and that value is passed
    // outward, so the final 1 is not reached.
    std::string deep(100000, '(');
    deep += "1";
    EXPECT_TRUE(Evaluate(deep, table).sameAs(ScriptValue("")));
    // The innermost prefix gives ""; the dashes after it are read as
    // subtractions, each with its own bounded chain of prefixes.
    EXPECT_TRUE(Evaluate(std::string(100000, '-') + "1", table).isInt());
    // Sixty levels lie within the limit, so ordinary nesting still gives its value unchanged.
    EXPECT_TRUE(Evaluate(std::string(60, '(') + "4" + std::string(60, ')'), table).sameAs(ScriptValue(4)));
    std::string chain;
    // A conditional nests in its else-part, so this builds 50000 levels. The outermost condition
    // is true and picks "a", whatever the cut-off levels inside return.
    for (int i = 0; i < 50000; ++i)
        chain += "1 ? a : ";
    EXPECT_TRUE(Evaluate(chain, table).sameAs(ScriptValue("a")));
    // The variable's text evaluates the variable again, which would never end by itself. The limit
    // therefore has to count across nested eval() calls and not start afresh in each of them.
    table.Set("self", ScriptValue("eval(self)"));
    EXPECT_TRUE(Evaluate("eval(self)", table).sameAs(ScriptValue("")));
}

}  // namespace
}  // namespace tilvora
