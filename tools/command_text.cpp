// tilvora-tool text: draws a text with a font of a font catalogue through
// the real device layer (an offscreen OpenGL context) and writes the picture,
// so that a font descriptor can be checked before it goes into the game.
// The background is a middle grey, on which both the light fonts (with
// dark shadows) and the dark ones (with light highlights) show.
#include "ToolCommands.h"

#include "files/FatalMessage.h"
#include "files/PakInterface.h"
#include "platform/GpuDevice.h"
#include "platform/TextEncoding.h"
#include "render/Font.h"
#include "render/Fonts.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/ImageFile.h"
#include "render/ImageFont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tilvora::tool {

namespace {

// The margin in pixels on each side of the text. The limit below it holds for WIDTH and for both
// sides of the picture.
constexpr int kMargin = 8;
constexpr int kLargest = 4096;

// "\n" in the argument stands for a line break.
std::string unescape(const std::string& text)
{
    std::string out;
    // Only a backslash followed by n is replaced. The length test comes before the look ahead, so
    // a backslash at the very end is copied as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The folder above the catalogue's folder holds "fonts/".
std::string dataFolderOf(const std::string& catalogue)
{
    // Made absolute first, because a bare "fonts.xml" has no parent folder to climb to.
    // /w/data/properties/fonts.xml gives /w/data.
    const std::filesystem::path above =
        std::filesystem::absolute(std::filesystem::path(catalogue)).parent_path().parent_path();
    return above.string();
}

int runText(const std::vector<std::string>& args)
{
    // Unlike the puzzles command, there is no subcommand: args[0] is already the catalogue.
    if (args.size() != 4 && args.size() != 5) {
        std::fprintf(stderr, "usage: tilvora-tool text FONTS_XML FONT_NAME \"TEXT\" OUT.png [WIDTH]\n");
        return 2;
    }
    const std::string& catalogue = args[0];
    const std::string& fontName = args[1];
    // The command line is UTF-8; the fonts draw the 8-bit text it maps to.
    const std::string text = TextFromUtf8(unescape(args[2]));
    const std::string& out = args[3];
    int wrapWidth = 0;
    if (args.size() == 5) {
        // atoi gives 0 for text that is not a number, so the range test refuses that too.
        wrapWidth = std::atoi(args[4].c_str());
        if (wrapWidth <= 0 || wrapWidth > kLargest) {
            std::fprintf(stderr, "tilvora-tool text: WIDTH must be 1 to %d\n", kLargest);
            return 2;
        }
    }

    // Fatal messages are printed and counted, so that loading can go on and report several. The
    // count decides the exit status at the end.
    int problems = 0;
    SetFatalMessageHandler([&problems](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        ++problems;
    });

    // 64 by 64 is enough for the context because the text is drawn into a surface of its own,
    // sized below.
    GLInterface layer(64, 64);
    auto gpu = CreateOffscreenGpuDevice(64, 64);
    if (!gpu) {
        std::fprintf(stderr, "tilvora-tool text: no OpenGL 3.3 context (is there a display?)\n");
        return 1;
    }
    DisplayInfo display{64, 64, 64, 64, 60};
    if (layer.Init(std::move(gpu), display, true, false) != GLInterface::RESULT_OK) {
        std::fprintf(stderr, "tilvora-tool text: the device layer did not start: %s\n",
                     layer.GetLastError().c_str());
        return 1;
    }

    int status = 0;
    {
        // The block ends the life of the fonts and the picture while the device layer, declared
        // before it, still exists.
        Fonts fonts;
        // The folder has to be set before LoadFile, which is where the catalogue's fonts are read.
        fonts.fontsFolder = dataFolderOf(catalogue) + "/fonts/";
        fonts.LoadFile(catalogue);
        Font* font = GetFont(fontName);
        if (!font) {
            std::fprintf(stderr, "tilvora-tool text: no font named '%s' in %s\n", fontName.c_str(),
                         catalogue.c_str());
            status = 1;
        } else {
            Graphics measure;
            measure.SetFont(font);
            int widest = 0;
            // Without WIDTH the text gets the largest block that fits with its margins, 4096 - 16
            // = 4080, and the picture then shrinks to the widest line: 200 pixels of text make it
            // 216 wide.
            const int blockWidth = wrapWidth > 0 ? wrapWidth : kLargest - 2 * kMargin;
            const int blockHeight = measure.GetWordWrappedHeight(blockWidth, text, -1, &widest);
            const int width = std::clamp((wrapWidth > 0 ? wrapWidth : widest) + 2 * kMargin, 1, kLargest);
            const int height = std::clamp(blockHeight + 2 * kMargin, 1, kLargest);

            ImageSurface picture(true);
            picture.Resize(width, height);
            {
                Graphics g(&picture);
                g.SetDrawMode(DrawMode::None);
                g.SetColor(Color(150, 156, 164, 255));
                g.FillRect(0, 0, width, height);
                g.SetDrawMode(DrawMode::Normal);
                g.SetColor(Color::White());
                g.SetFont(font);
                // The same block width as in the measurement, so the lines break where they did
                // when the height was worked out.
                g.WriteWordWrapped(Rect(kMargin, kMargin, blockWidth, 0), text);
            }
            std::vector<std::uint32_t> pixels;
            // The steps run in order and the first failure stops the rest, so no file is written
            // from pixels that could not be read.
            if (!picture.GetRenderSurface() ||
                !layer.ReadSurface(*picture.GetRenderSurface(), pixels, width, height) ||
                !WritePngFile(out, pixels.data(), width, height)) {
                std::fprintf(stderr, "tilvora-tool text: cannot write '%s'\n", out.c_str());
                status = 1;
            } else {
                // A question mark that the argument did not contain must come from the conversion
                // to 8-bit text. If the user typed one, the two cannot be told apart and the note
                // is left out.
                if (text.find('?') != std::string::npos && unescape(args[2]).find('?') == std::string::npos)
                    std::fprintf(stderr, "tilvora-tool text: characters beyond U+00FF are drawn as '?'\n");
                std::printf("%s: %dx%d, font height %g, ascent %g, line spacing %g\n", out.c_str(), width, height,
                            font->GetHeight(), font->GetAscent(), font->GetLineSpacing());
            }
        }
        // Fonts and their images are released here, on success and on an unknown font name alike,
        // while the layer is still there.
        DestroyFonts();
        ReleaseFontImages();
    }
    SetFatalMessageHandler(nullptr);
    // A picture may have been written although a fatal message came up; the command then still
    // returns 1.
    return status != 0 ? status : (problems > 0 ? 1 : 0);
}

CommandRegistration registration({"text", "text FONTS_XML FONT_NAME \"TEXT\" OUT.png [WIDTH]", runText});

}  // namespace

}  // namespace tilvora::tool
