// Decoded image files: the pixel buffer a loader hands to an Image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

// A decoded file: width x height 32-bit ARGB words (alpha in the top byte),
// straight alpha, row-major from the top.
struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Loads an image file, trying the loaders in the order .png, .jpg, .gif,
// .tga when the path has no extension, or only the loader of exactly that
// extension when it has one. With lookForAlphaImage a separate alpha image
// ("_" + file name) supplies the alpha channel. Null when nothing loaded.
//
// Defined in ImageFile.cpp together with the decoders and writers; image
// objects (CreateImageFromFile in Image.h) call it.
std::unique_ptr<ImageData> LoadImage(const std::string& path, bool lookForAlphaImage);

}  // namespace tilvora
