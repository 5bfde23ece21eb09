// Cursors, debug keys, the frame-rate overlay and screenshots.
#include "app/SorviAppBase.h"

#include "files/ConfigStats.h"
#include "platform/FileSystem.h"
#include "platform/WindowSystem.h"
#include "render/GLInterface.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/ImageFile.h"
#include "render/ImageReport.h"
#include "render/SysFont.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <cstdio>
#include <cstdlib>

namespace tilvora {

namespace {

// Both live in the data folder: the working directory is the game's own
// folder, which the player may not be able to write.
constexpr const char* kScreenshotFolder = "_screenshots";
constexpr const char* kImageReportFolder = "_dump";

// "image" followed by a number and ".png": the number, else -1.
int ScreenshotNumber(const std::string& name)
{
    // Ten characters is the shortest match: "image", one digit and ".png".
    if (name.size() < 10 || name.rfind("image", 0) != 0 || name.substr(name.size() - 4) != ".png")
        return -1;
    // For "image12.png", 11 characters long, this takes 2 characters from position 5: "12".
    std::string digits = name.substr(5, name.size() - 9);
    // At most nine digits, so the number fits an int.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

}  // namespace

// ---- Cursors ---------------------------------------------------------------

void SorviAppBase::SetCursorKind(int kind)
{
    if (kind == cursorKind)
        return;
    cursorKind = kind;
    RefreshCursor();
}

void SorviAppBase::SetCursorImage(int kind, Image* image)
{
    if (kind < 0 || kind >= CursorKind::Count)
        return;
    cursorImages[kind] = image;
    RefreshCursor();
}

void SorviAppBase::SetOverrideCursor(int kind)
{
    overrideCursorKind = kind;
    RefreshCursor();
}

// Works out the cursor from the current state and hands it to the display or the window system.
// The setters above change one field and then call this, so any other change to those fields needs
// a call as well.
void SorviAppBase::RefreshCursor()
{
    int kind = cursorKind;
    if (hiddenForCrash || !mouseInside)
        kind = CursorKind::Arrow;
    Image* custom = kind >= 0 && kind < CursorKind::Count ? cursorImages[kind] : nullptr;
    // The Custom kind uses its image even when customCursors is off; the other kinds need that
    // setting.
    bool useImage = custom && (customCursors || kind == CursorKind::Custom) && !hiddenForCrash && mouseInside;
    Image* shownBefore = display_ ? display_->GetCursorImage() : nullptr;
    if (useImage) {
        // config.xml's hot spots decide which images the window shows itself.
        int hotX = 0, hotY = 0;
        bool hasHotSpot = GetCursorHotSpot(custom->name, hotX, hotY);
        if (display_ && hasHotSpot)
            display_->SetCursorHotSpot(custom->name, hotX, hotY);
        // True means the display draws the image itself, so the system cursor is hidden to avoid
        // showing two.
        bool software = display_ && display_->SetCursorImage(custom);
        if (software) {
            windowSystem_->ShowCursorKind(CursorKind::None);
        } else {
            // An image with a configured hot spot is a system cursor.
            ImageSurface* surface = dynamic_cast<ImageSurface*>(custom);
            const std::uint32_t* pixels = surface ? surface->GetPixels() : nullptr;
            // An image without readable pixels, or one the window system refuses, falls back to
            // the arrow.
            if (!pixels || !windowSystem_->ShowCursorImage(pixels, custom->GetWidth(), custom->GetHeight(), hotX, hotY))
                windowSystem_->ShowCursorKind(CursorKind::Arrow);
        }
    } else {
        if (display_)
            display_->SetCursorImage(nullptr);
        // The override applies only on this branch, so a custom image in use wins over it.
        windowSystem_->ShowCursorKind(overrideCursorKind >= 0 && !hiddenForCrash ? overrideCursorKind : kind);
    }
    // DrawFrame presents a frame when this flag is set, even if no widget needed drawing.
    if (display_ && display_->GetCursorImage() != shownBefore)
        cursorChanged_ = true;
}

// ---- Debug keys ------------------------------------------------------------

bool SorviAppBase::OnDebugKey(int key)
{
    // Only F10 and F11 return true; the other keys return false even when they did something.
    switch (key) {
    case vk::F1:
        waitForVSync = !waitForVSync;
        return false;
    case vk::F2:
        TogglePerfTimer();
        return false;
    case vk::F3:
        if (shiftDown)
            frameRateOverlayMode = (frameRateOverlayMode + 1) % 2;
        else
            frameRateOverlay = !frameRateOverlay;
        // Without a full redraw, an overlay just switched off would stay on the screen.
        widgetManager_->MarkAllDirty();
        return false;
    case vk::F8:
        ShowMessage(VideoStatsText(), "Video Stats", false);
        return false;
    // singleStep 1 asks Step for one update and one frame, after which Step sets it to 2 and
    // holds; 0 lets the loop run on. Ctrl switches between normal and quarter speed instead.
    case vk::F10:
        if (ctrlDown)
            speedFactor = speedFactor == 1.0 ? 0.25 : 1.0;
        else if (shiftDown)
            singleStep = 0;
        else
            singleStep = 1;
        return true;
    case vk::F11:
        if (shiftDown)
            WriteImageReportOfDevice();
        else
            SaveScreenshot();
        return true;
    default:
        return false;
    }
}

// The first call notes the time and both counters; the second reports the differences. 120 frames
// in 2000 ms show as 60.0 per second, and an elapsed time of 0 shows 0.0 rather than dividing by
// it.
void SorviAppBase::TogglePerfTimer()
{
    std::int64_t now = NowMs();
    if (!perfTimerRunning_) {
        perfTimerRunning_ = true;
        perfStartTick_ = now;
        perfStartUpdates_ = updateCount;
        perfStartDraws_ = drawCount;
        return;
    }
    perfTimerRunning_ = false;
    std::int64_t elapsed = now - perfStartTick_;
    int updates = updateCount - perfStartUpdates_;
    int draws = drawCount - perfStartDraws_;
    char text[256];
    std::snprintf(text, sizeof text, "Time: %lld ms\nUpdates: %d\nFrames drawn: %d\nFrames per second: %.1f",
                  static_cast<long long>(elapsed), updates, draws,
                  elapsed > 0 ? draws * 1000.0 / static_cast<double>(elapsed) : 0.0);
    ShowMessage(text, "Perf Results", false);
}

std::string SorviAppBase::VideoStatsText()
{
    int images = 0;
    int withTextures = 0;
    std::uint64_t pixelBytes = 0;
    ForEachRegisteredImage([&](ImageSurface& image) {
        images += 1;
        if (image.GetTextures())
            withTextures += 1;
        // Four bytes a pixel, multiplied in 64 bits because the cast comes first: 800 by 600 gives
        // 1920000.
        if (image.HasPixelBuffer())
            pixelBytes += static_cast<std::uint64_t>(image.GetBitsWidth()) * image.GetBitsHeight() * 4;
    });
    char text[256];
    std::snprintf(text, sizeof text, "Images: %d\nImages on the GPU: %d\nPixel memory: %s bytes", images,
                  withTextures, FormatByteCount(pixelBytes).c_str());
    return text;
}

// Returns the path of the written file, or an empty string when there is no display, no pixels or
// the write fails.
std::string SorviAppBase::SaveScreenshot()
{
    if (!display_)
        return {};
    std::unique_ptr<ImageSurface> copy = display_->CopyDrawBuffer();
    if (!copy || !copy->GetPixels())
        return {};
    const std::string folder = dataFolder + kScreenshotFolder;
    MakeDirectories(folder);
    // The new number is one above the highest found, so gaps are not refilled: image1.png and
    // image7.png lead to image8.png. Other names yield -1 and never beat the starting 0, so an
    // empty folder begins at image1.png.
    int highest = 0;
    for (const DirectoryEntry& entry : ListDirectory(folder))
        if (!entry.isDirectory)
            highest = std::max(highest, ScreenshotNumber(entry.name));
    char name[32];
    std::snprintf(name, sizeof name, "%d.png", highest + 1);
    std::string path = folder + "/image" + name;
    if (!WritePngFile(path, copy->GetPixels(), copy->GetBitsWidth(), copy->GetBitsHeight()))
        return {};
    return path;
}

std::string SorviAppBase::WriteImageReportOfDevice()
{
    ImageReportOptions options;
    options.folder = dataFolder + kImageReportFolder;
    // The desktop's opener shows the report (started without a shell).
    options.openReport = [this](const std::string& reportPath) { OpenUrl(reportPath, false); };
    // Without a display the report is still requested, with a null draw buffer.
    if (!WriteImageReport(display_ ? display_->GetDrawBuffer() : nullptr, options))
        return {};
    return options.folder + "/imagelist.html";
}

// ---- Frame-rate overlay ------------------------------------------------------

Font* SorviAppBase::GetDebugFont()
{
    // A font set from outside wins; otherwise one is made on first use and kept for later frames.
    if (debugFont)
        return debugFont;
    if (!ownDebugFont_)
        ownDebugFont_ = std::make_unique<SysFont>("Tahoma", 10.0f, true, false, false);
    return ownDebugFont_.get();
}

// DrawFrame calls this after the widgets have drawn, so the overlay lies on top of them in the
// same buffer.
void SorviAppBase::DrawFrameRateOverlay()
{
    if (!frameRateOverlay || !display_ || !display_->GetDrawBuffer())
        return;
    char text[32];
    if (frameRateOverlayMode == 0) {
        std::snprintf(text, sizeof text, "FPS: %d", currentFps);
    } else {
        PointerState* mouse = widgetManager_->FindPointer(0);
        std::snprintf(text, sizeof text, "%d,%d", mouse ? mouse->x : 0, mouse ? mouse->y : 0);
    }
    Graphics graphics(display_->GetDrawBuffer());
    graphics.Translate(static_cast<float>(widgetManager_->drawOffsetX),
                       static_cast<float>(widgetManager_->drawOffsetY));
    graphics.SetFont(GetDebugFont());
    // Without a font the box is still drawn, at a stand-by size of 60 by 14, but stays empty.
    int textWidth = graphics.GetFont() ? static_cast<int>(graphics.GetFont()->StringWidth(text)) : 60;
    int textHeight = graphics.GetFont() ? static_cast<int>(graphics.GetFont()->GetHeight()) : 14;
    graphics.SetColor(Color(0, 0, 0, 160));
    graphics.FillRect(0, 0, textWidth + 8, textHeight + 4);
    if (graphics.GetFont()) {
        graphics.SetColor(Color::White());
        // The text is placed by its baseline, so adding the ascent leaves 2 pixels above it; the
        // box is 4 taller and 8 wider than the text to match.
        graphics.DrawString(text, 4, 2 + graphics.GetFont()->GetAscent());
    }
    if (watermark) {
        // The graphics are already shifted by the draw offset, so it comes off both sides. A width
        // of 1280 with an offset of 128 leaves 1024, and an image 100 wide starts at 914.
        const int screenWidth = widgetManager_->GetWidth() - 2 * widgetManager_->drawOffsetX;
        const int screenHeight = widgetManager_->GetHeight() - 2 * widgetManager_->drawOffsetY;
        graphics.DrawImage(watermark, screenWidth - watermark->GetWidth() - 10,
                           screenHeight - watermark->GetHeight() - 10);
    }
    graphics.FlushBatch();
}

}  // namespace tilvora
