// The device layer: the single owner of the GPU. It keeps the draw buffer in
// which every frame is composed at the game's logical size, presents it
// scaled and letter-boxed, applies each draw's state, rasterises the
// requests of image targets, and rebuilds everything after a reset.
#pragma once

#include "render/Image.h"
#include "render/RenderDevice.h"
#include "render/Rect.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tilvora {

class GpuDevice;
class Shader;
struct GpuVertex;

// What the window tells the device layer at Init.
struct DisplayInfo {
    int windowWidth = 0;     // drawable size of the window
    int windowHeight = 0;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int refreshRate = 0;     // Hz; 0 when unknown
};

class GLInterface : public RenderDevice {
public:
    enum Result {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DIRECTX_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
    };
    static const char* ResultName(int result);

    explicit GLInterface(int gameWidth = 1024, int gameHeight = 768);
    ~GLInterface() override;
    GLInterface(const GLInterface&) = delete;
    GLInterface& operator=(const GLInterface&) = delete;

    // The one instance while it exists, else nullptr.
    static GLInterface* Get();

    // Takes a device whose context is current on this thread (the window's).
    int Init(std::unique_ptr<GpuDevice> gpu, const DisplayInfo& display, bool windowed, bool stretchToFill);
    void ReleaseAll();
    void CompactMemory();
    bool Present();
    // Everything Present does but showing the frame: the back buffer is
    // composed and, unless screenPixels is the layer's own scratch, read back
    // (window pixels, rows top-down). Used for checks of the presentation.
    bool ComposeScreen(std::vector<std::uint32_t>& screenPixels);
    // The window's drawable size changed: the presentation rectangle follows.
    void SetWindowSize(int width, int height);
    std::unique_ptr<ImageSurface> CopyDrawBuffer();
    // true when the device layer draws the cursor itself.
    bool SetCursorImage(Image* image);
    void SetCursorPosition(int x, int y) { cursorX_ = x; cursorY_ = y; }
    // Configured hot spots by cursor image name (an image with one becomes a
    // system cursor, drawn by the window; others are drawn here).
    void SetCursorHotSpot(const std::string& imageName, int x, int y);
    bool IsSoftwareCursor() const { return softwareCursor_; }
    Image* GetCursorImage() const { return cursorImage_; }

    ImageSurface* GetDrawBuffer() { return drawBuffer_.get(); }
    ImageSurface* GetCurrentTarget() { return currentTarget_; }
    const Rect& GetPresentRect() const { return presentRect_; }
    const Rect& GetDrawArea() const { return drawArea_; }
    bool IsScaled() const { return scaled_; }
    bool NeedsClear() const { return needsClear_; }
    int GetRefreshRate() const { return refreshRate_; }
    bool IsRefreshUnknown() const { return refreshUnknown_; }
    const std::string& GetLastError() const { return lastError_; }
    std::vector<std::string> TakeLogLines();
    // Draw calls sent since the last call (for measurements).
    int TakeDrawCallCount();
    // The projection last set by BeginTarget (row-major, column vectors).
    const Matrix16& GetProjection() const { return projection_; }
    GpuDevice* GetGpu() { return gpu_.get(); }
    // Caps the texture size published for tiling below what the GPU offers
    // (low-memory setups, and tests of the tiling walk). 0 lifts the cap.
    void CapTextureSize(int maxSide);
    bool ShadersSupported() const { return shadersSupported_; }

    void RegisterShader(Shader* shader);
    void UnregisterShader(Shader* shader);

    // The presentation rectangle for a draw area shown on a display.
    static Rect ComputePresentRect(int drawWidth, int drawHeight, int displayWidth, int displayHeight,
                                   bool windowed, bool stretchToFill);

    // RenderDevice.
    bool IsReady() const override { return deviceReady_; }
    TextureLimits GetTextureLimits() const override { return limits_; }
    PixelFormat GetDefaultFormat() const override { return PixelFormat::A8R8G8B8; }
    void ReportError(const std::string& message) override;
    std::unique_ptr<DeviceTexture> CreateTexture(int width, int height, PixelFormat format,
                                                 bool renderTarget) override;
    bool UploadTexture(DeviceTexture& texture, const void* pixels, int width, int height,
                       PixelFormat format) override;
    bool ReadTexture(DeviceTexture& texture, std::vector<std::uint8_t>& out, int width, int height,
                     PixelFormat format) override;
    bool CopySurfaceToTexture(DeviceSurface& surface, const Rect& part, DeviceTexture& texture) override;
    std::unique_ptr<DeviceSurface> CreateRenderSurface(int width, int height, PixelFormat format) override;
    std::unique_ptr<DeviceSurface> GetTextureSurface(DeviceTexture& texture) override;
    bool UploadSurface(DeviceSurface& surface, const std::uint32_t* pixels, int width, int height) override;
    bool ClearSurface(DeviceSurface& surface) override;
    bool ReadSurface(DeviceSurface& surface, std::vector<std::uint32_t>& out, int width, int height) override;
    void BeginTarget(ImageSurface& target) override;
    void DrawImage(Image& image, float x, float y, const FRect& source, const Color& color,
                   const DrawState& state) override;
    void DrawImageTransformed(Image& image, float x, float y, const Matrix16& matrix, const FRect& source,
                              const FRect* clip, const Color& color, const DrawState& state) override;
    void DrawImage2(Image& image, float x, float y, const FRect& source, Image& second, const FRect& secondSource,
                    const FRect* clip, const Color& color, const DrawState& state) override;
    void DrawImageBatch(Image& image, const std::vector<BatchQuad>& quads, const DrawState& state) override;
    void DrawImageBatch2(Image& image, Image& second, const std::vector<BatchQuad2>& quads,
                         const DrawState& state) override;
    void DrawTriangles(Image& image, const Color& color, const TriVertex* vertices, int vertexCount,
                       const DrawState& state, float x, float y) override;
    void DrawImageTessellated(Image& image, const Matrix16& matrix, const FRect& source, int rows, int columns,
                              const FRect* clip, const Color& color, const DrawState& state, float x,
                              float y) override;
    void FillRect(const Rect& rect, const Color& color, const DrawState& state) override;
    void FillPolygon(const FPoint* points, int pointCount, const FRect* clip, const Color& color,
                     const DrawState& state) override;
    void DrawLines(const FPoint* points, int pointCount, const FRect* clip, const Color& color,
                   const DrawState& state, bool smooth) override;
    void ClearRect(const Rect& rect) override;
    void ForgetImage(ImageSurface* image) override;

