// Images: geometry, pixels, compressed cels, textures and render surfaces.
#include "render/Image.h"

#include "render/CompressedCel.h"
#include "render/ImageFile.h"
#include "render/TextureLayout.h"
#include "render/Transform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tilvora {

namespace {

// Alpha is kept and each colour channel is scaled by alpha / 255 with the fraction dropped.
// 0x80FF0000 has alpha 128, so red becomes 255 * 128 / 255 = 128 and the result is 0x80800000.
// Running it twice darkens a translucent pixel again, so it must be applied once per pixel.
std::uint32_t premultiplyPixel(std::uint32_t argb)
{
    const std::uint32_t alpha = argb >> 24;
    if (alpha == 255)
        return argb;
    // The colour of a fully transparent pixel is lost here: 0x00FFFFFF becomes 0 and cannot be
    // restored later.
    if (alpha == 0)
        return 0;
    const std::uint32_t r = ((argb >> 16) & 0xFF) * alpha / 255;
    const std::uint32_t g = ((argb >> 8) & 0xFF) * alpha / 255;
    const std::uint32_t b = (argb & 0xFF) * alpha / 255;
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}

// Frame records come from data: the trimmed rectangle is cut to the pixels
// (a cut left or top edge moves the destination offset with it), so that no
// read leaves the buffer.
FrameRecord fitFrame(FrameRecord f, int width, int height)
{
    const FRect inside = FRect(f.sourceX, f.sourceY, f.sourceWidth, f.sourceHeight)
                             .Intersection(FRect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    // Written as a negated test so that a NaN size counts as empty too. The frame keeps its place
    // in the list and its untrimmed width and height; only its source rectangle becomes empty, so
    // the cel numbers after it do not shift.
    if (!(inside.width > 0 && inside.height > 0)) {
        f.sourceX = f.sourceY = f.sourceWidth = f.sourceHeight = 0;
        return f;
    }
    // The offset must be worked out while f still holds the old source corner. With sourceX -4,
    // sourceWidth 20 and destOffsetX 3, the cut rectangle starts at 0 and is 16 wide, and the
    // offset becomes 3 + 0 - (-4) = 7.
    f.destOffsetX += inside.x - f.sourceX;
    f.destOffsetY += inside.y - f.sourceY;
    f.sourceX = inside.x;
    f.sourceY = inside.y;
    f.sourceWidth = inside.width;
    f.sourceHeight = inside.height;
    return f;
}

// The text must hold exactly two %d, the width first and then the height. A result longer than the
// buffer is cut at 95 characters and still ends properly.
std::string formatSize(const char* text, int width, int height)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), text, width, height);
    return buffer;
}

}  // namespace

// ---------------------------------------------------------------- Image

Image::Image() = default;
Image::~Image() = default;

// Measured on the logical width; GetBitsWidth runs the same rule on the width of the stored
// pixels.
int Image::GetWidth() const
{
    return celWidth(width);
}

int Image::GetHeight() const
{
    return celHeight(height);
}

// With frame records the untrimmed size of the first frame stands for all cels. Otherwise the
// sheet is divided evenly and a remainder belongs to no cel: 100 pixels in 3 columns give cels of
// 33. A column count of zero or less counts as one, which avoids dividing by zero.
int Image::celWidth(int sheetWidth) const
{
    if (!frames.empty())
        return static_cast<int>(frames[0].width);
    return sheetWidth / std::max(columns, 1);
}

int Image::celHeight(int sheetHeight) const
{
    if (!frames.empty())
        return static_cast<int>(frames[0].height);
    return sheetHeight / std::max(rows, 1);
}

// Pure grid arithmetic: frame records affect only the cel size here, not the position, and the
// column and row are not checked against the sheet.
Rect Image::GetCelRect(int column, int row) const
{
    const int w = GetWidth(), h = GetHeight();
    return Rect(column * w, row * h, w, h);
}

// Gives the trimmed rectangle in the sheet, not the untrimmed frame, so its size can differ from
// GetWidth and GetHeight. A cel outside the list yields a default Rect.
Rect Image::frameCelRect(int cel) const
{
    if (cel < 0 || cel >= static_cast<int>(frames.size()))
        return Rect();
    const FrameRecord& f = frames[static_cast<std::size_t>(cel)];
    return Rect(static_cast<int>(f.sourceX), static_cast<int>(f.sourceY), static_cast<int>(f.sourceWidth),
                static_cast<int>(f.sourceHeight));
}

// Frame records take precedence, and across and down are then ignored. In a grid, cels count along
// the rows: with 4 columns of 32 by 32, cel 6 is column 2, row 1, at (64, 32). The grid case does
// not check the cel against the number of cels.
Rect Image::celRect(int cel, int across, int down) const
{
    if (!frames.empty())
        return frameCelRect(cel);
    const int cols = std::max(columns, 1);
    return Rect(across * (cel % cols), down * (cel / cols), across, down);
}

Rect Image::GetCelRect(int cel) const
{
    return celRect(cel, GetWidth(), GetHeight());
}

int Image::GetBitsWidth() const
{
    return celWidth(bitsWidth);
}

int Image::GetBitsHeight() const
{
    return celHeight(bitsHeight);
}

Rect Image::GetBitsCelRect(int column, int row) const
{
    const int w = GetBitsWidth(), h = GetBitsHeight();
    return Rect(column * w, row * h, w, h);
}

Rect Image::GetBitsCelRect(int cel) const
{
    return celRect(cel, GetBitsWidth(), GetBitsHeight());
}

// The base class answers as an image without pixels, flags or textures of its own; classes that
// have them override what they need. Callers must therefore expect a null child and a failed
// EnsureTextures.
int Image::GetFlags() const { return 0; }
bool Image::IsAtlas() const { return false; }
Image* Image::GetTextureImage() { return this; }
std::uint32_t Image::GetPixel(int, int, int) { return 0; }
bool Image::HasDirectPixels() const { return false; }
std::unique_ptr<ImageChild> Image::CreateChild() { return nullptr; }
bool Image::EnsureTextures(RenderDevice&, const FPoint*) { return false; }

// A grid has at least one cel, even when rows or columns are zero. Frame records replace the grid
// count completely.
int Image::GetCelCount() const
{
    return frames.empty() ? std::max(rows, 1) * std::max(columns, 1) : static_cast<int>(frames.size());
}

// Turns a position inside a cel into a position inside the texture image, changing the arguments
// in place. For a grid only source moves: with 4 columns of 32 by 32, cel 5 adds 32 to both
// source.x and source.y, while x, y and matrix stay as they were.
Image* Image::Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix)
{
    if (!frames.empty())
        return resolveFrames(frames, cel, x, y, source, matrix);
    if (source) {
        const Rect celRect = GetCelRect(cel);
        source->x += static_cast<float>(celRect.x);
        source->y += static_cast<float>(celRect.y);
    }
    return this;
}

