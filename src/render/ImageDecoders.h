// The decoders behind LoadImage, each on a file's bytes in memory: nullptr
// for anything they cannot decode. Used by LoadImage, the tests and the
// fuzz targets.
#pragma once

#include "render/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tilvora {

// The largest picture any decoder accepts. A few header bytes can claim
// 65535 × 65535 pixels; the limit keeps such a file from asking for 16 GB.
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 26;

// True when width × height is a picture the decoders will allocate.
bool IsAcceptedImageSize(std::int64_t width, std::int64_t height);

std::unique_ptr<ImageData> DecodePng(const std::uint8_t* data, std::size_t size);
std::unique_ptr<ImageData> DecodeJpeg(const std::uint8_t* data, std::size_t size);
// Only the first image; the undecoded rest of a damaged or over-full code
// stream stays transparent black.
std::unique_ptr<ImageData> DecodeGif(const std::uint8_t* data, std::size_t size);
// Uncompressed 32-bit, descriptor 0x28 (eight alpha bits, top-left origin) only.
std::unique_ptr<ImageData> DecodeTga(const std::uint8_t* data, std::size_t size);

}  // namespace tilvora
