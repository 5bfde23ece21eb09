// Image files: the decoders against ImageMagick's own decoding of real files,
// the loader chain and alpha images, the writers, damaged files.
#include "render/ImageDecoders.h"
#include "render/ImageFile.h"
#include "files/PakInterface.h"
#include "files/PakWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace tilvora {
namespace {

namespace fs = std::filesystem;

// Fixture names are passed in as written, with or without an extension, because several tests
// depend on the loader completing the name itself.
std::string fixture(const std::string& name)
{
    return std::string(TILVORA_SOURCE_DIR) + "/tests/render/fixtures/" + name;
}

// A file that cannot be opened gives an empty vector instead of an error, so callers notice a
// missing fixture only through a size or decode check that follows.
std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another decoder's reading of a fixture, from the ".rgba" file beside it.
std::vector<std::uint32_t> reference(const std::string& name)
{
    // The reference bytes are stored as R, G, B, A and packed into the 0xAARRGGBB layout of
    // ImageData, so 10 20 30 FF in hex becomes 0xFF102030. Bytes left over after the last whole
    // group of four are dropped by the division.
    std::vector<std::uint8_t> bytes = readBytes(fixture(name + ".rgba"));
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (std::uint32_t(bytes[i * 4 + 3]) << 24) | (bytes[i * 4] << 16) | (bytes[i * 4 + 1] << 8)
                    | bytes[i * 4 + 2];
    return pixels;
}

// Shift 24 selects alpha, 16 red, 8 green and 0 blue. Returning int keeps the subtraction in
// largestDifference signed.
int channel(std::uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xFF);
}

// Compares channel by channel, alpha included, and returns the worst one: 0xFF0200FD against
// 0xFF0000FF gives 2. Comparing the packed numbers directly would weigh a red error far more than
// a blue one.
int largestDifference(std::uint32_t a, std::uint32_t b)
{
    int largest = 0;
    for (int shift : {0, 8, 16, 24})
        largest = std::max(largest, std::abs(channel(a, shift) - channel(b, shift)));
    return largest;
}

