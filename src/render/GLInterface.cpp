// The device layer on the GPU interface.
#include "render/GLInterface.h"

#include "platform/GpuDevice.h"
#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "render/Shader.h"
#include "render/Tessellation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace tilvora {

namespace {

// The layer that device objects and images reach. The first layer constructed takes the place and
// keeps it until it is destroyed; it is atomic because release() may read it from any thread.
std::atomic<GLInterface*> theInterface{nullptr};

// Any format other than A8R8G8B8 is treated as A4R4G4B4.
GpuTextureFormat gpuFormat(PixelFormat format)
{
    return format == PixelFormat::A8R8G8B8 ? GpuTextureFormat::A8R8G8B8 : GpuTextureFormat::A4R4G4B4;
}

// A texture and, for render surfaces, the target that draws into it. Device
// objects are released on the context's thread: from any other thread they
// are handed to the device layer to release later.
class GLDeviceObject {
protected:
    GLDeviceObject(std::weak_ptr<GpuDevice> gpu, GpuTextureId texture, GpuTargetId target, bool ownsTexture)
        : gpu_(std::move(gpu)), texture_(texture), target_(target), ownsTexture_(ownsTexture)
    {
    }
    // Called from the destructors of the derived classes. An id of 0 stands for "nothing to
    // release": a surface that borrows its texture passes 0 for it and gives back just its target,
    // leaving the texture to the GLTexture that owns it.
    void release()
    {
        std::shared_ptr<GpuDevice> gpu = gpu_.lock();
        GLInterface* layer = GLInterface::Get();
        if (!gpu || !layer)
            return;  // the device is gone, and its objects with it
        layer->DeferRelease(ownsTexture_ ? texture_ : 0, target_);
    }

public:
    // A weak reference, so that an image still holding a texture does not keep a device alive that
    // the layer has dropped.
    std::weak_ptr<GpuDevice> gpu_;
    GpuTextureId texture_;
    GpuTargetId target_;
    bool ownsTexture_;
};

// Owns its texture and has no target of its own; ReadTexture and GetTextureSurface make one when
// the texture has to be read or drawn into.
class GLTexture : public DeviceTexture, public GLDeviceObject {
public:
    GLTexture(std::weak_ptr<GpuDevice> gpu, GpuTextureId id, int width, int height)
        : GLDeviceObject(std::move(gpu), id, 0, true), width(width), height(height)
    {
    }
    ~GLTexture() override { release(); }
    int width, height;
};

class GLSurface : public DeviceSurface, public GLDeviceObject {
public:
    GLSurface(std::weak_ptr<GpuDevice> gpu, GpuTextureId texture, GpuTargetId target, bool ownsTexture, int width,
              int height)
        : GLDeviceObject(std::move(gpu), texture, target, ownsTexture), width(width), height(height)
    {
    }
    ~GLSurface() override { release(); }
    int width, height;
};

// Null when the object was made by some other device layer; the callers test for it before
// touching an id.
GLTexture* asTexture(DeviceTexture& texture)
{
    return dynamic_cast<GLTexture*>(&texture);
}

GLSurface* asSurface(DeviceSurface* surface)
{
    return surface ? dynamic_cast<GLSurface*>(surface) : nullptr;
}

// Both sides are raised to at least 1, so the result is at least 1 and Init can divide by it even
// for an empty window. For 1280 x 720 it is 80, which the log shows as 16:9.
int greatestCommonDivisor(int a, int b)
{
    return std::gcd(std::max(a, 1), std::max(b, 1));
}

// The point (px, py) relative to the image centre through matrix, placed at (x, y).
void transformPoint(const Matrix16& m, float px, float py, float x, float y, GpuVertex& out)
{
    // The matrix is read row by row with the translation in elements 3, 7 and 11. The point lies
    // in the plane z = 0, so the third column plays no part.
    float tx = m[0] * px + m[1] * py + m[3];
    float ty = m[4] * px + m[5] * py + m[7];
    float tz = m[8] * px + m[9] * py + m[11];
    float tw = m[12] * px + m[13] * py + m[15];
    // The perspective division is left out for 1, where it changes nothing, and for 0, where it
    // cannot be done.
    if (tw != 0 && tw != 1) {
        tx /= tw;
        ty /= tw;
        tz /= tw;
    }
    // px and py came in by value, so out may be the very vertex they were read from, as it is in
    // drawQuads.
    out.x = tx + x;
    out.y = ty + y;
    out.z = tz;
}

const Matrix16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

// One rectangle of a source inside one texture tile.
struct GLInterface::Piece {
    // Index into both TextureSet::tiles and perTile_. The u and v values below are fractions of
    // that tile's own texture, not of the image.
    int tile = 0;
    FRect part;   // image pixels
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

const char* GLInterface::ResultName(int result)
{
    // Indexed by the result code itself, so the order here has to follow the numeric order of the
    // codes. Codes outside 0 to 6 are caught before the lookup.
    static const char* names[] = {"RESULT_OK", "RESULT_FAIL", "RESULT_DIRECTX_CREATE_FAIL", "RESULT_SURFACE_FAIL",
                                  "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL", "RESULT_INVALID_COLORDEPTH"};
    return result >= 0 && result <= 6 ? names[result] : "RESULT_UNKNOWN";
}

// The constructing thread counts as the owner until Init makes its caller the owner. No device
// exists yet, so the drawing methods return without effect until Init has succeeded.
GLInterface::GLInterface(int gameWidth, int gameHeight)
    : gameWidth_(gameWidth), gameHeight_(gameHeight), ownerThread_(std::this_thread::get_id())
{
    drawArea_ = Rect(0, 0, gameWidth, gameHeight);
    // Registers this layer just when no other is registered; a second layer leaves the first in
    // place.
    GLInterface* expected = nullptr;
    if (theInterface.compare_exchange_strong(expected, this))
        SetRenderDevice(this);  // images now reach the GPU through this layer
}

GLInterface::~GLInterface()
{
    // Has to come before the layer is unregistered: the textures and surfaces let go here find
    // their way to DeferRelease through Get(), and without a registered layer their ids would be
    // dropped.
    ReleaseAll();
    // Takes the registration back if it is this layer's own; the registration of another layer is
    // left as it is.
    GLInterface* expected = this;
    if (theInterface.compare_exchange_strong(expected, nullptr))
        SetRenderDevice(nullptr);
}

GLInterface* GLInterface::Get()
{
    return theInterface.load();
}

void GLInterface::log(const char* format, int width, int height, int ratioX, int ratioY)
{
    char line[128];
    // The formats passed in print the two sizes with %lu, hence the casts; the ratios stay int for
    // %d. A line longer than the buffer is cut at 127 characters.
    std::snprintf(line, sizeof line, format, static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                  ratioX, ratioY);
    logLines_.emplace_back(line);
}

// Hands over the lines gathered so far and leaves the log empty, so each line is delivered once.
std::vector<std::string> GLInterface::TakeLogLines()
{
    std::vector<std::string> lines;
    std::swap(lines, logLines_);
    return lines;
}

// Counts the draw calls since the last time it was asked, then starts again from 0.
int GLInterface::TakeDrawCallCount()
{
    int count = drawCalls_;
    drawCalls_ = 0;
    return count;
}

// Fits the draw area into the display with its proportions kept and centres it. 800 x 600 on 1920
// x 1080 compares 864000 with 1152000: the picture is narrower than the display, so it gets the
// full height, a width of 1080 * 800 / 600 = 1440, and bars of 240 pixels left and right.
Rect GLInterface::ComputePresentRect(int drawWidth, int drawHeight, int displayWidth, int displayHeight,
                                     bool windowed, bool stretchToFill)
{
    Rect rect(0, 0, displayWidth, displayHeight);
    // An empty draw area has no proportions to keep, and its sides are divisors below.
    if (stretchToFill || drawWidth <= 0 || drawHeight <= 0)
        return rect;
    // The window here is sized freely by the player, so it letter-boxes like
    // a full screen does; a window of the draw area's size is covered exactly.
    (void)windowed;
    // The two ratios are compared by cross-multiplication, which avoids rounding: equal ratios
    // compare as exactly equal and keep the full rectangle. The products are long long because
    // they can outgrow an int.
    const long long narrow = static_cast<long long>(drawWidth) * displayHeight;
    const long long wide = static_cast<long long>(displayWidth) * drawHeight;
    if (narrow < wide) {
        const int width = static_cast<int>(static_cast<long long>(displayHeight) * drawWidth / drawHeight);
        rect = Rect((displayWidth - width) / 2, 0, width, displayHeight);
    } else if (narrow > wide) {
        // The other direction: 800 x 600 in a 600 x 800 window gets a height of 600 * 600 / 800 =
        // 450 and starts at y = 175.
        const int height = static_cast<int>(static_cast<long long>(drawHeight) * displayWidth / drawWidth);
        rect = Rect(0, (displayHeight - height) / 2, displayWidth, height);
    }
    return rect;
}

int GLInterface::Init(std::unique_ptr<GpuDevice> gpu, const DisplayInfo& display, bool windowed, bool stretchToFill)
{
    std::lock_guard lock(GetDeviceLock());
    // Any earlier device is given up completely first, while it still exists and its owner thread
    // is still on record. This happens even when the new device turns out to be null.
    ReleaseAll();
    if (!gpu)
        return RESULT_DIRECTX_CREATE_FAIL;
    gpu_ = std::move(gpu);
    // From here on the device belongs to the calling thread. Methods that touch the GPU check for
    // it and refuse, or put off, work from other threads.
    ownerThread_ = std::this_thread::get_id();
    windowed_ = windowed;
    stretchToFill_ = stretchToFill;
    windowWidth_ = display.windowWidth;
    windowHeight_ = display.windowHeight;

    int requestedWidth = windowed ? display.windowWidth : gameWidth_;
    int requestedHeight = windowed ? display.windowHeight : gameHeight_;
    refreshUnknown_ = display.refreshRate <= 0;
    // A rate the display does not report counts as 60. One outside 60 to 100 is clamped and marked
    // unknown as well: 144 becomes 100, which gives a frame time of 10 ms.
    refreshRate_ = refreshUnknown_ ? 60 : display.refreshRate;
    if (refreshRate_ < 60 || refreshRate_ > 100) {
        refreshRate_ = std::clamp(refreshRate_, 60, 100);
        refreshUnknown_ = true;
    }
    frameTime_ = 1000.0f / refreshRate_;

    GpuLimits gpuLimits = gpu_->Limits();
    shadersSupported_ = gpuLimits.shaders;
    limits_ = TextureLimits();
    limits_.powerOfTwoRequired = !gpuLimits.nonPowerOfTwo;
    limits_.minWidth = limits_.minHeight = 2;
    limits_.maxWidth = gpuLimits.maxTextureWidth;
    limits_.maxHeight = gpuLimits.maxTextureHeight;
    // Applies to devices that take textures of any size: if either limit is 2048 or less, both
    // lose two pixels, so 2048 becomes 2046. Where powers of two are required the limits stay
    // whole.
    if (!limits_.powerOfTwoRequired && (limits_.maxWidth <= 2048 || limits_.maxHeight <= 2048)) {
        limits_.maxWidth -= 2;
        limits_.maxHeight -= 2;
    }
    limits_.maxAspectRatio = 65536;
    // A cap set through CapTextureSize before Init, or kept from an earlier device, is applied
    // here; 0 means no cap.
    if (textureCap_ > 0) {
        limits_.maxWidth = std::min(limits_.maxWidth, textureCap_);
        limits_.maxHeight = std::min(limits_.maxHeight, textureCap_);
    }
    // A device that gives no usable width is held to square tiles of exactly 64 x 64. The test
    // includes negative values because the subtraction above may have taken 0 to -2.
    if (limits_.maxWidth <= 0) {
        limits_.maxWidth = limits_.maxHeight = 64;
        limits_.minWidth = limits_.minHeight = 64;
        limits_.maxAspectRatio = 1;
    }

    drawArea_ = Rect(0, 0, gameWidth_, gameHeight_);
    int g = greatestCommonDivisor(requestedWidth, requestedHeight);
    log("Application requests %4lu x %4lu [%2d:%2d]\n", requestedWidth, requestedHeight, requestedWidth / g,
        requestedHeight / g);
    if (windowed) {
        int w = greatestCommonDivisor(display.windowWidth, display.windowHeight);
        log("Window is            %4lu x %4lu [%2d:%2d]\n", display.windowWidth, display.windowHeight,
            display.windowWidth / w, display.windowHeight / w);
    } else {
        int d = greatestCommonDivisor(display.desktopWidth, display.desktopHeight);
        log("Desktop is           %4lu x %4lu [%2d:%2d]\n", display.desktopWidth, display.desktopHeight,
            display.desktopWidth / d, display.desktopHeight / d);
        log("Display is           %4lu x %4lu [%2d:%2d]\n", display.windowWidth, display.windowHeight,
            display.desktopWidth / d, display.desktopHeight / d);
    }
    updatePresentRect();
    log("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", drawArea_.width, drawArea_.height, requestedWidth / g,
        requestedHeight / g);

    // Nothing is known about a new device's state, so the cache is declared empty and the first
    // applyState sends everything. The scissor is switched off explicitly, because applyScissor
    // skips the device call when its own record already says off.
    stateCached_ = false;
    scissorOn_ = false;
    gpu_->SetScissor(false, 0, 0, 0, 0);
    // Set before the draw buffer is made, because ClearRect and Present below do nothing without
    // it. The failure path takes it back.
    deviceReady_ = true;

    drawBuffer_ = std::make_unique<ImageSurface>(true);
    drawBuffer_->name = "DrawBuffer";
    drawBuffer_->Resize(drawArea_.width, drawArea_.height);
    // Without a draw buffer there is nothing to draw into, so the device is given up again. The
    // buffer goes before the device, while its objects can still be released.
    if (!drawBuffer_->EnsureRenderSurface()) {
        deviceReady_ = false;
        drawBuffer_.reset();
        gpu_.reset();
        return RESULT_SURFACE_FAIL;
    }
    // Makes the draw buffer the current target; ClearRect works on whichever target is current.
    // The frame presented after it shows an empty picture in place of undefined pixels.
    BeginTarget(*drawBuffer_);
    ClearRect(drawArea_);
    Present();
    return RESULT_OK;
}

// To be called after each change of the window size or the draw area. drawDrawBufferToScreen
// relies on the results: the rectangle it draws to, and whether bars beside it need clearing.
void GLInterface::updatePresentRect()
{
    presentRect_ = ComputePresentRect(drawArea_.width, drawArea_.height, windowWidth_, windowHeight_, windowed_,
                                      stretchToFill_);
    scaled_ = presentRect_.width != drawArea_.width || presentRect_.height != drawArea_.height;
    needsClear_ = presentRect_ != Rect(0, 0, windowWidth_, windowHeight_);
}

// Records the new size without touching the device. The next ComposeScreen binds the window with
// it, so no drawing method has to be told.
void GLInterface::SetWindowSize(int width, int height)
{
    std::lock_guard lock(GetDeviceLock());
    if (width == windowWidth_ && height == windowHeight_)
        return;
    windowWidth_ = width;
    windowHeight_ = height;
    updatePresentRect();
}

void GLInterface::ReleaseAll()
{
    // Init and the destructor come through here, and Init already holds this lock: it must be one
    // that the same thread can take again.
    std::lock_guard lock(GetDeviceLock());
    if (!gpu_)
        return;
    // Shaders, images and surfaces are all let go while gpu_ still exists, since their objects can
    // be destroyed through a living device alone. Dropping gpu_ before this would leave them
    // holding ids of a device that is gone.
    for (Shader* shader : shaders_)
        shader->Unload();
    // Every image lets go of the device's objects: ordinary images keep
    // their pixels; render-target images, the pooled group surfaces among
    // them, lose their content. The scratch surfaces go altogether.
    ForEachRegisteredImage([](ImageSurface& image) { image.ReleaseDeviceData(); });
    ReleaseScratchSurfaces();
    drawBuffer_.reset();
    cursorBuffer_.reset();
    currentTarget_ = nullptr;
    targetId_ = 0;
    // Takes in what other threads queued. It comes last before the device goes, so that ids queued
    // for this device are not carried over to the next one.
    flushDeferredReleases();
    gpu_.reset();
    deviceReady_ = false;
    stateCached_ = false;
}

// The group surfaces go first, then each image compacts itself; the flush at the end destroys
// objects that other threads have queued meanwhile. The device itself stays in use.
void GLInterface::CompactMemory()
{
    std::lock_guard lock(GetDeviceLock());
    ReleaseGroupSurfaces();
    ForEachRegisteredImage([](ImageSurface& image) { image.Compact(); });
    flushDeferredReleases();
}

// On the owner thread the objects are destroyed at once; on any other thread their ids wait for
// the next flushDeferredReleases. An id of 0 is skipped.
void GLInterface::DeferRelease(std::uint32_t textureId, std::uint32_t targetId)
{
    if (gpu_ && onOwnerThread()) {
        // The target goes before the texture it draws into; flushDeferredReleases keeps the same
        // order.
        if (targetId)
            gpu_->DestroyTarget(targetId);
        if (textureId)
            gpu_->DestroyTexture(textureId);
        return;
    }
    // The queue has a small lock of its own, so a thread that drops an image need not wait for a
    // thread holding the device lock through a whole frame.
    std::lock_guard lock(deferredLock_);
    if (textureId)
        deferredTextures_.push_back(textureId);
    if (targetId)
        deferredTargets_.push_back(targetId);
}

// Run where the owner thread passes regularly: at the start of a target, at the end of a composed
// frame, and before the device is given up. On any other thread it leaves the queue as it is.
void GLInterface::flushDeferredReleases()
{
    if (!gpu_ || !onOwnerThread())
        return;
    std::vector<std::uint32_t> textures, targets;
    {
        // The lists are swapped out under the lock and destroyed after it, so other threads can go
        // on queueing during the device calls.
        std::lock_guard lock(deferredLock_);
        std::swap(textures, deferredTextures_);
        std::swap(targets, deferredTargets_);
    }
    for (std::uint32_t target : targets)
        gpu_->DestroyTarget(target);
    for (std::uint32_t texture : textures)
        gpu_->DestroyTexture(texture);
}

// Joins the message with the error the device has pending, as in "CreateTexture (...)". The
// drawing methods call it with an empty message after their work: that merely polls the device and
// records nothing when there is no error.
void GLInterface::ReportError(const std::string& message)
{
    std::string error = message;
    if (gpu_) {
        std::string gpuError = gpu_->TakeError();
        if (!gpuError.empty())
            error = message.empty() ? gpuError : message + " (" + gpuError + ")";
    }
    if (error.empty())
        return;
    lastError_ = error;
    logLines_.push_back(error + "\n");
}

// ---------------------------------------------------------------- textures and surfaces

std::unique_ptr<DeviceTexture> GLInterface::CreateTexture(int width, int height, PixelFormat format, bool)
{
    if (!gpu_ || !onOwnerThread() || width <= 0 || height <= 0)
        return nullptr;
    GpuTextureId id = gpu_->CreateTexture(width, height, gpuFormat(format));
    // An id of 0 means that the device could not make the texture. The caller gets null, and the
    // reason is left in the error log.
    if (!id) {
        ReportError("CreateTexture");
        return nullptr;
    }
    return std::make_unique<GLTexture>(gpu_, id, width, height);
}

bool GLInterface::UploadTexture(DeviceTexture& texture, const void* pixels, int width, int height,
                                PixelFormat format)
{
    // Writes from the texture's top-left corner. The size is not compared with the texture's here,
    // so the caller has to keep width and height within it and supply pixels in the given format.
    GLTexture* gl = asTexture(texture);
    if (!gpu_ || !gl || !onOwnerThread())
        return false;
    if (!gpu_->UploadTexture(gl->texture_, 0, 0, width, height, pixels, gpuFormat(format))) {
        ReportError("CopyImageToTexture::LockRect");
        return false;
    }
    return true;
}

bool GLInterface::ReadTexture(DeviceTexture& texture, std::vector<std::uint8_t>& out, int width, int height,
                              PixelFormat format)
{
    GLTexture* gl = asTexture(texture);
    if (!gpu_ || !gl || !onOwnerThread())
        return false;
    // Pixels are read from a bound target, so the texture gets a temporary one that is destroyed
    // as soon as the read is done.
    GpuTargetId target = gpu_->CreateTarget(gl->texture_);
    if (!target) {
        ReportError("RecoverBits::LockRect");
        return false;
    }
    std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * height);
    gpu_->BindTarget(target, width, height);
    bool ok = gpu_->ReadPixels(0, 0, width, height, words.data());
    gpu_->DestroyTarget(target);
    // Before the result is examined, so that a failed read also leaves the current target bound
    // for the next draw.
    prepare(currentTarget_);
    if (!ok) {
        ReportError("RecoverBits::LockRect");
        return false;
    }
    out.resize(words.size() * BytesPerPixel(format));
    if (format == PixelFormat::A8R8G8B8) {
        std::memcpy(out.data(), words.data(), out.size());
        return true;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        // ReadPixels gives 32-bit words; for the 16-bit format the upper four bits of each channel
        // are kept. 0xFF804020 becomes 0xF842.
        std::uint32_t w = words[i];
        std::uint16_t reduced = static_cast<std::uint16_t>(((w >> 28) << 12) | (((w >> 20) & 0xF) << 8) |
                                                           (((w >> 12) & 0xF) << 4) | ((w >> 4) & 0xF));
        std::memcpy(&out[i * 2], &reduced, 2);
    }
    return true;
}

bool GLInterface::CopySurfaceToTexture(DeviceSurface& surface, const Rect& part, DeviceTexture& texture)
{
    GLSurface* from = asSurface(&surface);
    GLTexture* to = asTexture(texture);
    if (!gpu_ || !from || !to || !onOwnerThread() || part.IsEmpty())
        return false;
    // The surface is bound so that the copies can read from it; prepare below puts the current
    // target back, whether they worked or not.
    gpu_->BindTarget(from->target_, from->width, from->height);
    bool ok = gpu_->CopyTargetToTexture(part.x, part.y, part.width, part.height, to->texture_, 0, 0);
    // Repeat the last column and row once beyond the part, for filtering.
    const int right = part.x + part.width - 1, bottom = part.y + part.height - 1;
    // For a part of 100 x 60 in a texture of 128 x 64, column 99 of the part is repeated at x =
    // 100, row 59 at y = 60, and the corner pixel at (100, 60). Filtering at the edge of the part
    // then blends with the same colour instead of whatever the rest of the texture holds.
    if (ok && to->width > part.width)
        ok = gpu_->CopyTargetToTexture(right, part.y, 1, part.height, to->texture_, part.width, 0);
    if (ok && to->height > part.height)
        ok = gpu_->CopyTargetToTexture(part.x, bottom, part.width, 1, to->texture_, 0, part.height);
    if (ok && to->width > part.width && to->height > part.height)
        ok = gpu_->CopyTargetToTexture(right, bottom, 1, 1, to->texture_, part.width, part.height);
    prepare(currentTarget_);
    if (!ok)
        ReportError("StretchRect");
    return ok;
}

std::unique_ptr<DeviceSurface> GLInterface::CreateRenderSurface(int width, int height, PixelFormat format)
{
    if (!gpu_ || !onOwnerThread() || width <= 0 || height <= 0)
        return nullptr;
    GpuTextureId texture = gpu_->CreateTexture(width, height, gpuFormat(format));
    // The surface needs both objects. If the target cannot be made, the texture is destroyed here,
    // because no GLSurface exists yet that would release it.
    GpuTargetId target = texture ? gpu_->CreateTarget(texture) : 0;
    if (!target) {
        if (texture)
            gpu_->DestroyTexture(texture);
        ReportError("SetRenderTarget");
        return nullptr;
    }
    prepare(currentTarget_);
    return std::make_unique<GLSurface>(gpu_, texture, target, true, width, height);
}

// Lets an existing texture be drawn into. The surface owns the new target but not the texture, so
// the texture has to live for as long as the surface is used.
std::unique_ptr<DeviceSurface> GLInterface::GetTextureSurface(DeviceTexture& texture)
{
    GLTexture* gl = asTexture(texture);
    if (!gpu_ || !gl || !onOwnerThread())
        return nullptr;
    GpuTargetId target = gpu_->CreateTarget(gl->texture_);
    if (!target) {
        ReportError("SetRenderTarget");
        return nullptr;
    }
    prepare(currentTarget_);
    return std::make_unique<GLSurface>(gpu_, gl->texture_, target, false, gl->width, gl->height);
}

// Writes straight into the texture behind the surface. No target is bound for it, which is why
// there is no prepare afterwards as in ClearSurface.
bool GLInterface::UploadSurface(DeviceSurface& surface, const std::uint32_t* pixels, int width, int height)
{
    GLSurface* gl = asSurface(&surface);
    if (!gpu_ || !gl || !onOwnerThread())
        return false;
    return gpu_->UploadTexture(gl->texture_, 0, 0, width, height, pixels, GpuTextureFormat::A8R8G8B8);
}

bool GLInterface::ClearSurface(DeviceSurface& surface)
{
    GLSurface* gl = asSurface(&surface);
    if (!gpu_ || !gl || !onOwnerThread())
        return false;
    // Clears the whole surface, including any part beyond the image that uses it, and then gives
    // the binding back to the current target.
    gpu_->BindTarget(gl->target_, gl->width, gl->height);
    gpu_->Clear(0, 0, gl->width, gl->height);
    prepare(currentTarget_);
    return true;
}

bool GLInterface::ReadSurface(DeviceSurface& surface, std::vector<std::uint32_t>& out, int width, int height)
{
    GLSurface* gl = asSurface(&surface);
    if (!gpu_ || !gl || !onOwnerThread())
        return false;
    // The buffer is sized before the read, so after a failure it has the full size but no
    // meaningful content. Callers have to go by the return value.
    out.resize(static_cast<std::size_t>(width) * height);
    gpu_->BindTarget(gl->target_, gl->width, gl->height);
    bool ok = gpu_->ReadPixels(0, 0, width, height, out.data());
    prepare(currentTarget_);
    if (!ok)
        ReportError("GetBits::GetRenderTargetData");
    return ok;
}

// ---------------------------------------------------------------- targets and state

void GLInterface::setPixelProjection(int width, int height, int surfaceWidth, int surfaceHeight)
{
    // A translation by (-W/2, -H/2, 2W), then an off-centre perspective whose
    // plane z = 0 lands one to one on the target's pixels, y down.
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    // At z = 0 the viewer is 2W away, so pixel p crosses the near plane at (p - W/2) / 2W. Pixel 0
    // gives -0.25, the left edge. For an image 100 wide on a surface of 128, pixel 128 gives 78 /
    // 200 = 0.39, and right is 0.25 * 156 / 100 = 0.39: the image keeps its scale, and the extra
    // surface lies beyond it.
    const float left = -0.25f, right = 0.25f * (2 * surfaceWidth - W) / W;
    const float bottom = 0.25f * (2 * surfaceHeight - H) / W, top = -0.25f * H / W;
    // With the plane z = 0 at depth 2W, a transformed vertex is visible from z = 1 - 2W up to 98W,
    // which leaves room for images turned out of the plane.
    const float zn = 1.0f, zf = 100.0f * W;
    const Matrix16 perspective = {2 * zn / (right - left), 0, (left + right) / (left - right), 0,
                                  0, 2 * zn / (top - bottom), (top + bottom) / (bottom - top), 0,
                                  0, 0, zf / (zf - zn), zn * zf / (zn - zf),
                                  0, 0, 1, 0};
    const Matrix16 translation = {1, 0, 0, -W / 2, 0, 1, 0, -H / 2, 0, 0, 1, 2 * W, 0, 0, 0, 1};
    projection_ = MultiplyMatrices(perspective, translation);
    gpu_->SetProjection(projection_.data());
}

bool GLInterface::prepare(ImageSurface* target)
{
    // Re-binds the current target after a helper bound another one.
    if (!gpu_)
        return false;
    // The screen has no ImageSurface behind it, so the argument is ignored while a frame is being
    // composed. That is what lets drawCursor go through the ordinary DrawImage.
    if (targetIsScreen_) {
        gpu_->BindTarget(0, windowWidth_, windowHeight_);
        return true;
    }
    GLSurface* surface = target ? asSurface(target->GetRenderSurface()) : nullptr;
    // With no surface to bind, the previous binding stays as it is and false is returned.
    if (!surface)
        return false;
    gpu_->BindTarget(surface->target_, surface->width, surface->height);
    return true;
}

// Makes an image the target of the drawing that follows: binding, projection and scissor are set
// to match it. An image without a render surface leaves the old target in force.
void GLInterface::BeginTarget(ImageSurface& target)
{
    if (!gpu_ || !onOwnerThread())
        return;
    flushDeferredReleases();
    GLSurface* surface = asSurface(target.GetRenderSurface());
    if (!surface)
        return;
    // Every draw into an image begins it: the same target again only makes
    // sure it is bound (a helper may have bound another one).
    if (!targetIsScreen_ && currentTarget_ == &target && targetId_ == surface->target_ &&
        targetWidth_ == target.GetBitsWidth() && targetHeight_ == target.GetBitsHeight()) {
        gpu_->BindTarget(surface->target_, surface->width, surface->height);
        return;
    }
    // Clearing this makes prepare bind images again after a composed frame.
    targetIsScreen_ = false;
    targetId_ = surface->target_;
    if (currentTarget_ != &target || targetWidth_ != target.GetBitsWidth() || targetHeight_ != target.GetBitsHeight()) {
        currentTarget_ = &target;
        targetWidth_ = target.GetBitsWidth();
        targetHeight_ = target.GetBitsHeight();
    }
    gpu_->BindTarget(surface->target_, surface->width, surface->height);
    // The image's own size and the surface's size are both needed, since the surface may be larger
    // than the image; the projection keeps one unit equal to one pixel either way.
    setPixelProjection(targetWidth_, targetHeight_, surface->width, surface->height);
    // The scissor rectangle was meant for the previous target and would cut the drawing on this
    // one.
    if (scissorOn_) {
        gpu_->SetScissor(false, 0, 0, 0, 0);
        scissorOn_ = false;
    }
    // Has to follow setPixelProjection, so that it runs with the new projection in place.
    Shader::RefreshProjection();
}

// Packs the colour in the form the blend expects: premultiplied for all modes except
// StraightNormal. The mode passed in must therefore be the one applyState uses for the same draw.
std::uint32_t GLInterface::vertexColor(const Color& color, int effectiveMode) const
{
    if (effectiveMode != DrawMode::StraightNormal)
        return color.ToPremultipliedARGB();
    // The straight blend multiplies by alpha itself: the colour goes straight.
    if (!color.premultiplied || color.alpha == 0 || color.alpha == 255)
        return color.ToARGB();
    // Undoes the premultiplication with rounding: red 64 at alpha 128 gives (64 * 255 + 64) / 128
    // = 128. A channel larger than its alpha would go past 255 and is capped. Alpha 0, which
    // cannot be a divisor, and 255, which changes nothing, have returned above.
    const auto straight = [&](int c) { return std::min(255, (c * 255 + color.alpha / 2) / color.alpha); };
    return Color(straight(color.red), straight(color.green), straight(color.blue), color.alpha).ToARGB();
}

// Brings the device to the state a draw needs and sends just what differs from the last draw. The
// cached values describe the device while stateCached_ is set; code that changes this state by
// another route has to clear the flag.
void GLInterface::applyState(const DrawState& state, int textureCount, const Image* texture)
{
    const int mode = EffectiveDrawMode(state, texture);
    // The matrix counts only when a transform is in use, and the number of textures only when no
    // shader is. The active shader is compared too, so one that was switched outside this method
    // is noticed.
    const bool same = stateCached_ && mode == cachedMode_ && state.culling == cachedCulling_ &&
                      state.shader == cachedShader_ && state.hasTransform == cachedHasTransform_ &&
                      (!state.hasTransform || state.matrix == cachedMatrix_) &&
                      (state.shader || textureCount == cachedTextureCount_) &&
                      Shader::Active() == (shadersSupported_ ? state.shader : nullptr);
    if (same)
        return;
    // Draws without a transform need the identity sent once, or they would inherit the matrix of
    // the draw before.
    if (!stateCached_ || state.hasTransform != cachedHasTransform_ ||
        (state.hasTransform && state.matrix != cachedMatrix_))
        gpu_->SetView(state.hasTransform ? state.matrix.data() : kIdentity.data());
    if (!stateCached_ || state.culling != cachedCulling_)
        gpu_->SetCulling(state.culling);
    if (!stateCached_ || mode != cachedMode_) {
        switch (mode) {
        case DrawMode::Normal: gpu_->SetBlend(GpuBlend::Normal); break;
        case DrawMode::Additive: gpu_->SetBlend(GpuBlend::Additive); break;
        case DrawMode::Subtractive: gpu_->SetBlend(GpuBlend::Subtractive); break;
        case DrawMode::StraightNormal: gpu_->SetBlend(GpuBlend::StraightNormal); break;
        case DrawMode::None: gpu_->SetBlend(GpuBlend::None); break;
        // Multiply, Overlay and SoftLight blend in their shaders on the
        // composite path, which draws in None; any other draw in these
        // modes (masked, text, rectangles) blends normally.
        default: gpu_->SetBlend(GpuBlend::Normal); break;
        }
    }
    // Not tested on its own: any difference found above applies the shader again. Without shader
    // support a state that asks for one is drawn by the fixed path.
    if (shadersSupported_ && state.shader)
        state.shader->Apply();
    else
        Shader::Deactivate();
    stateCached_ = true;
    cachedMode_ = mode;
    cachedCulling_ = state.culling;
    cachedShader_ = state.shader;
    cachedHasTransform_ = state.hasTransform;
    cachedMatrix_ = state.matrix;
    cachedTextureCount_ = textureCount;
}

// A null clip, or one that covers the whole target, turns the scissor off. The clip is in target
// pixels and its fractions are cut off, so x = 10.7 becomes 10.
void GLInterface::applyScissor(const FRect* clip)
{
    Rect wanted;
    bool on = false;
    if (clip) {
        wanted = Rect(static_cast<int>(clip->x), static_cast<int>(clip->y), static_cast<int>(clip->width),
                      static_cast<int>(clip->height));
        on = wanted != Rect(0, 0, targetWidth_, targetHeight_);
    }
    // While the scissor is off and stays off its rectangle does not matter; while it is on, the
    // rectangle must match as well.
    if (on == scissorOn_ && (!on || wanted == scissorRect_))
        return;
    scissorOn_ = on;
    scissorRect_ = wanted;
    gpu_->SetScissor(on, wanted.x, wanted.y, wanted.width, wanted.height);
}

// ---------------------------------------------------------------- primitives

const TextureSet* GLInterface::texturesFor(Image& image, const FRect& source)
{
    // The top-left corner of the source tells a sheet that uploads one cel at a time which cel is
    // wanted.
    FPoint origin{source.x, source.y};
    if (!image.EnsureTextures(*this, &origin))
        return nullptr;
    const TextureSet* set = image.GetTextures();
    // A set without tiles is reported as null too, so callers may use tiles.front() without
    // testing. The set belongs to the image.
    return set && !set->tiles.empty() ? set : nullptr;
}

// Cuts a source rectangle at the borders of the texture tiles. With tiles of 256, a source from x
// = 200 to 300 gives one piece from 200 to 256 and another from 256 to 300; if the textures are
// 256 wide, their u ranges are 0.78 to 1 and 0 to 0.17.
void GLInterface::tilePieces(const TextureSet& set, const FRect& source, std::vector<Piece>& out) const
{
    out.clear();
    const float tileW = static_cast<float>(std::max(set.tileWidth, 1));
    const float tileH = static_cast<float>(std::max(set.tileHeight, 1));
    const float regionX = static_cast<float>(set.region.x), regionY = static_cast<float>(set.region.y);
    for (int row = 0; row < set.rows; ++row) {
        for (int column = 0; column < set.columns; ++column) {
            const TextureTile& tile = set.tiles[static_cast<std::size_t>(row * set.columns + column)];
            // Tiles in the last column and row may cover less than a full grid step, so they are
            // cut at the end of the region.
            const FRect tileRect(regionX + column * tileW, regionY + row * tileH,
                                 std::min(tileW, set.region.width - column * tileW),
                                 std::min(tileH, set.region.height - row * tileH));
            FRect part = source.Intersection(tileRect);
            // Leaves out tiles the source merely touches, including slivers that rounding can
            // produce at a border.
            if (part.width <= 0.001f || part.height <= 0.001f)
                continue;
            Piece piece;
            piece.tile = row * set.columns + column;
            piece.part = part;
            // Divided by the size of this tile's texture, which may differ from the grid step at
            // the region's edge.
            piece.u0 = (part.x - tileRect.x) / tile.width;
            piece.v0 = (part.y - tileRect.y) / tile.height;
            piece.u1 = (part.x + part.width - tileRect.x) / tile.width;
            piece.v1 = (part.y + part.height - tileRect.y) / tile.height;
            out.push_back(piece);
        }
    }
}

// The outer list grows to the largest tile count met and does not shrink, so the vertex memory is
// reused from draw to draw. Every list is emptied, including those beyond the tiles asked for.
void GLInterface::clearTileLists(std::size_t tiles)
{
    if (perTile_.size() < tiles)
        perTile_.resize(tiles);
    for (std::vector<GpuVertex>& list : perTile_)
        list.clear();
}

// Sends what the callers gathered in perTile_. Quads of one tile keep their order, but tiles go
// out one after another: all quads of tile 0 are drawn before any of tile 1.
void GLInterface::sendQuads(const TextureSet& set, std::uint32_t secondTexture)
{
    // One call per tile, quads indexed by the device's own list; 16-bit
    // indices reach 65536 vertices, so longer lists go in several calls.
    constexpr int kQuadsPerCall = 16384;
    const std::size_t tiles = std::min(set.tiles.size(), perTile_.size());
    for (std::size_t tile = 0; tile < tiles; ++tile) {
        const std::vector<GpuVertex>& vertices = perTile_[tile];
        auto* texture = dynamic_cast<GLTexture*>(set.tiles[tile].texture.get());
        // Tiles that no quad touched cost no draw call, and a tile without a texture of this layer
        // is passed over.
        if (vertices.empty() || !texture)
            continue;
        const int quads = static_cast<int>(vertices.size() / 4);
        // 16384 quads are 65536 vertices, the most 16-bit indices can address. A list of 20000
        // quads goes as 16384 and then 3616.
        for (int first = 0; first < quads; first += kQuadsPerCall) {
            const int count = std::min(kQuadsPerCall, quads - first);
            gpu_->Draw(GpuPrimitive::Quads, vertices.data() + first * 4, count * 4, nullptr, 0, texture->texture_,
                       secondTexture, false);
            ++drawCalls_;
        }
    }
    // Emptied after sending, because drawQuads2 goes on filling the same lists after sending in
    // the middle of a batch; otherwise those quads would be drawn twice.
    for (std::size_t tile = 0; tile < tiles; ++tile)
        perTile_[tile].clear();
    ReportError("");
}

namespace {

void pushQuad(std::vector<GpuVertex>& out, const GpuVertex corners[4])
{
    out.insert(out.end(), corners, corners + 4);
}

// Whether the tiles of a one-cel-at-a-time sheet hold the point.
bool regionHolds(const TextureSet& set, float x, float y)
{
    // The left and top edges belong to the region and the right and bottom edges do not, so a
    // point on the border between two cels belongs to the later one.
    return x >= static_cast<float>(set.region.x) && y >= static_cast<float>(set.region.y) &&
           x < static_cast<float>(set.region.x + set.region.width) &&
           y < static_cast<float>(set.region.y + set.region.height);
}

// The tile holding a point of the region (clamped to the tile grid), and
// that tile's origin in image pixels.
int tileAt(const TextureSet& set, float x, float y, float& originX, float& originY)
{
    const int tileW = std::max(set.tileWidth, 1), tileH = std::max(set.tileHeight, 1);
    // With tiles of 256 and a region starting at 0, x = 300 falls in column 1 and originX becomes
    // 256. Points outside the region are taken to the nearest tile, which keeps the index within
    // the grid.
    const int column = std::clamp(static_cast<int>(std::floor((x - set.region.x) / tileW)), 0, std::max(set.columns - 1, 0));
    const int row = std::clamp(static_cast<int>(std::floor((y - set.region.y) / tileH)), 0, std::max(set.rows - 1, 0));
    originX = static_cast<float>(set.region.x + column * tileW);
    originY = static_cast<float>(set.region.y + row * tileH);
    return row * set.columns + column;
}

// The four corners of an axis-aligned quad, shifted by half a pixel, in the
// order top-left, bottom-left, top-right, bottom-right: both triangles of
// the quad (0 1 2, 2 1 3) run counter-clockwise on screen, so culling drops
// a quad only when a transform turns its back to the viewer.
void axisQuad(float x, float y, float w, float h, std::uint32_t color, float u0, float v0, float u1, float v1,
              GpuVertex out[4])
{
    // The corner number picks the sides by its bits: bit 1 chooses left or right, bit 0 top or
    // bottom. Corner 1 is thus bottom-left and corner 2 top-right. The half pixel makes texel
    // centres meet pixel centres, so an unscaled image stays sharp.
    const float xs[2] = {x - 0.5f, x + w - 0.5f}, ys[2] = {y - 0.5f, y + h - 0.5f};
    const float us[2] = {u0, u1}, vs[2] = {v0, v1};
    for (int i = 0; i < 4; ++i) {
        out[i] = GpuVertex();
        out[i].x = xs[i >> 1];
        out[i].y = ys[i & 1];
        out[i].color = color;
        out[i].u = us[i >> 1];
        out[i].v = vs[i & 1];
    }
}

}  // namespace

void GLInterface::DrawImage(Image& image, float x, float y, const FRect& source, const Color& color,
                            const DrawState& state)
{
    // A single image is a batch of one; tile cutting, state and sending are all done in drawQuads.
    const BatchQuad quad{x, y, source, color};
    drawQuads(image, &quad, 1, state, nullptr);
}

void GLInterface::DrawImageTransformed(Image& image, float x, float y, const Matrix16& matrix,
                                       const FRect& source, const FRect* clip, const Color& color,
                                       const DrawState& state)
{
    // The quad just points at the caller's matrix, which lives until drawQuads has sent
    // everything.
    const BatchQuad quad{x, y, source, color, &matrix};
    drawQuads(image, &quad, 1, state, clip);
}

void GLInterface::DrawImage2(Image& image, float x, float y, const FRect& source, Image& second,
                             const FRect& secondSource, const FRect* clip, const Color& color,
                             const DrawState& state)
{
    const BatchQuad2 quad{x, y, secondSource, source, color};
    drawQuads2(image, second, &quad, 1, state, clip);
}

void GLInterface::DrawImageBatch(Image& image, const std::vector<BatchQuad>& quads, const DrawState& state)
{
    drawQuads(image, quads.data(), quads.size(), state, nullptr);
}

// Quads of one image, plain or each turned about its own centre placed at
// (x, y), cut at the texture tiles and sent one call per tile. A sheet that
// uploads one cel at a time sends the quads of each cel before the next cel
// is uploaded.
void GLInterface::drawQuads(Image& image, const BatchQuad* quads, std::size_t count, const DrawState& state,
                            const FRect* clip)
{
    if (!deviceReady_ || !onOwnerThread() || count == 0)
        return;
    const TextureSet* set = texturesFor(image, quads[0].source);
    if (!set)
        return;
    // After texturesFor, because making an image's textures can use helpers that bind other
    // targets.
    prepare(currentTarget_);
    applyState(state, 1, &image);
    applyScissor(clip);
    // The same effective mode that applyState has just used, so that the vertex colours match the
    // blend.
    const int mode = EffectiveDrawMode(state, &image);
    const bool celAtATime = (image.GetFlags() & ImageFlags::SingleFrame) != 0;
    clearTileLists(set->tiles.size());
    for (std::size_t i = 0; i < count; ++i) {
        const BatchQuad& quad = quads[i];
        // The waiting quads refer to the texture of the current cel, so they are sent before
        // texturesFor may replace its content. If the new cel cannot be had, the batch ends here
        // with the earlier quads already drawn.
        if (celAtATime && !regionHolds(*set, quad.source.x, quad.source.y)) {
            sendQuads(*set, 0);
            set = texturesFor(image, quad.source);
            if (!set)
                return;
            clearTileLists(set->tiles.size());
        }
        const std::uint32_t packed = vertexColor(quad.color, mode);
        tilePieces(*set, quad.source, pieces_);
        // The centre of the whole source, not of the piece: all pieces of a quad turn about one
        // point and stay joined.
        const float cx = quad.source.x + quad.source.width / 2, cy = quad.source.y + quad.source.height / 2;
        for (const Piece& piece : pieces_) {
            GpuVertex corners[4];
            // The 0.5 added here cancels the one axisQuad takes off. The left corner of a source
            // 64 pixels wide enters the matrix as exactly -32; with the shift left in, a rotation
            // would turn the shift as well.
            if (quad.matrix) {
                // The corners about the centre are transformed first; the
                // half-pixel shift follows in target pixels.
                axisQuad(piece.part.x - cx + 0.5f, piece.part.y - cy + 0.5f, piece.part.width, piece.part.height,
                         packed, piece.u0, piece.v0, piece.u1, piece.v1, corners);
                for (GpuVertex& v : corners)
                    transformPoint(*quad.matrix, v.x, v.y, quad.x - 0.5f, quad.y - 0.5f, v);
            } else {
                // Each piece keeps its distance from the source's corner, so the pieces meet on
                // the target without gaps.
                axisQuad(quad.x + piece.part.x - quad.source.x, quad.y + piece.part.y - quad.source.y,
                         piece.part.width, piece.part.height, packed, piece.u0, piece.v0, piece.u1, piece.v1, corners);
            }
            pushQuad(perTile_[static_cast<std::size_t>(piece.tile)], corners);
        }
    }
    sendQuads(*set, 0);
}

void GLInterface::DrawImageBatch2(Image& image, Image& second, const std::vector<BatchQuad2>& quads,
                                  const DrawState& state)
{
    drawQuads2(image, second, quads.data(), quads.size(), state, nullptr);
}

// Quads whose second image's texel multiplies the first, cut at the first
// image's tiles. The second image is sampled from the tile that holds the
// middle of its source rectangle (a cel of a sheet lies in one tile); quads
// whose second source lies in another tile, or in another cel of a sheet
// uploaded a cel at a time, go in a call of their own.
void GLInterface::drawQuads2(Image& image, Image& second, const BatchQuad2* quads, std::size_t count,
                             const DrawState& state, const FRect* clip)
{
    if (!deviceReady_ || !onOwnerThread() || count == 0)
        return;
    const TextureSet* set = texturesFor(image, quads[0].source);
    const TextureSet* secondSet = texturesFor(second, quads[0].secondSource);
    if (!set || !secondSet)
        return;
    prepare(currentTarget_);
    applyState(state, 2, &image);
    applyScissor(clip);
    const int mode = EffectiveDrawMode(state, &image);
    const bool celAtATime = (image.GetFlags() & ImageFlags::SingleFrame) != 0;
    const bool secondCelAtATime = (second.GetFlags() & ImageFlags::SingleFrame) != 0;
    clearTileLists(set->tiles.size());
    std::uint32_t secondTexture = 0;
    // -1 means that no second texture has been chosen yet, so there is nothing waiting that would
    // need sending.
    int secondTileIndex = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const BatchQuad2& quad = quads[i];
        const bool firstMoves = celAtATime && !regionHolds(*set, quad.source.x, quad.source.y);
        const bool secondMoves = secondCelAtATime && !regionHolds(*secondSet, quad.secondSource.x, quad.secondSource.y);
        // Either image moving on to another cel ends the current call, because the waiting quads
        // need both textures as they are now.
        if (firstMoves || secondMoves) {
            sendQuads(*set, secondTexture);
            // Forces the texture to be looked up again: the same tile index may stand for another
            // texture in the new set.
            secondTileIndex = -1;
            if (firstMoves)
                set = texturesFor(image, quad.source);
            if (secondMoves)
                secondSet = texturesFor(second, quad.secondSource);
            if (!set || !secondSet)
                return;
            clearTileLists(set->tiles.size());
        }
        float originX = 0, originY = 0;
        const int tileIndex = tileAt(*secondSet, quad.secondSource.x + quad.secondSource.width / 2,
                                     quad.secondSource.y + quad.secondSource.height / 2, originX, originY);
        const TextureTile& secondTile = secondSet->tiles[static_cast<std::size_t>(tileIndex)];
        if (tileIndex != secondTileIndex) {
            auto* texture = dynamic_cast<GLTexture*>(secondTile.texture.get());
            if (!texture)
                continue;
            // The waiting quads sample the previous second texture and a call takes just one, so
            // they go out before it is changed.
            if (secondTileIndex >= 0)
                sendQuads(*set, secondTexture);
            secondTileIndex = tileIndex;
            secondTexture = texture->texture_;
        }
        const std::uint32_t packed = vertexColor(quad.color, mode);
        tilePieces(*set, quad.source, pieces_);
        // Pixels of the second image per pixel of the first. With a source 100 wide and a second
        // source 50 wide the scale is 0.5, so a piece from 40 to 100 samples the second image from
        // 20 to 50. An empty source gives 0 instead of a division by zero.
        const float scaleX = quad.source.width > 0 ? quad.secondSource.width / quad.source.width : 0;
        const float scaleY = quad.source.height > 0 ? quad.secondSource.height / quad.source.height : 0;
        for (const Piece& piece : pieces_) {
            GpuVertex corners[4];
            axisQuad(quad.x + piece.part.x - quad.source.x, quad.y + piece.part.y - quad.source.y, piece.part.width,
                     piece.part.height, packed, piece.u0, piece.v0, piece.u1, piece.v1, corners);
            // The tile's origin is taken off to get pixels within the second tile; dividing by the
            // size of its texture below turns them into texture coordinates.
            const float sx0 = quad.secondSource.x + (piece.part.x - quad.source.x) * scaleX - originX;
            const float sy0 = quad.secondSource.y + (piece.part.y - quad.source.y) * scaleY - originY;
            const float sx1 = sx0 + piece.part.width * scaleX, sy1 = sy0 + piece.part.height * scaleY;
            for (int c = 0; c < 4; ++c) {
                corners[c].u2 = ((c >> 1) ? sx1 : sx0) / secondTile.width;
                corners[c].v2 = ((c & 1) ? sy1 : sy0) / secondTile.height;
            }
            pushQuad(perTile_[static_cast<std::size_t>(piece.tile)], corners);
        }
    }
    sendQuads(*set, secondTexture);
}