// The requested part of the untrimmed frame is cut to the trimmed pixels;
// the position (or, about the centre, the matrix) moves by what was cut.
Image* Image::resolveFrames(const std::vector<FrameRecord>& frameList, int cel, float& x, float& y,
                            FRect* source, Transform* matrix)
{
    // Null tells the caller there is nothing to draw. It is returned before x, y, source or matrix
    // is changed.
    if (cel < 0 || cel >= static_cast<int>(frameList.size()))
        return nullptr;
    const FrameRecord& f = frameList[static_cast<std::size_t>(cel)];
    // Both rectangles are in the coordinates of the untrimmed frame, whose corner is (0, 0).
    // Without a source the whole untrimmed frame is requested, including its trimmed-off border.
    const FRect requested = source ? *source : FRect(0, 0, f.width, f.height);
    const FRect trimmed(f.destOffsetX, f.destOffsetY, f.sourceWidth, f.sourceHeight);
    const FRect visible = requested.Intersection(trimmed);
    if (matrix) {
        // Drawing with a matrix goes by the centre of the quad, so the correction is the distance
        // between the two centres. A request from 0 to 64 with only 10 to 30 visible moves the
        // centre from 32 to 20, so dx is -12. In this case x and y are left alone.
        const float dx = (visible.x + visible.width / 2) - (requested.x + requested.width / 2);
        const float dy = (visible.y + visible.height / 2) - (requested.y + requested.height / 2);
        if (dx != 0 || dy != 0) {
            Transform shift;
            shift.Translate(dx, dy);
            *matrix = Transform::Multiply(*matrix, shift);
        }
    } else {
        // Without a matrix the corner is the reference: if the visible part starts 10 pixels into
        // the request, the picture is drawn 10 pixels further right.
        x += visible.x - requested.x;
        y += visible.y - requested.y;
    }
    // Goes from frame coordinates back to sheet coordinates by taking off the destination offset
    // and adding the source corner. With sourceX 100 and destOffsetX 10, a visible part starting
    // at 15 is read from 105.
    if (source)
        *source = FRect(visible.x + f.sourceX - f.destOffsetX, visible.y + f.sourceY - f.destOffsetY, visible.width,
                        visible.height);
    return GetTextureImage();
}

// ---------------------------------------------------------------- ImageSurface

ImageSurface::ImageSurface(bool renderTargetImage)
    : format(GetRenderDevice().GetDefaultFormat()), isRenderTargetImage(renderTargetImage)
{
    // A render target keeps its picture on the device. Setting deviceOnly stops pixelBuffer from
    // making up a buffer in main memory and lets ReleaseDeviceData drop the content without
    // reading it back.
    if (isRenderTargetImage) {
        flags = ImageFlags::MinSubdivide | ImageFlags::RenderTarget;
        deviceOnly = true;
    }
    RegisterImageSurface(this);
}

ImageSurface::~ImageSurface()
{
    // The image leaves the registry before its device objects are released, so the registry does
    // not keep pointing at an image that is being torn down.
    UnregisterImageSurface(this);
    // Textures and surfaces are released under the device lock, as everywhere else in this class.
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    releaseTextures();
    renderSurface.reset();
}

// Only the first piece decides: a piece list whose first entry has no name does not make the image
// an atlas.
bool ImageSurface::IsAtlas() const
{
    return !pieces.empty() && !pieces[0].name.empty();
}

Image* ImageSurface::Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix)
{
    return Image::Resolve(cel, x, y, source, matrix);
}

// The coordinates are relative to the untrimmed cel, and the result is premultiplied whichever way
// the pixels are stored. Anything out of range, and any part that was trimmed off, reads as
// transparent 0.
std::uint32_t ImageSurface::GetPixel(int x, int y, int cel)
{
    int px = 0, py = 0;
    if (!frames.empty()) {
        if (cel < 0 || cel >= static_cast<int>(frames.size()))
            return 0;
        const FrameRecord& f = frames[static_cast<std::size_t>(cel)];
        // With destOffsetX 10 and sourceX 100, x 12 lies 2 pixels into the trimmed part and is
        // read from sheet column 102.
        const int tx = x - static_cast<int>(f.destOffsetX), ty = y - static_cast<int>(f.destOffsetY);
        if (tx < 0 || ty < 0 || tx >= static_cast<int>(f.sourceWidth) || ty >= static_cast<int>(f.sourceHeight))
            return 0;
        px = static_cast<int>(f.sourceX) + tx;
        py = static_cast<int>(f.sourceY) + ty;
    } else {
        const int cols = std::max(columns, 1);
        if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight() || cel < 0 || cel >= GetCelCount())
            return 0;
        px = (cel % cols) * GetWidth() + x;
        py = (cel / cols) * GetHeight() + y;
    }
    std::uint32_t value = 0;
    if (flags & ImageFlags::SingleFrame) {
        // In this class celWidth and celHeight are the fields filled by compressCels; they hide
        // the functions of the same names in Image. An expanded cel is a whole untrimmed cel, so x
        // and y index it directly and px and py are not used.
        if (x < 0 || y < 0 || x >= celWidth || y >= celHeight)
            return 0;
        // The entire cel is expanded for one pixel. Code that needs many pixels of a compressed
        // image should call ExpandCel once and index the result.
        const std::vector<std::uint32_t> expanded = ExpandCel(cel);
        if (expanded.empty())
            return 0;
        value = expanded[static_cast<std::size_t>(y * celWidth + x)];
    } else {
        // A child without content of its own reads from its parent's image here, so the bounds and
        // the row length must come from source and not from this image.
        ImageSurface* source = pixelSource();
        const std::uint32_t* bits = source->GetPixels();
        if (!bits || px < 0 || py < 0 || px >= source->bitsWidth || py >= source->bitsHeight)
            return 0;
        value = bits[static_cast<std::size_t>(py) * static_cast<std::size_t>(source->bitsWidth) +
                     static_cast<std::size_t>(px)];
    }
    // Pixels stored with straight alpha are converted on the way out, so callers need not know how
    // this image holds them.
    return premultiplied ? value : premultiplyPixel(value);
}

// False for device-only images and for compressed ones, which keep cels instead of one sheet of
// pixels.
bool ImageSurface::HasDirectPixels() const
{
    return !deviceOnly && !(flags & ImageFlags::SingleFrame);
}

std::unique_ptr<ImageChild> ImageSurface::CreateChild()
{
    return std::make_unique<ImageChild>(this);
}

ImageSurface* ImageSurface::GetPixelsImage()
{
    return this;
}

// A child that has neither pixels nor a surface of its own still shows its
// parent's picture.
ImageSurface* ImageSurface::pixelSource()
{
    // For an ordinary surface GetPixelsImage gives back the surface itself, so this makes a
    // difference only where that method is overridden.
    return pixels.empty() && !renderSurface ? GetPixelsImage() : this;
}

void ImageSurface::AddPiece(AtlasPieceRecord piece)
{
    pieces.push_back(std::move(piece));
}

// Drops the pixels, textures and render surface and leaves the image empty at the new size;
// nothing is scaled. Negative sizes become 0. The raised version ends any claim that the file or
// older textures still match.
void ImageSurface::Resize(int newWidth, int newHeight)
{
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    pixels.clear();
    releaseTextures();
    renderSurface.reset();
    surfaceIsTile = false;
    deviceDirty = false;
    width = bitsWidth = std::max(newWidth, 0);
    height = bitsHeight = std::max(newHeight, 0);
    ++version;
}

