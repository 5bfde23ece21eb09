// Compressed cels of one-frame-at-a-time sheets: runs of transparent pixels
// and packed colours in four-byte, two-byte or palette form.
#pragma once

#include "render/Image.h"

#include <cstdint>
#include <vector>

namespace tilvora {

enum class CelForm { FourByte, TwoByte, Palette };

// Compresses width x height ARGB pixels (already premultiplied when the
// image is). A palette cel with more than 255 colours is stored in the
// two-byte form. premultiplied tells the palette form to keep a faint
// (alpha 1-15) pixel visible.
CompressedCel CompressCel(const std::uint32_t* pixels, int width, int height, CelForm form, bool premultiplied);

// Expands a cel into count ARGB words; two-byte and palette colours expand
// each four-bit channel c to c x 16. Damaged data stops the expansion and
// leaves the rest transparent.
std::vector<std::uint32_t> ExpandCompressedCel(const CompressedCel& cel, int count);

// Reduces an ARGB word to four bits per channel.
inline std::uint16_t ReduceTo4444(std::uint32_t argb)
{
    return static_cast<std::uint16_t>(((argb >> 16) & 0xF000) | ((argb >> 12) & 0x0F00) | ((argb >> 8) & 0x00F0) |
                                      ((argb >> 4) & 0x000F));
}

inline std::uint32_t Expand4444(std::uint16_t value)
{
    const std::uint32_t a = (value >> 12) & 0xF, r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
    return ((a * 16) << 24) | ((r * 16) << 16) | ((g * 16) << 8) | (b * 16);
}

}  // namespace tilvora
