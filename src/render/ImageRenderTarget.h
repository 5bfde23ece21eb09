// The destination of every draw: requests already translated, clipped and
// coloured by Graphics, rasterised by the device layer.
#pragma once

#include "render/Color.h"
#include "render/Rect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tilvora {

class Image;
class Shader;

using Matrix16 = std::array<float, 16>;   // row-major 4x4 on column vectors

// a x b: b applies first to a column vector.
Matrix16 MultiplyMatrices(const Matrix16& a, const Matrix16& b);

// The part of the drawing state that reaches the device with each draw.
struct DrawState {
    int drawMode = 0;             // DrawMode
    bool culling = false;         // drop triangles that run clockwise on screen
    Shader* shader = nullptr;
    bool hasTransform = false;
    Matrix16 matrix{};            // meaningful only with hasTransform

    bool operator==(const DrawState& other) const = default;
};

// The mode the device really blends with: Normal becomes StraightNormal for
// a texture whose pixels are not premultiplied.
int EffectiveDrawMode(const DrawState& state, const Image* texture);

struct FPoint {
    float x = 0;
    float y = 0;
    bool operator==(const FPoint& other) const = default;
};

// A textured vertex in image coordinates (x, y in pixels, u, v in 0..1).
struct TriVertex {
    float x = 0, y = 0, u = 0, v = 0;
};

// One image quad of a batch. Colours are packed only when the device sends
// the batch. A transformed quad points to its own matrix about the image
// centre (kept by whoever queued the quad until the quad is sent), and
// (x, y) is then the centre's position; untransformed quads stay small.
struct BatchQuad {
    float x = 0;
    float y = 0;
    FRect source;
    Color color;
    const Matrix16* matrix = nullptr;
};

// One quad of a two-image batch: the second image's texel multiplies the first.
struct BatchQuad2 {
    float x = 0;
    float y = 0;
    FRect secondSource;
    FRect source;
    Color color;
};

// Processor-side clipping of an untransformed quad: the destination
// (x, y, source size) is intersected with the clip and the source is cut by
// the same amount (1:1 pixels). False when nothing is left.
bool ClipQuad(const FRect& clip, float& x, float& y, FRect& source);
// The same for a masked quad: the second source follows proportionally.
bool ClipQuad2(const FRect& clip, float& x, float& y, FRect& source, FRect& secondSource);

// The base class is the complete null target: 1 x 1, every draw does nothing.
// The operations are declared in the order every target implements them.
class ImageRenderTarget {
public:
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual ~ImageRenderTarget();
    virtual void FillPolygon(const FPoint* points, int pointCount, const FRect& clip, const Color& color,
                             const DrawState& state);
    virtual void FillRect(const Rect& rect, const Color& color, const DrawState& state);
    virtual void Reserved();
    virtual void ClearRect(const Rect& rect);
    // Aliased, including its last pixel.
    virtual void DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState& state);
    virtual void DrawLines(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                           const DrawState& state);
    virtual void DrawLineSmooth(float x1, float y1, float x2, float y2, const Color& color,
                                const DrawState& state);
    // Draws without clipping.
    virtual void Blit(Image* image, float x, float y, const FRect& source, const Color& color,
                      const DrawState& state);
    virtual void DrawImage(Image* image, float x, float y, const FRect& source, const FRect& clip,
                           const Color& color, const DrawState& state);
    // The image centre is placed at (x, y) and matrix applies about it.
    virtual void DrawImageTransformed(Image* image, float x, float y, const Matrix16& matrix, const FRect& clip,
                                      const Color& color, const DrawState& state, const FRect& source);
    virtual void DrawTriangles(Image* image, const Color& color, const TriVertex* vertices, int vertexCount,
                               const DrawState& state, float x, float y);
    virtual void DrawImage2(Image* image, float x, float y, const FRect& source, Image* second,
                            const FRect& secondSource, const Color& color, const DrawState& state);
    virtual void DrawImage2Clipped(Image* image, float x, float y, const FRect& source, Image* second,
                                   const FRect& secondSource, const FRect& clip, const Color& color,
                                   const DrawState& state);
    virtual void DrawImageBatch(Image* image, const std::vector<BatchQuad>& quads, const DrawState& state);
    virtual void DrawImageBatch2(Image* image, Image* second, const std::vector<BatchQuad2>& quads,
                                 const DrawState& state);
    virtual void DrawImageTessellated(Image* image, const Matrix16& matrix, const FRect& source, int rows,
                                      int columns, const FRect& clip, const Color& color, const DrawState& state,
                                      float x, float y);
};

// The one shared null target.
ImageRenderTarget& NullRenderTarget();

}  // namespace tilvora