// A scratch folder of its own for each test, removed afterwards.
class ScratchFolder {
public:
    // Must be constructed inside a running test, because the folder name comes from
    // current_test_info(), which is null outside one.
    ScratchFolder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep the folders apart, for example
        // "ImageFiles.loadsFromTheMountedPack", so tests run in parallel processes do not delete
        // each other's files.
        path_ = fs::path(TILVORA_BINARY_DIR) / "test-scratch" / (std::string(test->test_suite_name()) + "." + test->name());
        // A run that was aborted never reached the destructor, so leftovers are cleared before the
        // folder is made anew.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Each case compares LoadImage with the ".rgba" file beside the fixture. Lossless 8-bit formats
// are mostly held to an exact match, while the JPEG files may differ by 2 per channel and
// rgba16.png and interlaced.png by 1. A new fixture has to be 16 by 12 pixels and needs its own
// reference file.
TEST(ImageFiles, decodesRealFilesAsAnotherDecoderDoes)
{
    const struct {
        const char* name;
        int tolerance;  // per channel
    } cases[] = {
        {"rgba.png", 0},       {"rgba16.png", 1},      {"grey.png", 0},      {"grey4.png", 0},
        {"greyalpha.png", 0},  {"palette.png", 0},     {"interlaced.png", 1}, {"rgbkey.png", 0},
        {"greykey.png", 0},    {"colour.jpg", 2},
        {"progressive.jpg", 2}, {"grey.jpg", 2},       {"plain.gif", 0},     {"interlaced.gif", 0},
        {"transparent.gif", 0}, {"rgba.tga", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing false leaves any separate alpha image out, so the result is the decoding of this
        // one file.
        std::unique_ptr<ImageData> image = LoadImage(fixture(c.name), false);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 16);
        EXPECT_EQ(image->height, 12);
        std::vector<std::uint32_t> expected = reference(c.name);
        // This has to hold before the loop, which indexes both vectors with the same counter. It
        // also catches a missing reference file, whose pixel list is empty.
        ASSERT_EQ(image->pixels.size(), expected.size());
        bool isGif = std::string(c.name).ends_with(".gif");
        // Differing pixels are counted and checked once per file, so a broken decoder gives one
        // failure with a number instead of up to 192 messages.
        int mismatches = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::uint32_t got = image->pixels[i];
            if (expected[i] >> 24 == 0) {
                // A clear pixel's colour is not compared; a GIF's is transparent black.
                bool ok = isGif ? got == 0 : (got >> 24) == 0;
                mismatches += !ok;
            } else {
                // The tolerance covers alpha as well as colour, so with a tolerance of 0 the whole
                // 32-bit value has to match.
                mismatches += largestDifference(got, expected[i]) > c.tolerance;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A pixel cannot be both zero and opaque, so the two counts add up to the image size only if each
// pixel is one or the other. A half-transparent pixel, or a clear one that kept its colour, would
// make the sum too small.
TEST(ImageFiles, transparentGifIndexBecomesZeroAndTheRestIsOpaque)
{
    std::unique_ptr<ImageData> image = LoadImage(fixture("transparent.gif"), false);
    ASSERT_NE(image, nullptr);
    int clear = 0, opaque = 0;
    for (std::uint32_t pixel : image->pixels) {
        clear += pixel == 0;
        opaque += (pixel >> 24) == 0xFF;
    }
    EXPECT_GT(clear, 0);
    EXPECT_EQ(clear + opaque, int(image->pixels.size()));
}

TEST(ImageFiles, loaderOrderAndExactExtensions)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "folder.v2");
    fs::copy_file(fixture("rgba.png"), scratch / "folder.v2/plain");
    fs::copy_file(fixture("logo.png"), scratch / "folder.v2/logo.png");
    // JPEG data under a PNG name shows whether the loader is picked by the extension or by the
    // content.
    fs::copy_file(fixture("colour.jpg"), scratch / "jpeg-inside.png");

    // A path with an extension has to name a file of exactly that type, while a path without one
    // is completed by each loader in turn. A firstPixel of 0 means that the pixel is not checked,
    // which is why the rows that expect colour use opaque red.
    const struct {
        std::string path;
        bool loads;
        std::uint32_t firstPixel;  // checked when it loads
    } cases[] = {
        {fixture("logo"), true, 0xFFFF0000},      // both exist: the PNG wins
        {fixture("logo.png"), true, 0xFFFF0000},
        {fixture("logo.jpg"), true, 0},            // only the JPEG (blue, checked below)
        {fixture("upper.PNG"), false, 0},          // capitals are not ".png"
        {fixture("rgba.png.rgba"), false, 0},      // an existing file with a foreign extension
        {fixture("grey.jpeg"), false, 0},
        {fixture("missing"), false, 0},
        {fixture("transparent"), true, 0},         // found by the GIF loader, third in line
        {fixture("rgba"), true, 0},                // PNG before TGA
        {scratch / "folder.v2/logo", true, 0xFFFF0000},  // a dot in a folder name is no extension
        {scratch / "folder.v2/plain", false, 0},   // no extension: only name + ".png" etc. are tried
        {scratch / "jpeg-inside.png", false, 0},   // the PNG loader does not read JPEG data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<ImageData> image = LoadImage(c.path, false);
        ASSERT_EQ(image != nullptr, c.loads);
        if (image && c.firstPixel) {
            EXPECT_EQ(image->pixels[0], c.firstPixel);
        }
    }
    // logo.png starts with red and logo.jpg with blue, so the first pixel tells which of the two
    // files was read. The JPEG gets a tolerance of 2 because its compression is lossy.
    std::unique_ptr<ImageData> jpeg = LoadImage(fixture("logo.jpg"), false);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_LE(largestDifference(jpeg->pixels[0], 0xFF0000FF), 2);
    std::unique_ptr<ImageData> tgaOrPng = LoadImage(fixture("rgba"), false);
    std::unique_ptr<ImageData> png = LoadImage(fixture("rgba.png"), false);
    EXPECT_EQ(tgaOrPng->pixels, png->pixels);
}

// With true as second argument, LoadImage also reads the image whose name has an underscore in
// front and puts its lowest byte into the top byte of each colour pixel. A colour of 0xFF112233
// with an alpha image pixel of 0xFF404040 gives 0x40112233.
TEST(ImageFiles, alphaImageGivesTheAlphaFromItsBlueBytes)
{
    std::unique_ptr<ImageData> colour = LoadImage(fixture("photo.jpg"), false);
    std::unique_ptr<ImageData> alpha = LoadImage(fixture("_photo.jpg"), false);
    std::unique_ptr<ImageData> combined = LoadImage(fixture("photo.jpg"), true);
    ASSERT_TRUE(colour && alpha && combined);
    ASSERT_EQ(combined->pixels.size(), colour->pixels.size());
    bool hasClear = false;
    for (std::size_t i = 0; i < colour->pixels.size(); ++i) {
        EXPECT_EQ(combined->pixels[i] & 0xFFFFFF, colour->pixels[i] & 0xFFFFFF);
        EXPECT_EQ(combined->pixels[i] >> 24, alpha->pixels[i] & 0xFF);
        // A limit of 16 instead of 0 leaves room for JPEG loss in the darkest part of the
        // gradient.
        hasClear |= (alpha->pixels[i] & 0xFF) < 16;
    }
    EXPECT_TRUE(hasClear);  // the gradient reaches black, so the alpha really varies
    for (std::uint32_t pixel : colour->pixels)
        EXPECT_EQ(pixel >> 24, 0xFFu);
}

// Here the underscore file exists but the plain one does not. With the alpha image asked for, the
// result is white carrying the mask's blue byte as alpha, so a blue byte of 0x80 gives 0x80FFFFFF.
TEST(ImageFiles, alphaImageAloneBecomesWhiteWithThatAlpha)
{
    std::unique_ptr<ImageData> alpha = LoadImage(fixture("_maskonly.png"), false);
    std::unique_ptr<ImageData> image = LoadImage(fixture("maskonly.png"), true);
    ASSERT_TRUE(alpha && image);
    // Without the alpha image the same path loads nothing, which proves that the white image above
    // came from the mask alone.
    EXPECT_EQ(LoadImage(fixture("maskonly.png"), false), nullptr);
    ASSERT_EQ(image->pixels.size(), alpha->pixels.size());
    for (std::size_t i = 0; i < image->pixels.size(); ++i)
        EXPECT_EQ(image->pixels[i], 0x00FFFFFFu | ((alpha->pixels[i] & 0xFF) << 24));
}

TEST(ImageFiles, alphaImageOfAnotherSizeIsIgnored)
{
    // The alpha image itself has to decode, otherwise the test would pass merely because there was
    // nothing to apply.
    ASSERT_NE(LoadImage(fixture("_small.jpg"), false), nullptr);
    std::unique_ptr<ImageData> image = LoadImage(fixture("small.jpg"), true);
    ASSERT_NE(image, nullptr);
    // small.jpg has to decode to the same pixels as photo.jpg, so this comparison shows that both
    // its colours and its alpha were left as they were.
    EXPECT_EQ(image->pixels, LoadImage(fixture("photo.jpg"), false)->pixels);
}

// The scratch folder holds no "_picture.png", so the lookup has to go on to the name with the
// underscore at its end. The path is given without an extension, so both the picture and its alpha
// image are found by completing names.
TEST(ImageFiles, alphaImageFallsBackToPathWithUnderscore)
{
    ScratchFolder scratch;
    fs::copy_file(fixture("rgba.png"), scratch / "picture.png");
    // The mask has to have the same size as rgba.png, since an alpha image of another size is
    // ignored, and the loop below indexes both images with one counter.
    fs::copy_file(fixture("_maskonly.png"), scratch / "picture_.png");
    std::unique_ptr<ImageData> alpha = LoadImage(fixture("_maskonly.png"), false);
    std::unique_ptr<ImageData> image = LoadImage(scratch / "picture", true);
    ASSERT_TRUE(alpha && image);
    for (std::size_t i = 0; i < image->pixels.size(); ++i)
        EXPECT_EQ(image->pixels[i] >> 24, alpha->pixels[i] & 0xFF);
}

TEST(ImageFiles, loadsFromTheMountedPack)
{
    // Declared before the pack interface, so it is destroyed after it and the folder is removed
    // once the interface is gone.
    ScratchFolder scratch;
    std::string error;
    ASSERT_TRUE(WritePack(scratch / "images.pak",
                          {{"images\\logo.jpg", readBytes(fixture("logo.jpg"))},
                           {"images\\photo.jpg", readBytes(fixture("photo.jpg"))},
                           {"images\\_photo.jpg", readBytes(fixture("_photo.jpg"))}},
                          error))
        << error;
    PakInterface pak;
    // LoadImage is not handed the pack, so the interface has to have registered itself on
    // construction for the lookups below to reach it.
    ASSERT_EQ(RegisteredPakInterface(), &pak);
    ASSERT_TRUE(pak.AddPack(scratch / "images.pak"));

    // The pack stores the name with a backslash and an extension. Asking with a forward slash and
    // no extension tests that separators are matched and that completed names are looked up in the
    // pack too.
    std::unique_ptr<ImageData> logo = LoadImage("images/logo", false);
    ASSERT_NE(logo, nullptr);
    EXPECT_LE(largestDifference(logo->pixels[0], 0xFF0000FF), 2);
    std::unique_ptr<ImageData> photo = LoadImage("images\\photo.jpg", true);
    std::unique_ptr<ImageData> alpha = LoadImage(fixture("_photo.jpg"), false);
    ASSERT_TRUE(photo && alpha);
    EXPECT_EQ(photo->pixels[5] >> 24, alpha->pixels[5] & 0xFF);
}

// Images load on the loading thread while the main thread loads others:
// the decoders share nothing between calls.
TEST(ImageFiles, twoThreadsDecodeAtOnce)
{
    const std::vector<std::string> names = {"palette.png", "interlaced.png", "progressive.jpg", "colour.jpg",
                                            "interlaced.gif", "plain.gif"};
    // The expected pixels are decoded before the second thread starts, so they cannot be affected
    // by what the test is looking for. Both threads afterwards only read them.
    std::vector<std::vector<std::uint32_t>> expected;
    for (const std::string& name : names) {
        std::unique_ptr<ImageData> image = LoadImage(fixture(name), false);
        ASSERT_NE(image, nullptr) << name;
        expected.push_back(image->pixels);
    }
    // Each thread counts into its own variable, so the counters need no lock. An image that fails
    // to load counts as wrong, like one with different pixels.
    auto loadAll = [&](int rounds, int& wrong) {
        for (int round = 0; round < rounds; ++round)
            for (std::size_t i = 0; i < names.size(); ++i) {
                std::unique_ptr<ImageData> image = LoadImage(fixture(names[i]), false);
                if (!image || image->pixels != expected[i])
                    ++wrong;
            }
    };
    int wrongOnLoader = 0, wrongOnMain = 0;
    // std::thread copies its arguments, so std::ref is needed for the count to land in the local
    // variable. That variable is read only after join().
    std::thread loader(loadAll, 10, std::ref(wrongOnLoader));
    loadAll(10, wrongOnMain);
    loader.join();
    EXPECT_EQ(wrongOnLoader, 0);
    EXPECT_EQ(wrongOnMain, 0);
}

TEST(ImageFiles, pngWriterRoundTripsStraightPixels)
{
    ScratchFolder scratch;
    ImageData source;
    source.width = 7;
    source.height = 5;
    // Alpha runs from 0 to 238 in steps of 7 over changing colours. The first pixel is 0x00102030:
    // its colour has to survive an alpha of 0, which it would not if colours were multiplied by
    // alpha on the way.
    for (int i = 0; i < 35; ++i)
        source.pixels.push_back(std::uint32_t(i * 7) << 24 | std::uint32_t(i * 0x030507 + 0x102030));
    ASSERT_TRUE(WritePngFile(scratch / "out.png", source));

    std::vector<std::uint8_t> bytes = readBytes(scratch / "out.png");
    // The 8-byte signature and the 25-byte header chunk make 33 bytes, so the fixed offsets read
    // below lie inside the file.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], 6);  // RGB with alpha
    EXPECT_EQ(bytes[28], 0);  // not interlaced
    std::string text(bytes.begin(), bytes.end());
    // The chunk's type is directly followed by its data, one byte for each of the four channels,
    // so a plain text search finds both together.
    EXPECT_NE(text.find("sBIT\x08\x08\x08\x08"), std::string::npos);

    std::unique_ptr<ImageData> back = DecodePng(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 7);
    EXPECT_EQ(back->height, 5);
    EXPECT_EQ(back->pixels, source.pixels);
}

TEST(ImageFiles, jpegWriterKeepsColoursAndDropsAlpha)
{
    ScratchFolder scratch;
    ImageData source;
    source.width = 16;
    source.height = 16;
    // The colours meet at x = 8, the edge between two 8 by 8 JPEG blocks, and the columns checked
    // below stay away from it, where smoothed colour would differ most. The source alpha is 0x40,
    // so the 0xFF expected later shows that it was dropped.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            source.pixels.push_back(0x40000000u | (x < 8 ? 0xD02010u : 0x1020E0u));
    ASSERT_TRUE(WriteJpegFile(scratch / "out.jpg", source));
    std::unique_ptr<ImageData> back = LoadImage(scratch / "out.jpg", false);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->pixels.size(), source.pixels.size());
    for (int y = 0; y < 16; ++y)
        for (int x : {0, 3, 12, 15}) {
            std::uint32_t expected = 0xFF000000u | (source.pixels[y * 16 + x] & 0xFFFFFF);
            EXPECT_LE(largestDifference(back->pixels[y * 16 + x], expected), 12) << x << "," << y;
        }
}

TEST(ImageFiles, writersReportFilesThatCannotBeOpened)
{
    ScratchFolder scratch;
    std::uint32_t pixel = 0xFF123456;
    EXPECT_FALSE(WritePngFile(scratch / "no-such-folder/out.png", &pixel, 1, 1));
    EXPECT_FALSE(WriteJpegFile(scratch / "no-such-folder/out.jpg", &pixel, 1, 1));
    // The same pixel written into an existing folder succeeds, so the failures above come from the
    // missing folder and not from the arguments.
    EXPECT_TRUE(WritePngFile(scratch / "out.png", &pixel, 1, 1));
}

// Every file cut short before its last pixel yields no image.
TEST(ImageFiles, truncatedFilesYieldNoImage)
{
    using Decoder = std::unique_ptr<ImageData> (*)(const std::uint8_t*, std::size_t);
    // The tail is 12 bytes for PNG, the end chunk's length, type and checksum, and 2 bytes for
    // JPEG, the end marker. TGA has none here, so its very last byte already counts as pixel data.
    const struct {
        const char* name;
        Decoder decode;
        std::size_t tail;  // bytes after the last pixel's data (end chunk, end marker)
    } cases[] = {
        {"rgba.png", DecodePng, 12},     {"palette.png", DecodePng, 12}, {"interlaced.png", DecodePng, 12},
        {"colour.jpg", DecodeJpeg, 2},   {"progressive.jpg", DecodeJpeg, 2}, {"grey.jpg", DecodeJpeg, 2},
        {"rgba.tga", DecodeTga, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = readBytes(fixture(c.name));
        // The whole file has to decode first, otherwise each cut would fail for an unrelated
        // reason and prove nothing.
        ASSERT_NE(c.decode(bytes.data(), bytes.size()), nullptr) << c.name;
        // With 100 bytes and a tail of 12 the lengths run from 0 to 87, so the longest cut lacks
        // just one byte of the data before the tail. Length 0 passes an empty vector, whose data()
        // may be null.
        for (std::size_t length = 0; length + c.tail < bytes.size(); ++length) {
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
            EXPECT_EQ(c.decode(cut.data(), cut.size()), nullptr) << c.name << " cut at " << length;
        }
    }
}

// A file cut inside its scan data and closed with an end marker is as
// damaged as one that just stops: no image, not one filled out with grey.
TEST(ImageFiles, jpegScanCutShortBeforeItsEndMarkerYieldsNoImage)
{
    // These files have to hold a single scan, because the code below takes the first scan header
    // and treats the rest up to the end marker as its data.
    for (const char* name : {"colour.jpg", "grey.jpg"}) {
        std::vector<std::uint8_t> bytes = readBytes(fixture(name));
        ASSERT_NE(DecodeJpeg(bytes.data(), bytes.size()), nullptr) << name;
        std::size_t scanStart = 0;
        for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
                // The length after the marker is big-endian and counts its own two bytes but not
                // the marker. A length of 12 therefore puts the scan data 14 bytes after the
                // marker's start.
                scanStart = i + 2 + ((bytes[i + 2] << 8) | bytes[i + 3]);
                break;
            }
        ASSERT_GT(scanStart, 0u) << name;
        // The 2 bytes taken off are the file's own end marker.
        const std::size_t scanLength = bytes.size() - 2 - scanStart;
        for (std::size_t part = 1; part <= 4; ++part) {
            // Keeps one to four fifths of the scan: of 500 bytes, 100, 200, 300 and 400.
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(scanStart + scanLength * part / 5));
            if (cut.back() == 0xFF)
                cut.pop_back();  // not the first half of a stuffed byte
            cut.push_back(0xFF);
            cut.push_back(0xD9);
            EXPECT_EQ(DecodeJpeg(cut.data(), cut.size()), nullptr) << name << " cut at " << part << "/5";
        }
    }
}

