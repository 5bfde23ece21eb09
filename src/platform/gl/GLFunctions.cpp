// Loading the OpenGL entry points through SDL.
#include "platform/gl/GLFunctions.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#endif

namespace tilvora::gl {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The leak checker of the address-sanitizer build looks at the heap when the
// process ends, after the video subsystem has unloaded the OpenGL driver and
// its EGL or GLX layer. Blocks they still owned then look leaked, allocated
// from an unknown module, and no suppression can name them. Kept loaded,
// their own data still reaches those blocks.
void KeepOpenGLDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "_mesa.so")))
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

}  // namespace

void RequestContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool Functions::Load()
{
#define TILVORA_GL_LOAD(type, name)                                              \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));            \
    if (!name)                                                                   \
        return false;
    TILVORA_GL_FUNCTIONS(TILVORA_GL_LOAD)
#undef TILVORA_GL_LOAD
#if defined(__SANITIZE_ADDRESS__)
    KeepOpenGLDriverLoaded();
#endif
    // Loaders hand out stubs for anything; the version says what is real.
    GLint major = 0, minor = 0;
    GetIntegerv(GL_MAJOR_VERSION, &major);
    GetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 3 || (major == 3 && minor >= 3);
}

}  // namespace tilvora::gl