// newPixels must hold at least newWidth * newHeight values; null means a transparent image. The
// flag does two jobs: it converts the incoming straight-alpha pixels and records that the stored
// ones are premultiplied. Passing already premultiplied pixels with it set would scale them twice.
void ImageSurface::SetPixels(bool premultiplyFlag, const std::uint32_t* newPixels, int newWidth, int newHeight)
{
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    premultiplied = premultiplyFlag;
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    width = bitsWidth = newWidth;
    height = bitsHeight = newHeight;
    // An earlier drawing surface would otherwise be taken as newer than the pixels set here.
    // Textures are kept in the uncompressed case: the raised version makes EnsureTextures refill
    // them, and tiles of the same size can be used again.
    renderSurface.reset();
    surfaceIsTile = false;
    deviceDirty = false;
    ++version;
    const std::size_t count = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
    if (flags & ImageFlags::SingleFrame) {
        pixels.clear();
        // Here the textures have to go at once, because EnsureTextures accepts existing tiles of a
        // compressed image without checking the version when no point is given.
        releaseTextures();
        if (newPixels)
            compressCels(newPixels, newWidth, premultiplyFlag);
        return;
    }
    pixels.resize(count);
    if (newPixels) {
        if (premultiplyFlag)
            std::transform(newPixels, newPixels + count, pixels.begin(), premultiplyPixel);
        else
            std::copy(newPixels, newPixels + count, pixels.begin());
    } else {
        std::fill(pixels.begin(), pixels.end(), 0u);
    }
    // EnsureTextures copies pixels into the tiles of a render target only while texturesDirty is
    // set; without this the new picture would not reach its textures.
    if (isRenderTargetImage && (!pixels.empty() || textures))
        texturesDirty = true;
}

// Cuts the sheet into cels and compresses each one on its own, so that a single cel can be
// expanded later. Frame records, rows, columns, flags and height must be set before this runs,
// because the cutting depends on them.
void ImageSurface::compressCels(const std::uint32_t* source, int sourceWidth, bool premultiplyFlag)
{
    compressedFrames.clear();
    // One cel size serves the whole sheet. With frame records it is the untrimmed size of the
    // first frame, and whatever a larger frame has beyond it is cut off by copyBlock.
    if (frames.empty()) {
        celWidth = width / std::max(columns, 1);
        celHeight = height / std::max(rows, 1);
    } else {
        celWidth = static_cast<int>(frames[0].width);
        celHeight = static_cast<int>(frames[0].height);
    }
    // Palette wins over the other formats. The two-byte form is chosen only when Format4444 is set
    // without Format8888; with both set, or neither, the cel keeps four bytes per pixel.
    CelForm form = CelForm::FourByte;
    if (flags & ImageFlags::Palette)
        form = CelForm::Palette;
    else if ((flags & ImageFlags::Format4444) && !(flags & ImageFlags::Format8888))
        form = CelForm::TwoByte;

    std::vector<std::uint32_t> cel(static_cast<std::size_t>(std::max(celWidth, 0) * std::max(celHeight, 0)));
    const auto copyBlock = [&](int fromX, int fromY, int toX, int toY, int w, int h) {
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column) {
                const int sx = fromX + column, sy = fromY + row, dx = toX + column, dy = toY + row;
                // Both ends are checked for every pixel, so a block that sticks out of the sheet
                // or of the cel loses just the part outside.
                if (sx < 0 || sy < 0 || sx >= sourceWidth || sy >= height || dx < 0 || dy < 0 || dx >= celWidth ||
                    dy >= celHeight)
                    continue;
                const std::uint32_t value = source[static_cast<std::size_t>(sy) * sourceWidth + sx];
                cel[static_cast<std::size_t>(dy) * celWidth + dx] =
                    premultiplyFlag ? premultiplyPixel(value) : value;
            }
    };
    const int count = GetCelCount();
    for (int index = 0; index < count; ++index) {
        // The same buffer serves all cels and must be emptied each time: a trimmed frame fills
        // only part of it, and the border would otherwise show the previous cel.
        std::fill(cel.begin(), cel.end(), 0u);
        if (frames.empty()) {
            const int cols = std::max(columns, 1);
            copyBlock((index % cols) * celWidth, (index / cols) * celHeight, 0, 0, celWidth, celHeight);
        } else {
            // The trimmed part is placed at its destination offset, so the compressed cel is the
            // full untrimmed frame. ExpandAllCels undoes exactly this step.
            const FrameRecord& f = frames[static_cast<std::size_t>(index)];
            copyBlock(static_cast<int>(f.sourceX), static_cast<int>(f.sourceY), static_cast<int>(f.destOffsetX),
                      static_cast<int>(f.destOffsetY), static_cast<int>(f.sourceWidth),
                      static_cast<int>(f.sourceHeight));
        }
        compressedFrames.push_back(CompressCel(cel.data(), celWidth, celHeight, form, premultiplyFlag));
    }
}

// The result is celWidth * celHeight pixels in rows, or an empty vector for a cel that does not
// exist. Callers test for empty before indexing.
std::vector<std::uint32_t> ImageSurface::ExpandCel(int cel) const
{
    if (cel < 0 || cel >= static_cast<int>(compressedFrames.size()))
        return {};
    return ExpandCompressedCel(compressedFrames[static_cast<std::size_t>(cel)], celWidth * celHeight);
}

// Rebuilds the full sheet by putting each cel back where compressCels took it from. Sheet pixels
// that no cel covers stay transparent, and where frames overlap the later one wins.
std::vector<std::uint32_t> ImageSurface::ExpandAllCels() const
{
    std::vector<std::uint32_t> sheet(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    const auto place = [&](const std::vector<std::uint32_t>& cel, int fromX, int fromY, int toX, int toY, int w,
                           int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int cx = fromX + x, cy = fromY + y, sx = toX + x, sy = toY + y;
                if (cx < 0 || cy < 0 || cx >= celWidth || cy >= celHeight || sx < 0 || sy < 0 || sx >= width ||
                    sy >= height)
                    continue;
                sheet[static_cast<std::size_t>(sy) * width + sx] = cel[static_cast<std::size_t>(cy) * celWidth + cx];
            }
    };
    for (int index = 0; index < static_cast<int>(compressedFrames.size()); ++index) {
        const std::vector<std::uint32_t> cel = ExpandCel(index);
        if (frames.empty()) {
            const int cols = std::max(columns, 1);
            place(cel, 0, 0, (index % cols) * celWidth, (index / cols) * celHeight, celWidth, celHeight);
        } else if (index < static_cast<int>(frames.size())) {
            const FrameRecord& f = frames[static_cast<std::size_t>(index)];
            // Source and destination are swapped compared with compressCels: the part at the
            // destination offset inside the cel goes back to the source corner in the sheet.
            place(cel, static_cast<int>(f.destOffsetX), static_cast<int>(f.destOffsetY), static_cast<int>(f.sourceX),
                  static_cast<int>(f.sourceY), static_cast<int>(f.sourceWidth), static_cast<int>(f.sourceHeight));
        }
    }
    return sheet;
}

// Counts the cel data plus two bytes for each palette entry; the bookkeeping of the vectors
// themselves is not included.
std::int64_t ImageSurface::CompressedBytes() const
{
    std::int64_t total = 0;
    for (const CompressedCel& cel : compressedFrames)
        total += static_cast<std::int64_t>(cel.data.size() + cel.palette.size() * 2);
    return total;
}

// The entry for users of the pixels. Setting pixelsAsked keeps EnsureTextures from dropping a
// buffer that someone has asked for, so code that only needs the pixels internally should call
// pixelBuffer instead.
std::uint32_t* ImageSurface::GetPixels()
{
    pixelsAsked = true;
    return pixelBuffer();
}

// Finds the pixels in a fixed order: the buffer itself, the file, the render surface, then the
// textures. The buffer is filled on demand and kept. Null means that no such buffer can be made,
// because the image is compressed, device-only or empty in size.
std::uint32_t* ImageSurface::pixelBuffer()
{
    if (!pixels.empty())
        return pixels.data();
    if ((flags & ImageFlags::SingleFrame) || deviceOnly || width <= 0 || height <= 0)
        return nullptr;
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (reloadFilePixels())
        return pixels.data();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The surface holds the newest drawing, so it comes before the textures. If the read fails or
    // returns too few pixels, the code goes on to the textures.
    if (renderSurface) {
        std::vector<std::uint32_t> readBack;
        if (device.ReadSurface(*renderSurface, readBack, width, height) && readBack.size() >= count) {
            readBack.resize(count);
            pixels = std::move(readBack);
            // The buffer now matches the surface, so deviceDirty can be cleared. The raised
            // version makes textures built before the read-back count as outdated.
            if (deviceDirty)
                ++version;
            deviceDirty = false;
            return pixels.data();
        }
    }
    // The buffer must have its full size first, because the recovery writes into it by index.
    // Pixels that the textures do not supply stay transparent.
    pixels.assign(count, 0u);
    recoverPixelsFromTextures();
    return pixels.data();
}