void GLInterface::DrawTriangles(Image& image, const Color& color, const TriVertex* vertices, int vertexCount,
                                const DrawState& state, float x, float y)
{
    if (!deviceReady_ || !onOwnerThread() || !vertices || vertexCount < 3)
        return;
    const FRect whole(0, 0, static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight()));
    const TextureSet* set = texturesFor(image, whole);
    if (!set)
        return;
    // The whole mesh is drawn with one texture, that of the first tile.
    auto* texture = dynamic_cast<GLTexture*>(set->tiles.front().texture.get());
    if (!texture)
        return;
    prepare(currentTarget_);
    applyState(state, 1, &image);
    applyScissor(nullptr);
    const std::uint32_t packed = vertexColor(color, EffectiveDrawMode(state, &image));
    const TextureTile& tile = set->tiles.front();
    std::vector<GpuVertex>& list = meshVertices_;
    // The buffer is a member so that its memory is kept between calls. Every vertex is set anew
    // below, so nothing is carried over from the last mesh.
    list.resize(static_cast<std::size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        GpuVertex& v = list[static_cast<std::size_t>(i)];
        v = GpuVertex();
        v.x = vertices[i].x + x - 0.5f;
        v.y = vertices[i].y + y - 0.5f;
        v.color = packed;
        // The mesh gives u and v as fractions of the image; the device wants fractions of the
        // texture. In an image 300 wide held by a texture 512 wide, u = 0.5 becomes 150 / 512 =
        // 0.29.
        v.u = (vertices[i].u * whole.width - set->region.x) / tile.width;
        v.v = (vertices[i].v * whole.height - set->region.y) / tile.height;
    }
    // Vertices that do not complete a triangle are left out: of 8 vertices 6 are drawn.
    gpu_->Draw(GpuPrimitive::Triangles, list.data(), vertexCount - vertexCount % 3, nullptr, 0, texture->texture_, 0,
               false);
    ++drawCalls_;
    ReportError("");
}

