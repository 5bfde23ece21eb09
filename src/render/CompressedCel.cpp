// Run-length compression of sheet cels.
#include "render/CompressedCel.h"

#include <algorithm>
#include <cstring>

namespace tilvora {

namespace {

// Packs pixels into bytes, with runs of transparent pixels stored as lengths and the others one by
// one, and unpacks them again. CompressCel() chooses the form, and each form gives walkRuns() its
// own transparency test and writers. ExpandCompressedCel() tells runs from pixels by value ranges
// alone, so writer and reader must change together. Words are written low byte first, whatever the
// machine's byte order.
void putWord16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void putWord32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    putWord16(out, value & 0xFFFF);
    putWord16(out, value >> 16);
}

std::uint32_t getWord16(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8);
}

std::uint32_t getWord32(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return getWord16(data, at) | (getWord16(data, at + 2) << 16);
}

// Calls emitRun(length) for each run of pixels that isTransparent accepts
// (split at maxRun) and emitPixel(index) for every other pixel.
template <typename IsTransparent, typename EmitRun, typename EmitPixel>
void walkRuns(int count, std::uint32_t maxRun, IsTransparent isTransparent, EmitRun emitRun, EmitPixel emitPixel)
{
    int i = 0;
    while (i < count) {
        if (!isTransparent(i)) {
            emitPixel(i);
            ++i;
            continue;
        }
        // Pixel i is known to be transparent here, so a run is at least 1 long and the writers can
        // store its length minus one.
        std::uint32_t run = 0;
        while (i < count && isTransparent(i) && run < maxRun) {
            ++run;
            ++i;
        }
        emitRun(run);
    }
}

CompressedCel compressFourByte(const std::uint32_t* pixels, int count)
{
    CompressedCel cel;
    cel.bytesPerUnit = 4;
    // A run word stays below 0x1000000 and a stored pixel has alpha of at least 1 in the top byte,
    // so the two cannot be confused. Seven transparent pixels become the word 6.
    walkRuns(
        count, 0x1000000u, [&](int i) { return (pixels[i] >> 24) == 0; },
        [&](std::uint32_t run) { putWord32(cel.data, run - 1); }, [&](int i) { putWord32(cel.data, pixels[i]); });
    return cel;
}

CompressedCel compressTwoByte(const std::uint32_t* pixels, int count)
{
    CompressedCel cel;
    cel.bytesPerUnit = 2;
    walkRuns(
        count, 4096u, [&](int i) { return pixels[i] == 0; }, [&](std::uint32_t run) { putWord16(cel.data, run - 1); },
        [&](int i) {
            // For example, 0x08FF0000 reduces to 0x0F00, which would read back as a run of 3841
            // pixels; with the alpha bit set it is 0x1F00.
            std::uint16_t reduced = ReduceTo4444(pixels[i]);
            if ((reduced & 0xF000) == 0)
                reduced |= 0x1000;   // alpha at least 1 keeps it apart from a run word
            putWord16(cel.data, reduced);
        });
    return cel;
}

std::uint16_t paletteColour(std::uint32_t argb, bool premultiplied)
{
    std::uint16_t reduced = ReduceTo4444(argb);
    const std::uint32_t alpha = argb >> 24;
    // Reducing alpha 1-15 gives 0, and a dark faint pixel would then become 0 and join a
    // transparent run.
    if (premultiplied && alpha >= 1 && alpha <= 15)
        reduced = static_cast<std::uint16_t>((reduced & 0x0FFF) | 0x1000);
    return reduced;
}

}  // namespace

CompressedCel CompressCel(const std::uint32_t* pixels, int width, int height, CelForm form, bool premultiplied)
{
    // A negative size counts as zero and gives a cel without data.
    const int count = std::max(0, width) * std::max(0, height);
    if (form == CelForm::FourByte)
        return compressFourByte(pixels, count);
    if (form == CelForm::TwoByte)
        return compressTwoByte(pixels, count);

    // Colours are reduced before they are counted, so shades that become equal share one palette
    // entry.
    std::vector<std::uint16_t> reduced(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        reduced[i] = paletteColour(pixels[i], premultiplied);
    std::vector<std::uint16_t> palette;
    for (std::uint16_t colour : reduced)
        if (colour != 0)
            palette.push_back(colour);
    // The search for each pixel's index below needs the palette sorted and free of duplicates.
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    // Index 255 is the run marker, so 255 colours is the most one byte holds.
    if (palette.size() > 255)
        return compressTwoByte(pixels, count);

    CompressedCel cel;
    cel.bytesPerUnit = 1;
    // A run takes three bytes: 300 transparent pixels are stored as 255, then 299 as 0x2B and
    // 0x01.
    walkRuns(
        count, 65536u, [&](int i) { return reduced[i] == 0; },
        [&](std::uint32_t run) {
            cel.data.push_back(255);
            putWord16(cel.data, run - 1);
        },
        [&](int i) {
            const auto at = std::lower_bound(palette.begin(), palette.end(), reduced[i]);
            cel.data.push_back(static_cast<std::uint8_t>(at - palette.begin()));
        });
    cel.palette = std::move(palette);
    return cel;
}

std::vector<std::uint32_t> ExpandCompressedCel(const CompressedCel& cel, int count)
{
    // The output starts transparent, so a run only has to move the position forward.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(count, 0)), 0u);
    const std::vector<std::uint8_t>& data = cel.data;
    std::size_t at = 0;
    std::size_t pixel = 0;
    // The limit keeps an overlong run from moving past the end of the output.
    const auto skip = [&](std::uint32_t run) { pixel = std::min(out.size(), pixel + run); };
    while (pixel < out.size()) {
        if (cel.bytesPerUnit == 4) {
            if (at + 4 > data.size())
                break;
            const std::uint32_t word = getWord32(data, at);
            at += 4;
            if (word < 0x1000000u)
                skip(word + 1);
            else
                out[pixel++] = word;
        } else if (cel.bytesPerUnit == 2) {
            if (at + 2 > data.size())
                break;
            const std::uint32_t word = getWord16(data, at);
            at += 2;
            if (word < 4096)
                skip(word + 1);
            else
                out[pixel++] = Expand4444(static_cast<std::uint16_t>(word));
        } else {
            if (at >= data.size())
                break;
            const std::uint8_t index = data[at++];
            // The marker is tested before the palette bound, since 255 is never a valid index.
            if (index == 255) {
                if (at + 2 > data.size())
                    break;
                skip(getWord16(data, at) + 1);
                at += 2;
            } else {
                if (index >= cel.palette.size())
                    break;
                out[pixel++] = Expand4444(cel.palette[index]);
            }
        }
    }
    return out;
}

}  // namespace tilvora
