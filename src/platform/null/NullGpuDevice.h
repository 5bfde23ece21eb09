// A GPU device that draws nothing: it hands out ids, keeps no pixels (read
// backs give transparent black) and counts presents. For tests and
// windowless runs of the loop.
#pragma once

#include "platform/GpuDevice.h"

#include <functional>

namespace tilvora {

// Stands in for a real device by accepting calls and reporting success where arguments allow it.
// Creating calls draw their ids from one shared counter, so a texture, a target and a program do
// not get the same number until it wraps. Nothing is recorded about an id, so destroying or
// binding one has no effect. Present runs the callback given at construction, which is how an
// owner can follow the frames.
class NullGpuDevice final : public GpuDevice {
public:
    explicit NullGpuDevice(std::function<void()> onPresent = {}) : onPresent_(std::move(onPresent)) {}

    GpuLimits Limits() const override;
    std::string Describe() const override { return "null device"; }
    GpuTextureId CreateTexture(int width, int height, GpuTextureFormat format) override;
    bool UploadTexture(GpuTextureId, int, int, int, int, const void*, GpuTextureFormat) override { return true; }
    void DestroyTexture(GpuTextureId) override {}
    GpuTargetId CreateTarget(GpuTextureId texture) override;
    void DestroyTarget(GpuTargetId) override {}
    void BindTarget(GpuTargetId, int, int) override {}
    bool CopyTargetToTexture(int, int, int, int, GpuTextureId, int, int) override { return true; }
    bool ReadPixels(int x, int y, int width, int height, std::uint32_t* argb) override;
    void SetBlend(GpuBlend) override {}
    void SetCulling(bool) override {}
    void SetScissor(bool, int, int, int, int) override {}
    void SetView(const float*) override {}
    void SetProjection(const float*) override {}
    void Draw(GpuPrimitive, const GpuVertex*, int, const std::uint16_t*, int, GpuTextureId, GpuTextureId,
              bool) override {}
    void Clear(int, int, int, int) override {}
    // Accepts whatever source it is given, without compiling it, and leaves the error text alone.
    GpuProgramId CreateProgram(const std::string&, const std::string&, std::string&) override { return nextId_++; }
    void DestroyProgram(GpuProgramId) override {}
    void UseProgram(GpuProgramId) override {}
    bool SetProgramFloats(GpuProgramId, const std::string&, const float*, int) override { return true; }
    void Present() override;
    std::string TakeError() override { return std::string(); }

private:
    std::function<void()> onPresent_;
    // Starts at 1 because 0 means failure in the creating calls.
    std::uint32_t nextId_ = 1;
};

}  // namespace tilvora