// The grid between the four transformed corners (Tessellation), drawn as
// one indexed triangle list from the first texture tile.
void GLInterface::DrawImageTessellated(Image& image, const Matrix16& matrix, const FRect& source, int rows,
                                       int columns, const FRect* clip, const Color& color, const DrawState& state,
                                       float x, float y)
{
    if (!deviceReady_ || !onOwnerThread() || rows <= 0 || columns <= 0)
        return;
    const TextureSet* set = texturesFor(image, source);
    if (!set)
        return;
    const TextureTile& tile = set->tiles.front();
    auto* texture = dynamic_cast<GLTexture*>(tile.texture.get());
    if (!texture)
        return;
    // The source's corner relative to the uploaded region, from which the texture coordinates of
    // the grid's outer edges are worked out. The inner points are placed between them by
    // TessellateImage.
    const float left = source.x - set->region.x, top = source.y - set->region.y;
    const TessellatedMesh mesh = TessellateImage(matrix, source, rows, columns, x, y, left / tile.width,
                                                 top / tile.height, (left + source.width) / tile.width,
                                                 (top + source.height) / tile.height);
    // No triangles to draw, so the device state is left untouched.
    if (mesh.indices.empty())
        return;
    prepare(currentTarget_);
    applyState(state, 1, &image);
    applyScissor(clip);
    const std::uint32_t packed = vertexColor(color, EffectiveDrawMode(state, &image));
    meshVertices_.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const TessellatedVertex& from = mesh.vertices[i];
        GpuVertex& v = meshVertices_[i];
        v = GpuVertex();
        v.x = from.x;
        v.y = from.y;
        v.z = from.z;
        v.color = packed;
        v.u = from.u;
        v.v = from.v;
    }
    gpu_->Draw(GpuPrimitive::Triangles, meshVertices_.data(), static_cast<int>(meshVertices_.size()),
               mesh.indices.data(), static_cast<int>(mesh.indices.size()), texture->texture_, 0, false);
    ++drawCalls_;
    ReportError("");
}

