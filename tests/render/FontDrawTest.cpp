// Text on the real device layer: an image font's glyphs (plain and
// pre-scaled) and a system font's glyphs land on the expected pixels, and
// a string costs one batched draw.
#include "files/FatalMessage.h"
#include "render/GLInterface.h"
#include "render/GLTestSupport.h"
#include "render/Graphics.h"
#include "render/ImageFont.h"
#include "render/RenderTestSupport.h"
#include "render/SysFont.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tilvora;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGrey = 0xFF808080;

class FontDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFatalMessageHandler([this](const std::string& message) { messages.push_back(message); });
        layer = std::make_unique<GLInterface>(256, 128);
        ASSERT_TRUE(test::StartOffscreen(*layer, 256, 128));
        buffer = layer->GetDrawBuffer();

        // Glyph sheet: A a white 4 x 6 block, B a red one, two clear columns between.
        std::vector<std::uint32_t> pixels(16 * 8, 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) {
                pixels[static_cast<std::size_t>(y) * 16 + x] = kWhite;
                pixels[static_cast<std::size_t>(y) * 16 + 6 + x] = kRed;
            }
        sheet = std::make_unique<ImageSurface>();
        sheet->SetPixels(false, pixels.data(), 16, 8);
        SetFontImageLoader([this](const std::string&, int) -> Image* { return sheet.get(); });
    }

    void TearDown() override
    {
        SetFontImageLoader(nullptr);
        SetFatalMessageHandler(nullptr);
        sheet.reset();
        SetRenderDevice(nullptr);
        layer.reset();
    }

    void clear(std::uint32_t color)
    {
        Graphics g(buffer);
        g.ClearRect(0, 0, 256, 128);
        if (color == 0)
            return;
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color(color));
        g.FillRect(0, 0, 256, 128);
    }

    std::vector<std::uint32_t> snapshot() { return test::ReadPixels(*layer, *buffer, 256, 128); }

    std::unique_ptr<ImageFont> blockFont(bool batch, bool scalable)
    {
        std::string text = "SetDefaultPointSize 12; CreateLayer L; LayerSetImage L 'sheet.png';"
                           "LayerSetAscent L 6; LayerSetHeight L 8;"
                           "LayerSetImageMap L ('A' 'B') ((0, 0, 4, 6) (6, 0, 4, 6));"
                           "LayerSetCharWidths L ('A' 'B') (5 5);";
        if (scalable)
            text += "LayerSetPointSize L 12;";
        auto font = ImageFont::FromBuffer(text, "fonts/blocks.txt", batch);
        EXPECT_TRUE(font->IsLoaded());
        return font;
    }

    std::unique_ptr<GLInterface> layer;
    ImageSurface* buffer = nullptr;
    std::unique_ptr<ImageSurface> sheet;
    std::vector<std::string> messages;
};

std::uint32_t at(const std::vector<std::uint32_t>& pixels, int x, int y)
{
    return pixels.at(static_cast<std::size_t>(y) * 256 + x);
}

TEST_F(FontDrawTest, imageFontGlyphsLandOnTheirPixelsInTheFontColour)
{
    auto font = blockFont(true, false);
    clear(0);
    layer->TakeDrawCallCount();
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(font.get());
        g.DrawString("AB", 10, 20);
    }
    EXPECT_EQ(layer->TakeDrawCallCount(), 1);
    auto pixels = snapshot();
    // A covers x 10-13, y 14-19 (top = baseline - ascent); B starts at 15.
    EXPECT_EQ(at(pixels, 10, 14), kWhite);
    EXPECT_EQ(at(pixels, 13, 19), kWhite);
    EXPECT_EQ(at(pixels, 14, 19), 0u);
    EXPECT_EQ(at(pixels, 10, 13), 0u);
    EXPECT_EQ(at(pixels, 10, 20), 0u);
    EXPECT_EQ(at(pixels, 15, 14), kRed);
    EXPECT_EQ(at(pixels, 18, 19), kRed);
    EXPECT_EQ(at(pixels, 19, 19), 0u);

    // The font colour multiplies the caller's.
    font->SetColor(Color(0, 255, 0, 255));
    clear(0);
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(font.get());
        g.DrawString("AB", 10, 20);
    }
    pixels = snapshot();
    EXPECT_EQ(at(pixels, 11, 15), 0xFF00FF00u);
    EXPECT_EQ(at(pixels, 16, 15), 0xFF000000u);

    // A modulation of the Graphics applies once, not again for each glyph.
    font->SetColor(Color::White());
    for (bool batch : {true, false}) {
        auto fresh = blockFont(batch, false);
        clear(0);
        {
            Graphics g(buffer);
            g.SetColor(Color::White());
            g.ModulateColor(Color(255, 255, 255, 128));
            g.SetFont(fresh.get());
            g.DrawString("A", 10, 20);
        }
        EXPECT_EQ(at(snapshot(), 11, 15), 0x80808080u) << (batch ? "batched" : "unbatched");
    }
}

