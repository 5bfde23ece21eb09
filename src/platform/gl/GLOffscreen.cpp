// A GPU device on a hidden window of its own, for tests and tools.
#include "platform/GpuDevice.h"
#include "platform/gl/GLGpuDevice.h"

#include <SDL.h>

#include <cstdlib>

namespace tilvora {

namespace {

// The hidden window and its context, released after the device's own
// objects (base classes are destroyed in reverse order).
struct OffscreenWindow {
    SDL_Window* window;
    SDL_GLContext context;
    ~OffscreenWindow()
    {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }
};

class OffscreenGLGpuDevice : private OffscreenWindow, public GLGpuDevice {
public:
    OffscreenGLGpuDevice(const gl::Functions& functions, SDL_Window* window, SDL_GLContext context)
        : OffscreenWindow{window, context}, GLGpuDevice(functions, [window]() { SDL_GL_SwapWindow(window); })
    {
    }
};

}  // namespace

std::unique_ptr<GpuDevice> CreateOffscreenGpuDevice(int width, int height)
{
    // Without an X display, SDL's offscreen driver gives a context on EGL.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    gl::RequestContextAttributes();
    SDL_Window* window = SDL_CreateWindow("tilvora offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    gl::Functions functions;
    if (!functions.Load()) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    auto device = std::make_unique<OffscreenGLGpuDevice>(functions, window, context);
    if (!device->IsValid())
        return nullptr;
    return device;
}

}  // namespace tilvora