void GLInterface::FillRect(const Rect& rect, const Color& color, const DrawState& state)
{
    if (!deviceReady_ || !onOwnerThread() || rect.IsEmpty())
        return;
    prepare(currentTarget_);
    applyState(state, 0, nullptr);
    applyScissor(nullptr);
    GpuVertex quad[4];
    // There is no texture, so the coordinates are 0. The corner order of axisQuad serves a strip
    // directly: its two triangles are 0 1 2 and 2 1 3.
    axisQuad(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
             static_cast<float>(rect.height), vertexColor(color, state.drawMode), 0, 0, 0, 0, quad);
    gpu_->Draw(GpuPrimitive::TriangleStrip, quad, 4, nullptr, 0, 0, 0, false);
    ++drawCalls_;
    ReportError("");
}

void GLInterface::FillPolygon(const FPoint* points, int pointCount, const FRect* clip, const Color& color,
                              const DrawState& state)
{
    if (!deviceReady_ || !onOwnerThread() || !points || pointCount < 3)
        return;
    prepare(currentTarget_);
    applyState(state, 0, nullptr);
    applyScissor(clip);
    const std::uint32_t packed = vertexColor(color, state.drawMode);
    std::vector<GpuVertex> fan;
    // Triangles fanned out from the first point: five points give 0 1 2, 0 2 3 and 0 3 4. That
    // fills a convex outline exactly, so the points should form one and be in order around it.
    for (int i = 1; i + 1 < pointCount; ++i)
        for (int k : {0, i, i + 1}) {
            GpuVertex v;
            v.x = points[k].x - 0.5f;
            v.y = points[k].y - 0.5f;
            v.color = packed;
            fan.push_back(v);
        }
    gpu_->Draw(GpuPrimitive::Triangles, fan.data(), static_cast<int>(fan.size()), nullptr, 0, 0, 0, false);
    ++drawCalls_;
    ReportError("");
}

