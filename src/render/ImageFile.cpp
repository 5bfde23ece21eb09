// Loading image files: the loader chain and the separate alpha image.
#include "render/ImageFile.h"

#include "files/Pack.h"
#include "render/ImageDecoders.h"

namespace tilvora {

namespace {

using Decoder = std::unique_ptr<ImageData> (*)(const std::uint8_t* data, std::size_t size);

struct Loader {
    const char* extension;
    Decoder decode;
};

// Tried in this order for a path without an extension.
constexpr Loader loaders[] = {
    {".png", DecodePng},
    {".jpg", DecodeJpeg},
    {".gif", DecodeGif},
    {".tga", DecodeTga},
};

std::unique_ptr<ImageData> loadWith(const Loader& loader, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!PackReadAll(path, bytes))
        return nullptr;
    return loader.decode(bytes.data(), bytes.size());
}

// The extension runs from the last dot, when that dot is in the file name
// itself (after the last slash or backslash); empty otherwise.
std::size_t extensionStart(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

std::unique_ptr<ImageData> loadColourImage(const std::string& path)
{
    std::size_t dot = extensionStart(path);
    if (dot == std::string::npos) {
        for (const Loader& loader : loaders)
            if (auto image = loadWith(loader, path + loader.extension))
                return image;
        return nullptr;
    }
    std::string extension = path.substr(dot);
    for (const Loader& loader : loaders)
        if (extension == loader.extension)
            return loadWith(loader, path);
    return nullptr;
}

// "dir/name" → "dir/_name", else "dir/name_".
std::unique_ptr<ImageData> loadAlphaImage(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string companion = path.substr(0, nameStart) + "_" + path.substr(nameStart);
    if (auto alpha = loadColourImage(companion))
        return alpha;
    return loadColourImage(path + "_");
}

void applyAlpha(ImageData& colour, const ImageData& alpha)
{
    for (std::size_t i = 0; i < colour.pixels.size(); ++i)
        colour.pixels[i] = (colour.pixels[i] & 0x00FFFFFFu) | ((alpha.pixels[i] & 0xFFu) << 24);
}

// An alpha image without a colour image: white, with the blue bytes as alpha.
void makeWhiteWithAlpha(ImageData& alpha)
{
    for (std::uint32_t& pixel : alpha.pixels)
        pixel = 0x00FFFFFFu | ((pixel & 0xFFu) << 24);
}

}  // namespace

bool IsAcceptedImageSize(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide
           && width * height <= kMaxImagePixels;
}

std::unique_ptr<ImageData> LoadImage(const std::string& path, bool lookForAlphaImage)
{
    std::unique_ptr<ImageData> colour = loadColourImage(path);
    if (!lookForAlphaImage)
        return colour;
    std::unique_ptr<ImageData> alpha = loadAlphaImage(path);
    if (!alpha)
        return colour;
    if (!colour) {
        makeWhiteWithAlpha(*alpha);
        return alpha;
    }
    if (colour->width == alpha->width && colour->height == alpha->height)
        applyAlpha(*colour, *alpha);
    return colour;
}

}  // namespace tilvora
