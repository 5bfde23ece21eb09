// The base (never ready) device, the installed device and the image registry.
#include "render/RenderDevice.h"

#include "render/Image.h"

#include <atomic>
#include <mutex>
#include <set>

namespace tilvora {

// Keeps the current drawing device and the set of live image surfaces. The base device does
// nothing and answers false or null, so callers of GetRenderDevice always have an object to call,
// even before SetRenderDevice or after it is given null. Images enter and leave the set through
// the register functions, and ForEachRegisteredImage walks it. One lock guards the set, while the
// device pointer is atomic and needs no lock.
RenderDevice::~RenderDevice() = default;
void RenderDevice::ReportError(const std::string&) {}
std::unique_ptr<DeviceTexture> RenderDevice::CreateTexture(int, int, PixelFormat, bool) { return nullptr; }
bool RenderDevice::UploadTexture(DeviceTexture&, const void*, int, int, PixelFormat) { return false; }
bool RenderDevice::ReadTexture(DeviceTexture&, std::vector<std::uint8_t>&, int, int, PixelFormat) { return false; }
bool RenderDevice::CopySurfaceToTexture(DeviceSurface&, const Rect&, DeviceTexture&) { return false; }
std::unique_ptr<DeviceSurface> RenderDevice::CreateRenderSurface(int, int, PixelFormat) { return nullptr; }
std::unique_ptr<DeviceSurface> RenderDevice::GetTextureSurface(DeviceTexture&) { return nullptr; }
bool RenderDevice::UploadSurface(DeviceSurface&, const std::uint32_t*, int, int) { return false; }
bool RenderDevice::ClearSurface(DeviceSurface&) { return false; }
bool RenderDevice::ReadSurface(DeviceSurface&, std::vector<std::uint32_t>&, int, int) { return false; }
void RenderDevice::BeginTarget(ImageSurface&) {}
void RenderDevice::DrawImage(Image&, float, float, const FRect&, const Color&, const DrawState&) {}
void RenderDevice::DrawImageTransformed(Image&, float, float, const Matrix16&, const FRect&, const FRect*,
                                        const Color&, const DrawState&) {}
void RenderDevice::DrawImage2(Image&, float, float, const FRect&, Image&, const FRect&, const FRect*,
                              const Color&, const DrawState&) {}
void RenderDevice::DrawImageBatch(Image&, const std::vector<BatchQuad>&, const DrawState&) {}
void RenderDevice::DrawImageBatch2(Image&, Image&, const std::vector<BatchQuad2>&, const DrawState&) {}
void RenderDevice::DrawTriangles(Image&, const Color&, const TriVertex*, int, const DrawState&, float, float) {}
void RenderDevice::DrawImageTessellated(Image&, const Matrix16&, const FRect&, int, int, const FRect*,
                                        const Color&, const DrawState&, float, float) {}
void RenderDevice::FillRect(const Rect&, const Color&, const DrawState&) {}
void RenderDevice::FillPolygon(const FPoint*, int, const FRect*, const Color&, const DrawState&) {}
void RenderDevice::DrawLines(const FPoint*, int, const FRect*, const Color&, const DrawState&, bool) {}
void RenderDevice::ClearRect(const Rect&) {}
void RenderDevice::ForgetImage(ImageSurface*) {}

namespace {

// The base device, the registry and its lock outlive every image, so they
// are never destroyed.
RenderDevice& baseDevice()
{
    static RenderDevice* device = new RenderDevice;
    return *device;
}

// Null while no device is installed. The pointer is not owned: nothing here deletes a device.
std::atomic<RenderDevice*> installedDevice{nullptr};

// This mutex is not recursive, so code that holds it must not call a function that takes it again.
std::mutex& registryLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Ordered by address, not by time of registration. Access it only with registryLock held.
std::set<ImageSurface*>& registry()
{
    static std::set<ImageSurface*>* images = new std::set<ImageSurface*>;
    return *images;
}

}  // namespace

// The reference is not protected against a later SetRenderDevice, so whoever installs a device
// must keep it alive until no caller still uses it.
RenderDevice& GetRenderDevice()
{
    RenderDevice* device = installedDevice.load();
    return device ? *device : baseDevice();
}

// Null brings back the base device. The previous device is neither told nor destroyed.
void SetRenderDevice(RenderDevice* device)
{
    installedDevice.store(device);
}

// Registering the same surface twice keeps one entry, so a single unregister removes it.
void RegisterImageSurface(ImageSurface* image)
{
    std::lock_guard lock(registryLock());
    registry().insert(image);
}

// The surface leaves the set first, so no later walk can visit it, and then the device installed
// at this moment is told to drop it.
void UnregisterImageSurface(ImageSurface* image)
{
    {
        // The inner block releases the lock before ForgetImage runs, so a device that uses the
        // registry from there does not deadlock.
        std::lock_guard lock(registryLock());
        registry().erase(image);
    }
    GetRenderDevice().ForgetImage(image);
}

void ForEachRegisteredImage(const std::function<void(ImageSurface&)>& visit)
{
    // Held for the whole walk, so another thread that unregisters an image waits until the walk
    // ends. The visitor itself must not register or unregister images, nor start another walk.
    std::lock_guard lock(registryLock());
    for (ImageSurface* image : registry())
        visit(*image);
}

}  // namespace tilvora