void GLInterface::DrawLines(const FPoint* points, int pointCount, const FRect* clip, const Color& color,
                            const DrawState& state, bool smooth)
{
    if (!deviceReady_ || !onOwnerThread() || !points || pointCount < 2)
        return;
    prepare(currentTarget_);
    applyState(state, 0, nullptr);
    applyScissor(clip);
    const std::uint32_t packed = vertexColor(color, state.drawMode);
    // An open strip of pointCount - 1 segments; a closed outline has to repeat its first point at
    // the end.
    std::vector<GpuVertex> strip(static_cast<std::size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i) {
        // Line pixels are sampled at their centres: the half-pixel shift of
        // quads would put a line between two rows.
        strip[static_cast<std::size_t>(i)].x = points[i].x;
        strip[static_cast<std::size_t>(i)].y = points[i].y;
        strip[static_cast<std::size_t>(i)].color = packed;
    }
    gpu_->Draw(GpuPrimitive::LineStrip, strip.data(), pointCount, nullptr, 0, 0, 0, smooth);
    ++drawCalls_;
    ReportError("");
}

void GLInterface::ClearRect(const Rect& rect)
{
    if (!deviceReady_ || !onOwnerThread() || rect.IsEmpty())
        return;
    // The clear works on whatever target is bound, so the current one is made sure of first.
    prepare(currentTarget_);
    gpu_->Clear(rect.x, rect.y, rect.width, rect.height);
    ReportError("");
}

