// Tessellated image grids.
#include "render/Tessellation.h"

#include <cmath>

namespace tilvora {

namespace {

struct Point3 {
    float x, y, z;
};

// Transforms the point (x, y, 0) by a matrix stored row by row, with the translation in elements
// 3, 7 and 11. As z is 0 the third column drops out, and there is no perspective division. The
// offsets move x and y only.
Point3 transformCorner(const Matrix16& m, float x, float y, float offsetX, float offsetY)
{
    return {m[0] * x + m[1] * y + m[3] + offsetX, m[4] * x + m[5] * y + m[7] + offsetY, m[8] * x + m[9] * y + m[11]};
}

Point3 mix(const Point3& a, const Point3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

}  // namespace

TessellatedMesh TessellateImage(const Matrix16& matrix, const FRect& source, int rows, int columns, float centreX,
                                float centreY, float u0, float v0, float u1, float v1)
{
    TessellatedMesh mesh;
    // Positive counts also keep the divisions by rows and columns below valid. A grid of 255 x 255
    // cells has 256 x 256 = 65536 vertices, whose last index 65535 just fits; 256 x 255 cells
    // would need 65792.
    if (rows <= 0 || columns <= 0 || static_cast<long long>(rows + 1) * (columns + 1) > 65536)
        return mesh;
    // Only the size of source is used; its position matters solely through the texture coordinates
    // the caller passes.
    const float halfWidth = source.width / 2, halfHeight = source.height / 2;
    const float offsetX = centreX - 0.5f, offsetY = centreY - 0.5f;
    const Point3 topLeft = transformCorner(matrix, -halfWidth, -halfHeight, offsetX, offsetY);
    const Point3 topRight = transformCorner(matrix, halfWidth, -halfHeight, offsetX, offsetY);
    const Point3 bottomLeft = transformCorner(matrix, -halfWidth, halfHeight, offsetX, offsetY);
    const Point3 bottomRight = transformCorner(matrix, halfWidth, halfHeight, offsetX, offsetY);

    const Point3 across{topRight.x - topLeft.x, topRight.y - topLeft.y, topRight.z - topLeft.z};
    const Point3 down{bottomLeft.x - topLeft.x, bottomLeft.y - topLeft.y, bottomLeft.z - topLeft.z};
    // Cross product of the top and left edges. An unrotated image has edges (w, 0, 0) and (0, h,
    // 0), giving (0, 0, w * h), which becomes (0, 0, 1); mirroring one axis turns it to (0, 0,
    // -1).
    Point3 normal{across.y * down.z - across.z * down.y, across.z * down.x - across.x * down.z,
                  across.x * down.y - across.y * down.x};
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // An image squashed to no area keeps a zero normal instead of dividing by zero.
    if (length > 0)
        normal = {normal.x / length, normal.y / length, normal.z / length};

    mesh.vertices.reserve(static_cast<std::size_t>(rows + 1) * (columns + 1));
    for (int row = 0; row <= rows; ++row) {
        const float t = static_cast<float>(row) / static_cast<float>(rows);
        // The two side edges are interpolated at this row's height first, then each vertex is
        // taken between them.
        const Point3 left = mix(topLeft, bottomLeft, t);
        const Point3 right = mix(topRight, bottomRight, t);
        for (int column = 0; column <= columns; ++column) {
            const float s = static_cast<float>(column) / static_cast<float>(columns);
            const Point3 p = mix(left, right, s);
            // Every vertex gets the same depth, so a tilted image stays flat in z and only the
            // normal shows the tilt.
            mesh.vertices.push_back({p.x, p.y, topLeft.z, normal.x, normal.y, normal.z, u0 + (u1 - u0) * s,
                                     v0 + (v1 - v0) * t});
        }
    }
    mesh.indices.reserve(static_cast<std::size_t>(rows) * columns * 6);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // Vertices lie row by row, columns + 1 to a row. With 2 columns, the cell at row 1,
            // column 0 has a = 3, b = 4, c = 6 and d = 7.
            const auto a = static_cast<std::uint16_t>(row * (columns + 1) + column);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + columns + 1);
            const auto d = static_cast<std::uint16_t>(c + 1);
            // Top-left, bottom-left, top-right: counter-clockwise on screen, like image quads.
            mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

}  // namespace tilvora
