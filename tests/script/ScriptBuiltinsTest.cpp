// The built-in functions and the rules for displayed texts.
#include "script/ScriptEvaluator.h"

#include "ScriptTestSupport.h"
#include "script/Constants.h"
#include "script/PropertyReference.h"
#include "script/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tilvora {
namespace {

using test::describe;

// Evaluates against the caller's table, so variables set between two calls are seen by the later
// one.
ScriptValue eval(const char* text, VariableTable& table)
{
    return Evaluate(text, table);
}

// Checks one expression and puts its text and both values in the failure message. Many cases run
// through this one check, so the line number alone would not tell which of them failed.
void expectValue(const char* text, VariableTable& table, const ScriptValue& expected)
{
    ScriptValue value = eval(text, table);
    EXPECT_TRUE(value.sameAs(expected)) << "\"" << text << "\" gave " << describe(value) << ", expected "
                                        << describe(expected);
}

TEST(ScriptBuiltins, conversionsAndMathematics)
{
    VariableTable table;
    table.Set("negword", ScriptValue("-3a"));
    // Some argument orders are easy to misread. dist takes both x values and then both y values:
    // dist(1,4,1,5) has differences 3 and 4 and so gives 5. atan takes y before x and answers in
    // degrees, so atan(1,0) is 90. strlen measures the value written as text, so 12345 has length
    // 5.
    const struct {
        const char* text;
        ScriptValue expected;
    } cases[] = {
        {"int(3.9)", ScriptValue(3)},
        {"int(12ab)", ScriptValue(12)},
        {"real(2)", ScriptValue(2.0f)},
        {"bool(0.0)", ScriptValue(false)},
        {"bool(true)", ScriptValue(true)},
        {"string(2.5)", ScriptValue("2.5")},
        {"string(2)+string(3)", ScriptValue("23")},
        {"color(10,20,30)", ScriptValue(Color(10, 20, 30, 255))},
        {"color(10,20,30,40)", ScriptValue(Color(10, 20, 30, 40))},
        {"color(1.9,2,3)", ScriptValue(Color(1, 2, 3, 255))},
        {"sqrt(16)", ScriptValue(4.0f)},
        {"pow(2,10)", ScriptValue(1024.0f)},
        {"pow(4,0.5)", ScriptValue(2.0f)},
        {"ln(1)", ScriptValue(0.0f)},
        {"abs(-4.5)", ScriptValue(4.5f)},
        {"abs(3)", ScriptValue(3)},
        {"abs(negword)", ScriptValue(3.0f)},  // not an int: the real absolute value
        {"abs(-3a)", ScriptValue(3)},         // prefix "-" already made an int
        {"min(3,2)", ScriptValue(2)},
        {"max(1.5,1)", ScriptValue(1.5f)},
        {"max(2,10)", ScriptValue(10)},
        {"min(b,a)", ScriptValue(0)},       // ints of words
        {"cos(0)", ScriptValue(1.0f)},
        {"cos(180)", ScriptValue(-1.0f)},
        {"tan(45)", ScriptValue(static_cast<float>(std::tan(3.141592653589793 / 4)))},
        {"atan(1,0)", ScriptValue(90.0f)},
        {"atan(0,-1)", ScriptValue(180.0f)},
        {"dist(1,4,1,5)", ScriptValue(5.0f)},
        {"dist(0.5,0,0,0)", ScriptValue(0.5f)},
        {"strlen(12345)", ScriptValue(5)},
        {"strlen(2.50)", ScriptValue(3)},  // "%g" of 2.5
        {"strlen()", ScriptValue(0)},
        {"eval(literal(1+2))", ScriptValue(3)},
    };
    for (const auto& c : cases)
        expectValue(c.text, table, c.expected);
}

TEST(ScriptBuiltins, missingArgumentsReadAsZero)
{
    // An absent argument counts as 0: pow(2) is 2 to the power 0, atan(1) is atan(1,0), and
    // max(-1) compares -1 with 0. The alpha of a color is the exception, as color(7) still gets
    // 255.
    VariableTable table;
    expectValue("pow(2)", table, ScriptValue(1.0f));
    expectValue("color(7)", table, ScriptValue(Color(7, 0, 0, 255)));
    expectValue("atan(1)", table, ScriptValue(90.0f));
    expectValue("dist(3)", table, ScriptValue(3.0f));
    expectValue("max(-1)", table, ScriptValue(0));
}

TEST(ScriptBuiltins, logWithOtherArgumentCountsIsAPlainName)
{
    // The built-in takes one argument (base 10) or two, where the second is the base: log(9,3) is
    // 2. With three arguments the name is treated like any other word, so it gives its own text
    // until a variable of that name exists, and then the variable's value.
    VariableTable table;
    expectValue("log(1000)", table, ScriptValue(3.0f));
    expectValue("log(9,3)", table, ScriptValue(2.0f));
    expectValue("log(1,2,3)", table, ScriptValue("log"));
    table.Set("log", ScriptValue(11));
    expectValue("log(1,2,3)", table, ScriptValue(11));
    expectValue("log(100)", table, ScriptValue(2.0f));  // the built-in wins over the variable
    expectValue("log()", table, ScriptValue(std::log10(0.0f)));  // one argument, the empty string
}

TEST(ScriptBuiltins, rawArguments)
{
    VariableTable table;
    // The value is 0 on purpose: defined() reports whether the entry exists, not whether its value
    // counts as true.
    table.Set("x", ScriptValue(0));
    expectValue("literal( a + (b, c) )", table, ScriptValue(" a + (b, c) "));
    expectValue("literal(a, b)", table, ScriptValue("a"));
    expectValue("literal(a, b)+z", table, ScriptValue("a"));  // " b)+z" is what is left over
    expectValue("literal(unclosed", table, ScriptValue("unclosed"));
    expectValue("literal()", table, ScriptValue(""));
    expectValue("defined(x)", table, ScriptValue(true));
    expectValue("defined(y)", table, ScriptValue(false));
    expectValue("defined( x)", table, ScriptValue(false));   // the raw text is " x"
    expectValue("defined(x) && 1", table, ScriptValue(true));
    // Asking about a name must not create it, unlike constant() and global(), which add a missing
    // entry when they read it.
    EXPECT_FALSE(table.Contains("y"));
}

TEST(ScriptBuiltins, randRanges)
{
    VariableTable table;
    // The fixed seed makes the draws repeatable, so the range checks below give the same outcome
    // in each run.
    SeedRandom(31337);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // With an int argument the upper bound is left out, so rand(4) gives 0 to 3.
        int r = eval("rand(4)", table).toInt();
        ASSERT_TRUE(r >= 0 && r < 4) << r;
        sawLow = sawLow || r == 0;
        // Seeing both ends rules out a generator that stays inside the range but never reaches its
        // edges, which the range check alone would accept.
        sawHigh = sawHigh || r == 3;

        // A real argument makes the result real, and here the upper bound itself is allowed.
        ScriptValue real = eval("rand(2.5)", table);
        ASSERT_TRUE(real.isReal());
        ASSERT_TRUE(real.toReal() >= 0.0f && real.toReal() <= 2.5f);

        // With two ints the lower bound is included and the upper one is not, so the possible
        // results are 10, 11 and 12.
        ScriptValue between = eval("rand(10,13)", table);
        ASSERT_TRUE(between.isInt());
        ASSERT_TRUE(between.toInt() >= 10 && between.toInt() < 13) << between.toInt();

        // One real argument is enough to make the result real, even though -1 is an int.
        ScriptValue realBetween = eval("rand(-1,1.0)", table);
        ASSERT_TRUE(realBetween.isReal());
        ASSERT_TRUE(realBetween.toReal() >= -1.0f && realBetween.toReal() <= 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // Empty ranges must not divide by zero: a width of 0 gives the lower bound, which is 0 here
    // and 5 for rand(5,5).
    expectValue("rand(0)", table, ScriptValue(0));
    expectValue("rand(0.0)", table, ScriptValue(0.0f));
    expectValue("rand(5,5)", table, ScriptValue(5));

    // The same seed gives the same draws.
    SeedRandom(8);
    int first = eval("rand(1000000)", table).toInt();
    // The draw above moved the shared generator on, so it has to be seeded again before the
    // results can be compared.
    SeedRandom(8);
    EXPECT_EQ(eval("rand(1000000)", table).toInt(), first);
}

TEST(ScriptBuiltins, substringBounds)
{
    VariableTable table;
    // The start is moved into range before the length is counted: with -2 and 3 the start becomes
    // 0 and three letters follow, giving "abc" and not just "a". A number is turned into text
    // first, so 12345 from position 1 for two characters gives "23".
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"substring(abcdef,0)", "abcdef"},
        {"substring(abcdef,5)", "f"},
        {"substring(abcdef,6)", ""},       // start at the length
        {"substring(abcdef,7)", ""},       // past the end
        {"substring(abcdef,-2)", "abcdef"}, // a negative start counts from 0
        {"substring(abcdef,-2,3)", "abc"},
        {"substring(abcdef,4,10)", "ef"},  // length past the end
        {"substring(abcdef,1,0)", ""},
        {"substring(abcdef,1,-1)", "bcdef"}, // a negative length takes the rest
        {"substring(abcdef)", "abcdef"},
        {"substring(12345,1,2)", "23"},
    };
    for (const auto& c : cases)
        expectValue(c.text, table, ScriptValue(c.expected));
}

