// The null render target and the shared clipping helpers.
#include "render/ImageRenderTarget.h"

#include "render/DrawMode.h"
#include "render/Image.h"

#include <array>

namespace tilvora {

// Provides the draw mode, matrix and clipping helpers for render targets, and a base target whose
// drawing calls do nothing. Draw mode words match exactly, and an unknown one means Normal.
// ClipQuad trims a destination and its source together, and ClipQuad2 builds on it to trim a
// second source in proportion. NullRenderTarget hands out one shared instance of the base target.
int DrawModeFromWord(std::string_view word)
{
    static constexpr std::array<std::pair<std::string_view, int>, 6> drawModeWords{{
        {"additive", DrawMode::Additive},
        {"multiply", DrawMode::Multiply},
        {"overlay", DrawMode::Overlay},
        {"softlight", DrawMode::SoftLight},
        {"subtractive", DrawMode::Subtractive},
        {"none", DrawMode::None},
    }};
    for (const auto& [name, mode] : drawModeWords)
        if (name == word)
            return mode;
    return DrawMode::Normal;
}

// Element (r, c) lies at r * 4 + c and is row r of a times column c of b, so the order of the
// arguments matters. The result is a separate array, so it may be assigned back to either input.
Matrix16 MultiplyMatrices(const Matrix16& a, const Matrix16& b)
{
    Matrix16 result{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            result[r * 4 + c] = sum;
        }
    return result;
}

// Normal becomes StraightNormal for a texture whose colours are not multiplied by alpha; other
// modes, and draws without a texture, keep their mode.
int EffectiveDrawMode(const DrawState& state, const Image* texture)
{
    if (state.drawMode == DrawMode::Normal && texture && !texture->premultiplied)
        return DrawMode::StraightNormal;
    return state.drawMode;
}

// Source and destination have the same size. A source 10 wide from 0, drawn at x 5 with a clip
// starting at 8, becomes 7 wide from 3, drawn at 8. On false nothing is visible and the arguments
// are unchanged.
bool ClipQuad(const FRect& clip, float& x, float& y, FRect& source)
{
    const FRect destination(x, y, source.width, source.height);
    const FRect visible = destination.Intersection(clip);
    if (visible.IsEmpty())
        return false;
    if (visible == destination)
        return true;
    // Computed before x and y are overwritten, since it needs the old position.
    source = FRect(source.x + (visible.x - x), source.y + (visible.y - y), visible.width, visible.height);
    x = visible.x;
    y = visible.y;
    return true;
}

bool ClipQuad2(const FRect& clip, float& x, float& y, FRect& source, FRect& secondSource)
{
    const FRect original = source;
    const float originalX = x, originalY = y;
    if (!ClipQuad(clip, x, y, source))
        return false;
    if (source == original)
        return true;
    // The second source may differ in size: if it is 20 wide against 10, cutting 3 from the left
    // moves it by 6 and leaves 14. A zero size gives scale 0 instead of a division by zero.
    const float scaleX = original.width != 0 ? secondSource.width / original.width : 0;
    const float scaleY = original.height != 0 ? secondSource.height / original.height : 0;
    secondSource = FRect(secondSource.x + (x - originalX) * scaleX, secondSource.y + (y - originalY) * scaleY,
                         source.width * scaleX, source.height * scaleY);
    return true;
}

// A size of 1 rather than 0 keeps divisions by the target's size defined.
int ImageRenderTarget::GetWidth() const { return 1; }
int ImageRenderTarget::GetHeight() const { return 1; }
ImageRenderTarget::~ImageRenderTarget() = default;
void ImageRenderTarget::FillPolygon(const FPoint*, int, const FRect&, const Color&, const DrawState&) {}
void ImageRenderTarget::FillRect(const Rect&, const Color&, const DrawState&) {}
void ImageRenderTarget::Reserved() {}
void ImageRenderTarget::ClearRect(const Rect&) {}
void ImageRenderTarget::DrawLine(float, float, float, float, const Color&, const DrawState&) {}
void ImageRenderTarget::DrawLines(const std::vector<FPoint>&, const FRect&, const Color&, const DrawState&) {}
void ImageRenderTarget::DrawLineSmooth(float, float, float, float, const Color&, const DrawState&) {}
void ImageRenderTarget::Blit(Image*, float, float, const FRect&, const Color&, const DrawState&) {}
void ImageRenderTarget::DrawImage(Image*, float, float, const FRect&, const FRect&, const Color&,
                                  const DrawState&) {}
void ImageRenderTarget::DrawImageTransformed(Image*, float, float, const Matrix16&, const FRect&, const Color&,
                                             const DrawState&, const FRect&) {}
void ImageRenderTarget::DrawTriangles(Image*, const Color&, const TriVertex*, int, const DrawState&, float,
                                      float) {}
void ImageRenderTarget::DrawImage2(Image*, float, float, const FRect&, Image*, const FRect&, const Color&,
                                   const DrawState&) {}
void ImageRenderTarget::DrawImage2Clipped(Image*, float, float, const FRect&, Image*, const FRect&,
                                          const FRect&, const Color&, const DrawState&) {}
void ImageRenderTarget::DrawImageBatch(Image*, const std::vector<BatchQuad>&, const DrawState&) {}
void ImageRenderTarget::DrawImageBatch2(Image*, Image*, const std::vector<BatchQuad2>&, const DrawState&) {}
void ImageRenderTarget::DrawImageTessellated(Image*, const Matrix16&, const FRect&, int, int, const FRect&,
                                             const Color&, const DrawState&, float, float) {}

// Created on first use and kept until the program ends; callers may hold the reference but must
// not delete it.
ImageRenderTarget& NullRenderTarget()
{
    static ImageRenderTarget nullTarget;
    return nullTarget;
}

}  // namespace tilvora