// Ties the current version to the file at path. Call it while the pixels are still just as loaded;
// any later change raises version and so ends the tie without further work. With no pixels
// present, -1 records that there is no file to rely on.
void ImageSurface::RememberFileSource()
{
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    fileVersion = pixels.empty() ? -1 : version;
}

// The file may replace the pixels only if nothing has changed since RememberFileSource and no
// other store could hold something different. A render surface rules it out, since it may have
// been drawn on.
bool ImageSurface::fileCanStandIn() const
{
    return fileVersion == version && !path.empty() && !renderSurface && !isRenderTargetImage && !deviceOnly &&
           !(flags & ImageFlags::SingleFrame);
}

bool ImageSurface::ReleaseFilePixels()
{
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    if (pixels.empty() || !fileCanStandIn())
        return false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity and
    // save nothing.
    std::vector<std::uint32_t>().swap(pixels);
    return true;
}

// Reads the pixels of an image that gave them up back from its file; false
// (nothing changed) when the file is gone or no longer matches.
bool ImageSurface::reloadFilePixels()
{
    if (!pixels.empty() || !fileCanStandIn())
        return false;
    std::unique_ptr<ImageData> data = LoadImage(path, true);
    const std::size_t count = static_cast<std::size_t>(bitsWidth) * static_cast<std::size_t>(bitsHeight);
    // A file with another size would not fit the stored geometry. Clearing fileVersion stops
    // further attempts and also stops ReleaseFilePixels from giving up pixels that could not be
    // read again.
    if (!data || data->width != bitsWidth || data->height != bitsHeight || data->pixels.size() < count) {
        fileVersion = -1;  // what the image holds now is all there is
        return false;
    }
    data->pixels.resize(count);
    // The same conversion as in SetPixels, so the reloaded buffer equals the one that was
    // released.
    if (premultiplied)
        std::transform(data->pixels.begin(), data->pixels.end(), data->pixels.begin(), premultiplyPixel);
    pixels = std::move(data->pixels);
    return true;
}

// Expects the caller to hold the device lock and to have sized pixels to width * height. Only
// textures of the current version are used. False can come after some tiles were already copied,
// so the buffer may then be partly filled.
bool ImageSurface::recoverPixelsFromTextures()
{
    if (!textures || (isRenderTargetImage && renderSurface) || textures->version != version)
        return false;
    RenderDevice& device = GetRenderDevice();
    const TextureSet& set = *textures;
    std::vector<std::uint8_t> tileBytes;
    for (int row = 0; row < set.rows; ++row)
        for (int column = 0; column < set.columns; ++column) {
            const TextureTile& tile = set.tiles[static_cast<std::size_t>(row * set.columns + column)];
            if (!tile.texture || !device.ReadTexture(*tile.texture, tileBytes, tile.width, tile.height, set.format))
                return false;
            // The last column and row may use only part of their tile. For a region 300 wide in
            // steps of 256, column 1 starts at 256 and has 44 pixels; the rest of that tile is
            // padding and is not read.
            const int x0 = column * set.tileWidth, y0 = row * set.tileHeight;
            const int partWidth = std::min(set.tileWidth, set.region.width - x0);
            const int partHeight = std::min(set.tileHeight, set.region.height - y0);
            for (int y = 0; y < partHeight; ++y)
                for (int x = 0; x < partWidth; ++x) {
                    const int ix = set.region.x + x0 + x, iy = set.region.y + y0 + y;
                    if (ix < 0 || iy < 0 || ix >= width || iy >= height)
                        continue;
                    // Rows in the read-back data are as long as the tile, not as the part in use.
                    const std::size_t at = static_cast<std::size_t>(y) * tile.width + x;
                    std::uint32_t value;
                    if (set.format == PixelFormat::A8R8G8B8) {
                        if ((at + 1) * 4 > tileBytes.size())
                            return false;
                        std::memcpy(&value, &tileBytes[at * 4], 4);
                    } else {
                        if ((at + 1) * 2 > tileBytes.size())
                            return false;
                        std::uint16_t packed;
                        std::memcpy(&packed, &tileBytes[at * 2], 2);
                        // Four bits per channel are all that the texture kept, so the recovered
                        // pixel can differ slightly from the one that was uploaded.
                        value = Expand4444(packed);
                    }
                    pixels[static_cast<std::size_t>(iy) * width + ix] = value;
                }
        }
    return true;
}

// With a render surface the clear is done directly on it. Without one it goes through ClearRect,
// whose beginDrawing creates the surface first. Both ways raise the version and leave the surface
// as the newest content.
void ImageSurface::Clear()
{
    if (renderSurface) {
        RenderDevice& device = GetRenderDevice();
        std::lock_guard lock(device.GetDeviceLock());
        device.ClearSurface(*renderSurface);
        deviceDirty = true;
        ++version;
        if (!deviceOnly)
            pixels.clear();
        // If the surface is the tile itself, the texture is already cleared. A separate surface
        // still has to be copied, which EnsureTextures does later.
        if (isRenderTargetImage && !surfaceIsTile)
            texturesDirty = true;
        return;
    }
    ClearRect(Rect(0, 0, width, height));
}

// ---------------------------------------------------------------- textures

void ImageSurface::releaseTextures()
{
    // Must be called with the device lock held. A render surface taken from a tile belongs to that
    // tile's texture and has to go with it; a separate surface stays.
    textures.reset();
    flags &= ~ImageFlags::TexturesValid;
    if (surfaceIsTile) {
        renderSurface.reset();
        surfaceIsTile = false;
    }
}

// Chooses which part of the sheet the textures should hold. An uncompressed image uses the whole
// sheet; a compressed one uses the single cel under point, or cel 0 when there is no point or,
// with frame records, when no frame contains it.
Rect ImageSurface::textureRegionFor(const FPoint* point, int& cel) const
{
    cel = 0;
    if (!(flags & ImageFlags::SingleFrame))
        return Rect(0, 0, bitsWidth, bitsHeight);
    if (frames.empty()) {
        const int cols = std::max(columns, 1), rowCount = std::max(rows, 1);
        int column = 0, row = 0;
        if (point && celWidth > 0 && celHeight > 0) {
            // With cels 32 wide in 4 columns, x 70 falls in column 2. The clamp keeps a point on
            // the far edge in the sheet: x 128 would be column 4 and becomes 3.
            column = std::clamp(static_cast<int>(point->x) / celWidth, 0, cols - 1);
            row = std::clamp(static_cast<int>(point->y) / celHeight, 0, rowCount - 1);
        }
        cel = row * cols + column;
        return Rect(column * celWidth, row * celHeight, celWidth, celHeight);
    }
    if (point)
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const FrameRecord& f = frames[i];
            if (FRect(f.sourceX, f.sourceY, f.sourceWidth, f.sourceHeight).Contains(point->x, point->y)) {
                cel = static_cast<int>(i);
                break;
            }
        }
    // The expanded cel is the untrimmed frame; placing it so that its trimmed
    // part covers the frame's source rectangle keeps resolved coordinates valid.
    const FrameRecord& f = frames[static_cast<std::size_t>(cel)];
    // With sourceX 100 and destOffsetX 10 the region starts at 90, and the trimmed part, 10 pixels
    // into the cel, lands on 100 again.
    return Rect(static_cast<int>(f.sourceX - f.destOffsetX), static_cast<int>(f.sourceY - f.destOffsetY), celWidth,
                celHeight);
}