TEST(ScriptBuiltins, formatRules)
{
    VariableTable table;
    // The format texts are kept in variables because "%" is the remainder operator in an
    // expression and the grammar has no string literals, so they could not be written in the call
    // itself.
    table.Set("pad", ScriptValue("%03d"));
    table.Set("fixed", ScriptValue("%.2f"));
    table.Set("text", ScriptValue("[%s]"));
    table.Set("two", ScriptValue("%d/%d"));
    table.Set("bad", ScriptValue("%n%s"));
    expectValue("format(pad,7)", table, ScriptValue("007"));
    expectValue("format(pad,7.9)", table, ScriptValue("007"));       // a real for %d: truncated
    expectValue("format(pad,true)", table, ScriptValue("001"));
    // As a float, 1.005 is stored slightly below its written value, so two decimals round down to
    // 1.00 and not up to 1.01.
    expectValue("format(fixed,1.005)", table, ScriptValue("1.00"));
    expectValue("format(fixed,3)", table, ScriptValue("3.00"));       // an int for %f: converted
    expectValue("format(text,word)", table, ScriptValue("[word]"));
    expectValue("format(text,2.5)", table, ScriptValue("[2.5]"));
    expectValue("format(two,5)", table, ScriptValue("5/%d"));         // no second argument to read
    expectValue("format(bad,x)", table, ScriptValue("%nx"));
    // With no value to insert, the format text comes back as it is.
    expectValue("format(pad)", table, ScriptValue("%03d"));
    expectValue("format(plain,1)", table, ScriptValue("plain"));
}

