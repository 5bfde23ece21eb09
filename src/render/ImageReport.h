// The debug image report: an HTML table of every image the device layer
// holds, with a thumbnail and a full copy of each, in the folder "_dump".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tilvora {

class ImageSurface;

// What the report needs to know of one registered image.
struct ImageReportEntry {
    std::string path;
    int width = 0;
    int height = 0;
    // width × height × 4 with a pixel buffer, else the total length of its compressed cels.
    std::uint64_t pixelBytes = 0;
    // The render surface: width × height × 4 for a 32-bit format, × 2 otherwise; 0 without one.
    std::uint64_t renderSurfaceBytes = 0;
    std::uint64_t textureBytes = 0;
    bool hasSixteenBitTextures = false;  // A4R4G4B4 rather than A8R8G8B8
    bool isScreenImage = false;          // the back buffer: never listed
    // width × height ARGB words (GetPixels), nullptr when they cannot be obtained.
    const std::uint32_t* pixels = nullptr;
};

struct ImageReportOptions {
    std::string folder = "_dump";  // deleted with its contents and made again
    std::string dateText;          // the heading; empty: the local time now
    std::function<void(const std::string& reportPath)> openReport;  // called once the report is written
};

// The report of every image registered with the device layer except the
// screen image (which may be null): folder/imagelist.html and, for each image
// whose pixels can be obtained, folder/thumbNNNN.jpg (64 × 64) and
// folder/imgNNNN.png. false when the folder or the HTML file cannot be
// written. Runs on the main thread, which owns the images' lifetimes.
bool WriteImageReport(const ImageSurface* screenImage, const ImageReportOptions& options = {});

// The same report of the given images.
bool WriteImageReportOf(const std::vector<ImageReportEntry>& images, const ImageReportOptions& options = {});

// The report's view of an image surface; reads its pixels back (GetPixels)
// when it has none in memory. isScreenImage is left for the caller to set.
ImageReportEntry DescribeImageForReport(ImageSurface& image);

// "1,234,567"
std::string FormatByteCount(std::uint64_t bytes);

// The standard 24-character date text with its line feed, as in
// "Tue Dec 15 01:58:44 2026\n".
std::string DateText(std::int64_t unixSeconds);

}  // namespace tilvora