// Creates the tiles without the picture; EnsureTextures fills them and stamps version and flags.
// The set becomes this image's textures only after the last tile has been made, so a failure
// releases the new tiles and leaves the old state for the caller to clear.
bool ImageSurface::buildTiles(RenderDevice& device, const Rect& region, PixelFormat textureFormat)
{
    const TextureLimits limits = device.GetTextureLimits();
    // Cel sizes matter to the layout only when several grid cels share the textures; a compressed
    // image has one cel in them at a time.
    const bool multiCel = frames.empty() && !(flags & ImageFlags::SingleFrame) && GetCelCount() > 1;
    const TileLayout layout =
        ComputeTileLayout(limits, region.width, region.height, flags, multiCel, GetBitsWidth(), GetBitsHeight());
    auto set = std::make_unique<TextureSet>();
    set->columns = layout.columns;
    set->rows = layout.rows;
    set->tileWidth = layout.tileWidth;
    set->tileHeight = layout.tileHeight;
    set->region = region;
    set->maxU = layout.maxU;
    set->maxV = layout.maxV;
    set->format = textureFormat;
    std::vector<std::uint8_t> blank;
    for (const TextureSize& size : layout.tileSizes) {
        TextureTile tile;
        tile.width = size.width;
        tile.height = size.height;
        tile.texture = device.CreateTexture(size.width, size.height, textureFormat, isRenderTargetImage);
        if (!tile.texture)
            return false;
        // A render target may be drawn on or shown before anything is copied into it, so its tiles
        // start with zeros.
        if (isRenderTargetImage) {
            blank.assign(static_cast<std::size_t>(size.width) * size.height * BytesPerPixel(textureFormat), 0);
            device.UploadTexture(*tile.texture, blank.data(), size.width, size.height, textureFormat);
        }
        // This sum covers whole tiles with their padding. Compact compares it with the size of the
        // plain pixels.
        set->textureBytes += static_cast<std::int64_t>(size.width) * size.height * BytesPerPixel(textureFormat);
        set->tiles.push_back(std::move(tile));
    }
    textures = std::move(set);
    return true;
}

// Copies the region's pixels into the tiles, repeating the last column and
// row once past a part that does not fill its tile, so filtering at the
// edge blends in nothing foreign.
bool ImageSurface::fillTiles(RenderDevice& device, const std::uint32_t* source, int sourcePitch)
{
    // The source pointer already stands at the top left pixel of the region, and sourcePitch
    // counts pixels, not bytes.
    TextureSet& set = *textures;
    std::vector<std::uint8_t> buffer;
    for (int row = 0; row < set.rows; ++row)
        for (int column = 0; column < set.columns; ++column) {
            TextureTile& tile = set.tiles[static_cast<std::size_t>(row * set.columns + column)];
            const int x0 = column * set.tileWidth, y0 = row * set.tileHeight;
            const int partWidth = std::min(set.tileWidth, set.region.width - x0);
            const int partHeight = std::min(set.tileHeight, set.region.height - y0);
            const int bytes = BytesPerPixel(set.format);
            buffer.assign(static_cast<std::size_t>(tile.width) * tile.height * bytes, 0);
            // One extra column is copied if the tile has room for it. A part 44 wide in a tile 64
            // wide copies 45 columns, and x 44 takes the pixel of x 43. A part that fills its tile
            // gets no extra column.
            const int copyWidth = std::min(tile.width, partWidth + (tile.width > partWidth ? 1 : 0));
            const int copyHeight = std::min(tile.height, partHeight + (tile.height > partHeight ? 1 : 0));
            for (int y = 0; y < copyHeight; ++y) {
                const int sy = y0 + std::min(y, partHeight - 1);
                for (int x = 0; x < copyWidth; ++x) {
                    const int sx = x0 + std::min(x, partWidth - 1);
                    const std::uint32_t value = source[static_cast<std::size_t>(sy) * sourcePitch + sx];
                    const std::size_t at = static_cast<std::size_t>(y) * tile.width + x;
                    if (set.format == PixelFormat::A8R8G8B8) {
                        std::memcpy(&buffer[at * 4], &value, 4);
                    } else {
                        const std::uint16_t reduced = ReduceTo4444(value);
                        std::memcpy(&buffer[at * 2], &reduced, 2);
                    }
                }
            }
            if (!device.UploadTexture(*tile.texture, buffer.data(), tile.width, tile.height, set.format))
                return false;
        }
    return true;
}

// Brings the textures up to date with the newest content: keep them if nothing changed, reuse the
// tiles if only the content changed, and otherwise build new ones. The content comes from a
// separate render surface, a compressed cel or the pixel buffer. On failure the image is left
// without textures.
bool ImageSurface::EnsureTextures(RenderDevice& device, const FPoint* point)
{
    std::lock_guard lock(device.GetDeviceLock());
    if (width <= 0 || height <= 0)
        return false;
    const bool compressed = (flags & ImageFlags::SingleFrame) != 0;
    // Without a point the caller does not care which cel is loaded, so the tiles of whichever cel
    // came last are good enough.
    if (compressed && !point && textures && !textures->tiles.empty())
        return true;
    int cel = 0;
    const Rect region = textureRegionFor(point, cel);
    PixelFormat textureFormat = PixelFormat::A8R8G8B8;
    // Render targets stay at 32 bits whatever the flags say, matching the surface
    // EnsureRenderSurface makes for them when they have several tiles.
    if (!isRenderTargetImage && (flags & ImageFlags::Format4444) && !(flags & ImageFlags::Format8888))
        textureFormat = PixelFormat::A4R4G4B4;
    // TexturesValid is changed by this method itself, so it must not take part in the comparison
    // of flags; otherwise tiles would look different merely because they had been filled.
    const int wantedFlags = flags & ~ImageFlags::TexturesValid;

    // Every cel of a compressed sheet has the same size: another cel is
    // uploaded into the tiles already made.
    const bool sameTiles = textures && textures->region.width == region.width &&
                           textures->region.height == region.height && textures->format == textureFormat &&
                           textures->flags == wantedFlags;
    const bool sameLayout = sameTiles && textures->region == region;
    if (sameLayout && (flags & ImageFlags::TexturesValid) && textures->version == version && !texturesDirty)
        return true;
    if (!sameTiles) {
        releaseTextures();
        if (!buildTiles(device, region, textureFormat)) {
            releaseTextures();
            return false;
        }
    }
    // Reused tiles may have held another cel, so the region has to be moved before the filling
    // code reads it.
    textures->region = region;

    bool filled = true;
    // A render target with several tiles is drawn on one separate surface, which is copied tile by
    // tile on the device without passing through main memory. With a single tile the surface is
    // the texture and there is nothing to copy.
    if (isRenderTargetImage && renderSurface && !surfaceIsTile) {
        for (int row = 0; row < textures->rows && filled; ++row)
            for (int column = 0; column < textures->columns && filled; ++column) {
                const int x0 = column * textures->tileWidth, y0 = row * textures->tileHeight;
                const Rect part(x0, y0, std::min(textures->tileWidth, region.width - x0),
                                std::min(textures->tileHeight, region.height - y0));
                filled = device.CopySurfaceToTexture(
                    *renderSurface, part, *textures->tiles[static_cast<std::size_t>(row * textures->columns + column)].texture);
            }
    } else if (!(isRenderTargetImage && !texturesDirty)) {
        if (compressed) {
            const std::vector<std::uint32_t> expanded = ExpandCel(cel);
            if (!expanded.empty())
                filled = fillTiles(device, expanded.data(), celWidth);
        } else {
            ImageSurface* source = pixelSource();
            // This has to be found out before pixelBuffer is called, because that call may fill
            // the pixels and hide that they were missing.
            const bool readForTextures = source->pixels.empty() && source->fileCanStandIn();
            // Not GetPixels: reading for the textures must not count as someone asking for the
            // pixels, or they would stay in memory from then on.
            const std::uint32_t* bits = source->pixelBuffer();
            // The source may be a parent's image, so its real size is checked against the region,
            // and the pointer is moved to the region's corner before the copy.
            if (bits && source->bitsWidth >= region.x + region.width && source->bitsHeight >= region.y + region.height)
                filled = fillTiles(device, bits + static_cast<std::size_t>(region.y) * source->bitsWidth + region.x,
                                   source->bitsWidth);
            // Textures holding the whole picture stand for pixels the file
            // can give again: those read only to fill them, and those the
            // image has not been asked for since it was loaded.
            if (filled && (readForTextures || !source->pixelsAsked) && source == this &&
                region == Rect(0, 0, bitsWidth, bitsHeight))
                ReleaseFilePixels();
        }
    }
    // Half-filled tiles are not kept; the next call starts from nothing.
    if (!filled) {
        releaseTextures();
        return false;
    }
    // The stamps come last, after the filling succeeded. The version in particular must be read
    // here, because pixelBuffer can raise it while reading back a surface.
    textures->version = version;
    textures->flags = wantedFlags;
    texturesDirty = false;
    flags |= ImageFlags::TexturesValid;
    return true;
}

