// tilvora-tool anim --screenshot: the screen as the script left it after the
// given updates, drawn through the real device layer and written as PNG.
#include "files/PakInterface.h"
#include "render/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Runs the tool as a separate process on a tiny data folder built here, then loads the two
// pictures it wrote and compares single pixels. The script shows a box, waits and hides it, so one
// run gives a picture with the box and one without.
TEST(AnimToolScreenshot, showsTheFrameAfterTheGivenUpdates)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "anim_tool_screenshot";
    // Pictures left by an earlier run would satisfy the loads below even if the tool wrote
    // nothing.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data/properties");
    std::filesystem::create_directories(folder / "data/images");
    // A 20 x 10 opaque red box.
    std::vector<std::uint32_t> red(20 * 10, 0xFFFF0000u);
    ASSERT_TRUE(tilvora::WritePngFile((folder / "data/images/box.png").string(), red.data(), 20, 10));
    std::ofstream(folder / "data/properties/assets.xml")
        << R"x(<assets><persistent><image path="images" name="box"/></persistent></assets>)x";
    std::ofstream(folder / "lib.xml") << R"x(<animations><animation name="main">
        <add id="box" image="box" x="100" y="50"/><pause time="3"/><hide id="box"/></animation></animations>)x";

    // The pause of 3 is over well before update 5, so the picture at 0 has the box and the one at
    // 5 does not.
    const std::string command = "cd '" + folder.string() + "' && " + TILVORA_BINARY_DIR +
                                "/tools/tilvora-tool anim main --data data --library lib.xml --ticks 5"
                                " --screenshot 0 shown.png --screenshot 5 hidden.png > out.txt 2> err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);

    tilvora::PakInterface pak;
    const auto shown = tilvora::LoadImage((folder / "shown.png").string(), false);
    const auto hidden = tilvora::LoadImage((folder / "hidden.png").string(), false);
    ASSERT_TRUE(shown && hidden);
    ASSERT_EQ(shown->width, 1024);
    ASSERT_EQ(shown->height, 768);
    // Pixels lie row by row; the mask drops the alpha byte, so only the colour is compared.
    auto at = [](const tilvora::ImageData& image, int x, int y) { return image.pixels[y * image.width + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(*shown, 100, 50), 0xFF0000u);
    // The last pixel inside: 100 + 20 - 1 = 119 across, 50 + 10 - 1 = 59 down.
    EXPECT_EQ(at(*shown, 119, 59), 0xFF0000u);
    EXPECT_NE(at(*shown, 120, 59), 0xFF0000u);  // just outside the box
    EXPECT_NE(at(*shown, 99, 50), 0xFF0000u);
    EXPECT_NE(at(*hidden, 100, 50), 0xFF0000u);
    std::filesystem::remove_all(folder);
}

}  // namespace
