// A printf-style formatter that validates every conversion of a data-supplied
// format text against the arguments actually given.
#include "script/SafeFormat.h"

#include "script/ScriptValue.h"

#include <algorithm>
#include <cstdio>

namespace tilvora {

namespace {

// Expands a format text from left to right, copying plain text and handing each conversion it
// understands the next argument. A conversion is first parsed into a Conversion; numeric and
// character ones are then rebuilt as a clean pattern for snprintf, while text is padded and cut by
// hand. The argument is converted to the type the letter calls for, so the format text never
// decides how memory is read. Conversions that are unknown, cut off or left without an argument
// appear in the result as written.
constexpr int kMaxWidth = 1024;

struct Conversion {
    std::string flags;
    // -1 means not written, which differs from a written 0: a precision of 0 cuts text to nothing.
    int width = -1;
    int precision = -1;
    char letter = 0;
    std::size_t end = 0;  // index just past the conversion
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int readNumber(std::string_view text, std::size_t& pos)
{
    int value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        // Capping at every digit keeps the product from overflowing, however many digits follow:
        // 99999 goes 9, 99, 999, 1024, 1024.
        value = std::min(kMaxWidth, value * 10 + (text[pos] - '0'));
        ++pos;
    }
    return value;
}

// Reads the conversion that starts at the "%" at start; false when it is
// cut off by the end of the text.
bool readConversion(std::string_view text, std::size_t start, Conversion& out)
{
    std::size_t pos = start + 1;
    while (pos < text.size() && std::string_view("-+ #0").find(text[pos]) != std::string_view::npos)
        out.flags += text[pos++];
    // Only digits count as a width. A "*" ends up as the conversion letter, which is unknown, so
    // no argument is ever taken as a width.
    if (pos < text.size() && isDigit(text[pos]))
        out.width = readNumber(text, pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // A "." without digits reads as precision 0, as in C.
        out.precision = readNumber(text, pos);
    }
    // Length modifiers are dropped, since the values passed on are plain int, unsigned or double:
    // "%lld" is printed as "%d".
    while (pos < text.size() && std::string_view("hlLqjzt").find(text[pos]) != std::string_view::npos)
        ++pos;
    if (pos >= text.size())
        return false;
    out.letter = text[pos];
    out.end = pos + 1;
    return true;
}

enum class LetterKind { Integer, Unsigned, Character, Real, Text, Unknown };

LetterKind letterKind(char letter)
{
    switch (letter) {
    case 'd': case 'i': return LetterKind::Integer;
    case 'u': case 'o': case 'x': case 'X': return LetterKind::Unsigned;
    case 'c': return LetterKind::Character;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        return LetterKind::Real;
    case 's': return LetterKind::Text;
    // Letters such as "n" and "p", which would make snprintf treat the argument as a pointer, end
    // here and never reach it.
    default: return LetterKind::Unknown;
    }
}

// The conversion rebuilt from its checked parts, for the C library, without
// the flags that C leaves undefined for the letter ("#" with d, i, u and c;
// "0" with c).
std::string cleanSpec(const Conversion& c)
{
    // For example, "%-8.3lf" comes back as "%-8.3f", and "%#d" as "%d".
    std::string pattern = "%";
    const bool alternateAllowed = std::string_view("dicu").find(c.letter) == std::string_view::npos;
    for (char flag : c.flags) {
        if ((flag == '#' && !alternateAllowed) || (flag == '0' && c.letter == 'c'))
            continue;
        pattern += flag;
    }
    if (c.width >= 0)
        pattern += std::to_string(c.width);
    if (c.precision >= 0)
        pattern += "." + std::to_string(c.precision);
    pattern += c.letter;
    return pattern;
}

// T must be the type the pattern's letter expects, because snprintf cannot check its variable
// arguments; appendConversion picks the matching value for each letter.
template <typename T>
void appendPrinted(std::string& out, const std::string& pattern, T value)
{
    char buffer[256];
    int length = std::snprintf(buffer, sizeof buffer, pattern.c_str(), value);
    // Zero is a valid result, as when "%.0d" prints 0; a negative length is an error. Both add
    // nothing.
    if (length <= 0)
        return;
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        // Appending by length rather than up to the terminator keeps the zero byte that "%c"
        // prints for 0.
        out.append(buffer, static_cast<std::size_t>(length));
        return;
    }
    // snprintf returned the full length needed, so the second call fits. "%300d" needs 300
    // characters plus one for the terminator, which the resize then removes.
    std::string large(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(large.data(), large.size(), pattern.c_str(), value);
    large.resize(static_cast<std::size_t>(length));
    out += large;
}

void appendText(std::string& out, const Conversion& c, const std::string& text)
{
    std::size_t length = text.size();
    if (c.precision >= 0)
        length = std::min(length, static_cast<std::size_t>(c.precision));
    // Padding is counted after the precision has cut the text: "%-5.2s" with "abc" gives "ab" and
    // three spaces. It is spaces even with the "0" flag.
    std::size_t padding = c.width > 0 && static_cast<std::size_t>(c.width) > length
                              ? static_cast<std::size_t>(c.width) - length
                              : 0;
    bool leftAligned = c.flags.find('-') != std::string::npos;
    if (!leftAligned)
        out.append(padding, ' ');
    out.append(text, 0, length);
    if (leftAligned)
        out.append(padding, ' ');
}

void appendConversion(std::string& out, const Conversion& c, const FormatArg& arg)
{
    switch (letterKind(c.letter)) {
    case LetterKind::Integer: appendPrinted(out, cleanSpec(c), arg.asInt()); break;
    case LetterKind::Unsigned: appendPrinted(out, cleanSpec(c), static_cast<unsigned>(arg.asInt())); break;
    // Keeps the low byte only, so 321 prints the same character as 65.
    case LetterKind::Character: appendPrinted(out, cleanSpec(c), arg.asInt() & 0xFF); break;
    case LetterKind::Real: appendPrinted(out, cleanSpec(c), arg.asReal()); break;
    case LetterKind::Text: appendText(out, c, arg.asText()); break;
    case LetterKind::Unknown: break;
    }
}

}  // namespace

int FormatArg::asInt() const
{
    switch (kind) {
    case Kind::Int: return intValue;
    case Kind::Real: return RealToInt(realValue);
    case Kind::Text: return LeadingInt(text);
    }
    return 0;
}

double FormatArg::asReal() const
{
    switch (kind) {
    case Kind::Int: return intValue;
    case Kind::Real: return realValue;
    case Kind::Text: return LeadingNumber(text);
    }
    return 0.0;
}

std::string FormatArg::asText() const
{
    switch (kind) {
    case Kind::Int: return std::to_string(intValue);
    case Kind::Real: return RealToText(realValue);
    case Kind::Text: return std::string(text);
    }
    return {};
}

std::string FormatText(std::string_view format, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(format.size());
    // Advances only when a conversion is really printed, so literal text and unknown letters use
    // up no argument.
    std::size_t nextArg = 0;
    std::size_t pos = 0;
    while (pos < format.size()) {
        std::size_t percent = format.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(format, pos);
            break;
        }
        out.append(format, pos, percent - pos);
        // Only two adjacent percent signs make a literal one; "%5%" is parsed as a conversion with
        // an unknown letter and copied whole.
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out += '%';
            pos = percent + 2;
            continue;
        }
        Conversion conversion;
        if (!readConversion(format, percent, conversion)) {
            out.append(format, percent);  // cut off by the end: as written
            break;
        }
        std::string_view written = format.substr(percent, conversion.end - percent);
        // With the single argument 7, "%q %d %d" becomes "%q 7 %d": the unknown letter leaves 7
        // for the first "%d", and the second finds nothing left. Surplus arguments are ignored.
        if (letterKind(conversion.letter) == LetterKind::Unknown || nextArg >= args.size())
            out.append(written);
        else
            appendConversion(out, conversion, args[nextArg++]);
        pos = conversion.end;
    }
    return out;
}

}  // namespace tilvora
