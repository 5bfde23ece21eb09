// The catalogue with the real device layer: images loaded on the loading
// thread while this thread (owning the GL context) draws them, and dynamic
// images dropped by a switch on another thread while drawing goes on.
#include "AssetsTestSupport.h"
#include "render/GLTestSupport.h"

#include "render/GLInterface.h"
#include "render/Graphics.h"

#include <thread>

namespace tilvora::test {
namespace {

constexpr int kImages = 12;

std::uint32_t colourOf(int i)
{
    return 0xFF000000u | static_cast<std::uint32_t>((20 * i) << 16) | static_cast<std::uint32_t>(255 - 10 * i);
}

class AssetsGLTest : public AssetsFixture {
protected:
    void SetUp() override
    {
        AssetsFixture::SetUp();
        layer = std::make_unique<GLInterface>();
        ASSERT_TRUE(test::StartOffscreen(*layer, 1024, 768));
        buffer = layer->GetDrawBuffer();

        text = "<assets><game><dynamic path=\"/sets/\"/>";
        for (int i = 0; i < kImages; ++i) {
            const std::string folderName = i % 3 == 0 ? "sets/s" : "i";
            folder.WriteImage(folderName + "/p" + std::to_string(i), 6, 6, colourOf(i));
            text += "<image path=\"" + folder.root + "/" + folderName + "\" name=\"p" + std::to_string(i) + "\"/>";
        }
        text += "</game></assets>";
    }
    void TearDown() override
    {
        ReleaseAllAssets();  // the images go before the device layer does
        SetRenderDevice(nullptr);
        layer.reset();
        AssetsFixture::TearDown();
    }

    // Draws every image the table has, image i at (8 i, 0).
    void DrawAll()
    {
        Graphics g(buffer);
        g.ClearRect(0, 0, 128, 16);
        for (int i = 0; i < kImages; ++i)
            if (Image* image = GetImage("p" + std::to_string(i)))
                g.DrawImage(image, static_cast<float>(8 * i), 0);
    }
    std::vector<std::uint32_t> Snapshot() { return test::ReadPixels(*layer, *buffer, 1024, 768); }
    std::uint32_t PixelOfImage(const std::vector<std::uint32_t>& pixels, int i)
    {
        return pixels.at(static_cast<std::size_t>(2 * 1024 + 8 * i + 2));
    }

    std::unique_ptr<GLInterface> layer;
    ImageSurface* buffer = nullptr;
    std::string text;
};

TEST_F(AssetsGLTest, imagesLoadedOnTheLoadingThreadAreDrawnHere)
{
    std::atomic<bool> done{false};
    std::thread loader([&] {
        Assets loading(false, text, "assets.xml");
        done = true;
    });
    while (!done)
        DrawAll();
    loader.join();

    DrawAll();
    const std::vector<std::uint32_t> pixels = Snapshot();
    for (int i = 0; i < kImages; ++i)
        EXPECT_EQ(PixelOfImage(pixels, i), i % 3 == 0 ? 0u : colourOf(i)) << i;  // dynamic ones are not in yet
}

TEST_F(AssetsGLTest, aSwitchOnAnotherThreadDropsImagesThatWereDrawn)
{
    { Assets loading(false, text, "assets.xml"); }
    DynamicRequest sets;
    CollectDynamicAssets("/sets/", sets);
    std::atomic<bool> cancel{false};
    SwitchDynamicAssets("in", sets, cancel, "");
    DrawAll();  // the dynamic images now have textures on this thread's context
    std::vector<std::uint32_t> pixels = Snapshot();
    for (int i = 0; i < kImages; i += 3)
        EXPECT_EQ(PixelOfImage(pixels, i), colourOf(i)) << i;

    std::thread switcher([&] { SwitchDynamicAssets("out", DynamicRequest(), cancel, ""); });
    switcher.join();
    for (int round = 0; round < 3; ++round)  // the layer deletes the dropped textures here
        DrawAll();
    pixels = Snapshot();
    for (int i = 0; i < kImages; ++i)
        EXPECT_EQ(PixelOfImage(pixels, i), i % 3 == 0 ? 0u : colourOf(i)) << i;

    SwitchDynamicAssets("in again", sets, cancel, "");
    DrawAll();
    pixels = Snapshot();
    for (int i = 0; i < kImages; ++i)
        EXPECT_EQ(PixelOfImage(pixels, i), colourOf(i)) << i;
}

}  // namespace
}  // namespace tilvora::test
