// PNG files through libpng: decoding from memory and writing to disk.
//
// libpng reports errors by longjmp back to the setjmp of the function that
// drives it. Those functions keep every C++ object they touch in their
// caller, so the jump skips no destructor.
#include "render/ImageDecoders.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

// Converts between PNG files and ARGB words in memory. DecodePng checks the signature, then
// decodeRows pulls bytes through readFromMemory and has libpng deliver four bytes per pixel.
// WritePngFile opens the file and encodeRows sends the rows out. In both directions the outer
// function owns the libpng structures and frees them after success and failure alike, while the
// inner one sets the jump target before its first libpng call.
static_assert(std::endian::native == std::endian::little, "ARGB words are stored as B, G, R, A bytes");

namespace tilvora {

namespace {

struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    // Never exceeds size, which keeps the subtraction in readFromMemory from wrapping.
    std::size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // The count is compared with what is left, as a sum of position and count could overflow.
    // png_error does not return, so the copy below runs only when all the bytes are there.
    if (count > source->size - source->position)
        png_error(png, "file cut short");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

[[noreturn]] void onPngError(png_structp png, png_const_charp)
{
    // The message is dropped; callers learn of an error only through a null or false result.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The library's transforms turn every colour type into B, G, R, A bytes,
// that is one little-endian ARGB word per pixel, straight alpha.
bool decodeRows(png_structp png, png_infop info, MemorySource& source, ImageData& image)
{
    // setjmp returns 0 on the direct call and nonzero when libpng jumps back, so any later error
    // in this function comes out here as false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readFromMemory);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // Checked before the pixel buffer is sized from the header's numbers.
    if (!IsAcceptedImageSize(width, height))
        return false;
    if (bitDepth == 16)
        png_set_scale_16(png);
    // Palette entries become RGB, grey of fewer than 8 bits becomes 8-bit, and a transparency
    // chunk becomes an alpha channel.
    png_set_expand(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte only where there is no alpha channel; alpha from the file or its
    // transparency chunk is kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Gives 7 for an interlaced file and 1 otherwise. It must come before png_read_update_info,
    // which fixes the output row layout.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Rows are written straight into the image, so any layout other than four bytes per pixel
    // would not match its buffer.
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        return false;

    image.width = int(width);
    image.height = int(height);
    image.pixels.assign(std::size_t(width) * height, 0);
    // Each pass goes over all rows and adds its pixels to those already there, so the buffer must
    // be kept between passes.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(&image.pixels[std::size_t(y) * width]), nullptr);
    return true;
}

bool encodeRows(png_structp png, png_infop info, std::FILE* file, const std::uint32_t* pixels, int width,
                int height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 significantBits{};
    significantBits.red = significantBits.green = significantBits.blue = significantBits.alpha = 8;
    png_set_sBIT(png, info, &significantBits);
    png_write_info(png, info);
    // Memory holds B, G, R, A while the file stores R, G, B, A, so libpng swaps the bytes as it
    // writes each row.
    png_set_bgr(png);
    for (int y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + std::size_t(y) * width));
    png_write_end(png, info);
    return true;
}

}  // namespace

std::unique_ptr<ImageData> DecodePng(const std::uint8_t* data, std::size_t size)
{
    // The size test comes first because the comparison reads 8 bytes. Nothing is consumed here:
    // the source starts at position 0 and libpng reads the signature again.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    auto image = std::make_unique<ImageData>();
    MemorySource source{data, size, 0};
    bool decoded = info && decodeRows(png, info, source, *image);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // After a failure the image may be partly filled, so it is discarded.
    return decoded ? std::move(image) : nullptr;
}

bool WritePngFile(const std::string& path, const std::uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = info && encodeRows(png, info, file, pixels, width, height);
    // Also right when either creation failed, since libpng accepts pointers to null here.
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when encoding failed. Its result counts
    // because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

bool WritePngFile(const std::string& path, const ImageData& image)
{
    return WritePngFile(path, image.pixels.data(), image.width, image.height);
}

}  // namespace tilvora