// Makes sure there is a surface to draw on that already shows the current picture, so that drawing
// adds to it. An existing surface is used as it is. False means an empty size or a device that
// could not supply one, and an error is reported when creating the surface fails.
bool ImageSurface::EnsureRenderSurface()
{
    if (renderSurface)
        return true;
    if (width <= 0 || height <= 0)
        return false;
    RenderDevice& device = GetRenderDevice();
    // The lock is taken again by nested calls: FillRect holds it, then this method and
    // EnsureTextures lock once more on the same thread. It therefore has to be a lock that one
    // thread may take repeatedly.
    std::lock_guard lock(device.GetDeviceLock());
    if (isRenderTargetImage) {
        if (!EnsureTextures(device, nullptr))
            return false;
        // One tile can be drawn on directly, and surfaceIsTile records that the surface shares its
        // life with the texture. Several tiles need one surface of full size, from which
        // EnsureTextures later copies the parts.
        if (textures->tiles.size() == 1) {
            renderSurface = device.GetTextureSurface(*textures->tiles[0].texture);
            surfaceIsTile = renderSurface != nullptr;
        } else {
            renderSurface = device.CreateRenderSurface(bitsWidth, bitsHeight, PixelFormat::A8R8G8B8);
        }
        if (!renderSurface) {
            device.ReportError(formatSize("Error creating render target [%d,%d]", bitsWidth, bitsHeight));
            return false;
        }
        return true;
    }
    // The picture to start from is found before the surface exists: once it
    // does, reading pixels would read the new, empty surface.
    const std::uint32_t* bits = nullptr;
    if (!deviceOnly) {
        ImageSurface* source = pixelSource();
        // A child may have lost its pixels while its own current textures still hold a picture
        // that its parent lacks. In that case the pixels are recovered from those textures and not
        // taken from the parent.
        const bool ownTiles = textures && textures->version == version && (flags & ImageFlags::TexturesValid);
        // The upload below reads width * height pixels, so the parent's buffer is used only when
        // its size is exactly the same.
        if (source != this && !ownTiles && source->bitsWidth == bitsWidth && source->bitsHeight == bitsHeight)
            bits = source->GetPixels();
        else
            bits = GetPixels();
    }
    renderSurface = device.CreateRenderSurface(width, height, format);
    if (!renderSurface) {
        device.ReportError(formatSize("Error creating surface [%d,%d]", width, height));
        return false;
    }
    // With no picture to start from, the new surface is cleared so that drawing does not begin on
    // undefined content.
    if (!bits) {
        device.ClearSurface(*renderSurface);
        return true;
    }
    // The upload takes 32-bit pixels, so each value is reduced to four bits per channel and
    // widened again. The surface then starts with the same colour steps as a texture in that
    // format.
    if (format == PixelFormat::A4R4G4B4) {
        std::vector<std::uint32_t> reduced(bits, bits + static_cast<std::size_t>(width) * height);
        for (std::uint32_t& value : reduced)
            value = Expand4444(ReduceTo4444(value));
        device.UploadSurface(*renderSurface, reduced.data(), width, height);
    } else {
        device.UploadSurface(*renderSurface, bits, width, height);
    }
    return true;
}

// Takes ownership of the surface and its size and drops what the image held before. Marking it
// device-only means its content is never copied to main memory by pixelBuffer, and
// wrapsDeviceSurface keeps PurgePixels from releasing it.
void ImageSurface::WrapDeviceSurface(std::unique_ptr<DeviceSurface> surface, int surfaceWidth, int surfaceHeight)
{
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    releaseTextures();
    pixels.clear();
    renderSurface = std::move(surface);
    wrapsDeviceSurface = true;
    deviceOnly = true;
    width = bitsWidth = surfaceWidth;
    height = bitsHeight = surfaceHeight;
}

void ImageSurface::ReleaseDeviceData()
{
    if (!textures && !renderSurface)
        return;
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    if (deviceOnly) {
        // Nothing can be read back: the content lives only on the device and
        // goes with it. The image starts over transparent on the next use,
        // with device objects of the device then in place.
        releaseTextures();
        renderSurface.reset();
        surfaceIsTile = false;
        deviceDirty = false;
        // A render target builds its next tiles filled with zeros, so there is nothing left to
        // copy into them.
        texturesDirty = false;
        ++version;
        return;
    }
    // The picture must be read back while the surface and textures still exist. For a compressed
    // image the call returns null and nothing is lost, because its compressed cels stay in main
    // memory.
    if (!(pixels.empty() && fileCanStandIn()))  // else the file still holds them
        pixelBuffer();
    releaseTextures();
    renderSurface.reset();
    deviceDirty = false;
}

// Gives up the pixel buffer where current textures can supply it again. Wrapped surfaces and
// compressed images are left alone.
void ImageSurface::PurgePixels()
{
    if (wrapsDeviceSurface || (flags & ImageFlags::SingleFrame))
        return;
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    if (renderSurface) {
        // Reading back a surface with new drawing raises the version, so older textures fail the
        // test below and the pixels just read are kept.
        pixelBuffer();
        renderSurface.reset();
        surfaceIsTile = false;
    }
    // Only textures built from the current pixels may stand in for them.
    if (textures && textures->version == version && (flags & ImageFlags::TexturesValid))
        pixels.clear();
}

