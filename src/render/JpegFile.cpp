// JPEG files through libjpeg: decoding from memory and writing to disk.
//
// libjpeg's error exit must not return, so it jumps back to the setjmp of
// the function that drives the library. Those functions keep every C++
// object they touch in their caller, so the jump skips no destructor.
#include "render/ImageDecoders.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

static_assert(std::endian::native == std::endian::little, "ARGB words are stored as B, G, R, A bytes");

namespace tilvora {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so the library's pointer is ours too
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are quiet, except that data ending before the last scanline
// makes the file damaged (the library would fill the rest with grey). The
// data can end in two ways: at the end of the bytes, or at a marker (an end
// marker right after a cut, say) that comes before the scan's data is done.
void onJpegMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        onJpegError(info);
}

void ignoreJpegOutput(j_common_ptr) {}

void installErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegMessage;
    errors.manager.output_message = ignoreJpegOutput;
}

// Grey samples are read into the start of their own row and widened in
// place, from the end, into opaque ARGB words.
void widenGreyRow(std::uint32_t* row, int width)
{
    const auto* samples = reinterpret_cast<const std::uint8_t*>(row);
    for (int x = width - 1; x >= 0; --x) {
        std::uint32_t grey = samples[x];
        row[x] = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    }
}

bool decodeScanlines(jpeg_decompress_struct& jpeg, JpegErrors& errors, const std::uint8_t* data,
                     std::size_t size, ImageData& image)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&jpeg, TRUE) != JPEG_HEADER_OK)
        return false;
    bool isGrey = jpeg.num_components == 1;
    if (jpeg.num_components != 3 && !isGrey)
        return false;
    jpeg.out_color_space = isGrey ? JCS_GRAYSCALE : JCS_EXT_BGRA;  // BGRA bytes: ARGB words, alpha 255
    if (!IsAcceptedImageSize(jpeg.image_width, jpeg.image_height))
        return false;
    jpeg_start_decompress(&jpeg);

    image.width = int(jpeg.output_width);
    image.height = int(jpeg.output_height);
    image.pixels.assign(std::size_t(image.width) * image.height, 0);
    while (jpeg.output_scanline < jpeg.output_height) {
        std::uint32_t* row = &image.pixels[std::size_t(jpeg.output_scanline) * image.width];
        JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row);
        if (jpeg_read_scanlines(&jpeg, &rowPointer, 1) != 1)
            return false;
        if (isGrey)
            widenGreyRow(row, image.width);
    }
    return true;
}

bool encodeScanlines(jpeg_compress_struct& jpeg, JpegErrors& errors, std::FILE* file, const std::uint32_t* pixels,
                     int width, int height, std::uint8_t* rowBytes)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 80, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = pixels + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            rowBytes[x * 3] = std::uint8_t(in[x] >> 16);
            rowBytes[x * 3 + 1] = std::uint8_t(in[x] >> 8);
            rowBytes[x * 3 + 2] = std::uint8_t(in[x]);
        }
        JSAMPROW rowPointer = rowBytes;
        jpeg_write_scanlines(&jpeg, &rowPointer, 1);
    }
    jpeg_finish_compress(&jpeg);
    return true;
}

}  // namespace

std::unique_ptr<ImageData> DecodeJpeg(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return nullptr;
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    installErrors(errors);
    jpeg.err = &errors.manager;
    auto image = std::make_unique<ImageData>();
    bool decoded = decodeScanlines(jpeg, errors, data, size, *image);
    jpeg_destroy_decompress(&jpeg);
    return decoded ? std::move(image) : nullptr;
}

bool WriteJpegFile(const std::string& path, const std::uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct jpeg{};
    JpegErrors errors{};
    installErrors(errors);
    jpeg.err = &errors.manager;
    std::vector<std::uint8_t> rowBytes(std::size_t(width) * 3);
    bool written = encodeScanlines(jpeg, errors, file, pixels, width, height, rowBytes.data());
    jpeg_destroy_compress(&jpeg);
    return std::fclose(file) == 0 && written;
}

bool WriteJpegFile(const std::string& path, const ImageData& image)
{
    return WriteJpegFile(path, image.pixels.data(), image.width, image.height);
}

}  // namespace tilvora
