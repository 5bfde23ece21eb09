// Conversions between the kinds of script values.
#include "script/ScriptValue.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace tilvora {

namespace {

// Reads numbers from text and converts, copies and compares script values. The text readers take
// the longest usable prefix and ignore the rest, so conversions from strings have no failure
// result. A value keeps its payload in a union, and kind_ alone tells which member is alive;
// assignment therefore has to end the old payload, set kind_ and build the new one in that order.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipBlanks(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

// Returns pos itself when no digit stands there, which LeadingNumber uses to detect missing
// digits.
std::size_t skipDigits(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return pos;
}

std::uint32_t colorWord(const Color& color)
{
    return color.ToARGB();
}

}  // namespace

int LeadingInt(std::string_view text)
{
    std::size_t pos = skipBlanks(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    long long value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        value = value * 10 + (text[pos] - '0');
        // The limit is one past INT_MAX so that "-2147483648" still reaches INT_MIN exactly.
        // Clamping at each digit also keeps value * 10 far within long long, however long the text
        // is.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // clamp; keep reading digits
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

double LeadingNumber(std::string_view text)
{
    std::size_t start = skipBlanks(text, 0);
    std::size_t pos = start;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The sign is left out of the range because std::from_chars does not accept a leading "+"; it
    // is applied at the end.
    const std::size_t numberStart = pos;
    std::size_t end = skipDigits(text, pos);
    bool hasDigits = end > pos;
    if (end < text.size() && text[end] == '.') {
        std::size_t fractionEnd = skipDigits(text, end + 1);
        // Digits on one side of the point are enough: ".5" and "5." are numbers, a lone "." is
        // not.
        hasDigits = hasDigits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!hasDigits)
        return 0.0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        std::size_t exponentEnd = skipDigits(text, exponent);
        // An exponent counts only with at least one digit, so "2em" reads as 2 and "3e+" as 3.
        if (exponentEnd > exponent)
            end = exponentEnd;
    }
    double value = 0.0;
    auto result = std::from_chars(text.data() + numberStart, text.data() + end, value,
                                  std::chars_format::general);
    // std::from_chars leaves value untouched in this case, so the result has to be chosen here.
    if (result.ec == std::errc::result_out_of_range) {
        // Like the C library: an underflow gives 0, an overflow infinity.
        // The sign of the exponent tells which; without one, a long
        // fraction after a zero integer part is the underflow.
        std::size_t exponentMark = text.find_first_of("eE", numberStart);
        bool zeroIntegerPart = true;
        for (std::size_t i = numberStart; i < end && isDigit(text[i]); ++i)
            zeroIntegerPart = zeroIntegerPart && text[i] == '0';
        // "1e-999" gives 0 and "1e999" infinity. The search for the mark may hit a letter beyond
        // the number or find nothing, hence the comparison with end.
        bool underflow = exponentMark < end ? text[exponentMark + 1] == '-' : zeroIntegerPart;
        value = underflow ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

// Converting a NaN or an out-of-range double to int is undefined in C++, so these cases are
// settled before the cast.
int RealToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string RealToText(double value)
{
    char buffer[64];
    // "%g" keeps six significant digits: 1234567 becomes "1.23457e+06", so a real may not survive
    // the trip through text.
    int length = std::snprintf(buffer, sizeof buffer, "%g", value);
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// A static object, because text() returns a reference that must remain valid for values without a
// string.
const std::string& ScriptValue::noText()
{
    static const std::string empty;
    return empty;
}

const Color& ScriptValue::noColor()
{
    static const Color transparent(0, 0, 0, 0);
    return transparent;
}

// Reached when at least one side is a string or a colour; plain numbers are assigned inline.
ScriptValue& ScriptValue::assignSlow(const ScriptValue& other)
{
    // Without this check a self-assignment between other kinds would destroy the payload before
    // reading it.
    if (this == &other)
        return *this;
    // Both strings are alive, so ordinary string assignment works and can reuse the existing
    // buffer.
    if (kind_ == Kind::String && other.kind_ == Kind::String) {
        text_ = other.text_;
        return *this;
    }
    // Ends a live string according to the old kind_, so it must run before kind_ changes; the
    // object itself is rebuilt in place.
    this->~ScriptValue();
    kind_ = other.kind_;
    copyPayload(other);
    return *this;
}

ScriptValue& ScriptValue::moveAssignSlow(ScriptValue&& other) noexcept
{
    if (this == &other)
        return *this;
    this->~ScriptValue();
    kind_ = other.kind_;
    movePayload(std::move(other));
    return *this;
}

// Expects kind_ to be set already and no string to be alive in the union. Placement new is needed
// because the storage holds no constructed string to assign to.
void ScriptValue::copyPayload(const ScriptValue& other)
{
    if (kind_ == Kind::String)
        new (&text_) std::string(other.text_);
    else if (kind_ == Kind::Color)
        new (&color_) Color(other.color_);
    else
        number_ = other.number_;
}

// The source keeps its kind, so a moved-from string is still a live string that its own destructor
// ends.
void ScriptValue::movePayload(ScriptValue&& other) noexcept
{
    if (kind_ == Kind::String)
        new (&text_) std::string(std::move(other.text_));
    else if (kind_ == Kind::Color)
        new (&color_) Color(other.color_);
    else
        number_ = other.number_;
}

int ScriptValue::toInt() const
{
    switch (kind_) {
    case Kind::Bool: return number_.boolValue ? 1 : 0;
    case Kind::Int: return number_.intValue;
    case Kind::Real: return RealToInt(number_.realValue);
    case Kind::String: return LeadingInt(text_);
    // The ARGB word may exceed INT_MAX and wraps: opaque white becomes -1.
    case Kind::Color: return static_cast<int>(colorWord(color_));
    }
    return 0;
}

float ScriptValue::toReal() const
{
    switch (kind_) {
    case Kind::Bool: return number_.boolValue ? 1.0f : 0.0f;
    // Ints beyond 24 bits are rounded to the nearest float: 16777217 becomes 16777216.
    case Kind::Int: return static_cast<float>(number_.intValue);
    case Kind::Real: return number_.realValue;
    case Kind::String: return static_cast<float>(LeadingNumber(text_));
    case Kind::Color: return static_cast<float>(static_cast<int>(colorWord(color_)));
    }
    return 0.0f;
}

bool ScriptValue::toBool() const
{
    switch (kind_) {
    case Kind::Bool: return number_.boolValue;
    case Kind::Int: return number_.intValue != 0;
    case Kind::Real: return number_.realValue != 0.0f;
    // The word must match exactly; other text goes by its leading number. "0.5" is true here
    // although toInt gives 0, and "True" is false.
    case Kind::String: return text_ == "true" || static_cast<float>(LeadingNumber(text_)) != 0.0f;
    case Kind::Color: return colorWord(color_) != 0;
    }
    return false;
}

std::string ScriptValue::toString() const
{
    switch (kind_) {
    case Kind::Bool: return number_.boolValue ? "true" : "false";
    case Kind::Int: return std::to_string(number_.intValue);
    case Kind::Real: return RealToText(number_.realValue);
    case Kind::String: return text_;
    case Kind::Color:
        return std::to_string(color_.red) + "," + std::to_string(color_.green) + "," +
               std::to_string(color_.blue) + "," + std::to_string(color_.alpha);
    }
    return {};
}

Color ScriptValue::toColor() const
{
    return color();
}

// No conversion takes place, so int 1 and real 1.0 differ.
bool ScriptValue::sameAs(const ScriptValue& other) const
{
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::Bool: return number_.boolValue == other.number_.boolValue;
    case Kind::Int: return number_.intValue == other.number_.intValue;
    case Kind::Real:
        return number_.realValue == other.number_.realValue ||
               (std::isnan(number_.realValue) && std::isnan(other.number_.realValue));
    case Kind::String: return text_ == other.text_;
    case Kind::Color: return color_ == other.color_;
    }
    return false;
}

}  // namespace tilvora
