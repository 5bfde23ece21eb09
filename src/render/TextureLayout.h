// Texture sizes and tiling computed from the device's texture limits.
#pragma once

#include "render/RenderDevice.h"

#include <vector>

namespace tilvora {

struct TextureSize {
    int width = 0;
    int height = 0;
    bool operator==(const TextureSize& other) const = default;
};

// The texture size for a wanted size. An exact size (single-tile images,
// the last row or column of tiles) becomes the next power of two when the
// device needs powers of two; otherwise a side that would waste more than
// 64 pixels rounds down and leaves the rest to further tiles.
TextureSize AdjustTextureSize(const TextureLimits& limits, int width, int height, bool exact);

struct TileLayout {
    int tileWidth = 0;
    int tileHeight = 0;
    int columns = 0;
    int rows = 0;
    std::vector<TextureSize> tileSizes;   // row by row
    float maxU = 0;
    float maxV = 0;
};

// Tiles covering a regionWidth x regionHeight region. Multi-cel images
// without flag 0x01 use the cel size as tile size when the device can hold
// cels exactly.
TileLayout ComputeTileLayout(const TextureLimits& limits, int regionWidth, int regionHeight, int flags,
                             bool multiCel, int celWidth, int celHeight);

}  // namespace tilvora
