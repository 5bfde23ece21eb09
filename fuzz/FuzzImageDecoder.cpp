// Feeds arbitrary bytes to one image decoder, chosen at build time by
// TILVORA_FUZZ_DECODER (DecodePng, DecodeJpeg, DecodeGif or DecodeTga).
#include "render/ImageDecoders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<tilvora::ImageData> image = tilvora::TILVORA_FUZZ_DECODER(data, size);
    if (image && image->pixels.size() != std::size_t(image->width) * std::size_t(image->height))
        __builtin_trap();
    return 0;
}
