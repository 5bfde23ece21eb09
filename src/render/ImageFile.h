// Image files: loading PNG, JPEG, GIF and TGA files (with an optional
// separate alpha image) into straight-alpha pixels, and writing PNG and JPEG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

// A decoded file: width × height 32-bit ARGB words, row-major from the top,
// straight (not premultiplied) alpha in the top byte.
struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Loads an image through the pack layer. A path without an extension tries
// ".png", ".jpg", ".gif" and ".tga" in that order; a path with one uses only
// the loader of exactly that extension (case as written), so any other
// extension yields nothing. With lookForAlphaImage, "_" + file name in the
// same folder (or else path + "_") supplies the alpha from its blue bytes,
// or becomes a white image with that alpha when there is no colour image.
// nullptr when nothing could be loaded.
std::unique_ptr<ImageData> LoadImage(const std::string& path, bool lookForAlphaImage);

// Write the pixels as they are (premultiplied pixels are not converted back)
// to a file on disk, never through the pack layer. false when the file
// cannot be opened or the encoder fails; a partly written file stays.
// PNG: 8-bit RGBA, not interlaced. JPEG: RGB at quality 80, alpha dropped.
bool WritePngFile(const std::string& path, const std::uint32_t* pixels, int width, int height);
bool WritePngFile(const std::string& path, const ImageData& image);
bool WriteJpegFile(const std::string& path, const std::uint32_t* pixels, int width, int height);
bool WriteJpegFile(const std::string& path, const ImageData& image);

}  // namespace tilvora
