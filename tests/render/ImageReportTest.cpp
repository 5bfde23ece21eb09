// The debug image report: its HTML, ordering, totals and the files beside it.
#include "render/Image.h"
#include "render/ImageDecoders.h"
#include "render/ImageReport.h"

#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tilvora {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as written, which both the exact HTML comparison and the image
// decoders depend on. A file that cannot be opened reads as an empty string, so a missing report
// shows up as a failed comparison rather than an exception.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller chooses the decoder; the extension is not looked at. The decoder reads straight from
// the string's buffer, so bytes has to live until the call returns.
std::unique_ptr<ImageData> decodeFile(const fs::path& path, bool isPng)
{
    std::string bytes = readText(path);
    auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return isPng ? DecodePng(data, bytes.size()) : DecodeJpeg(data, bytes.size());
}

class ImageReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of each test's own: ctest runs the tests side by side.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The report folder sits one level below the test's own folder, which leaves room beside
        // it for other files, and removing the parent clears both.
        folder_ = fs::path(TILVORA_BINARY_DIR) / "test-scratch" / ("ImageReport-" + name) / "_dump";
        // A run that stopped before TearDown may have left files here. Removing a path that does
        // not exist is no error.
        fs::remove_all(folder_.parent_path());
        fs::create_directories(folder_);
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the test body starts.
        std::ofstream(folder_ / "stale.txt") << "from an earlier report";
    }
    void TearDown() override { fs::remove_all(folder_.parent_path()); }

    fs::path folder_;
};

TEST(ImageReportText, byteCountsGetThousandsSeparators)
{
    // 999 and 1000 lie on either side of the first separator; the last two values need two
    // separators, behind a leading group of one digit and of three.
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {65536, "65,536"}, {1234567, "1,234,567"},
                 {100000000, "100,000,000"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteCount(c.bytes), c.text);
    // Only the length and the line end are fixed: west of Greenwich, time 0 still falls on Dec 31
    // 1969.
    EXPECT_EQ(DateText(0).size(), 25u);  // "Thu Jan  1 00:00:00 1970\n" in any zone
    EXPECT_EQ(DateText(0).back(), '\n');
}

