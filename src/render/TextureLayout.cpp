// Texture sizing and tiling rules.
#include "render/TextureLayout.h"

#include "render/Image.h"

#include <algorithm>

namespace tilvora {

namespace {

// The smallest power of two not below value, and 1 for zero or negative input. Stopping at 1 << 30
// keeps the shift from overflowing.
int nextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

bool isPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Without the power-of-two rule an odd side grows by one, 101 to 102. With it, exact always rounds
// up, while otherwise at most 64 pixels may be wasted: 200 becomes 256, but 300 becomes 256 rather
// than 512 and the caller needs a further tile. The maximum caps every case.
int roundSide(int side, int maximum, bool powerOfTwo, bool exact)
{
    if (!powerOfTwo)
        return std::min(side + (side & 1), maximum);
    if (exact)
        return std::min(nextPowerOfTwo(side), maximum);
    if (side >= maximum)
        return maximum;
    const int p = nextPowerOfTwo(side);
    return p - side <= 64 ? p : p / 2;
}

}  // namespace

TextureSize AdjustTextureSize(const TextureLimits& limits, int width, int height, bool exact)
{
    TextureSize size{roundSide(width, limits.maxWidth, limits.powerOfTwoRequired, exact),
                     roundSide(height, limits.maxHeight, limits.powerOfTwoRequired, exact)};
    size.width = std::max(size.width, limits.minWidth);
    size.height = std::max(size.height, limits.minHeight);
    // The limit is at least 1, and long long keeps the products below from overflowing.
    const long long aspect = std::max(limits.maxAspectRatio, 1);
    // Doubles the short side until the ratio fits or the side reaches its maximum. With a ratio
    // limit of 8, 1024 x 2 grows to 1024 x 128.
    while (size.width > aspect * size.height && size.height < limits.maxHeight)
        size.height *= 2;
    while (size.height > aspect * size.width && size.width < limits.maxWidth)
        size.width *= 2;
    return size;
}

TileLayout ComputeTileLayout(const TextureLimits& limits, int regionWidth, int regionHeight, int flags,
                             bool multiCel, int celWidth, int celHeight)
{
    TileLayout layout;
    int wantedWidth = regionWidth;
    int wantedHeight = regionHeight;
    if (multiCel && !(flags & ImageFlags::MinSubdivide) && celWidth > 0 && celHeight > 0) {
        const bool evenCels = celWidth % 2 == 0 && celHeight % 2 == 0;
        const bool powerOfTwoCels = isPowerOfTwo(celWidth) && isPowerOfTwo(celHeight);
        // Such cel sizes pass through the rounding unchanged within the device limits, so each
        // tile holds exactly one cel.
        if ((!limits.powerOfTwoRequired && evenCels) || powerOfTwoCels) {
            wantedWidth = celWidth;
            wantedHeight = celHeight;
        }
    }
    const bool exact = (flags & ImageFlags::MinSubdivide) != 0;
    const TextureSize tile = AdjustTextureSize(limits, wantedWidth, wantedHeight, exact);
    layout.tileWidth = tile.width;
    layout.tileHeight = tile.height;
    // Division rounded up: a region 300 wide with tiles of 256 takes 2 columns. An empty region
    // still gets one tile.
    layout.columns = std::max(1, (regionWidth + tile.width - 1) / tile.width);
    layout.rows = std::max(1, (regionHeight + tile.height - 1) / tile.height);
    // What the last column must cover, 44 in that example; a remainder of 0 means the last tile is
    // full.
    const int leftoverWidth = regionWidth % tile.width == 0 ? tile.width : regionWidth % tile.width;
    const int leftoverHeight = regionHeight % tile.height == 0 ? tile.height : regionHeight % tile.height;
    for (int row = 0; row < layout.rows; ++row)
        for (int column = 0; column < layout.columns; ++column) {
            const bool lastColumn = column == layout.columns - 1;
            const bool lastRow = row == layout.rows - 1;
            if (!lastColumn && !lastRow) {
                layout.tileSizes.push_back(tile);
                continue;
            }
            // Edge tiles are rounded exactly because no further tile follows to take the rest:
            // under the power-of-two rule a leftover of 130 must become 256, where the inexact
            // rounding would give 128.
            layout.tileSizes.push_back(AdjustTextureSize(limits, lastColumn ? leftoverWidth : tile.width,
                                                         lastRow ? leftoverHeight : tile.height, true));
        }
    // The region measured in tiles, not clamped to 1: 300 over 256 gives about 1.17.
    layout.maxU = static_cast<float>(regionWidth) / static_cast<float>(tile.width);
    layout.maxV = static_cast<float>(regionHeight) / static_cast<float>(tile.height);
    return layout;
}

}  // namespace tilvora
