// Loading an image file into a new image surface.
#include "render/Image.h"
#include "render/ImageFile.h"

namespace tilvora {

// Loads a file and any separate alpha image into pixels, builds a named surface from them and has
// it remember its file source; a null result is passed on to the caller.
std::unique_ptr<ImageSurface> CreateImageFromFile(const std::string& path, const std::string& name,
                                                  bool premultiply, int columns, int rows, int flags,
                                                  const std::vector<AtlasPieceRecord>& pieces)
{
    std::unique_ptr<ImageSurface> image =
        CreateImageFromData(LoadImage(path, true), path, name, premultiply, columns, rows, flags, pieces);
    if (image)
        image->RememberFileSource();
    return image;
}

}  // namespace tilvora
