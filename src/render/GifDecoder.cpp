// Our own GIF decoder: the first image of a GIF87a or GIF89a file.
#include "render/ImageDecoders.h"

#include <array>
#include <cstring>
#include <vector>

namespace tilvora {

namespace {

constexpr int kMaxCodes = 4096;  // 12-bit codes
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;

// Reads little-endian fields; once a read runs past the end, every later
// read fails too.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool byte(std::uint8_t& out)
    {
        if (position_ >= size_)
            return fail();
        out = data_[position_++];
        return true;
    }
    bool word(int& out)
    {
        std::uint8_t low = 0, high = 0;
        if (!byte(low) || !byte(high))
            return false;
        out = low | (high << 8);
        return true;
    }
    const std::uint8_t* take(std::size_t count)
    {
        if (count > size_ - position_) {
            fail();
            return nullptr;
        }
        const std::uint8_t* start = data_ + position_;
        position_ += count;
        return start;
    }
    bool atEnd() const { return position_ >= size_; }

private:
    bool fail()
    {
        position_ = size_;
        return false;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Colour index → ARGB word. Entries past the file's table, and the
// transparent index, stay 0 (transparent black).
using ColourTable = std::array<std::uint32_t, 256>;

bool readColourTable(ByteReader& in, std::uint8_t packedFields, ColourTable& table)
{
    int count = 2 << (packedFields & 7);
    const std::uint8_t* rgb = in.take(std::size_t(count) * 3);
    if (!rgb)
        return false;
    table.fill(0);
    for (int i = 0; i < count; ++i)
        table[i] = 0xFF000000u | (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    return true;
}

// Skips data sub-blocks up to the zero-length terminator. The first block is
// handed back in firstBlock/firstSize (nullptr when there is none).
bool readSubBlocks(ByteReader& in, const std::uint8_t** firstBlock, std::uint8_t* firstSize,
                   std::vector<std::uint8_t>* collected)
{
    bool isFirst = true;
    for (;;) {
        std::uint8_t size = 0;
        if (!in.byte(size))
            return false;
        if (size == 0)
            return true;
        const std::uint8_t* block = in.take(size);
        if (!block)
            return false;
        if (isFirst && firstBlock) {
            *firstBlock = block;
            *firstSize = size;
        }
        isFirst = false;
        if (collected)
            collected->insert(collected->end(), block, block + size);
    }
}

struct ImageDescriptor {
    int width = 0;
    int height = 0;
    std::uint8_t packedFields = 0;
};

// Scans the blocks up to the first image descriptor, noting the transparent
// index of a graphic-control extension. false when the file ends first or
// holds a block we do not know.
bool findFirstImage(ByteReader& in, int& transparentIndex, ImageDescriptor& image)
{
    for (;;) {
        std::uint8_t introducer = 0;
        if (!in.byte(introducer))
            return false;
        if (introducer == kImageSeparator) {
            int left = 0, top = 0;
            return in.word(left) && in.word(top) && in.word(image.width) && in.word(image.height)
                   && in.byte(image.packedFields);
        }
        if (introducer != kExtensionIntroducer)
            return false;  // the trailer, or garbage: no image in this file
        std::uint8_t label = 0;
        if (!in.byte(label))
            return false;
        const std::uint8_t* block = nullptr;
        std::uint8_t blockSize = 0;
        if (!readSubBlocks(in, &block, &blockSize, nullptr))
            return false;
        if (label == kGraphicControlLabel && block && blockSize >= 4 && (block[0] & 1))
            transparentIndex = block[3];
    }
}

// Hands decoded colour indices to the pixel rows, in interlaced row order
// when asked; ignores anything beyond the last pixel.
class PixelSink {
public:
    PixelSink(ImageData& image, const ColourTable& colours, bool isInterlaced)
        : image_(image), colours_(colours), isInterlaced_(isInterlaced) {}

    bool isFull() const { return row_ >= image_.height; }

    // Indices past 255 (possible with code sizes above 8) have no colour.
    void put(int index)
    {
        if (isFull())
            return;
        image_.pixels[std::size_t(row_) * image_.width + column_] = index < 256 ? colours_[index] : 0;
        if (++column_ == image_.width) {
            column_ = 0;
            nextRow();
        }
    }

private:
    // Interlaced rows come in four passes: 0, 8, 16 …; 4, 12 …; 2, 6 …; 1, 3 …
    void nextRow()
    {
        static constexpr int passStart[4] = {0, 4, 2, 1};
        static constexpr int passStep[4] = {8, 8, 4, 2};
        if (!isInterlaced_) {
            ++row_;
            return;
        }
        row_ += passStep[pass_];
        while (row_ >= image_.height && pass_ < 3) {
            ++pass_;
            row_ = passStart[pass_];
        }
    }

    ImageData& image_;
    const ColourTable& colours_;
    bool isInterlaced_;
    int row_ = 0;
    int column_ = 0;
    int pass_ = 0;
};

// Reads variable-width codes, least significant bit first.
class CodeReader {
public:
    explicit CodeReader(const std::vector<std::uint8_t>& data) : data_(data) {}

    bool read(int width, int& code)
    {
        while (bitCount_ < width) {
            if (position_ >= data_.size())
                return false;
            bits_ |= std::uint32_t(data_[position_++]) << bitCount_;
            bitCount_ += 8;
        }
        code = int(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        bitCount_ -= width;
        return true;
    }

private:
    const std::vector<std::uint8_t>& data_;
    std::size_t position_ = 0;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
};

// The LZW decoder. Stops at the end code, at the end of the data, at a code
// beyond the next free one, and when codes go on after the table is full
// without a clear code; whatever is not decoded stays as it was.
void decodeLzw(const std::vector<std::uint8_t>& codeStream, int minimumCodeSize, PixelSink& sink)
{
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return;
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;

    // Entry e (from clearCode + 2) is the string of entry prefix[e] followed
    // by the index suffix[e]; firstIndex[e] is the string's first index.
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint16_t, kMaxCodes> suffix{};
    std::array<std::uint16_t, kMaxCodes> firstIndex{};
    std::array<std::uint16_t, kMaxCodes> stack{};
    for (int code = 0; code < clearCode; ++code)
        firstIndex[code] = std::uint16_t(code);

    CodeReader reader(codeStream);
    int codeSize = minimumCodeSize + 1;
    int nextFree = clearCode + 2;
    int previous = -1;
    int code = 0;
    while (!sink.isFull() && reader.read(codeSize, code)) {
        if (code == clearCode) {
            codeSize = minimumCodeSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return;
        if (previous < 0) {
            if (code >= clearCode)
                return;  // a string needs a previous code
            sink.put(code);
            previous = code;
            continue;
        }
        if (code > nextFree || nextFree >= kMaxCodes)
            return;
        // A new entry: the previous string plus the first index of this one
        // (of the previous one when the code is the entry being made).
        prefix[nextFree] = std::uint16_t(previous);
        firstIndex[nextFree] = firstIndex[previous];
        suffix[nextFree] = code == nextFree ? firstIndex[previous] : firstIndex[code];
        ++nextFree;
        if (nextFree == (1 << codeSize) && codeSize < 12)
            ++codeSize;

        int depth = 0;
        int walk = code;
        for (; walk >= clearCode; walk = prefix[walk])
            stack[depth++] = suffix[walk];
        stack[depth++] = std::uint16_t(walk);
        while (depth > 0)
            sink.put(stack[--depth]);
        previous = code;
    }
}

}  // namespace

std::unique_ptr<ImageData> DecodeGif(const std::uint8_t* data, std::size_t size)
{
    if (size < 6 || (std::memcmp(data, "GIF87", 5) != 0 && std::memcmp(data, "GIF89", 5) != 0))
        return nullptr;
    ByteReader in(data, size);
    in.take(6);

    int screenWidth = 0, screenHeight = 0;
    std::uint8_t screenFields = 0, background = 0, aspect = 0;
    if (!in.word(screenWidth) || !in.word(screenHeight) || !in.byte(screenFields) || !in.byte(background)
        || !in.byte(aspect))
        return nullptr;
    ColourTable colours{};
    if ((screenFields & 0x80) && !readColourTable(in, screenFields, colours))
        return nullptr;

    int transparentIndex = -1;
    ImageDescriptor descriptor;
    if (!findFirstImage(in, transparentIndex, descriptor))
        return nullptr;
    if (descriptor.width == 0 || descriptor.height == 0
        || !IsAcceptedImageSize(descriptor.width, descriptor.height))
        return nullptr;
    if ((descriptor.packedFields & 0x80) && !readColourTable(in, descriptor.packedFields, colours))
        return nullptr;
    if (transparentIndex >= 0)
        colours[transparentIndex] = 0;

    std::uint8_t minimumCodeSize = 0;
    if (!in.byte(minimumCodeSize))
        return nullptr;
    std::vector<std::uint8_t> codeStream;
    readSubBlocks(in, nullptr, nullptr, &codeStream);  // a stream cut short is decoded as far as it goes

    auto image = std::make_unique<ImageData>();
    image->width = descriptor.width;
    image->height = descriptor.height;
    image->pixels.assign(std::size_t(descriptor.width) * descriptor.height, 0);
    PixelSink sink(*image, colours, (descriptor.packedFields & 0x40) != 0);
    decodeLzw(codeStream, minimumCodeSize, sink);
    return image;
}

}  // namespace tilvora