TEST_F(ImageReport, listsImagesSmallestFirstWithTotalsAndFiles)
{
    // 128 × 2: odd columns white, even columns black. The thumbnail samples
    // columns 2i + 1, so it comes out white.
    std::vector<std::uint32_t> stripes(256);
    // The width is even, so the parity of the index is that of the column in both rows: index 128
    // is column 0 of row 1, black again.
    for (int i = 0; i < 256; ++i)
        stripes[i] = i % 2 ? 0xFFFFFFFFu : 0xFF000000u;

    ImageReportEntry big;
    big.path = "images/stripes";
    big.width = 128;
    big.height = 2;
    // 128 × 2 pixels of four bytes. With the textures the row comes to 1,024 + 1,048,576 =
    // 1,049,600 bytes; the render surface size is left unset and its cell stays blank.
    big.pixelBytes = 1024;
    big.textureBytes = 1048576;
    big.pixels = stripes.data();

    ImageReportEntry small;  // pixels not obtainable: no thumbnail, no copy
    small.path = "images/compressed";
    small.width = 10;
    small.height = 10;
    // 300 + 200 + 512 = 1,012 bytes, which puts this entry ahead of the stripes.
    small.pixelBytes = 300;
    small.renderSurfaceBytes = 200;
    small.textureBytes = 512;
    small.hasSixteenBitTextures = true;

    // Must appear neither as a row nor in the sums: its 1,920,000 bytes would raise the total to
    // 2,970,612.
    ImageReportEntry screen;
    screen.width = 800;
    screen.height = 600;
    screen.renderSurfaceBytes = 1920000;
    screen.isScreenImage = true;

    std::string opened;
    ImageReportOptions options;
    options.folder = folder_.string();
    options.dateText = "Tue Dec 15 01:58:44 2026\n";
    options.openReport = [&opened](const std::string& path) { opened = path; };
    // The entries go in largest before smallest with the screen between them, so input order
    // cannot pass for the sorted one.
    ASSERT_TRUE(WriteImageReportOf({big, screen, small}, options));

    EXPECT_EQ(opened, (folder_ / "imagelist.html").string());
    EXPECT_FALSE(fs::exists(folder_ / "stale.txt"));
    // The fixed date text makes a whole-file comparison possible. The totals row adds up by
    // column: 1,024 + 300 = 1,324, then 200, then 1,048,576 + 512 = 1,049,088, together 1,050,612.
    EXPECT_EQ(readText(folder_ / "imagelist.html"),
              "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Tue Dec 15 01:58:44 2026\n</B></FONT><BR>\n"
              "Total ImageSurface Allocation: 1,050,612 bytes<BR>\n"
              "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\n"
              "<TR>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD ALIGN=RIGHT>10 x 10<BR>1,012 bytes</TD>\n"
              "<TD>mBits<BR>300</TD>\n"
              "<TD>DDSurface<BR>200</TD>\n"
              "<TD>Texture<BR>A4R4G4B4<BR>512</TD>\n"
              "<TD>images/compressed</TD>\n"
              "</TR>\n"
              "<TR>\n"
              "<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
              "<TD ALIGN=RIGHT>128 x 2<BR>1,049,600 bytes</TD>\n"
              "<TD>mBits<BR>1,024</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>Texture<BR>A8R8G8B8<BR>1,048,576</TD>\n"
              "<TD>images/stripes</TD>\n"
              "</TR>\n"
              "<TR>\n<TD>Totals</TD>\n<TD>1,050,612</TD>\n<TD>1,324</TD>\n<TD>200</TD>\n<TD>1,049,088</TD>\n"
              "<TD>&nbsp;</TD>\n</TR>\n"
              "</TABLE></CENTER></BODY></HTML>");

    // The entry without pixels still uses up number 0, so file numbers match row numbers.
    EXPECT_FALSE(fs::exists(folder_ / "img0000.png"));
    EXPECT_FALSE(fs::exists(folder_ / "thumb0000.jpg"));
    std::unique_ptr<ImageData> copy = decodeFile(folder_ / "img0001.png", true);
    ASSERT_NE(copy, nullptr);
    // PNG is lossless, so the copy must match exactly.
    EXPECT_EQ(copy->pixels, stripes);
    std::unique_ptr<ImageData> thumb = decodeFile(folder_ / "thumb0001.jpg", false);
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->width, 64);
    ASSERT_EQ(thumb->height, 64);
    // JPEG is lossy, hence a threshold on the lowest channel instead of equality. Averaging
    // neighbouring columns would give mid-grey and fail.
    for (std::uint32_t pixel : thumb->pixels)
        ASSERT_GE(pixel & 0xFF, 0xF0u);
}

TEST_F(ImageReport, failsWhenTheFolderCannotBeMade)
{
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // the permissions.
    std::ofstream(folder_.parent_path() / "file") << "x";
    ImageReportOptions options;
    options.folder = (folder_.parent_path() / "file" / "_dump").string();
    bool opened = false;
    options.openReport = [&opened](const std::string&) { opened = true; };
    EXPECT_FALSE(WriteImageReportOf({}, options));
    EXPECT_FALSE(opened);
}

