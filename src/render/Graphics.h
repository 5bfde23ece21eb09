// The drawing context: translation, clipping, colour, blend mode, transform,
// batching and group rendering in front of an ImageRenderTarget.
#pragma once

#include "render/Color.h"
#include "render/DrawMode.h"
#include "render/ImageRenderTarget.h"
#include "render/Rect.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tilvora {

class Font;
class Image;
class ImageSurface;
class Shader;
class Transform;

// The whole drawing state, copied by GetState / SetState.
struct GraphicsState {
    float translateX = 0;
    float translateY = 0;
    FRect clip;
    int drawMode = DrawMode::Normal;
    bool culling = false;
    Shader* shader = nullptr;
    bool hasTransform = false;
    Matrix16 matrix{};
    Color color = Color::Black();
    Font* font = nullptr;
    bool colorizeImages = false;
    bool hasModulation = false;
    Color modulation;
    bool batching = false;
    int batchLayer = 0;
    bool grouping = false;
    Rect groupRect;

    DrawState GetDrawState() const { return {drawMode, culling, shader, hasTransform, matrix}; }
};

class DrawBatch;
struct DrawBounds;
class GroupSurfaceLease;

// Justification of DrawStringJustified and word wrapping.
struct Justify {
    static constexpr int Left = -1;
    static constexpr int Centre = 0;
    static constexpr int Right = 1;
};

class Graphics {
public:
    // Without a target, draws go to the shared null target.
    explicit Graphics(ImageRenderTarget* target = nullptr);
    // Copies share the pending batch, so work queued through any copy is
    // drawn once, in layer order. A copy made while grouping draws into the
    // same group surface; only the Graphics that started the group ends it
    // when destroyed.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics& other);
    ~Graphics();

    GraphicsState GetState() const { return state; }
    void SetState(const GraphicsState& newState);
    ImageRenderTarget* GetTarget() const { return target; }

    void Translate(float dx, float dy);
    float GetTranslateX() const { return state.translateX; }
    float GetTranslateY() const { return state.translateY; }
    void SetClipRect(float x, float y, float width, float height);
    void ClipRect(float x, float y, float width, float height);
    const FRect& GetClipRect() const { return state.clip; }
    void SetColor(const Color& color) { state.color = color; }
    const Color& GetColor() const { return state.color; }
    void ModulateColor(const Color& color);
    void SetColorizeImages(bool colorize) { state.colorizeImages = colorize; }
    void SetDrawMode(int mode);
    int GetDrawMode() const { return state.drawMode; }
    void SetCulling(bool culling) { state.culling = culling; }
    void SetShader(Shader* shader);
    void MultiplyTransform(const Matrix16& matrix);
    void MultiplyTransform(const Transform& transform);
    void SetFont(Font* font) { state.font = font; }
    Font* GetFont() const { return state.font; }
    void SetBatching(bool batching);
    bool IsBatching() const { return state.batching; }
    void FlushBatch();
    void ShiftBatchLayer(int delta) { state.batchLayer += delta; }
    // With the order kept (for this Graphics and its copies), batching never
    // changes what reaches the target: a quad that overlaps something queued
    // earlier in its layer is sent after it, and a rectangle, line or clear
    // drawn over queued quads first sends them. Off by default: the batch
    // goes in layer, mode and texture order.
    void SetBatchOrderKept(bool kept);
    // Sends what waits in the batch when the order is kept and it overlaps
    // the area (target pixels) of a draw about to be sent at once.
    void FlushBatchUnder(const FRect& area);
    void SetGroupRendering(bool grouping);

    // Colours that reach the target.
    Color EffectiveColor() const;
    Color EffectiveImageColor() const;

    void ClearRect(int x, int y, int width, int height);
    void FillRect(int x, int y, int width, int height);
    void DrawRect(int x, int y, int width, int height);
    void DrawLines(const std::vector<FPoint>& points);

    void DrawString(std::string_view text, float x, float y);
    // Draws (when asked) text[start, start + length) aligned in width and
    // answers its width; a negative length runs to the end.
    int DrawStringJustified(std::string_view text, int x, int y, int width, int justification, bool draw = true,
                            int start = 0, int length = -1);
    // Wraps text into rect's width (its height is not used); lineSpacing -1
    // is the font's. Answers the height of the text block.
    int WriteWordWrapped(const Rect& rect, std::string_view text, int lineSpacing = -1,
                         int justification = Justify::Left, int* maxWidthOut = nullptr);
    int WriteWordWrappedAtBaseline(int x, int baselineY, std::string_view text, int width,
                                   int justification = Justify::Left, int* maxWidthOut = nullptr);
    int GetWordWrappedHeight(int width, std::string_view text, int lineSpacing = -1,
                             int* maxWidthOut = nullptr);

    void DrawImage(Image* image, int x, int y, int cel = 0);
    void DrawImageF(Image* image, float x, float y, int cel = 0);
    void DrawImageCel(Image* image, float x, float y, const FRect& source, int cel = 0);
    void DrawImageSheet(Image* image, float x, float y);
    void DrawImageRect(Image* image, const Rect& destination, const Rect& source);
    void DrawImageScaled(Image* image, float x, float y, float width, float height);
    void DrawImageTransformed(Image* image, const Transform& transform, int cel, float centreX, float centreY);
    void DrawImageTransformed(Image* image, const Transform& transform, const FRect& source, int cel,
                              float centreX, float centreY);
    void DrawImageMasked(Image* image, Image* mask, const FRect& maskSource, float x, float y,
                         const FRect& source);
    void DrawImageComposite(Image* image, float x, float y, const FRect& source, int cel = 0);
    void DrawImageCompositeTransformed(Image* image, const Transform& transform, int cel, float centreX,
                                       float centreY);
    void DrawImageTessellated(Image* image, int cel, const Transform& transform, int rows, int columns,
                              float centreX, float centreY);

private:
    void resetClip();
    void beginGroup();
    void endGroup();
    void drawResolved(Image* texture, float x, float y, const FRect& source);
    void drawTransformedResolved(Image* texture, const Transform& local, float x, float y, const FRect& source);
    bool transformedQuadInsideClip(const Matrix16& matrix, float x, float y, const FRect& source) const;
    // Queues a quad; it never reaches the target before something queued
    // earlier in its layer that it overlaps.
    bool prepareQueue(Image* texture, const DrawBounds& area);
    void queue(Image* texture, const BatchQuad& quad, const DrawBounds& area);
    void queue2(Image* texture, Image* second, const BatchQuad2& quad, const DrawBounds& area);

    bool clipIsWholeTarget() const;

    GraphicsState state;
    ImageRenderTarget* target;
    ImageRenderTarget* savedTarget = nullptr;
    DrawBatch* batch;   // shared by copies (counted); back to a per-thread pool after the last
    std::shared_ptr<GroupSurfaceLease> group;
    bool ownsGroup = false;
};

// The shader used for a composite draw mode (2-4), registered by the game
// application; none leaves composite draws undrawn.
void SetCompositeShader(int drawMode, Shader* shader);
Shader* GetCompositeShader(int drawMode);

// The shared pool of group surfaces (first in, first out, under its own lock).
std::unique_ptr<ImageSurface> TakeGroupSurface(int width, int height);
void ReturnGroupSurface(std::unique_ptr<ImageSurface> surface);
void ReleaseGroupSurfaces();
int PooledGroupSurfaceCount();

// The scratch surfaces of composite draws (index 0 or 1), grown to at least
// width x height and never shrunk. Callers hold the device lock.
ImageSurface* GetScratchSurface(int index, int width, int height);
void ReleaseScratchSurfaces();

}  // namespace tilvora