// Reduces an image that holds its picture more than once, favouring the smaller copy between
// pixels and textures. Device-only images are skipped because they have no second copy to fall
// back on.
void ImageSurface::Compact()
{
    if (deviceOnly)
        return;
    const int stores = (pixels.empty() ? 0 : 1) + (textures ? 1 : 0) + (renderSurface ? 1 : 0);
    if (stores < 2)
        return;
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    // The compressed cels are the lasting copy, and the textures can be filled from them again.
    if (flags & ImageFlags::SingleFrame) {
        releaseTextures();
        return;
    }
    // For an ordinary image beginDrawing empties the pixels, so pixels found next to a surface are
    // as new as the surface, which can go.
    if (renderSurface && !pixels.empty()) {
        renderSurface.reset();
        surfaceIsTile = false;
    }
    if (!pixels.empty() && textures) {
        const std::int64_t pixelBytes = static_cast<std::int64_t>(width) * height * 4;
        // A 256 by 256 image takes 262144 bytes as pixels. One 16-bit tile of that size takes
        // 131072, so the textures stay and the pixels go; a 32-bit tile is not smaller, so the
        // textures go instead.
        if (textures->textureBytes < pixelBytes && textures->version == version)
            pixels.clear();
        else
            releaseTextures();
    }
}

// ---------------------------------------------------------------- drawing into the image

bool ImageSurface::beginDrawing(RenderDevice& device)
{
    // Drawing methods call this last, after their own argument checks, because success discards
    // the pixels and raises the version. A call with nothing to draw then leaves the image
    // unchanged. The caller must hold the device lock through the drawing that follows.
    if (!device.IsReady() || !EnsureRenderSurface())
        return false;
    device.BeginTarget(*this);
    // The render surface now holds the newest content: a new version, so
    // that textures built from the old pixels are built again.
    deviceDirty = true;
    ++version;
    // The old pixels are already on the surface, uploaded by EnsureRenderSurface. Dropping them
    // makes the next GetPixels read the drawn result back.
    if (!deviceOnly)
        pixels.clear();
    // Drawing on a tile changes the texture directly; drawing on a separate surface leaves the
    // tiles behind until EnsureTextures copies them.
    if (isRenderTargetImage && !surfaceIsTile)
        texturesDirty = true;
    return true;
}

void ImageSurface::FillPolygon(const FPoint* points, int pointCount, const FRect& clip, const Color& color,
                               const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    // Fewer than three points enclose no area. The order of the tests matters here and in the
    // methods below: beginDrawing runs only if there is something to draw.
    if (points && pointCount > 2 && !clip.IsEmpty() && beginDrawing(device))
        device.FillPolygon(points, pointCount, &clip, color, state);
}

void ImageSurface::FillRect(const Rect& rect, const Color& color, const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (!rect.IsEmpty() && beginDrawing(device))
        device.FillRect(rect, color, state);
}

void ImageSurface::ClearRect(const Rect& rect)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (!rect.IsEmpty() && beginDrawing(device))
        device.ClearRect(rect);
}

void ImageSurface::DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (!beginDrawing(device))
        return;
    // The third point makes the strip include the last pixel.
    const FPoint strip[3] = {{x1, y1}, {x2, y2}, {x2 + 0.5f, y2 + 0.5f}};
    device.DrawLines(strip, 3, nullptr, color, state, false);
}

void ImageSurface::DrawLines(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                             const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (points.size() >= 2 && !clip.IsEmpty() && beginDrawing(device))
        device.DrawLines(points.data(), static_cast<int>(points.size()), &clip, color, state, false);
}

void ImageSurface::DrawLineSmooth(float x1, float y1, float x2, float y2, const Color& color,
                                  const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (!beginDrawing(device))
        return;
    // Unlike DrawLine this passes just the two end points, and the last argument asks the device
    // for the smooth variant.
    const FPoint line[2] = {{x1, y1}, {x2, y2}};
    device.DrawLines(line, 2, nullptr, color, state, true);
}

void ImageSurface::Blit(Image* image, float x, float y, const FRect& source, const Color& color,
                        const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (image && beginDrawing(device))
        device.DrawImage(*image, x, y, source, color, state);
}

void ImageSurface::DrawImage(Image* image, float x, float y, const FRect& source, const FRect& clip,
                             const Color& color, const DrawState& state)
{
    if (!image)
        return;
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    // A transformed quad cannot be clipped by cutting its source, so the clip is handed to the
    // device. That call places the image by its centre: x 10 with a source 32 wide becomes 26. The
    // matrix given is the identity; the transform travels in state.
    if (state.hasTransform) {
        if (clip.IsEmpty() || !beginDrawing(device))
            return;
        device.DrawImageTransformed(*image, x + source.width / 2, y + source.height / 2,
                                    Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, source, &clip, color,
                                    state);
        return;
    }
    // Without a transform the quad is cut before drawing, so the device needs no clip. The cut
    // works on a copy, since source belongs to the caller, and a quad fully outside does not start
    // drawing at all.
    FRect cut = source;
    if (!ClipQuad(clip, x, y, cut) || !beginDrawing(device))
        return;
    device.DrawImage(*image, x, y, cut, color, state);
}

void ImageSurface::DrawImageTransformed(Image* image, float x, float y, const Matrix16& matrix, const FRect& clip,
                                        const Color& color, const DrawState& state, const FRect& source)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    // The device call takes source before clip, the reverse of the order in this method's
    // parameters.
    if (image && !clip.IsEmpty() && beginDrawing(device))
        device.DrawImageTransformed(*image, x, y, matrix, source, &clip, color, state);
}

void ImageSurface::DrawTriangles(Image* image, const Color& color, const TriVertex* vertices, int vertexCount,
                                 const DrawState& state, float x, float y)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (image && vertices && vertexCount >= 3 && beginDrawing(device))
        device.DrawTriangles(*image, color, vertices, vertexCount, state, x, y);
}

void ImageSurface::DrawImage2(Image* image, float x, float y, const FRect& source, Image* second,
                              const FRect& secondSource, const Color& color, const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (image && second && beginDrawing(device))
        device.DrawImage2(*image, x, y, source, *second, secondSource, nullptr, color, state);
}

void ImageSurface::DrawImage2Clipped(Image* image, float x, float y, const FRect& source, Image* second,
                                     const FRect& secondSource, const FRect& clip, const Color& color,
                                     const DrawState& state)
{
    if (!image || !second)
        return;
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    // The same split as in DrawImage: a transformed pair keeps its full quads and lets the device
    // clip.
    if (state.hasTransform) {
        if (!clip.IsEmpty() && beginDrawing(device))
            device.DrawImage2(*image, x, y, source, *second, secondSource, &clip, color, state);
        return;
    }
    // Both sources are cut in one step so that the two images stay aligned with each other over
    // the remaining quad.
    FRect cut = source, secondCut = secondSource;
    if (!ClipQuad2(clip, x, y, cut, secondCut) || !beginDrawing(device))
        return;
    device.DrawImage2(*image, x, y, cut, *second, secondCut, nullptr, color, state);
}

void ImageSurface::DrawImageBatch(Image* image, const std::vector<BatchQuad>& quads, const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    // The whole batch is one drawing operation, so the version is raised once however many quads
    // it holds.
    if (image && !quads.empty() && beginDrawing(device))
        device.DrawImageBatch(*image, quads, state);
}

void ImageSurface::DrawImageBatch2(Image* image, Image* second, const std::vector<BatchQuad2>& quads,
                                   const DrawState& state)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (image && second && !quads.empty() && beginDrawing(device))
        device.DrawImageBatch2(*image, *second, quads, state);
}

void ImageSurface::DrawImageTessellated(Image* image, const Matrix16& matrix, const FRect& source, int rowCount,
                                        int columnCount, const FRect& clip, const Color& color,
                                        const DrawState& state, float x, float y)
{
    RenderDevice& device = GetRenderDevice();
    std::lock_guard lock(device.GetDeviceLock());
    if (image && rowCount > 0 && columnCount > 0 && !clip.IsEmpty() && beginDrawing(device))
        device.DrawImageTessellated(*image, matrix, source, rowCount, columnCount, &clip, color, state, x, y);
}

