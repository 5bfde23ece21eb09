// The vertex grid of a tessellated transformed image, shared by device layers.
#pragma once

#include "render/ImageRenderTarget.h"

#include <cstdint>
#include <vector>

namespace tilvora {

struct TessellatedVertex {
    float x = 0, y = 0, z = 0;
    float normalX = 0, normalY = 0, normalZ = 0;   // unit normal of the transformed image plane
    float u = 0, v = 0;
};

struct TessellatedMesh {
    std::vector<TessellatedVertex> vertices;   // (columns + 1) x (rows + 1), row by row
    std::vector<std::uint16_t> indices;        // 2 x columns x rows triangles
};

// The image rectangle (source size, about its centre) is transformed by
// matrix and placed at (centreX - 0.5, centreY - 0.5); the grid is the
// bilinear interpolation of the four transformed corners (z of the first
// corner), texture coordinates running from (u0, v0) to (u1, v1) the same
// way. Grids too large for 16-bit indices give an empty mesh.
TessellatedMesh TessellateImage(const Matrix16& matrix, const FRect& source, int rows, int columns, float centreX,
                                float centreY, float u0, float v0, float u1, float v1);

}  // namespace tilvora