TEST_F(FontDrawTest, aScaledLayerDrawsFromItsPreRenderedRow)
{
    // Its pixels are opaque or transparent black: as good premultiplied.
    sheet->premultiplied = true;
    auto font = blockFont(false, true);
    // Prepared on a thread that cannot draw (as the loading thread does):
    // the row is drawn on the first use on the drawing thread.
    std::thread([&font] {
        font->SetPointSize(24);
        font->EnsurePrepared();
    }).join();
    ASSERT_EQ(font->GetActiveLayers().size(), 1u);
    EXPECT_TRUE(font->GetActiveLayers()[0].needsRender);
    clear(0);
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(font.get());
        g.DrawString("AB", 10, 20);
    }
    const ActiveFontLayer& active = font->GetActiveLayers().at(0);
    ASSERT_TRUE(active.ownsImage);
    EXPECT_FALSE(active.needsRender);
    EXPECT_EQ(active.image->GetWidth(), 16);
    EXPECT_EQ(active.image->GetHeight(), 12);
    auto pixels = snapshot();
    // A doubled: x 10-17, y 8-19; B from 20. Inside the glyphs the colours are exact.
    for (int y = 9; y <= 18; ++y)
        for (int x = 11; x <= 16; ++x) {
            ASSERT_EQ(at(pixels, x, y), kWhite) << x << "," << y;
            ASSERT_EQ(at(pixels, x + 10, y), kRed) << x + 10 << "," << y;
        }
    EXPECT_EQ(at(pixels, 10, 6), 0u);
    EXPECT_EQ(at(pixels, 18, 14), 0u);
    EXPECT_EQ(at(pixels, 12, 21), 0u);
    // At the glyphs' filtered edges coverage is partial: the row holds
    // premultiplied pixels and blends them once, so a white glyph stays
    // white at any coverage and a red one red.
    int partial = 0;
    for (int y = 4; y <= 24; ++y)
        for (int x = 6; x <= 34; ++x) {
            const std::uint32_t p = at(pixels, x, y);
            const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a == 0 || a == 255)
                continue;
            ++partial;
            EXPECT_EQ(r, a) << x << "," << y;
            if (x < 19)
                EXPECT_TRUE(gr == a && b == a) << std::hex << p << " at " << std::dec << x << "," << y;
            else
                EXPECT_TRUE(gr == 0 && b == 0) << std::hex << p << " at " << std::dec << x << "," << y;
        }
    EXPECT_GT(partial, 0);
}

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Box litBox(const std::vector<std::uint32_t>& pixels, std::uint32_t background)
{
    Box box;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            if (at(pixels, x, y) != background) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST_F(FontDrawTest, systemFontGlyphsSitOnTheBaselineBelowY)
{
    SysFont font("Arial", 12, false, false, false);
    ASSERT_NE(font.GetFontFile().find("Liberation"), std::string::npos) << font.GetFontFile();
    clear(0);
    layer->TakeDrawCallCount();
    {
        Graphics g(buffer);
        g.SetColor(Color(255, 0, 0, 255));
        g.SetFont(&font);
        // Even in a batching Graphics the text goes out at once, as one draw.
        g.SetBatching(true);
        g.DrawString("HIH", 20, 40);
        EXPECT_EQ(layer->TakeDrawCallCount(), 1);
        EXPECT_TRUE(g.IsBatching());
    }
    auto pixels = snapshot();
    const Box box = litBox(pixels, 0);
    // The text's top lies at y - ascent + 1, so the baseline is y + 1 and
    // the capitals' last row is y.
    EXPECT_EQ(box.bottom, 40);
    EXPECT_GE(box.top, 40 - static_cast<int>(font.GetAscent()));
    EXPECT_LE(box.top, 31);
    EXPECT_GE(box.left, 20);
    EXPECT_LT(box.right, 20 + static_cast<int>(font.StringWidth("HIH")));
    // The stems are fully covered and drawn in the caller's colour.
    int solid = 0;
    for (std::uint32_t pixel : pixels)
        solid += pixel == kRed;
    EXPECT_GT(solid, 30);
}

TEST_F(FontDrawTest, systemFontCoverageBlendsOnceOverTheBackground)
{
    // White text: on transparent black each pixel is the coverage in every
    // channel; on light grey each pixel is that coverage of white over the grey.
    SysFont font("Arial", 20, false, false, false);
    clear(0);
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(&font);
        g.DrawString("Hamburgefonts", 10, 40);
    }
    const std::vector<std::uint32_t> coverage = snapshot();
    clear(0xFFC8C8C8u);
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(&font);
        g.DrawString("Hamburgefonts", 10, 40);
    }
    const std::vector<std::uint32_t> shown = snapshot();
    int partial = 0;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const int a = static_cast<int>(coverage[i] >> 24);
        ASSERT_EQ(coverage[i], static_cast<std::uint32_t>(a) * 0x01010101u) << "pixel " << i;
        const int expected = a + (200 * (255 - a) + 127) / 255;
        for (int shift : {16, 8, 0})
            ASSERT_NEAR(static_cast<int>((shown[i] >> shift) & 0xFF), expected, 1) << "pixel " << i << " coverage " << a;
        partial += a > 0 && a < 255;
    }
    EXPECT_GT(partial, 20);
}

