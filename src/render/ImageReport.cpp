// The debug image report.
#include "render/ImageReport.h"

#include "render/Image.h"
#include "render/ImageFile.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tilvora {

namespace {

// Builds an HTML report, with picture files, from measured images. WriteImageReport turns each
// registered image other than the screen image into an entry through DescribeImageForReport, then
// hands the list to WriteImageReportOf. That function makes the folder anew, sums and sorts the
// entries, and lets tableRow write the two picture files of a row while building its HTML. The
// page is written last, from one string. Entries only borrow their pixels, so the images must stay
// alive and unchanged until the report is done.
constexpr int kThumbnailSize = 64;

// Pairs an entry with its summed bytes so that sorting moves small records. The entry belongs to
// the vector given to WriteImageReportOf, which must outlive this.
struct MeasuredImage {
    const ImageReportEntry* entry;
    std::uint64_t total;
};

// The format must take exactly one int: "img%04d.png" with 12 gives "img0012.png". Text beyond 31
// characters would be cut.
std::string formatted(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string cell(const std::string& content)
{
    return "<TD>" + (content.empty() ? std::string("&nbsp;") : content) + "</TD>\n";
}

// A zero count leaves the label out too and gives a blank cell, so an image without that kind of
// storage shows nothing in the column.
std::string labelledCell(const char* label, std::uint64_t bytes)
{
    return cell(bytes == 0 ? std::string() : label + std::string("<BR>") + FormatByteCount(bytes));
}

// Pixel (i, j) of the thumbnail is the image's pixel at the centre of the
// matching 1/64 of its width and height.
std::vector<std::uint32_t> thumbnail(const ImageReportEntry& image)
{
    std::vector<std::uint32_t> pixels(kThumbnailSize * kThumbnailSize);
    for (int j = 0; j < kThumbnailSize; ++j) {
        // With height 128, j = 0 gives row 1 and j = 63 gives row 127. The factor stays below
        // 64/64, so y never reaches height. Images smaller than 64 repeat pixels, and the aspect
        // ratio is not kept.
        int y = int((j + 0.5) * image.height / kThumbnailSize);
        for (int i = 0; i < kThumbnailSize; ++i) {
            int x = int((i + 0.5) * image.width / kThumbnailSize);
            pixels[j * kThumbnailSize + i] = image.pixels[std::size_t(y) * image.width + x];
        }
    }
    return pixels;
}

// Must hold before thumbnail is called, which reads at least one pixel whatever the size.
bool hasPixels(const ImageReportEntry& image)
{
    return image.pixels && image.width > 0 && image.height > 0;
}

// The number is the row's place in the sorted table and ties both picture files to it. The results
// of the two writers are ignored, so a picture that cannot be written does not stop the report.
std::string tableRow(const MeasuredImage& measured, int number, const std::string& folder)
{
    const ImageReportEntry& image = *measured.entry;
    std::string imageName = formatted("img%04d.png", number);
    std::string thumbName = formatted("thumb%04d.jpg", number);
    std::string row = "<TR>\n";
    if (hasPixels(image)) {
        std::vector<std::uint32_t> thumb = thumbnail(image);
        WriteJpegFile(folder + "/" + thumbName, thumb.data(), kThumbnailSize, kThumbnailSize);
        WritePngFile(folder + "/" + imageName, image.pixels, image.width, image.height);
        row += "<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName + " WIDTH=64 HEIGHT=64></A></TD>\n";
    } else {
        // Without pixels the image keeps its row and sizes, but no files are made and its number
        // is missing from the folder.
        row += cell("");
    }
    row += "<TD ALIGN=RIGHT>" + std::to_string(image.width) + " x " + std::to_string(image.height) + "<BR>"
           + FormatByteCount(measured.total) + " bytes</TD>\n";
    row += labelledCell("mBits", image.pixelBytes);
    row += labelledCell("DDSurface", image.renderSurfaceBytes);
    row += labelledCell(image.hasSixteenBitTextures ? "Texture<BR>A4R4G4B4" : "Texture<BR>A8R8G8B8",
                        image.textureBytes);
    row += cell(image.path);
    row += "</TR>\n";
    return row;
}

std::string localDateNow()
{
    auto now = std::chrono::system_clock::now();
    return DateText(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

}  // namespace

ImageReportEntry DescribeImageForReport(ImageSurface& image)
{
    ImageReportEntry entry;
    entry.path = image.path;
    entry.width = image.width;
    entry.height = image.height;
    // Negative sides are raised to 0 first, since converting them to unsigned would give a huge
    // area. The product is taken in 64 bits so that large sides do not overflow int.
    std::uint64_t area = std::uint64_t(std::max(image.width, 0)) * std::uint64_t(std::max(image.height, 0));
    if (image.HasPixelBuffer()) {
        entry.pixelBytes = area * 4;
    } else {
        for (const CompressedCel& cel : image.GetCompressedCels())
            entry.pixelBytes += cel.data.size();
    }
    if (image.HasRenderSurface())
        entry.renderSurfaceBytes = area * std::uint64_t(BytesPerPixel(image.GetFormat()));
    if (const TextureSet* textures = image.GetTextures()) {
        // A negative texture count is reported as 0 instead of wrapping to a huge unsigned value.
        entry.textureBytes = std::uint64_t(std::max<std::int64_t>(textures->textureBytes, 0));
        entry.hasSixteenBitTextures = textures->format == PixelFormat::A4R4G4B4;
    }
    // Fetched after the sizes are recorded, so nothing GetPixels does to obtain the pixels can
    // alter those figures.
    entry.pixels = image.GetPixels();
    return entry;
}

std::string FormatByteCount(std::uint64_t bytes)
{
    std::string digits = std::to_string(bytes);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: for 1234567
        // that is before i = 1 (six left) and i = 4 (three left). The test on i prevents a leading
        // comma, as in 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

std::string DateText(std::int64_t unixSeconds)
{
    std::time_t time = std::time_t(unixSeconds);
    std::tm* local = std::localtime(&time);  // the report runs on the main thread only
    char text[32] = "";
    // localtime gives null for a time it cannot represent, and the result is then an empty string.
    if (local)
        std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", local);
    return text;
}

bool WriteImageReportOf(const std::vector<ImageReportEntry>& images, const ImageReportOptions& options)
{
    std::error_code error;
    std::filesystem::remove_all(options.folder, error);
    // create_directories also returns false when the folder already exists, so an old folder that
    // could not be removed ends the report here instead of mixing old files with new ones.
    if (!std::filesystem::create_directories(options.folder, error))
        return false;

    std::vector<MeasuredImage> measured;
    std::uint64_t pixelTotal = 0, surfaceTotal = 0, textureTotal = 0;
    for (const ImageReportEntry& image : images) {
        if (image.isScreenImage)
            continue;
        measured.push_back({&image, image.pixelBytes + image.renderSurfaceBytes + image.textureBytes});
        pixelTotal += image.pixelBytes;
        surfaceTotal += image.renderSurfaceBytes;
        textureTotal += image.textureBytes;
    }
    // Smallest total first, and images with equal totals keep the order in which they were given.
    std::stable_sort(measured.begin(), measured.end(),
                     [](const MeasuredImage& a, const MeasuredImage& b) { return a.total < b.total; });
    std::uint64_t grandTotal = pixelTotal + surfaceTotal + textureTotal;

    std::string html = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
    html += options.dateText.empty() ? localDateNow() : options.dateText;
    html += "</B></FONT><BR>\n";
    html += "Total ImageSurface Allocation: " + FormatByteCount(grandTotal) + " bytes<BR>\n";
    html += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\n";
    for (std::size_t n = 0; n < measured.size(); ++n)
        html += tableRow(measured[n], int(n), options.folder);
    html += "<TR>\n<TD>Totals</TD>\n";
    // The order matches the columns of tableRow: the overall sum stands under the size cell, then
    // pixels, render surfaces and textures. The blank cell after them stands under the path.
    for (std::uint64_t sum : {grandTotal, pixelTotal, surfaceTotal, textureTotal})
        html += "<TD>" + FormatByteCount(sum) + "</TD>\n";
    html += "<TD>&nbsp;</TD>\n</TR>\n";
    html += "</TABLE></CENTER></BODY></HTML>";

    std::string reportPath = options.folder + "/imagelist.html";
    std::ofstream out(reportPath, std::ios::binary);
    out << html;
    // Closing flushes the buffered text, so the test below also catches a failure that shows only
    // at that point. A file that could not be opened ends there as well.
    out.close();
    if (!out)
        return false;
    // An empty std::function throws when called, hence the test. The file is already closed, so
    // the callback can read all of it.
    if (options.openReport)
        options.openReport(reportPath);
    return true;
}

bool WriteImageReport(const ImageSurface* screenImage, const ImageReportOptions& options)
{
    std::vector<ImageReportEntry> entries;
    // The visitor runs under the registry lock, so describing an image must not register or
    // unregister one. The screen image is skipped by address before its pixels are asked for.
    ForEachRegisteredImage([&entries, screenImage](ImageSurface& image) {
        if (&image != screenImage)
            entries.push_back(DescribeImageForReport(image));
    });
    return WriteImageReportOf(entries, options);
}

}  // namespace tilvora