// ---------------------------------------------------------------- presentation

void GLInterface::drawDrawBufferToScreen()
{
    ImageSurface* source = drawBuffer_.get();
    const FRect whole(0, 0, static_cast<float>(drawArea_.width), static_cast<float>(drawArea_.height));
    // Fetched before the screen becomes the target, since this may copy the draw buffer into its
    // textures. If it fails, the target has not been changed yet.
    const TextureSet* set = texturesFor(*source, whole);
    if (!set)
        return;
    // The work BeginTarget does for images, done by hand: the window is target 0 and has no
    // ImageSurface. The target size is the window's from here on, which applyScissor compares
    // clips with.
    targetIsScreen_ = true;
    currentTarget_ = nullptr;
    targetId_ = 0;
    targetWidth_ = windowWidth_;
    targetHeight_ = windowHeight_;
    gpu_->BindTarget(0, windowWidth_, windowHeight_);
    setPixelProjection(windowWidth_, windowHeight_, windowWidth_, windowHeight_);
    DrawState none;
    // The finished picture replaces what is on the screen, without blending by its alpha.
    none.drawMode = DrawMode::None;
    applyState(none, 1, source);
    applyScissor(nullptr);
    // Needed when bars remain beside the picture; otherwise the picture covers every pixel of the
    // window.
    if (needsClear_)
        gpu_->Clear(0, 0, windowWidth_, windowHeight_);
    // Window pixels per draw buffer pixel. 800 x 600 shown at 1440 x 1080 gives 1.8, so with a
    // left bar of 240 a piece starting at x = 256 lands at 240 + 460.8 = 700.8.
    const float scaleX = static_cast<float>(presentRect_.width) / drawArea_.width;
    const float scaleY = static_cast<float>(presentRect_.height) / drawArea_.height;
    tilePieces(*set, whole, pieces_);
    clearTileLists(set->tiles.size());
    for (const Piece& piece : pieces_) {
        GpuVertex quad[4];
        axisQuad(presentRect_.x + piece.part.x * scaleX, presentRect_.y + piece.part.y * scaleY,
                 piece.part.width * scaleX, piece.part.height * scaleY, 0xFFFFFFFF, piece.u0, piece.v0, piece.u1,
                 piece.v1, quad);
        pushQuad(perTile_[static_cast<std::size_t>(piece.tile)], quad);
    }
    sendQuads(*set, 0);
}

