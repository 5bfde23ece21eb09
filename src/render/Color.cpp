// Colour packing, premultiplication and multiplication.
#include "render/Color.h"

#include <algorithm>

namespace tilvora {

// Converts colours between packed words, floats and 0-255 channels, and premultiplies and
// multiplies them. The premultiplied flag travels with each colour and stops alpha from being
// applied twice. Products are divided by 255 and lose their fraction.
Color::Color(std::uint32_t argb)
    : red(static_cast<int>((argb >> 16) & 0xFF)),
      green(static_cast<int>((argb >> 8) & 0xFF)),
      blue(static_cast<int>(argb & 0xFF)),
      alpha(argb < 0x1000000u ? 255 : static_cast<int>(argb >> 24))
{
}

static int unitToByte(float value)
{
    // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
    const float scaled = value * 255.0f + 0.5f;
    // Out-of-range values (and NaN) must not reach the int conversion.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<int>(scaled);
}

Color Color::FromFloats(float r, float g, float b, float a)
{
    return Color(unitToByte(r), unitToByte(g), unitToByte(b), unitToByte(a), true);
}

static std::uint32_t pack(int a, int r, int g, int b)
{
    // The masks keep a channel outside 0-255 from spilling into its neighbours.
    return (static_cast<std::uint32_t>(a & 0xFF) << 24) | (static_cast<std::uint32_t>(r & 0xFF) << 16) |
           (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF);
}

std::uint32_t Color::ToARGB() const
{
    return pack(alpha, red, green, blue);
}

std::uint32_t Color::ToPremultipliedARGB() const
{
    if (alpha == 255 || premultiplied)
        return pack(alpha, red, green, blue);
    if (alpha == 0)
        return 0;
    // Red 100 at alpha 128 becomes 12800 / 255, so 50.
    return pack(alpha, alpha * red / 255, alpha * green / 255, alpha * blue / 255);
}

Color Color::Premultiplied() const
{
    if (premultiplied)
        return *this;
    if (alpha == 255)
        return Color(red, green, blue, alpha, true);
    return Color(alpha * red / 255, alpha * green / 255, alpha * blue / 255, alpha, true);
}

Color Color::Multiply(const Color& a, const Color& b)
{
    // Premultiplied() sets the flag even on opaque colours, so the second call finds equal flags
    // and goes no deeper.
    if (a.premultiplied != b.premultiplied)
        return Multiply(a.Premultiplied(), b.Premultiplied());
    return Color(a.red * b.red / 255, a.green * b.green / 255, a.blue * b.blue / 255,
                 a.alpha * b.alpha / 255, a.premultiplied);
}

}  // namespace tilvora
