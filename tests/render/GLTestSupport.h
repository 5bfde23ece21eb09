// What the tests that draw on a real OpenGL context share: the device layer
// started on a context without a window, the pixels read back, and colours
// compared channel by channel.
#pragma once

#include "platform/GpuDevice.h"
#include "render/GLInterface.h"
#include "render/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace tilvora::test {

inline std::uint32_t Argb(int a, int r, int g, int b)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// Each channel of actual lies within tolerance of expected's.
inline ::testing::AssertionResult NearArgb(std::uint32_t actual, std::uint32_t expected, int tolerance = 1)
{
    for (int shift : {24, 16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " vs 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Starts the layer on an OpenGL 3.3 context of width x height without a
// window; it then has its draw buffer.
inline ::testing::AssertionResult StartOffscreen(GLInterface& layer, int width, int height, bool windowed = true,
                                                 bool stretch = false)
{
    std::unique_ptr<GpuDevice> gpu = CreateOffscreenGpuDevice(width, height);
    if (!gpu)
        return ::testing::AssertionFailure() << "no OpenGL 3.3 context";
    DisplayInfo display{width, height, width, height, 60};
    if (layer.Init(std::move(gpu), display, windowed, stretch) != GLInterface::RESULT_OK)
        return ::testing::AssertionFailure() << "the device layer did not start: " << layer.GetLastError();
    if (!layer.GetDrawBuffer())
        return ::testing::AssertionFailure() << "the device layer has no draw buffer";
    return ::testing::AssertionSuccess();
}

// The surface's pixels on the device, row by row; a failed check and no
// pixels when they cannot be read.
inline std::vector<std::uint32_t> ReadPixels(GLInterface& layer, ImageSurface& surface, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(surface.GetRenderSurface() && layer.ReadSurface(*surface.GetRenderSurface(), pixels, width, height))
        << "the pixels could not be read";
    return pixels;
}

}  // namespace tilvora::test