TEST(ImageFiles, damagedHeadersYieldNoImage)
{
    std::vector<std::uint8_t> tga = readBytes(fixture("rgba.tga"));
    std::vector<std::uint8_t> png = readBytes(fixture("rgba.png"));
    std::vector<std::uint8_t> gif = readBytes(fixture("plain.gif"));
    // Takes the file by value and overwrites bytes in place, so the length stays the same and each
    // case starts from an undamaged copy. The patch has to fit inside the file.
    auto patched = [](std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> with) {
        std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(at));
        return bytes;
    };
    // TGA keeps its width at byte 12 and height at 14, little-endian, then depth and origin at 16
    // and 17. PNG keeps width and height at byte 16, big-endian, so 0 1 86 A0 in hex is 100000. A
    // TGA of width 17 asks for 204 pixels where the file has 192. The two GIFs written out in full
    // have a 13-byte header without a colour table, followed directly by the block under test.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<ImageData> (*decode)(const std::uint8_t*, std::size_t);
    } cases[] = {
        {"tga depth 24", patched(tga, 16, {24}), DecodeTga},
        {"tga bottom-left origin", patched(tga, 17, {0x08}), DecodeTga},
        {"tga wider than its pixels", patched(tga, 12, {17, 0}), DecodeTga},
        {"tga width 0", patched(tga, 12, {0, 0}), DecodeTga},
        {"tga of 65535 x 65535", patched(tga, 12, {0xFF, 0xFF, 0xFF, 0xFF}), DecodeTga},
        {"png pixel data altered (CRC)", patched(png, png.size() - 20, {0x55, 0xAA}), DecodePng},
        {"png signature", patched(png, 1, {'B'}), DecodePng},
        {"png of 100000 x 100000", patched(png, 16, {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0}), DecodePng},
        {"gif signature GIF88", patched(gif, 4, {'8'}), DecodeGif},
        {"gif trailer before any image", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, DecodeGif},
        {"gif unknown block", {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x99}, DecodeGif},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.decode(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
}

// A GIF made by hand: 2-entry colour table (red, green), the given code
// stream after the given minimum code size.
struct HandMadeGif {
    int width = 4;
    int height = 2;
    // A size of 2 makes 4 the clear code, 5 the end code and 6 the first free table entry. Codes 2
    // and 3 are still valid literals although the colour table has just two entries.
    int minimumCodeSize = 2;
    bool hasColourTable = true;
    bool isInterlaced = false;
    // Any negative value leaves the transparency block out.
    int transparentIndex = -1;
    // Holds the bytes already packed by packCodes, not the codes themselves.
    std::vector<std::uint8_t> codeStream;

    std::vector<std::uint8_t> bytes() const
    {
        // The flag 0x80 announces a global colour table, and its size bits of 0 mean two entries,
        // matching the six bytes added next.
        std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(width), std::uint8_t(width >> 8),
                                         std::uint8_t(height), std::uint8_t(height >> 8),
                                         std::uint8_t(hasColourTable ? 0x80 : 0), 0, 0};
        if (hasColourTable)
            out.insert(out.end(), {0xFF, 0, 0, 0, 0xFF, 0});
        // The 1 after the block size is the flag that makes the index count; the two zeros after
        // it are the delay.
        if (transparentIndex >= 0)
            out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(transparentIndex), 0});
        out.insert(out.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 0});  // a comment, skipped
        out.insert(out.end(), {0x2C, 0, 0, 0, 0, std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height),
                               std::uint8_t(height >> 8), std::uint8_t(isInterlaced ? 0x40 : 0),
                               std::uint8_t(minimumCodeSize)});
        // A sub-block stores its length in one byte, so longer streams are split: 600 bytes become
        // 255, 255 and 90.
        for (std::size_t at = 0; at < codeStream.size(); at += 255) {
            std::size_t size = std::min<std::size_t>(255, codeStream.size() - at);
            out.push_back(std::uint8_t(size));
            out.insert(out.end(), codeStream.begin() + std::ptrdiff_t(at),
                       codeStream.begin() + std::ptrdiff_t(at + size));
        }
        // The 0 is an empty sub-block that ends the code stream, and 0x3B is the trailer that ends
        // the file.
        out.insert(out.end(), {0, 0x3B});
        return out;
    }
};