TEST_F(FontDrawTest, latinOneLettersDrawInTheSystemFontsAndTheShippedImageFonts)
{
    SetFontImageLoader(nullptr);  // the shipped glyph sheets, from their files
    SysFont system("Arial", 12, false, false, false);
    ImageFont image(std::string(TILVORA_SOURCE_DIR) + "/data/fonts/menu.txt", true, 1.0);
    ASSERT_TRUE(image.IsLoaded());
    for (Font* font : {static_cast<Font*>(&system), static_cast<Font*>(&image)}) {
        auto inkOf = [&](const char* text) {
            clear(0);
            {
                Graphics g(buffer);
                g.SetColor(Color::White());
                g.SetFont(font);
                g.DrawString(text, 20, 60);
            }
            return litBox(snapshot(), 0);
        };
        // One byte is one character: "\xEB" is e with a diaeresis, as wide
        // as e; "\xC5" is A with a ring above it.
        EXPECT_EQ(font->StringWidth("\xEB"), font->StringWidth("e"));
        const Box plain = inkOf("A");
        const Box ring = inkOf("\xC5");
        EXPECT_LT(ring.top, plain.top - 1);
        EXPECT_EQ(ring.bottom, plain.bottom);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(FontDrawTest, systemFontShadowIsDrawnOnePixelRightAndDown)
{
    SysFont plain("Arial", 12, true, false, false);
    auto shadowed = plain.Duplicate();
    static_cast<SysFont*>(shadowed.get())->SetShadow(true);

    clear(kGrey);
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(&plain);
        g.DrawString("H", 20, 40);
    }
    const Box text = litBox(snapshot(), kGrey);
    clear(kGrey);
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(shadowed.get());
        g.DrawString("H", 20, 40);
    }
    auto pixels = snapshot();
    const Box both = litBox(pixels, kGrey);
    EXPECT_EQ(both.right, text.right + 1);
    EXPECT_EQ(both.bottom, text.bottom + 1);
    // Below the right stem's last row lies only shadow: darker than the grey.
    EXPECT_LT(at(pixels, text.right + 1, text.bottom + 1) & 0xFF, 0x80u);
    EXPECT_EQ(at(pixels, text.right - 1, text.bottom - 2), kWhite);
}

TEST_F(FontDrawTest, systemFontUnderlineRunsUnderTheWholeTextBelowTheBaseline)
{
    SysFont font("Arial", 12, false, false, true);
    clear(0);
    {
        Graphics g(buffer);
        g.SetColor(Color::White());
        g.SetFont(&font);
        g.DrawString("ab c", 20, 40);
    }
    auto pixels = snapshot();
    const int width = static_cast<int>(font.StringWidth("ab c"));
    int underlineRow = -1;
    for (int y = 41; y < 40 + static_cast<int>(font.GetDescent()) + 1 && underlineRow < 0; ++y) {
        bool full = true;
        for (int x = 20; x < 20 + width; ++x)
            full = full && at(pixels, x, y) == kWhite;
        if (full)
            underlineRow = y;
    }
    EXPECT_GT(underlineRow, 40);
    EXPECT_EQ(at(pixels, 19, underlineRow), 0u);
    EXPECT_EQ(at(pixels, 20 + width, underlineRow), 0u);
}

TEST_F(FontDrawTest, systemFontDrawsOnlyIntoImages)
{
    SysFont font("Arial", 12, false, false, false);
    test::RecordingTarget target;
    Graphics g(&target);
    g.SetFont(&font);
    g.DrawString("Hello", 10, 10);
    g.FlushBatch();
    EXPECT_TRUE(target.calls.empty());
}

}  // namespace
