// tilvora-tool image: loads an image file the way the game does (alpha
// image included) and writes its straight pixels as PNG, or describes it.
#include "ToolCommands.h"

#include "files/PakInterface.h"
#include "render/ImageFile.h"

#include <algorithm>
#include <cstdio>

namespace tilvora::tool {

namespace {

std::unique_ptr<ImageData> loadOrComplain(const std::string& path)
{
    std::unique_ptr<ImageData> image = LoadImage(path, true);
    if (!image)
        std::fprintf(stderr, "tilvora-tool image: cannot load '%s'\n", path.c_str());
    return image;
}

// "WIDTHxHEIGHT opaque", or "WIDTHxHEIGHT alpha" when any pixel is not opaque.
int printInfo(const std::string& path)
{
    std::unique_ptr<ImageData> image = loadOrComplain(path);
    if (!image)
        return 1;
    bool isOpaque = std::all_of(image->pixels.begin(), image->pixels.end(),
                                [](std::uint32_t pixel) { return (pixel >> 24) == 0xFF; });
    std::printf("%dx%d %s\n", image->width, image->height, isOpaque ? "opaque" : "alpha");
    return 0;
}

int convertToPng(const std::string& in, const std::string& out)
{
    std::unique_ptr<ImageData> image = loadOrComplain(in);
    if (!image)
        return 1;
    if (!WritePngFile(out, *image)) {
        std::fprintf(stderr, "tilvora-tool image: cannot write '%s'\n", out.c_str());
        return 1;
    }
    return 0;
}

int runImage(const std::vector<std::string>& args)
{
    PakInterface pak;
    (void)pak.AddPack("main.pak");  // loose files work without a pack
    if (args.size() == 2 && args[0] == "--info")
        return printInfo(args[1]);
    if (args.size() == 2)
        return convertToPng(args[0], args[1]);
    std::fprintf(stderr, "usage: tilvora-tool image IN OUT.png | tilvora-tool image --info IN\n");
    return 2;
}

CommandRegistration registration({"image", "image IN OUT.png | image --info IN", runImage});

}  // namespace

}  // namespace tilvora::tool