// Has to run between drawDrawBufferToScreen and the return to the earlier target: DrawImage draws
// to the current target, and that must be the screen, or the cursor would stay in the game's
// picture.
void GLInterface::drawCursor()
{
    if (!softwareCursor_ || !cursorImage_)
        return;
    DrawState normal;
    const FRect whole(0, 0, static_cast<float>(cursorImage_->GetWidth()), static_cast<float>(cursorImage_->GetHeight()));
    // The cursor position is in window pixels; the hot spot is the centre.
    DrawImage(*cursorImage_, cursorX_ - whole.width / 2, cursorY_ - whole.height / 2, whole, Color::White(), normal);
}

bool GLInterface::Present()
{
    std::lock_guard lock(GetDeviceLock());
    // ComposeScreen recognises this member by its address and then skips reading the pixels back,
    // which would make the processor wait for the GPU on each frame.
    if (!ComposeScreen(pixelsOfNoInterest_))
        return false;
    gpu_->Present();
    ReportError("");
    return true;
}

// Builds the frame as the player would see it, bars and software cursor included, but does not
// show it. Present adds that last step.
bool GLInterface::ComposeScreen(std::vector<std::uint32_t>& screenPixels)
{
    std::lock_guard lock(GetDeviceLock());
    if (!deviceReady_ || !drawBuffer_ || !onOwnerThread())
        return false;
    // Remembered first, because drawDrawBufferToScreen clears currentTarget_. With no current
    // target, for instance after ForgetImage, drawing goes on in the draw buffer.
    ImageSurface* previousTarget = currentTarget_ ? currentTarget_ : drawBuffer_.get();
    drawDrawBufferToScreen();
    drawCursor();
    if (&screenPixels != &pixelsOfNoInterest_) {
        screenPixels.resize(static_cast<std::size_t>(windowWidth_) * windowHeight_);
        // Read while the screen is still bound and after the cursor is drawn.
        gpu_->ReadPixels(0, 0, windowWidth_, windowHeight_, screenPixels.data());
    }
    flushDeferredReleases();
    // Drawing continues in the draw buffer.
    BeginTarget(*previousTarget);
    return true;
}