    // Device objects released on another thread are deleted here, on the
    // thread that owns the context.
    void DeferRelease(std::uint32_t textureId, std::uint32_t targetId);

private:
    struct Piece;
    bool onOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }
    bool prepare(ImageSurface* target);
    void applyState(const DrawState& state, int textureCount, const Image* texture);
    void applyScissor(const FRect* clip);
    std::uint32_t vertexColor(const Color& color, int effectiveMode) const;
    const TextureSet* texturesFor(Image& image, const FRect& source);
    void tilePieces(const TextureSet& set, const FRect& source, std::vector<Piece>& out) const;
    void drawQuads(Image& image, const BatchQuad* quads, std::size_t count, const DrawState& state,
                   const FRect* clip);
    void drawQuads2(Image& image, Image& second, const BatchQuad2* quads, std::size_t count, const DrawState& state,
                    const FRect* clip);
    // Empties the per-tile vertex lists (kept for their capacity).
    void clearTileLists(std::size_t tiles);
    // Sends and empties the per-tile lists of quads.
    void sendQuads(const TextureSet& set, std::uint32_t secondTexture);
    void updatePresentRect();
    void drawDrawBufferToScreen();
    void drawCursor();
    void setPixelProjection(int width, int height, int surfaceWidth, int surfaceHeight);
    void flushDeferredReleases();
    void log(const char* format, int width, int height, int ratioX, int ratioY);

    int gameWidth_, gameHeight_;
    std::shared_ptr<GpuDevice> gpu_;
    std::thread::id ownerThread_;
    bool deviceReady_ = false;
    bool windowed_ = true;
    bool stretchToFill_ = false;
    bool shadersSupported_ = false;
    int refreshRate_ = 60;
    bool refreshUnknown_ = false;
    float frameTime_ = 1000.0f / 60;
    int windowWidth_ = 0, windowHeight_ = 0;
    Rect drawArea_;
    Rect presentRect_;
    bool scaled_ = false;
    bool needsClear_ = false;
    std::unique_ptr<ImageSurface> drawBuffer_;
    std::unique_ptr<ImageSurface> cursorBuffer_;
    ImageSurface* currentTarget_ = nullptr;
    bool targetIsScreen_ = false;
    std::uint32_t targetId_ = 0;   // the device target of currentTarget_'s surface
    int targetWidth_ = 0, targetHeight_ = 0;
    Matrix16 projection_{};

    // The state last sent to the device.
    bool stateCached_ = false;
    int cachedMode_ = -1;
    bool cachedCulling_ = false;
    Shader* cachedShader_ = nullptr;
    bool cachedHasTransform_ = false;
    Matrix16 cachedMatrix_{};
    int cachedTextureCount_ = -1;
    bool scissorOn_ = false;
    Rect scissorRect_;

    TextureLimits limits_;
    int textureCap_ = 0;
    std::set<Shader*> shaders_;
    Image* cursorImage_ = nullptr;
    bool softwareCursor_ = false;
    std::map<std::string, std::pair<int, int>> hotSpots_;
    int cursorX_ = 0, cursorY_ = 0;
    std::string lastError_;
    std::vector<std::string> logLines_;
    int drawCalls_ = 0;
    std::vector<std::uint32_t> pixelsOfNoInterest_;
    // Vertex lists of the draw being built, one per texture tile, and the
    // tile pieces of one quad; kept between draws for their capacity.
    std::vector<std::vector<GpuVertex>> perTile_;
    std::vector<Piece> pieces_;
    std::vector<GpuVertex> meshVertices_;
    std::mutex deferredLock_;
    std::vector<std::uint32_t> deferredTextures_;
    std::vector<std::uint32_t> deferredTargets_;
};

}  // namespace tilvora
