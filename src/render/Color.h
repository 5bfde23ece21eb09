// Colours: red, green, blue, alpha 0-255 with a premultiplied flag.
#pragma once

#include <cstdint>

namespace tilvora {

// A colour is kept with its premultiplied flag; it is packed (premultiplied
// ARGB) only when it reaches the device.
struct Color {
    int red = 255;     // 0-255
    int green = 255;   // 0-255
    int blue = 255;    // 0-255
    int alpha = 255;   // 0-255
    bool premultiplied = false;   // red, green, blue already multiplied by alpha

    // The default colour is opaque white.
    constexpr Color() = default;
    constexpr Color(int r, int g, int b) : red(r), green(g), blue(b) {}
    constexpr Color(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}
    constexpr Color(int r, int g, int b, int a, bool isPremultiplied)
        : red(r), green(g), blue(b), alpha(a), premultiplied(isPremultiplied) {}

    // From packed 0xAARRGGBB, not premultiplied. An alpha byte of 0 (a value
    // below 0x1000000) means opaque: 0x00FF0000 is opaque red.
    explicit Color(std::uint32_t argb);

    // From four values 0..1, each rounded to 0..255; the result is marked
    // premultiplied.
    static Color FromFloats(float r, float g, float b, float a);

    static constexpr Color White() { return Color(255, 255, 255, 255); }
    static constexpr Color Black() { return Color(0, 0, 0, 255); }

    // Premultiplied ARGB as sent to the device.
    std::uint32_t ToPremultipliedARGB() const;
    // The fields packed as they are (0xAARRGGBB), whatever the flag says.
    std::uint32_t ToARGB() const;

    Color Premultiplied() const;

    // Component-wise product / 255. Colours with different flags are both
    // premultiplied first, and the result is premultiplied.
    static Color Multiply(const Color& a, const Color& b);
    Color operator*(const Color& other) const { return Multiply(*this, other); }

    bool operator==(const Color& other) const = default;
};

}  // namespace tilvora
