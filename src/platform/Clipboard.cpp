// Clipboard text through SDL, converted between UTF-8 and the 8-bit text.
#include "platform/Clipboard.h"

#include "platform/TextEncoding.h"

#include <SDL.h>

namespace tilvora {

namespace {

// Routes clipboard text to SDL once its video subsystem is initialised, and otherwise to one
// static string that both functions share.
std::string& processClipboard()
{
    static std::string text;
    return text;
}

}  // namespace

std::string GetClipboardText()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return processClipboard();
    char* native = SDL_GetClipboardText();
    if (!native)
        return {};
    // The text is converted before SDL_free releases the buffer it is read from.
    std::string text = TextFromUtf8(native, '\0');
    SDL_free(native);
    return text;
}

void SetClipboardText(const std::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        processClipboard() = text;
        return;
    }
    SDL_SetClipboardText(Utf8FromText(text).c_str());
}

}  // namespace tilvora