TEST(ScriptBuiltins, constantsAreGetOrCreate)
{
    // Constants live outside the variable table and outlast a single test, so leftovers are
    // cleared before the lookups.
    ClearConstants();
    SetConstant("mistake_meter_x", ScriptValue(120));
    VariableTable table;
    table.Set("name", ScriptValue("mistake_meter_x"));
    expectValue("constant(mistake_meter_x) + 1", table, ScriptValue(121));
    expectValue("constant( mistake_meter_x )", table, ScriptValue(120));
    expectValue("constant(name)", table, ScriptValue(120));  // the argument is an expression
    // The argument is evaluated before the lookup: the two words are joined into
    // "mistake_meter_x", and that result is the name.
    expectValue("constant(mistake_meter + _x)", table, ScriptValue(120));
    // Reading an unknown constant gives 0 and leaves an entry behind, which the check at the end
    // finds in the table.
    expectValue("constant(absent_one)", table, ScriptValue(0));
    EXPECT_EQ(GetConstantInt("absent_one"), 0);
    ConstantsLock lock;
    EXPECT_TRUE(lock.table().Contains("absent_one"));
}

TEST(ScriptBuiltins, playerGlobals)
{
    test::TestHost host;
    test::InstalledHost installed(host);
    VariableTable table;
    // The score goes into the host's table and not the local one, so global() and defined() can be
    // shown to look in different places.
    host.globals.Set("score", ScriptValue(40));
    expectValue("global(score) + 2", table, ScriptValue(42));
    expectValue("globaldefined(score)", table, ScriptValue(true));
    expectValue("globaldefined(level)", table, ScriptValue(false));
    expectValue("global(level)", table, ScriptValue(0));
    EXPECT_TRUE(host.globals.Contains("level"));  // created by the read
    expectValue("globaldefined(level)", table, ScriptValue(true));
    expectValue("defined(score)", table, ScriptValue(false));  // not a local

    // The table still holds a score of 40, so the 0 below shows that the missing player is tested
    // before the lookup.
    host.hasPlayer = false;
    expectValue("global(score)", table, ScriptValue(0));
    expectValue("globaldefined(score)", table, ScriptValue(false));
}