// Packs codes least significant bit first, growing the width as a decoder
// does: after each code that adds a table entry, once the next free code
// reaches 1 << width (up to 12 bits).
std::vector<std::uint8_t> packCodes(const std::vector<int>& codes, int minimumCodeSize)
{
    const int clearCode = 1 << minimumCodeSize;
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int bitCount = 0, width = minimumCodeSize + 1, nextFree = clearCode + 2;
    bool afterClear = true;
    for (int code : codes) {
        // At most 7 bits wait from earlier codes and a code has at most 12, so 32 bits are enough.
        bits |= std::uint32_t(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            out.push_back(std::uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
        // The clear code itself is still written at the old width; the reset applies from the next
        // code on.
        if (code == clearCode) {
            width = minimumCodeSize + 1;
            nextFree = clearCode + 2;
            afterClear = true;
        } else if (afterClear) {
            // The first code after a clear has no predecessor to extend, so it adds no table entry
            // and must not advance nextFree.
            afterClear = false;
        } else if (nextFree < 4096 && ++nextFree == (1 << width) && width < 12) {
            // With a minimum size of 2 the width starts at 3. The second and third codes after the
            // clear raise nextFree from 6 to 8, so the fourth is written with 4 bits. At 12 bits
            // the width stays until the next clear.
            ++width;
        }
    }
    // The remaining bits go out as a last byte padded with zeros at the top.
    if (bitCount > 0)
        out.push_back(std::uint8_t(bits));
    return out;
}

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

TEST(GifDecoder, handMadeStreams)
{
    const int clear = 4, end = 5;
    // Each image has 8 pixels, and those the stream does not reach are expected to be 0. In the
    // first case code 1 adds entry 6 as red, green, and code 6 adds entry 7 as green, red, which
    // gives the six pixels listed. In the second, code 6 is used before it is complete and stands
    // for the previous string plus its own first colour.
    const struct {
        const char* what;
        std::vector<int> codes;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        {"literals and strings", {clear, 0, 1, 6, 7, end}, {kRed, kGreen, kRed, kGreen, kGreen, kRed, 0, 0}},
        {"code equal to the next free code", {clear, 1, 6, 7, end}, {kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, 0, 0}},
        {"clear in the middle", {clear, 1, 6, clear, 0, 6, end}, {kGreen, kGreen, kGreen, kRed, kRed, kRed, 0, 0}},
        {"code beyond the next free code stops", {clear, 1, 7, 0, 0}, {kGreen, 0, 0, 0, 0, 0, 0, 0}},
        {"string code right after a clear stops", {clear, 6, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"index beyond the table is transparent black", {clear, 3, 0, 2, end}, {0, kRed, 0, 0, 0, 0, 0, 0}},
        {"stream ends without an end code", {clear, 0, 1, 0, 1}, {kRed, kGreen, kRed, kGreen, 0, 0, 0, 0}},
        {"codes after the last pixel are ignored", {clear, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<std::uint32_t>(8, kRed)},
    };
    for (const auto& c : cases) {
        HandMadeGif gif;
        gif.codeStream = packCodes(c.codes, gif.minimumCodeSize);
        std::vector<std::uint8_t> bytes = gif.bytes();
        std::unique_ptr<ImageData> image = DecodeGif(bytes.data(), bytes.size());
        // A stream that stops early still yields an image, so a null result is a failure even in
        // the cases with bad codes.
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->pixels, c.pixels) << c.what;
    }
}

TEST(GifDecoder, transparencyInterlaceAndMissingTable)
{
    HandMadeGif gif;
    gif.width = 1;
    gif.height = 5;
    gif.isInterlaced = true;
    gif.transparentIndex = 1;
    // Rows in decoding order 0, 4, 2, 1, 3 get red, green, red, green, red.
    gif.codeStream = packCodes({4, 0, 1, 0, 1, 0, 5}, 2);
    std::vector<std::uint8_t> bytes = gif.bytes();
    std::unique_ptr<ImageData> image = DecodeGif(bytes.data(), bytes.size());
    ASSERT_NE(image, nullptr);
    // Listed from top to bottom, the green rows 1 and 4 turn into 0 because index 1 is the
    // transparent one.
    EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{kRed, 0, kRed, kRed, 0}));

    gif.hasColourTable = false;
    // Transparency is switched off so that the zeros expected below can come only from the missing
    // colour table.
    gif.transparentIndex = -1;
    bytes = gif.bytes();
    image = DecodeGif(bytes.data(), bytes.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels, std::vector<std::uint32_t>(5, 0));
}

// 4094 codes fill the table (entries 6 to 4095); one more code without a
// clear stops the decoder, one after a clear is decoded.
TEST(GifDecoder, overFullTableStopsUnlessCleared)
{
    HandMadeGif gif;
    // 64 by 65 makes 4160 pixels, so there is room left after the 4091 single-pixel codes and a
    // stop shows up as pixels still at 0.
    gif.width = 64;
    gif.height = 65;
    std::vector<int> codes = {4};
    codes.insert(codes.end(), 4091, 0);  // the first adds no entry, the other 4090 fill the table
    for (bool clearFirst : {false, true}) {
        std::vector<int> stream = codes;
        if (clearFirst)
            stream.push_back(4);
        stream.insert(stream.end(), {1, 5});
        gif.codeStream = packCodes(stream, 2);
        std::vector<std::uint8_t> bytes = gif.bytes();
        std::unique_ptr<ImageData> image = DecodeGif(bytes.data(), bytes.size());
        ASSERT_NE(image, nullptr);
        // Pixel 4090 comes from the last code that still fits the table. Pixel 4091 belongs to
        // code 1, which is decoded as green after a clear and otherwise stays 0.
        EXPECT_EQ(image->pixels[4090], kRed);
        EXPECT_EQ(image->pixels[4091], clearFirst ? kGreen : 0u);
        EXPECT_EQ(image->pixels[4092], 0u);
    }
}

TEST(GifDecoder, cutAndGarbledStreamsKeepTheirSizeAndNeverInventPixels)
{
    std::vector<std::uint8_t> bytes = readBytes(fixture("plain.gif"));
    std::unique_ptr<ImageData> whole = DecodeGif(bytes.data(), bytes.size());
    ASSERT_NE(whole, nullptr);
    std::size_t descriptorEnd = 0;  // where the code stream's first sub-block starts
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::unique_ptr<ImageData> image = DecodeGif(bytes.data(), length);
        if (!image)
            continue;
        // The first length that gives an image marks the point where the header, colour table and
        // descriptor are complete. From there on the size is known even with no codes.
        if (!descriptorEnd)
            descriptorEnd = length;
        ASSERT_EQ(image->pixels.size(), whole->pixels.size());
        // A pixel may be missing but not wrong: it either equals the one in the whole image or is
        // still 0.
        for (std::size_t i = 0; i < image->pixels.size(); ++i)
            ASSERT_TRUE(image->pixels[i] == whole->pixels[i] || image->pixels[i] == 0) << length;
    }
    EXPECT_GT(descriptorEnd, 13u);  // shorter files (header, table, descriptor) yield no image
    // Cuts midway through the code stream: with a descriptorEnd of 40 and 140 bytes in all, at 90.
    // The last pixel is then not yet reached.
    std::unique_ptr<ImageData> half = DecodeGif(bytes.data(), (descriptorEnd + bytes.size()) / 2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->pixels.back(), 0u);

    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> garbled = bytes;
        // Only bytes from descriptorEnd on are replaced, sub-block lengths included. What comes
        // before them is enough to give an image, so the size has to stay right whatever the codes
        // turn into.
        for (std::size_t i = descriptorEnd; i < garbled.size(); ++i)
            garbled[i] = std::uint8_t(random());
        std::unique_ptr<ImageData> image = DecodeGif(garbled.data(), garbled.size());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels.size(), whole->pixels.size());
    }
}

