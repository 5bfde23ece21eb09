// The mouse cursors of the SDL window: system cursors for the standard
// kinds, the two built-in hand cursors, colour cursors made from images.
#pragma once

#include <cstdint>
#include <memory>

namespace tilvora {

class SDLCursors {
public:
    SDLCursors();
    ~SDLCursors();
    SDLCursors(const SDLCursors&) = delete;
    SDLCursors& operator=(const SDLCursors&) = delete;

    // Kinds 0-12 (CursorKind); 11 hides the cursor.
    void ShowKind(int kind);
    // width x height straight-alpha ARGB words; false when SDL refuses it.
    bool ShowImage(const std::uint32_t* pixels, int width, int height, int hotX, int hotY);
    void Hide();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tilvora
