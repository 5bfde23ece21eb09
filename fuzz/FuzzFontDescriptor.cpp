// Feeds arbitrary bytes to the font descriptor reader, then measures and
// draws with whatever font came out, at a few point sizes and scales.
#include "files/FatalMessage.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFont.h"

#include <cstddef>
#include <cstdint>

namespace {

// Layer images are a fixed 64 x 64 sheet without pixels.
class SheetImage : public tilvora::Image {
public:
    SheetImage()
    {
        width = bitsWidth = 64;
        height = bitsHeight = 64;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SheetImage sheet;
    static bool ready = (tilvora::SetFatalMessageHandler([](const std::string&) {}),
                         tilvora::SetFontImageLoader([](const std::string&, int) -> tilvora::Image* { return &sheet; }),
                         true);
    (void)ready;
    auto font = tilvora::ImageFont::FromBuffer(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    const std::string text = "AVa b\xE9\x01;'\"(";
    tilvora::Graphics graphics;
    for (float pointSize : {font->GetDefaultPointSize(), 7.0f, 24.0f}) {
        font->SetPointSize(pointSize);
        (void)font->StringWidth(text);
        (void)font->GetLineSpacing();
        int width = 0;
        std::vector<tilvora::Rect> rects;
        font->DrawStringEx(graphics, 3, 20, text, tilvora::Color::White(), graphics.GetClipRect(), &rects, &width);
    }
    font->SetScale(1.5);
    font->AddTag("bold");
    (void)font->StringWidth(text);
    (void)font->GetDefine("x");
    return 0;
}
