// The GPU device that draws nothing.
#include "platform/null/NullGpuDevice.h"

#include <algorithm>

namespace tilvora {

// Supplies limits, ids and blank pixels without a graphics context; fields not set here keep the
// defaults of GpuLimits.
GpuLimits NullGpuDevice::Limits() const
{
    GpuLimits limits;
    limits.maxTextureWidth = 4096;
    limits.maxTextureHeight = 4096;
    return limits;
}

GpuTextureId NullGpuDevice::CreateTexture(int width, int height, GpuTextureFormat)
{
    return width > 0 && height > 0 ? nextId_++ : 0;
}

GpuTargetId NullGpuDevice::CreateTarget(GpuTextureId texture)
{
    return texture != 0 ? nextId_++ : 0;
}

// An empty rectangle returns false and leaves argb untouched; otherwise argb must have room for
// width * height words.
bool NullGpuDevice::ReadPixels(int, int, int width, int height, std::uint32_t* argb)
{
    if (width <= 0 || height <= 0)
        return false;
    std::fill(argb, argb + static_cast<std::size_t>(width) * height, 0u);
    return true;
}

void NullGpuDevice::Present()
{
    if (onPresent_)
        onPresent_();
}

}  // namespace tilvora
