// The GPU as the device layer sees it: textures, render targets, blend
// states, programs and indexed draws. No graphics-API types cross this line;
// the OpenGL backend lives in platform/gl/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tilvora {

enum class GpuBlend { Normal, Additive, Subtractive, StraightNormal, None };
// Quads: four vertices each (top-left, bottom-left, top-right, bottom-right),
// drawn as the triangles 0 1 2 and 2 1 3 with an index list the device keeps;
// at most 16384 quads a call.
enum class GpuPrimitive { Triangles, TriangleStrip, LineStrip, Lines, Quads };
enum class GpuTextureFormat { A8R8G8B8, A4R4G4B4 };

// One vertex: position, packed ARGB colour (premultiplied where the blend
// expects it), and two texture coordinate pairs (the second only for
// two-texture draws).
struct GpuVertex {
    float x = 0, y = 0, z = 0;
    std::uint32_t color = 0xFFFFFFFF;
    float u = 0, v = 0;
    float u2 = 0, v2 = 0;
};

using GpuTextureId = std::uint32_t;  // 0: none
using GpuTargetId = std::uint32_t;   // 0: the window's back buffer
using GpuProgramId = std::uint32_t;  // 0: the built-in program

struct GpuLimits {
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    bool nonPowerOfTwo = true;
    bool shaders = true;
};

class GpuDevice {
public:
    virtual ~GpuDevice() = default;

    virtual GpuLimits Limits() const = 0;
    virtual std::string Describe() const = 0;  // renderer and version, for logs

    // Textures hold premultiplied or straight pixels as given; rows top-down.
    // A8R8G8B8 pixels are 32-bit ARGB words, A4R4G4B4 16-bit words.
    virtual GpuTextureId CreateTexture(int width, int height, GpuTextureFormat format) = 0;
    virtual bool UploadTexture(GpuTextureId texture, int x, int y, int width, int height, const void* pixels,
                               GpuTextureFormat format) = 0;
    virtual void DestroyTexture(GpuTextureId texture) = 0;

    // A render target drawing into a texture.
    virtual GpuTargetId CreateTarget(GpuTextureId texture) = 0;
    virtual void DestroyTarget(GpuTargetId target) = 0;
    // Binds a target of the given pixel size; draws and read-backs use it.
    virtual void BindTarget(GpuTargetId target, int width, int height) = 0;
    // Copies a rectangle of the bound target into a texture at (dx, dy).
    virtual bool CopyTargetToTexture(int x, int y, int width, int height, GpuTextureId texture, int dx, int dy) = 0;
    // ARGB words, rows top-down, from the bound target (y counted from the top).
    virtual bool ReadPixels(int x, int y, int width, int height, std::uint32_t* argb) = 0;

    virtual void SetBlend(GpuBlend blend) = 0;
    virtual void SetCulling(bool clockwiseCulled) = 0;
    // Target pixels, y from the top.
    virtual void SetScissor(bool enabled, int x, int y, int width, int height) = 0;
    // Matrices act on column vectors, stored row by row.
    virtual void SetView(const float matrix[16]) = 0;
    virtual void SetProjection(const float matrix[16]) = 0;

    // Draws with the current program: 0, 1 or 2 textures (the second
    // multiplies the first). indices may be null for a plain vertex list.
    virtual void Draw(GpuPrimitive primitive, const GpuVertex* vertices, int vertexCount,
                      const std::uint16_t* indices, int indexCount, GpuTextureId texture0,
                      GpuTextureId texture1, bool smoothLines) = 0;
    // Sets a rectangle of the bound target to transparent black.
    virtual void Clear(int x, int y, int width, int height) = 0;

    // Programs built from a pixel and/or vertex function source (either may
    // be empty). 0 with the compiler's text in errorText on failure.
    virtual GpuProgramId CreateProgram(const std::string& pixelSource, const std::string& vertexSource,
                                       std::string& errorText) = 0;
    virtual void DestroyProgram(GpuProgramId program) = 0;
    virtual void UseProgram(GpuProgramId program) = 0;
    // false when the program has no such constant.
    virtual bool SetProgramFloats(GpuProgramId program, const std::string& name, const float* values,
                                  int count) = 0;

    // Shows the back buffer.
    virtual void Present() = 0;
    // The last failed call's name and error ("" when none), then cleared.
    virtual std::string TakeError() = 0;
};

// A device on a hidden window of its own (tests and tools). nullptr when no
// OpenGL 3.3 context can be had.
std::unique_ptr<GpuDevice> CreateOffscreenGpuDevice(int width, int height);

}  // namespace tilvora
