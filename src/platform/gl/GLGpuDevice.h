// The GPU device on an OpenGL 3.3 core context.
#pragma once

#include "platform/GpuDevice.h"
#include "platform/gl/GLFunctions.h"

#include <functional>
#include <map>

namespace tilvora {

// Implements the device interface on GL objects it owns, and keeps a copy of the state that GL
// calls depend on. The bound target and its size steer the y conversion, while the stored matrices
// and culling choice are sent again when the target changes. Ids of textures and custom programs
// are GL names, but target ids are the device's own and lead to framebuffers through a map. After
// construction IsValid must be asked, because a failed built-in program is reported there and not
// by an exception.
class GLGpuDevice : public GpuDevice {
public:
    // The context must be current on the calling thread; present swaps the
    // window's buffers (may be empty for offscreen use).
    GLGpuDevice(const gl::Functions& functions, std::function<void()> present);
    ~GLGpuDevice() override;

    GpuLimits Limits() const override;
    std::string Describe() const override;
    GpuTextureId CreateTexture(int width, int height, GpuTextureFormat format) override;
    bool UploadTexture(GpuTextureId texture, int x, int y, int width, int height, const void* pixels,
                       GpuTextureFormat format) override;
    void DestroyTexture(GpuTextureId texture) override;
    GpuTargetId CreateTarget(GpuTextureId texture) override;
    void DestroyTarget(GpuTargetId target) override;
    void BindTarget(GpuTargetId target, int width, int height) override;
    bool CopyTargetToTexture(int x, int y, int width, int height, GpuTextureId texture, int dx, int dy) override;
    bool ReadPixels(int x, int y, int width, int height, std::uint32_t* argb) override;
    void SetBlend(GpuBlend blend) override;
    void SetCulling(bool clockwiseCulled) override;
    void SetScissor(bool enabled, int x, int y, int width, int height) override;
    void SetView(const float matrix[16]) override;
    void SetProjection(const float matrix[16]) override;
    void Draw(GpuPrimitive primitive, const GpuVertex* vertices, int vertexCount, const std::uint16_t* indices,
              int indexCount, GpuTextureId texture0, GpuTextureId texture1, bool smoothLines) override;
    void Clear(int x, int y, int width, int height) override;
    GpuProgramId CreateProgram(const std::string& pixelSource, const std::string& vertexSource,
                               std::string& errorText) override;
    void DestroyProgram(GpuProgramId program) override;
    void UseProgram(GpuProgramId program) override;
    bool SetProgramFloats(GpuProgramId program, const std::string& name, const float* values, int count) override;
    void Present() override;
    std::string TakeError() override;

    bool IsValid() const { return builtInProgram_ != 0; }

private:
    // Holds a linked program and its uniform locations, looked up once in buildProgram. The -1
    // defaults mean that the uniform is absent and has to be skipped.
    struct Program {
        GLuint id = 0;
        GLint view = -1, projection = -1, texture0 = -1, texture1 = -1, textureCount = -1;
    };

    bool check(const char* operation);
    bool buildProgram(const std::string& vertexText, const std::string& fragmentText, Program& out,
                      std::string& errorText);
    void applyMatrices(Program& program);
    void applyCulling();
    Program* current();

    gl::Functions gl_;
    std::function<void()> present_;
    GLuint vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
    GLuint quadIndexBuffer_ = 0;      // the constant index list of Quads, made once
    // Mirrors the vertex array's element buffer binding and has to change together with it.
    GLuint boundIndexBuffer_ = 0;
    bool bindingValid_ = false;       // the bound target's viewport and matrices are in place
    GLuint builtInProgram_ = 0;
    std::map<GpuProgramId, Program> programs_;  // 0 is the built-in program
    // A key into programs_, not a GL name, as the built-in program is stored under 0.
    GpuProgramId activeProgram_ = 0;
    std::map<GpuTargetId, GLuint> framebuffers_;
    std::map<GpuTargetId, GpuTextureId> targetTextures_;
    // Starts at 1 because 0 stands for the window's back buffer and for a failed CreateTarget.
    GpuTargetId nextTarget_ = 1;
    GpuTargetId boundTarget_ = 0;
    // Size last given to BindTarget; the height turns top-down y into GL's bottom-up y for the
    // window.
    int targetWidth_ = 0, targetHeight_ = 0;
    // Both matrices are kept as the caller gave them, row-major; applyMatrices adds the GL
    // conversions to a copy, so they do not pile up.
    float view_[16];
    float projection_[16];
    bool cullingOn_ = false;
    std::string error_;
};

}  // namespace tilvora
