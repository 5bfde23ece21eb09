// The dynamically typed value of the script language: bool, int, real, string
// or colour, with the conversions every operator and attribute getter uses.
#pragma once

#include "render/Color.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace tilvora {

class ScriptValue {
public:
    // The internal numbering is part of the contract (scripts and saved
    // variables never see it, but code that switches on it relies on it).
    enum class Kind : std::uint8_t { Bool = 0, Int = 1, Real = 2, String = 3, Color = 4 };

    ScriptValue() { number_.intValue = 0; }  // int 0, the value of a freshly created table entry
    explicit ScriptValue(bool value) : kind_(Kind::Bool) { number_.boolValue = value; }
    explicit ScriptValue(int value) : kind_(Kind::Int) { number_.intValue = value; }
    explicit ScriptValue(float value) : kind_(Kind::Real) { number_.realValue = value; }
    explicit ScriptValue(std::string value) : kind_(Kind::String) { new (&text_) std::string(std::move(value)); }
    explicit ScriptValue(std::string_view value) : kind_(Kind::String) { new (&text_) std::string(value); }
    explicit ScriptValue(const char* value) : kind_(Kind::String) { new (&text_) std::string(value); }
    explicit ScriptValue(const Color& value) : kind_(Kind::Color) { new (&color_) Color(value); }

    // Numbers are copied inline; strings and colours out of line.
    ScriptValue(const ScriptValue& other) : kind_(other.kind_)
    {
        if (kind_ < Kind::String)
            number_ = other.number_;
        else
            copyPayload(other);
    }
    ScriptValue(ScriptValue&& other) noexcept : kind_(other.kind_)
    {
        if (kind_ < Kind::String)
            number_ = other.number_;
        else
            movePayload(std::move(other));
    }
    ScriptValue& operator=(const ScriptValue& other)
    {
        if (kind_ < Kind::String && other.kind_ < Kind::String) {
            kind_ = other.kind_;
            number_ = other.number_;
            return *this;
        }
        return assignSlow(other);
    }
    ScriptValue& operator=(ScriptValue&& other) noexcept
    {
        if (kind_ < Kind::String && other.kind_ < Kind::String) {
            kind_ = other.kind_;
            number_ = other.number_;
            return *this;
        }
        return moveAssignSlow(std::move(other));
    }
    ~ScriptValue()
    {
        if (kind_ == Kind::String)
            text_.~basic_string();
    }

    Kind kind() const { return kind_; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isInt() const { return kind_ == Kind::Int; }
    bool isReal() const { return kind_ == Kind::Real; }
    bool isString() const { return kind_ == Kind::String; }
    bool isColor() const { return kind_ == Kind::Color; }

    // Conversions. A colour converts through its plain ARGB word
    // (alpha << 24 | red << 16 | green << 8 | blue, wrapped into an int) for
    // the numbers, and to the text "R,G,B,A" for strings.
    int toInt() const;
    float toReal() const;
    bool toBool() const;
    std::string toString() const;
    Color toColor() const;  // a colour itself; anything else gives black with alpha 0

    // The payloads without conversion: the text of a string ("" for other
    // kinds) and the colour of a colour (transparent black for other kinds).
    const std::string& text() const { return kind_ == Kind::String ? text_ : noText(); }
    const Color& color() const { return kind_ == Kind::Color ? color_ : noColor(); }

    // The same kind and the same payload (for tests and change checks; the
    // script operators "==" and "!=" follow their own rules).
    bool sameAs(const ScriptValue& other) const;

private:
    static const std::string& noText();
    static const Color& noColor();
    ScriptValue& assignSlow(const ScriptValue& other);
    ScriptValue& moveAssignSlow(ScriptValue&& other) noexcept;
    void copyPayload(const ScriptValue& other);
    void movePayload(ScriptValue&& other) noexcept;

    // Only the member of the current kind is alive, so that copying and
    // moving a number is copying a few bytes.
    union Number {
        bool boolValue;
        std::int32_t intValue;
        float realValue;
    };
    Kind kind_ = Kind::Int;
    union {
        Number number_;
        std::string text_;  // Kind::String
        Color color_;       // Kind::Color
    };
};

// The shared text conversions (leading blanks skipped, optional sign).
// Leading integer: digits up to the first other byte, none gives 0; values
// beyond the int range are clamped to it.
int LeadingInt(std::string_view text);
// Leading number: digits, optional fraction and exponent; nothing readable gives 0.
double LeadingNumber(std::string_view text);
// Truncation toward zero, clamped to the int range; NaN gives 0.
int RealToInt(double value);
// "%g" of the value.
std::string RealToText(double value);

}  // namespace tilvora