TEST(GifDecoder, oversizedOrEmptyImagesYieldNothing)
{
    // 65535 is the largest value the 16-bit size fields can hold. Squared it is 4294836225 pixels,
    // which no longer fits in a signed 32-bit number.
    for (auto [width, height] : {std::pair{0, 5}, {5, 0}, {65535, 65535}}) {
        HandMadeGif gif;
        gif.width = width;
        gif.height = height;
        // The code stream itself is well formed, so the refusal has to come from the size.
        gif.codeStream = packCodes({4, 0, 5}, 2);
        std::vector<std::uint8_t> bytes = gif.bytes();
        EXPECT_EQ(DecodeGif(bytes.data(), bytes.size()), nullptr) << width << "x" << height;
    }
}

TEST(ImageTool, convertsAndDescribes)
{
    ScratchFolder scratch;
    std::string tool = std::string(TILVORA_BINARY_DIR) + "/tools/tilvora-tool";
    std::string out = scratch / "photo.png";
    std::string info = scratch / "info.txt";
    // The command goes through a shell, so the paths are quoted to survive spaces in the folder
    // names.
    ASSERT_EQ(std::system((tool + " image '" + fixture("photo.jpg") + "' '" + out + "'").c_str()), 0);
    std::unique_ptr<ImageData> written = LoadImage(out, false);
    std::unique_ptr<ImageData> loaded = LoadImage(fixture("photo.jpg"), true);
    ASSERT_TRUE(written && loaded);
    // PNG is lossless, so the match is exact. Loading the original with its alpha image shows that
    // the tool merged that image into the one file it wrote.
    EXPECT_EQ(written->pixels, loaded->pixels);

    const struct {
        std::string file;
        std::string line;
    } cases[] = {
        {fixture("photo.jpg"), "16x12 alpha\n"},  // its alpha image is found
        {fixture("colour.jpg"), "16x12 opaque\n"},
        {fixture("logo"), "4x4 opaque\n"},
        {fixture("transparent.gif"), "16x12 alpha\n"},
    };
    for (const auto& c : cases) {
        // The redirection replaces info.txt for each case, so the text read back is the output of
        // this call alone.
        ASSERT_EQ(std::system((tool + " image --info '" + c.file + "' > '" + info + "'").c_str()), 0);
        std::vector<std::uint8_t> text = readBytes(info);
        EXPECT_EQ(std::string(text.begin(), text.end()), c.line) << c.file;
    }
    // A missing file has to show in the exit status, and its error text is kept out of the test's
    // output.
    EXPECT_NE(std::system((tool + " image --info '" + fixture("missing.png") + "' 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace tilvora
