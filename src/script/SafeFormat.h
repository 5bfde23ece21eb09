// The formatter for format texts that come from data (localised texts, the
// script built-in "format"). It reads only the arguments it is given and
// never trusts the format text:
//
// - A conversion is "%" [flags "-+ #0"] [width] ["." precision]
//   [length letters "hlLqjzt", ignored] and one of the letters
//   d i u o x X c (integer), e E f F g G a A (real) or s (text); "%%" is
//   one percent sign.
// - Each conversion takes the next argument and converts it to what the
//   letter wants, by the script conversions: an integer letter takes the
//   int (a text its leading integer, a real truncated toward zero), a real
//   letter takes the number, "s" takes the text ("%d" of an int, "%g" of a
//   real), "c" the low byte of the int.
// - A conversion left without an argument, an unknown letter (such as
//   "n", "p" or a "*" width) and a "%" cut off by the end of the text are
//   copied to the result as written, consuming nothing.
// - Width and precision are capped at 1024.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tilvora {

struct FormatArg {
    enum class Kind { Int, Real, Text };

    FormatArg(int value) : kind(Kind::Int), intValue(value) {}
    FormatArg(double value) : kind(Kind::Real), realValue(value) {}
    FormatArg(std::string_view value) : kind(Kind::Text), text(value) {}
    FormatArg(const std::string& value) : kind(Kind::Text), text(value) {}
    FormatArg(const char* value) : kind(Kind::Text), text(value) {}

    int asInt() const;
    double asReal() const;
    std::string asText() const;

    Kind kind;
    int intValue = 0;
    double realValue = 0.0;
    std::string_view text;  // must outlive the call
};

std::string FormatText(std::string_view format, std::span<const FormatArg> args);
inline std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args)
{
    return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace tilvora
