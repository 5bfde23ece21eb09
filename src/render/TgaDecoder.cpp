// Our own TGA reader: uncompressed 32-bit pixels with a top-left origin.
#include "render/ImageDecoders.h"

#include <cstring>

namespace tilvora {

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr int kPixelDepth = 32;
constexpr std::uint8_t kDescriptor = 0x28;  // eight alpha bits, top-left origin

struct TgaHeader {
    std::uint8_t idLength, colourMapType, imageType;
    int colourMapStart, colourMapLength;
    std::uint8_t colourMapDepth;
    int originX, originY, width, height;
    std::uint8_t pixelDepth, descriptor;
};

TgaHeader readHeader(const std::uint8_t* bytes)
{
    auto word = [bytes](int at) { return bytes[at] | (bytes[at + 1] << 8); };
    return {bytes[0], bytes[1], bytes[2], word(3), word(5), bytes[7], word(8), word(10), word(12), word(14),
            bytes[16], bytes[17]};
}

}  // namespace

// The ID, colour-map and image-type fields are not examined: the pixels
// follow the header directly as little-endian ARGB words.
std::unique_ptr<ImageData> DecodeTga(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderSize)
        return nullptr;
    TgaHeader header = readHeader(data);
    if (header.pixelDepth != kPixelDepth || header.descriptor != kDescriptor)
        return nullptr;
    if (header.width == 0 || header.height == 0 || !IsAcceptedImageSize(header.width, header.height))
        return nullptr;
    std::size_t pixelCount = std::size_t(header.width) * header.height;
    if ((size - kHeaderSize) / 4 < pixelCount)
        return nullptr;

    auto image = std::make_unique<ImageData>();
    image->width = header.width;
    image->height = header.height;
    image->pixels.resize(pixelCount);
    const std::uint8_t* in = data + kHeaderSize;
    for (std::size_t i = 0; i < pixelCount; ++i, in += 4)
        image->pixels[i] = in[0] | (in[1] << 8) | (in[2] << 16) | (std::uint32_t(in[3]) << 24);
    return image;
}

}  // namespace tilvora
