// Script values: the conversion table and the shared text conversions.
#include "script/ScriptValue.h"
#include "script/VariableTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace tilvora {
namespace {

// Checks how a script value turns into int, real, bool, text and colour, and how VariableTable
// keeps such values under their names. One table of cases runs each value through four
// conversions; LeadingInt and LeadingNumber are then called directly with numbers at and beyond
// their range. The tests share no state, so they can run in any order.
TEST(ScriptValue, defaultIsIntZero)
{
    ScriptValue value;
    EXPECT_TRUE(value.isInt());
    EXPECT_EQ(value.toInt(), 0);
    EXPECT_EQ(static_cast<int>(ScriptValue::Kind::Color), 4);
}

// Text converts through its leading number: blanks before it are skipped and whatever follows it
// is ignored. toInt stops at the decimal point, so "  -3.5e1x" gives -3, while toReal also reads
// the exponent and gives -35.
TEST(ScriptValue, conversionsFromEachKind)
{
    const struct {
        ScriptValue value;
        int asInt;
        float asReal;
        bool asBool;
        const char* asString;
    } cases[] = {
        {ScriptValue(true), 1, 1.0f, true, "true"},
        {ScriptValue(false), 0, 0.0f, false, "false"},
        {ScriptValue(-7), -7, -7.0f, true, "-7"},
        {ScriptValue(0), 0, 0.0f, false, "0"},
        {ScriptValue(2.75f), 2, 2.75f, true, "2.75"},
        {ScriptValue(-2.75f), -2, -2.75f, true, "-2.75"},   // truncated toward zero
        {ScriptValue(0.5f), 0, 0.5f, true, "0.5"},          // int 0 but bool true
        {ScriptValue(1e7f), 10000000, 1e7f, true, "1e+07"}, // %g
        {ScriptValue("12px"), 12, 12.0f, true, "12px"},
        {ScriptValue("  -3.5e1x"), -3, -35.0f, true, "  -3.5e1x"},
        {ScriptValue("+4"), 4, 4.0f, true, "+4"},
        {ScriptValue("true"), 0, 0.0f, true, "true"},       // exactly "true"
        {ScriptValue("TRUE"), 0, 0.0f, false, "TRUE"},
        {ScriptValue("abc"), 0, 0.0f, false, "abc"},
        {ScriptValue(""), 0, 0.0f, false, ""},
        {ScriptValue("0.0"), 0, 0.0f, false, "0.0"},
        {ScriptValue(".5"), 0, 0.5f, true, ".5"},
        {ScriptValue("-"), 0, 0.0f, false, "-"},
        {ScriptValue("1e"), 1, 1.0f, true, "1e"},            // exponent without digits is not read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.value.toInt(), c.asInt);
        EXPECT_FLOAT_EQ(c.value.toReal(), c.asReal);
        EXPECT_EQ(c.value.toBool(), c.asBool);
        EXPECT_EQ(c.value.toString(), c.asString);
    }
}

TEST(ScriptValue, numbersOutsideTheIntRangeAreClamped)
{
    // Out-of-range text ends at the nearest int limit; -2147483648 is INT_MIN itself and must come
    // through unchanged.
    EXPECT_EQ(LeadingInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(LeadingInt("-2147483648"), INT_MIN);
    EXPECT_EQ(LeadingInt("-99999999999"), INT_MIN);
    // 3e10 is above INT_MAX, about 2.1e9, and a plain cast of such a float to int is undefined in
    // C++.
    EXPECT_EQ(ScriptValue(3e10f).toInt(), INT_MAX);
    EXPECT_EQ(ScriptValue(-3e10f).toInt(), INT_MIN);
    // NaN compares false with both limits, so clamping alone would not catch it; the expected
    // result is 0.
    EXPECT_EQ(ScriptValue(std::nanf("")).toInt(), 0);
    EXPECT_EQ(LeadingNumber("1e999"), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("-1e999"), -HUGE_VAL);
    EXPECT_EQ(LeadingNumber("1e-999"), 0.0);
    EXPECT_EQ(LeadingNumber("inf"), 0.0);  // only digits are numbers
    EXPECT_EQ(LeadingNumber("0x10"), 0.0);
}

TEST(ScriptValue, colourConvertsThroughItsFields)
{
    ScriptValue value(Color(1, 2, 3, 4));
    EXPECT_TRUE(value.isColor());
    EXPECT_EQ(value.toString(), "1,2,3,4");
    // The fourth field goes into the top byte and the first three follow in order, so 1, 2, 3, 4
    // packs as 04 01 02 03.
    EXPECT_EQ(value.toInt(), 0x04010203);
    EXPECT_TRUE(value.toBool());
    EXPECT_EQ(value.toColor(), Color(1, 2, 3, 4));
}

TEST(ScriptValue, copiesAreDeep)
{
    ScriptValue original("text");
    ScriptValue copy = original;
    original = ScriptValue(5);
    EXPECT_EQ(copy.text(), "text");
    EXPECT_TRUE(copy.sameAs(ScriptValue("text")));
    EXPECT_FALSE(copy.sameAs(ScriptValue(5)));
}

TEST(VariableTable, getOrCreateEntersIntZero)
{
    VariableTable table;
    // Find has to be checked before the bracket access, because table["x"] itself creates the
    // entry.
    EXPECT_EQ(table.Find("x"), nullptr);
    EXPECT_TRUE(table["x"].sameAs(ScriptValue(0)));
    EXPECT_TRUE(table.Contains("x"));
    table["x"] = ScriptValue("set");
    EXPECT_EQ(table.Find("x")->text(), "set");
    EXPECT_TRUE(table.Remove("x"));
    // The second Remove finds no entry and reports false.
    EXPECT_FALSE(table.Remove("x"));
}

TEST(VariableTable, namesAreInByteOrder)
{
    VariableTable table;
    // Entered out of order on purpose. "B" (0x42) comes before "_" (0x5F) and "a" (0x61), and a
    // name comes before a longer one that starts with it.
    for (const char* name : {"b", "\xC3\xA9", "B", "a_", "a", "_"})
        table.Set(name, ScriptValue(1));
    std::vector<std::string> names;
    for (const auto& [name, value] : table)
        names.push_back(name);
    // Bytes above 0x7F sort after ASCII: the comparison is unsigned.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "_", "a", "a_", "b", "\xC3\xA9"}));
}

}  // namespace
}  // namespace tilvora
