// Blend modes of every draw, and the script words that name them.
#pragma once

#include <string_view>

namespace tilvora {

// The draw mode is an int: it is stored in the drawing state and orders
// batched work (lower modes are sent first within a layer).
struct DrawMode {
    static constexpr int Normal = 0;          // source + destination x (1 - source alpha), premultiplied
    static constexpr int Additive = 1;        // source + destination
    static constexpr int Multiply = 2;        // shader composite
    static constexpr int Overlay = 3;         // shader composite
    static constexpr int SoftLight = 4;       // shader composite
    static constexpr int Subtractive = 5;     // destination - source
    static constexpr int StraightNormal = 6;  // Normal for straight-alpha images; never set by callers
    static constexpr int None = 7;            // blending off: the source replaces the destination
};

// "additive", "multiply", "overlay", "softlight", "subtractive", "none";
// any other word is Normal.
int DrawModeFromWord(std::string_view word);

inline bool IsCompositeDrawMode(int mode)
{
    return mode == DrawMode::Multiply || mode == DrawMode::Overlay || mode == DrawMode::SoftLight;
}

}  // namespace tilvora