// Gives a copy that lives in ordinary memory and belongs to the caller; null when there is no draw
// buffer, or its pixels cannot be read on this thread.
std::unique_ptr<ImageSurface> GLInterface::CopyDrawBuffer()
{
    std::lock_guard lock(GetDeviceLock());
    if (!drawBuffer_ || !drawBuffer_->GetRenderSurface())
        return nullptr;
    // The draw buffer lives only on the device: its pixels are read back here.
    std::vector<std::uint32_t> pixels;
    const int width = drawBuffer_->GetBitsWidth(), height = drawBuffer_->GetBitsHeight();
    if (!ReadSurface(*drawBuffer_->GetRenderSurface(), pixels, width, height))
        return nullptr;
    auto copy = std::make_unique<ImageSurface>();
    copy->name = "DrawBufferCopy";
    // The buffer holds premultiplied pixels: copied as they are, and marked so.
    copy->SetPixels(false, pixels.data(), width, height);
    copy->premultiplied = true;
    return copy;
}

void GLInterface::SetCursorHotSpot(const std::string& imageName, int x, int y)
{
    hotSpots_[imageName] = {x, y};
}

// Returns whether this layer draws the cursor itself; false leaves it to the window, and null as
// the image also gives false. The image is not owned: ForgetImage clears the pointer.
bool GLInterface::SetCursorImage(Image* image)
{
    if (image == cursorImage_)
        return softwareCursor_;
    cursorImage_ = image;
    // Images with a configured hot spot are shown by the window as system
    // cursors; any other is drawn here over each presented frame.
    softwareCursor_ = image && hotSpots_.find(image->name) == hotSpots_.end();
    // Shows the new cursor at once instead of with the next frame the game presents.
    if (softwareCursor_)
        Present();
    return softwareCursor_;
}

// Zero or a negative side lifts the cap. Without a device the value is merely kept, and Init
// applies it.
void GLInterface::CapTextureSize(int maxSide)
{
    std::lock_guard lock(GetDeviceLock());
    textureCap_ = std::max(maxSide, 0);
    if (!gpu_)
        return;
    GpuLimits gpuLimits = gpu_->Limits();
    limits_.maxWidth = textureCap_ ? std::min(gpuLimits.maxTextureWidth, textureCap_) : gpuLimits.maxTextureWidth;
    limits_.maxHeight = textureCap_ ? std::min(gpuLimits.maxTextureHeight, textureCap_) : gpuLimits.maxTextureHeight;
}

// Must be called before the image goes away, since both members are plain pointers and would be
// used by the next draw or frame. The image is compared by address and not touched, so this works
// during its destruction too.
void GLInterface::ForgetImage(ImageSurface* image)
{
    if (currentTarget_ == image) {
        currentTarget_ = nullptr;
        targetId_ = 0;
    }
    if (cursorImage_ == image) {
        cursorImage_ = nullptr;
        softwareCursor_ = false;
    }
}

// Registered shaders are unloaded by ReleaseAll. The set holds plain pointers, so a shader has to
// unregister before it is destroyed; registering twice has no further effect.
void GLInterface::RegisterShader(Shader* shader)
{
    std::lock_guard lock(GetDeviceLock());
    shaders_.insert(shader);
}

void GLInterface::UnregisterShader(Shader* shader)
{
    std::lock_guard lock(GetDeviceLock());
    shaders_.erase(shader);
    // The cache compares shaders by address, and a new shader may be created at the address of
    // this one. Dropping the cache keeps applyState from taking it for the shader already applied.
    if (cachedShader_ == shader)
        stateCached_ = false;
}

}  // namespace tilvora
