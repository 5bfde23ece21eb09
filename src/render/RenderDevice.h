// What images need from the GPU: textures, render surfaces, read-back and the
// drawing routines. The device layer implements it; the base class is a
// device that is never ready and creates nothing.
#pragma once

#include "render/ImageRenderTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tilvora {

class ImageSurface;

enum class PixelFormat { A8R8G8B8, A4R4G4B4 };

inline int BytesPerPixel(PixelFormat format)
{
    return format == PixelFormat::A8R8G8B8 ? 4 : 2;
}

// A device texture or surface; the device layer derives its own handles.
class DeviceTexture {
public:
    virtual ~DeviceTexture() = default;
};
class DeviceSurface {
public:
    virtual ~DeviceSurface() = default;
};

// Texture limits published by the device, used to size and tile textures.
struct TextureLimits {
    int maxWidth = 2048;
    int maxHeight = 2048;
    int minWidth = 2;
    int minHeight = 2;
    int maxAspectRatio = 65536;
    bool powerOfTwoRequired = false;
};

class RenderDevice {
public:
    virtual ~RenderDevice();

    virtual bool IsReady() const { return false; }
    virtual TextureLimits GetTextureLimits() const { return {}; }
    virtual PixelFormat GetDefaultFormat() const { return PixelFormat::A8R8G8B8; }
    // Every device call, texture build and read-back holds this lock.
    std::recursive_mutex& GetDeviceLock() { return deviceLock; }
    // Failed device calls and creation failures ("Error creating surface [%d,%d]").
    virtual void ReportError(const std::string& message);

    // Textures. Render-target textures live in device memory.
    virtual std::unique_ptr<DeviceTexture> CreateTexture(int width, int height, PixelFormat format,
                                                         bool renderTarget);
    // Whole-texture upload: width x height pixels, rows packed, 4 bytes per
    // pixel (ARGB words) for A8R8G8B8 or 2 (A4R4G4B4 words).
    virtual bool UploadTexture(DeviceTexture& texture, const void* pixels, int width, int height,
                               PixelFormat format);
    // Whole-texture read-back in the same layout.
    virtual bool ReadTexture(DeviceTexture& texture, std::vector<std::uint8_t>& out, int width, int height,
                             PixelFormat format);
    // Copies the part of a render surface into a texture at (0, 0). When the
    // texture is larger than the part, the last column and row (and the
    // corner pixel) are repeated once beyond it.
    virtual bool CopySurfaceToTexture(DeviceSurface& surface, const Rect& part, DeviceTexture& texture);

    // Render surfaces.
    virtual std::unique_ptr<DeviceSurface> CreateRenderSurface(int width, int height, PixelFormat format);
    // The level-0 surface of a render-target texture.
    virtual std::unique_ptr<DeviceSurface> GetTextureSurface(DeviceTexture& texture);
    virtual bool UploadSurface(DeviceSurface& surface, const std::uint32_t* pixels, int width, int height);
    virtual bool ClearSurface(DeviceSurface& surface);
    // ARGB words, width x height.
    virtual bool ReadSurface(DeviceSurface& surface, std::vector<std::uint32_t>& out, int width, int height);

    // Drawing into an image: BeginTarget binds its render surface, then the
    // routines below draw into it. Before sampling an image the device calls
    // EnsureTextures on it with the source rectangle's origin (compressed
    // sheets upload only the cel holding that point); a false answer skips
    // the draw. Positions are target pixels; a clip of
    // nullptr means no scissor.
    virtual void BeginTarget(ImageSurface& target);
    virtual void DrawImage(Image& image, float x, float y, const FRect& source, const Color& color,
                           const DrawState& state);
    virtual void DrawImageTransformed(Image& image, float x, float y, const Matrix16& matrix,
                                      const FRect& source, const FRect* clip, const Color& color,
                                      const DrawState& state);
    virtual void DrawImage2(Image& image, float x, float y, const FRect& source, Image& second,
                            const FRect& secondSource, const FRect* clip, const Color& color,
                            const DrawState& state);
    virtual void DrawImageBatch(Image& image, const std::vector<BatchQuad>& quads, const DrawState& state);
    virtual void DrawImageBatch2(Image& image, Image& second, const std::vector<BatchQuad2>& quads,
                                 const DrawState& state);
    virtual void DrawTriangles(Image& image, const Color& color, const TriVertex* vertices, int vertexCount,
                               const DrawState& state, float x, float y);
    virtual void DrawImageTessellated(Image& image, const Matrix16& matrix, const FRect& source, int rows,
                                      int columns, const FRect* clip, const Color& color,
                                      const DrawState& state, float x, float y);
    virtual void FillRect(const Rect& rect, const Color& color, const DrawState& state);
    virtual void FillPolygon(const FPoint* points, int pointCount, const FRect* clip, const Color& color,
                             const DrawState& state);
    // A line strip; smooth lines are antialiased.
    virtual void DrawLines(const FPoint* points, int pointCount, const FRect* clip, const Color& color,
                           const DrawState& state, bool smooth);
    virtual void ClearRect(const Rect& rect);
    // An image is going away: the device drops every reference to it.
    virtual void ForgetImage(ImageSurface* image);

private:
    std::recursive_mutex deviceLock;
};

// The device images use. Never null: without a device layer it is the base
// device, which is never ready.
RenderDevice& GetRenderDevice();
// Installs a device (nullptr restores the base device). The caller keeps it
// alive while it is installed.
void SetRenderDevice(RenderDevice* device);

// Every ImageSurface registers itself here for its lifetime, so that the
// device layer can release or report all of them.
void RegisterImageSurface(ImageSurface* image);
void UnregisterImageSurface(ImageSurface* image);
// The registry lock is held while visiting: visit must not create or
// destroy images.
void ForEachRegisteredImage(const std::function<void(ImageSurface&)>& visit);

}  // namespace tilvora