// ---------------------------------------------------------------- ImageChild

ImageChild::ImageChild(ImageSurface* parentImage) : parent(parentImage)
{
    // The child keeps a plain pointer to its parent and calls it for geometry and pixels, so the
    // parent must outlive the child.
    name = parent->name + "____CHILD";
    width = parent->width;
    height = parent->height;
    bitsWidth = parent->bitsWidth;
    bitsHeight = parent->bitsHeight;
    // The child has no textures yet, and its pixels are held as one plain sheet even if the parent
    // is compressed, so neither flag may be carried over.
    flags = parent->GetFlags() & ~(ImageFlags::TexturesValid | ImageFlags::SingleFrame);
    premultiplied = parent->premultiplied;
    rows = parent->rows;
    columns = parent->columns;
    frames = parent->GetFrames();
    path = parent->path;
    // A compressed parent has no pixel buffer to build from: the child
    // starts with its own copy of the expanded sheet.
    if (parent->GetFlags() & ImageFlags::SingleFrame)
        pixels = parent->ExpandAllCels();
}

Rect ImageChild::GetCelRect(int column, int row) const { return parent->GetCelRect(column, row); }
Rect ImageChild::GetCelRect(int cel) const { return parent->GetCelRect(cel); }
Rect ImageChild::GetBitsCelRect(int column, int row) const { return parent->GetBitsCelRect(column, row); }
Rect ImageChild::GetBitsCelRect(int cel) const { return parent->GetBitsCelRect(cel); }

Image* ImageChild::Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix)
{
    // The parent works out the position and source, since both share the same geometry, but the
    // child is returned so that its own textures are drawn. A null from the parent is passed on.
    return parent->Resolve(cel, x, y, source, matrix) ? this : nullptr;
}

std::uint32_t ImageChild::GetPixel(int x, int y, int cel) { return parent->GetPixel(x, y, cel); }
// Asks the parent in turn, so a child of a child ends at the image that really holds the pixels.
ImageSurface* ImageChild::GetPixelsImage() { return parent->GetPixelsImage(); }

// ---------------------------------------------------------------- ImageAtlasPiece

ImageAtlasPiece::ImageAtlasPiece(ImageSurface* atlasImage, int pieceIndex) : atlas(atlasImage)
{
    // The index is not checked here; CreateAtlasPiece does that before constructing. The piece
    // keeps a plain pointer to the atlas, which must outlive it.
    const AtlasPieceRecord& piece = atlas->GetPieces()[static_cast<std::size_t>(pieceIndex)];
    firstCel = piece.firstCel;
    name = piece.name;
    path = atlas->path + "/" + piece.name;
    rows = piece.rows;
    columns = piece.columns;
    frames = piece.frames;
    premultiplied = atlas->premultiplied;
    // A piece reports the untrimmed size of its first frame as its own size, not that of the atlas
    // sheet.
    if (!frames.empty()) {
        width = bitsWidth = static_cast<int>(frames[0].width);
        height = bitsHeight = static_cast<int>(frames[0].height);
    }
}

Rect ImageAtlasPiece::GetCelRect(int column, int row) const
{
    // Counts cels along the piece's own columns and then shifts into the atlas: with 4 columns and
    // firstCel 10, row 1 and column 2 give atlas cel 1 * 4 + 10 + 2 = 16.
    return atlas->GetCelRect(row * columns + firstCel + column);
}
Rect ImageAtlasPiece::GetCelRect(int cel) const { return atlas->GetCelRect(cel + firstCel); }
Rect ImageAtlasPiece::GetBitsCelRect(int column, int row) const
{
    return atlas->GetBitsCelRect(row * columns + firstCel + column);
}
Rect ImageAtlasPiece::GetBitsCelRect(int cel) const { return atlas->GetBitsCelRect(cel + firstCel); }

Image* ImageAtlasPiece::Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix)
{
    // Checked against the piece's own frames, because the atlas would accept the number. With
    // firstCel 10 and 6 frames, cel 6 would otherwise show atlas frame 16, which belongs to the
    // next piece.
    if (cel < 0 || cel >= static_cast<int>(frames.size()))
        return nullptr;
    return atlas->Resolve(cel + firstCel, x, y, source, matrix);
}

std::uint32_t ImageAtlasPiece::GetPixel(int x, int y, int cel)
{
    return atlas->GetPixel(x, y, cel + firstCel);
}

std::unique_ptr<ImageChild> ImageAtlasPiece::CreateChild()
{
    // The parent of the new child is the atlas, not this piece, so the child does not depend on
    // the piece's lifetime. Only the rows and columns are then set to those of the piece.
    std::unique_ptr<ImageChild> child = atlas->CreateChild();
    child->rows = rows;
    child->columns = columns;
    return child;
}

bool ImageAtlasPiece::EnsureTextures(RenderDevice& device, const FPoint* point)
{
    // Pieces own no textures: all pieces of an atlas share the tiles made for it.
    return atlas->EnsureTextures(device, point);
}

// ---------------------------------------------------------------- creation

std::unique_ptr<ImageSurface> CreateImageFromData(std::unique_ptr<ImageData> data, const std::string& path,
                                                  const std::string& name, bool premultiply, int columns, int rows,
                                                  int flags, const std::vector<AtlasPieceRecord>& pieces)
{
    // Rejects missing data, empty sizes and a buffer shorter than the size claims, because
    // SetPixels reads width * height values without checking.
    if (!data || data->width <= 0 || data->height <= 0 ||
        data->pixels.size() < static_cast<std::size_t>(data->width) * static_cast<std::size_t>(data->height))
        return nullptr;
    auto image = std::make_unique<ImageSurface>(false);
    image->path = path;
    image->name = name;
    image->columns = std::max(columns, 1);
    image->rows = std::max(rows, 1);
    image->SetFlags(flags);
    std::vector<FrameRecord> frames;
    for (const AtlasPieceRecord& piece : pieces) {
        AtlasPieceRecord copy = piece;
        // The frames of all pieces are joined into one list, and firstCel is where a piece begins
        // in it. Two pieces with 4 and 6 frames start at 0 and 4. A value already in the record is
        // replaced.
        copy.firstCel = static_cast<int>(frames.size());
        // The fitted frames go into both the piece's record and the joined list, so the piece and
        // the atlas agree on every rectangle.
        for (FrameRecord& frame : copy.frames)
            frame = fitFrame(frame, data->width, data->height);
        frames.insert(frames.end(), copy.frames.begin(), copy.frames.end());
        if (piece.name == name)
            image->name = "____ATLAS";   // the piece takes the name
        image->AddPiece(std::move(copy));
    }
    image->SetFrames(std::move(frames));
    // Has to come after the flags, columns, rows and frames are set, because for a compressed
    // image SetPixels cuts the sheet into cels according to them.
    image->SetPixels(premultiply, data->pixels.data(), data->width, data->height);
    return image;
}

std::unique_ptr<ImageAtlasPiece> CreateAtlasPiece(ImageSurface* atlas, int pieceIndex)
{
    // Null is returned for a missing atlas or an index outside its pieces; the constructor relies
    // on this check.
    if (!atlas || pieceIndex < 0 || pieceIndex >= static_cast<int>(atlas->GetPieces().size()))
        return nullptr;
    return std::make_unique<ImageAtlasPiece>(atlas, pieceIndex);
}

}  // namespace tilvora