TEST(ScriptBuiltins, theBaseHostFollowsTheCurrentPlayer)
{
    // No test host is installed here, so the lookups go to the base host, which uses whichever
    // table and name were set last.
    VariableTable table;
    expectValue("global(score)", table, ScriptValue(0));
    VariableTable first, second;
    first.Set("score", ScriptValue(5));
    second.Set("score", ScriptValue(9));
    SetCurrentPlayerGlobals(&first);
    SetCurrentPlayerName("Kai");
    expectValue("global(score)", table, ScriptValue(5));
    EXPECT_EQ(DisplayText("[player]!", false), "Kai!");
    SetCurrentPlayerGlobals(&second);  // switching players switches the table
    expectValue("global(score)", table, ScriptValue(9));
    // The current table is set by pointer and the tables are local to this test, so it has to be
    // cleared before they are destroyed; later lookups could otherwise reach a dead table.
    SetCurrentPlayerGlobals(nullptr);
    SetCurrentPlayerName("");
    expectValue("globaldefined(score)", table, ScriptValue(false));
    expectValue("global(fresh)", table, ScriptValue(0));
    EXPECT_FALSE(second.Contains("fresh"));  // no player: nothing is created anywhere
}

TEST(ScriptBuiltins, hostLookups)
{
    test::TestHost host;
    host.texts["greeting"] = "Hello";
    VariableTable table;
    // The same expression is evaluated before and after the host is installed, which shows that
    // the host is looked up at evaluation time.
    expectValue("localize(greeting)", table, ScriptValue(""));  // no host yet: nothing loaded
    test::InstalledHost installed(host);
    expectValue("localize(greeting)", table, ScriptValue("Hello"));
    expectValue("localize(missing)", table, ScriptValue(""));
    // A known name may give a bool, while an unknown one gives the empty string.
    expectValue("sysvalue(windows)", table, ScriptValue(true));
    expectValue("sysvalue(unknown)", table, ScriptValue(""));
    expectValue("sound(click)", table, ScriptValue(12));
    expectValue("voice(hello)", table, ScriptValue(3));
    expectValue("sound(nothing)", table, ScriptValue(0));
}

TEST(ScriptBuiltins, propertyReferencesReadLiveValues)
{
    float x = 10.75f;
    PropertyBinding ref(&x);
    VariableTable table;
    // The script variable holds just the handle number. The value of x is fetched when realptr or
    // intptr runs, so the table needs no update when x changes.
    table.Set("x_ptr", ScriptValue(ref.handle()));
    EXPECT_TRUE(eval("x_ptr", table).isInt());  // an int as far as scripts can tell
    expectValue("realptr(x_ptr)", table, ScriptValue(10.75f));
    x = -3.5f;
    // Neither the binding nor the variable is touched after x changes: the live -3.5 doubled is
    // -7, and the int read below cuts it to -3.
    expectValue("realptr(x_ptr) * 2", table, ScriptValue(-7.0f));
    expectValue("intptr(x_ptr)", table, ScriptValue(-3));
    // An ordinary number is not a valid handle and reads as 0.
    expectValue("intptr(5)", table, ScriptValue(0));
    // Replacing the binding releases the handle, but the variable keeps the old number, so the
    // script must get 0 and not the last value.
    ref = PropertyBinding();
    expectValue("realptr(x_ptr)", table, ScriptValue(0.0f));
}

TEST(DisplayText, lookupAndPlayerName)
{
    test::TestHost host;
    host.texts["HELLO"] = "Hello, [player]!";
    host.texts["TWICE"] = "[player][player]";
    // The name contains the marker itself. A replacement that searched its own output again would
    // insert the name over and over.
    host.playerName = "[player] Bo";
    test::InstalledHost installed(host);
    EXPECT_EQ(DisplayText("HELLO", true), "Hello, [player] Bo!");  // inserted names are not searched again
    // With false the argument is the text to show; with true it is a key to look up first.
    EXPECT_EQ(DisplayText("HELLO", false), "HELLO");
    EXPECT_EQ(DisplayText("TWICE", true), "[player] Bo[player] Bo");
    // An unknown key gives an empty text and not the key itself.
    EXPECT_EQ(DisplayText("UNKNOWN", true), "");
    EXPECT_EQ(DisplayText("Hi [player]", false), "Hi [player] Bo");
    EXPECT_EQ(DisplayText("", true), "");
    EXPECT_EQ(DisplayText(ScriptValue(3), false), "3");
    // A marker without its closing bracket is ordinary text and stays as it is.
    EXPECT_EQ(ReplacePlayerName("[player", "x"), "[player");
}

}  // namespace
}  // namespace tilvora