// The report's view of real image surfaces: an ordinary image with
// textures, and a compressed sheet whose pixels cannot be obtained.
TEST_F(ImageReport, describesImageSurfaces)
{
    // Declared first and so destroyed last, after the surfaces holding textures made on it.
    test::RecordingDevice device;
    // Opaque pixels pass through premultiplication unchanged, so the PNG copy can be compared with
    // this array.
    std::vector<std::uint32_t> pixels(40 * 30, 0xFF336699u);
    ImageSurface plain;
    plain.path = "images/plain";
    plain.SetPixels(true, pixels.data(), 40, 30);
    ASSERT_TRUE(plain.EnsureTextures(device, nullptr));

    ImageSurface sheet;
    sheet.path = "images/sheet";
    sheet.columns = 2;
    sheet.SetFlags(ImageFlags::SingleFrame);
    sheet.SetPixels(true, pixels.data(), 40, 30);
    ASSERT_FALSE(sheet.GetCompressedCels().empty());

    ImageReportEntry plainEntry = DescribeImageForReport(plain);
    EXPECT_EQ(plainEntry.path, "images/plain");
    EXPECT_EQ(plainEntry.width, 40);
    EXPECT_EQ(plainEntry.pixelBytes, 40u * 30u * 4u);
    EXPECT_EQ(plainEntry.renderSurfaceBytes, 0u);
    ASSERT_NE(plain.GetTextures(), nullptr);
    EXPECT_EQ(plainEntry.textureBytes, std::uint64_t(plain.GetTextures()->textureBytes));
    EXPECT_GT(plainEntry.textureBytes, 0u);
    EXPECT_FALSE(plainEntry.hasSixteenBitTextures);
    // The same address, not equal content: the entry borrows the image's buffer, so the image must
    // outlive the entry's use.
    EXPECT_EQ(plainEntry.pixels, plain.GetPixels());

    ImageReportEntry sheetEntry = DescribeImageForReport(sheet);
    std::uint64_t compressed = 0;
    for (const CompressedCel& cel : sheet.GetCompressedCels())
        compressed += cel.data.size();
    // The size reported is that of the compressed data, not 40 × 30 × 4.
    EXPECT_EQ(sheetEntry.pixelBytes, compressed);
    EXPECT_EQ(sheetEntry.pixels, nullptr);

    ImageReportOptions options;
    options.folder = folder_.string();
    options.dateText = "Tue Dec 15 01:58:44 2026\n";
    ASSERT_TRUE(WriteImageReportOf({plainEntry, sheetEntry}, options));
    // The compressed sheet is the smaller, so it is row 0 and has no files.
    EXPECT_FALSE(fs::exists(folder_ / "img0000.png"));
    std::unique_ptr<ImageData> copy = decodeFile(folder_ / "img0001.png", true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pixels, pixels);
    EXPECT_NE(readText(folder_ / "imagelist.html").find("<TD>images/sheet</TD>"), std::string::npos);
}

TEST_F(ImageReport, coversTheRegisteredImagesButNotTheScreen)
{
    test::RecordingDevice device;
    std::vector<std::uint32_t> pixels(8 * 8, 0xFF808080u);
    ImageSurface first, second, screen;
    first.path = "images/first";
    second.path = "images/second";
    screen.path = "screen";
    for (ImageSurface* image : {&first, &second, &screen})
        image->SetPixels(true, pixels.data(), 8, 8);

    ImageReportOptions options;
    options.folder = folder_.string();
    options.dateText = "Tue Dec 15 01:58:44 2026\n";
    // Only the screen is passed; the report finds the other live images itself.
    ASSERT_TRUE(WriteImageReport(&screen, options));
    std::string html = readText(folder_ / "imagelist.html");
    // Both images are the same size, so the rows are searched for without assuming an order.
    EXPECT_NE(html.find("<TD>images/first</TD>"), std::string::npos);
    EXPECT_NE(html.find("<TD>images/second</TD>"), std::string::npos);
    EXPECT_EQ(html.find("<TD>screen</TD>"), std::string::npos);
    // Two images of 8 × 8 × 4 = 256 bytes. The screen would add 256 more, as would another such
    // image still alive.
    EXPECT_NE(html.find("Total ImageSurface Allocation: 512 bytes<BR>"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / "img0001.png"));
    EXPECT_FALSE(fs::exists(folder_ / "img0002.png"));
}

}  // namespace
}  // namespace tilvora
