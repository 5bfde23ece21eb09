// Integer and float rectangles.
#pragma once

namespace tilvora {

// Two plain rectangle values, in whole and in fractional units, stored as a corner and a size.
// Both count the left and top edges as inside and the right and bottom edges as outside, so
// neighbours sharing an edge never both contain a point on it. Sizes are not checked on
// construction; IsEmpty reports zero or negative ones.
struct FRect;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr Rect() = default;
    constexpr Rect(int left, int top, int w, int h) : x(left), y(top), width(w), height(h) {}

    constexpr bool Contains(int px, int py) const
    {
        // With x = 0 and width = 10, px = 9 is inside and px = 10 is not.
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect& other) const = default;
};

struct FRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr FRect() = default;
    constexpr FRect(float left, float top, float w, float h) : x(left), y(top), width(w), height(h) {}
    // Explicit, because large integers can be rounded: float holds every whole number only up to
    // 16777216.
    constexpr explicit FRect(const Rect& r)
        : x(static_cast<float>(r.x)), y(static_cast<float>(r.y)),
          width(static_cast<float>(r.width)), height(static_cast<float>(r.height)) {}

    // Rectangles that only touch give a zero-size rectangle on the shared
    // edge; only a negative extent gives (0, 0, 0, 0).
    constexpr FRect Intersection(const FRect& other) const
    {
        const float left = x > other.x ? x : other.x;
        const float top = y > other.y ? y : other.y;
        // The nearer right edge wins: x = 0, width 10 against x = 5, width 10 gives left 5, right
        // 10 and width 5.
        const float right = x + width < other.x + other.width ? x + width : other.x + other.width;
        const float bottom = y + height < other.y + other.height ? y + height : other.y + other.height;
        const float w = right - left;
        const float h = bottom - top;
        if (w < 0 || h < 0)
            return FRect();
        return FRect(left, top, w, h);
    }

    constexpr bool Contains(float px, float py) const
    {
        return x <= px && px < x + width && y <= py && py < y + height;
    }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const FRect& other) const = default;
};

}  // namespace tilvora
