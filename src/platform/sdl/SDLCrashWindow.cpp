// The "Fatal Error!" window over SDL2's window surface, drawn in software:
// a heading, a bordered report box with a vertical scroll bar and a push
// button, at the sizes of a small dialog (400 x 300 client pixels at 64, 64).
// Text comes from the system's fonts through the font rasterizer.
#include "platform/CrashWindow.h"

#include "platform/FontRasterizer.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace tilvora {

namespace {

// Shows a crash report in a small SDL window and waits until the user closes it. OpenCrashDesktop
// has to succeed first, because the clipboard call and RunCrashWindow rely on the video subsystem
// it leaves running. CrashWindow cuts the report into rows once, then loops: each event changes
// the scroll position or the button and drag flags, and the whole picture is drawn again from that
// state. Canvas draws into an off-screen surface with glyphs cached by TextFace, and the finished
// picture is copied to the window. HideForeignWindow works apart from this, over its own X11
// connection.
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 300;
constexpr SDL_Rect kHeadingBox = {8, 8, 384, 84};
// The boxes stack without overlap: the heading ends at 8 + 84 = 92, where the report begins. The
// report ends at 260 and the button runs from 268 to 292, which leaves 8 pixels at the bottom.
// Changing one height means moving the boxes below it.
constexpr SDL_Rect kReportBox = {8, 92, 384, 168};
constexpr SDL_Rect kButtonBox = {8, 268, 384, 24};
constexpr int kScrollBarWidth = 16;
constexpr int kTextInset = 3;

struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb kButtonFace = {240, 240, 240};
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kShadow = {160, 160, 160};
constexpr Rgb kDarkShadow = {105, 105, 105};
constexpr Rgb kTrack = {225, 225, 225};
constexpr Rgb kThumb = {190, 190, 190};

// Xlib's default handler ends the process on a protocol error. This one lets HideForeignWindow
// carry on, and Xlib ignores the returned value.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The right and bottom edges are outside, so boxes that touch never both claim a pixel.
bool Inside(const SDL_Rect& box, int x, int y)
{
    return x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h;
}

// A face with its glyphs rendered once.
class TextFace {
public:
    // When no rasterizer can be opened, raster_ stays null and the other methods fall back to
    // fixed values, so the window still works without its text.
    TextFace(const char* family, int pixelHeight, bool bold)
        : raster_(OpenFontRasterizer(family, pixelHeight, bold, false))
    {
    }
    bool ok() const { return raster_ != nullptr; }
    int ascent() const { return raster_ ? raster_->Metrics().ascent : 0; }
    // At least 1, because VisibleRows divides by it. The 12 keeps the row arithmetic going without
    // a font.
    int lineHeight() const { return raster_ ? std::max(1, raster_->Metrics().height) : 12; }
    // The map entry is made before rendering, so a codepoint is rendered once at most, even if
    // that fails. References into a std::map stay valid when later glyphs are added.
    const GlyphBitmap& glyph(std::uint32_t codepoint)
    {
        auto found = glyphs_.find(codepoint);
        if (found != glyphs_.end())
            return found->second;
        GlyphBitmap& bitmap = glyphs_[codepoint];
        if (raster_)
            raster_->RenderGlyph(codepoint, bitmap);
        return bitmap;
    }
    int width(const std::string& text)
    {
        int total = 0;
        // Read as unsigned, or Latin-1 characters from 128 up would turn into huge codepoints. The
        // byte 0xE9 becomes 233, which is also its Unicode value.
        for (unsigned char ch : text)
            total += glyph(ch).advance;
        return total;
    }

private:
    std::unique_ptr<FontRasterizer> raster_;
    std::map<std::uint32_t, GlyphBitmap> glyphs_;
};

// Draws on a surface it does not own. Blend writes 32-bit pixels directly, so the surface must
// have four bytes per pixel, as the one made in Run does.
class Canvas {
public:
    explicit Canvas(SDL_Surface* surface) : surface_(surface) {}

    void Fill(const SDL_Rect& box, Rgb colour)
    {
        SDL_FillRect(surface_, &box, SDL_MapRGB(surface_->format, colour.r, colour.g, colour.b));
    }

    void Frame(const SDL_Rect& box, Rgb topLeft, Rgb bottomRight)
    {
        Fill({box.x, box.y, box.w, 1}, topLeft);
        Fill({box.x, box.y, 1, box.h}, topLeft);
        // Drawn after the top and left edges, so the top right and bottom left corner pixels take
        // the bottomRight colour.
        Fill({box.x, box.y + box.h - 1, box.w, 1}, bottomRight);
        Fill({box.x + box.w - 1, box.y, 1, box.h}, bottomRight);
    }

    // Latin-1 text on a known background, clipped to clip.
    void Text(TextFace& face, int x, int baseline, const std::string& text, Rgb ink, Rgb paper, const SDL_Rect& clip)
    {
        for (unsigned char ch : text) {
            const GlyphBitmap& glyph = face.glyph(ch);
            // A glyph's left and top are offsets from the pen position and the baseline. Top
            // counts upwards, so it is subtracted.
            Blend(glyph, x + glyph.left, baseline - glyph.top, ink, paper, clip);
            x += glyph.advance;
        }
    }

private:
    void Blend(const GlyphBitmap& glyph, int left, int top, Rgb ink, Rgb paper, const SDL_Rect& clip)
    {
        auto* pixels = static_cast<std::uint32_t*>(surface_->pixels);
        // The pitch is in bytes but pixels is indexed in 32-bit words.
        int pitch = surface_->pitch / 4;
        for (int row = 0; row < glyph.height; ++row) {
            int y = top + row;
            if (y < clip.y || y >= clip.y + clip.h)
                continue;
            for (int column = 0; column < glyph.width; ++column) {
                int x = left + column;
                int cover = glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)];
                // Clipping also keeps the write inside the surface, since each clip box passed in
                // lies within the client area.
                if (cover == 0 || x < clip.x || x >= clip.x + clip.w)
                    continue;
                // Mixes by coverage, with 127 added to round to nearest. Black on white at cover
                // 128 gives (0 + 255 * 127 + 127) / 255 = 127. The paper colour is passed in, so
                // the pixel below is never read.
                auto mix = [cover](std::uint8_t a, std::uint8_t b) {
                    return static_cast<std::uint8_t>((a * cover + b * (255 - cover) + 127) / 255);
                };
                pixels[y * pitch + x] =
                    SDL_MapRGB(surface_->format, mix(ink.r, paper.r), mix(ink.g, paper.g), mix(ink.b, paper.b));
            }
        }
    }

    SDL_Surface* surface_;
};

// Report lines cut to the box's width in characters (the face is fixed-pitch).
std::vector<std::string> WrapReport(const std::string& report, int columns)
{
    std::vector<std::string> rows;
    std::string line;
    auto flush = [&rows, columns](const std::string& text) {
        // The loop below adds nothing for an empty text, so blank lines of the report get their
        // row here.
        if (text.empty()) {
            rows.emplace_back();
            return;
        }
        for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(columns))
            rows.push_back(text.substr(at, static_cast<std::size_t>(columns)));
    };
    for (char ch : report) {
        // Dropping the carriage return makes CR LF count as one line break.
        if (ch == '\r')
            continue;
        if (ch == '\n') {
            flush(line);
            line.clear();
        } else {
            // A tab becomes one space, so that every character takes one column.
            line += ch == '\t' ? ' ' : ch;
        }
    }
    // A last line without a line break still counts, while a break at the very end adds no blank
    // row.
    if (!line.empty())
        flush(line);
    return rows;
}

// Keeps a reference to the texts, so they must outlive the window.
class CrashWindow {
public:
    explicit CrashWindow(const CrashWindowTexts& texts)
        : texts_(texts), heading_("Arial", 12, true), report_("Courier New", 11, false), button_("Arial", 12, true)
    {
        int advance = std::max(1, report_.width("M"));
        // The width left after the insets, the scroll bar and 2 spare pixels: 384 - 6 - 16 - 2 =
        // 360. With an advance of 7 that makes 51 columns. Both limits of 1 guard against a font
        // that gives no width.
        int columns = std::max(1, (kReportBox.w - 2 * kTextInset - kScrollBarWidth - 2) / advance);
        rows_ = WrapReport(texts.report, columns);
    }

    // Blocks until the user dismisses the window. If the window or the canvas cannot be made it
    // returns at once and shows nothing.
    void Run()
    {
        window_ = SDL_CreateWindow(texts_.title.c_str(), 64, 64, kClientWidth, kClientHeight, SDL_WINDOW_SHOWN);
        if (!window_)
            return;
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, kClientWidth, kClientHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!canvas_) {
            SDL_DestroyWindow(window_);
            return;
        }
        SDL_SetCursor(SDL_GetDefaultCursor());
        Draw();
        SDL_Event event;
        // SDL_WaitEvent returns 0 on an error, which also ends the loop. Drawing after every event
        // covers exposure as well as scrolling, and is skipped once done_ is set.
        while (!done_ && SDL_WaitEvent(&event)) {
            Handle(event);
            if (!done_)
                Draw();
        }
        SDL_FreeSurface(canvas_);
        SDL_DestroyWindow(window_);
    }

private:
    // Counts whole rows only: (168 - 6) / 12 = 13 at a line height of 12.
    int VisibleRows() const { return std::max(1, (kReportBox.h - 2 * kTextInset) / report_.lineHeight()); }
    int MaxScroll() const { return std::max(0, static_cast<int>(rows_.size()) - VisibleRows()); }
    // Relative scrolling goes through here, which keeps scroll_ between 0 and MaxScroll.
    void ScrollBy(int rows) { scroll_ = std::clamp(scroll_ + rows, 0, MaxScroll()); }

    // One pixel inside the report's frame, at x 375 and y 93, 16 wide and 166 high.
    SDL_Rect Track() const
    {
        return {kReportBox.x + kReportBox.w - 1 - kScrollBarWidth, kReportBox.y + 1, kScrollBarWidth,
                kReportBox.h - 2};
    }

    // The thumb's length is to the track as the visible rows are to all rows, but at least 12
    // pixels so it can be grabbed. With 50 rows, 13 visible and scroll_ at 10, the length is 166 *
    // 13 / 50 = 43, the room is 123 and the top is 123 * 10 / 37 = 33. If everything fits, the
    // thumb fills the track.
    SDL_Rect Thumb() const
    {
        SDL_Rect track = Track();
        int total = std::max(1, static_cast<int>(rows_.size()));
        int length = std::max(12, track.h * std::min(VisibleRows(), total) / total);
        int room = track.h - length;
        int top = MaxScroll() > 0 ? room * scroll_ / MaxScroll() : 0;
        return {track.x, track.y + top, track.w, length};
    }

    void Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT:
            done_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                done_ = true;
            break;
        case SDL_KEYDOWN:
            HandleKey(event.key.keysym.sym);
            break;
        case SDL_MOUSEWHEEL:
            // SDL counts a turn away from the user as positive, which must scroll towards the
            // start, hence the minus sign.
            ScrollBy(-3 * event.wheel.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                Press(event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // The button acts on release, and only if the press began on it too. Moving off
                // before letting go cancels the click.
                if (buttonHeld_ && Inside(kButtonBox, event.button.x, event.button.y))
                    done_ = true;
                buttonHeld_ = false;
                dragging_ = false;
            }
            break;
        case SDL_MOUSEMOTION:
            if (dragging_)
                DragThumb(event.motion.y);
            break;
        default:
            break;
        }
    }

    void HandleKey(SDL_Keycode key)
    {
        switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
        case SDLK_ESCAPE:
            done_ = true;
            break;
        case SDLK_UP: ScrollBy(-1); break;
        case SDLK_DOWN: ScrollBy(1); break;
        case SDLK_PAGEUP: ScrollBy(-VisibleRows()); break;
        case SDLK_PAGEDOWN: ScrollBy(VisibleRows()); break;
        case SDLK_HOME: scroll_ = 0; break;
        case SDLK_END: scroll_ = MaxScroll(); break;
        default: break;
        }
    }

    void Press(int x, int y)
    {
        if (Inside(kButtonBox, x, y)) {
            buttonHeld_ = true;
            return;
        }
        // The thumb lies within the track, so it is tested first. A press on the track above or
        // below it scrolls by one page.
        SDL_Rect thumb = Thumb();
        if (Inside(thumb, x, y)) {
            dragging_ = true;
            // Remembers where on the thumb it was grabbed, so it does not jump to the pointer when
            // the drag begins.
            dragOffset_ = y - thumb.y;
        } else if (Inside(Track(), x, y)) {
            ScrollBy(y < thumb.y ? -VisibleRows() : VisibleRows());
        }
    }

    void DragThumb(int y)
    {
        SDL_Rect track = Track();
        int room = track.h - Thumb().h;
        // No room means that all rows fit; going on would divide by zero.
        if (room <= 0)
            return;
        int top = std::clamp(y - dragOffset_ - track.y, 0, room);
        // The inverse of the sum in Thumb, rounded to nearest. Top 33 with 37 scroll steps and
        // room 123 gives (1221 + 61) / 123 = 10, the row it came from; without the rounding it
        // would be 9.
        scroll_ = (top * MaxScroll() + room / 2) / room;
    }

    void Draw()
    {
        Canvas canvas(canvas_);
        canvas.Fill({0, 0, kClientWidth, kClientHeight}, kButtonFace);
        // The heading: read-only text on the dialog's face.
        canvas.Text(heading_, kHeadingBox.x + kTextInset, kHeadingBox.y + kTextInset + heading_.ascent(),
                    texts_.heading, kBlack, kButtonFace, kHeadingBox);
        // The report: a sunken white box with a scroll bar.
        canvas.Fill(kReportBox, kWhite);
        canvas.Frame(kReportBox, kShadow, kWhite);
        SDL_Rect textArea = {kReportBox.x + kTextInset, kReportBox.y + kTextInset,
                             kReportBox.w - 2 * kTextInset - kScrollBarWidth - 1, kReportBox.h - 2 * kTextInset};
        int line = report_.lineHeight();
        // One row more than fits is drawn, so a partly visible last row appears, cut off by
        // textArea.
        for (int row = 0; row < VisibleRows() + 1 && scroll_ + row < static_cast<int>(rows_.size()); ++row)
            canvas.Text(report_, textArea.x, textArea.y + row * line + report_.ascent(),
                        rows_[static_cast<std::size_t>(scroll_ + row)], kBlack, kWhite, textArea);
        canvas.Fill(Track(), kTrack);
        SDL_Rect thumb = Thumb();
        canvas.Fill(thumb, kThumb);
        canvas.Frame(thumb, kWhite, kDarkShadow);
        // The default push button.
        canvas.Fill(kButtonBox, kButtonFace);
        canvas.Frame(kButtonBox, kBlack, kBlack);
        canvas.Frame({kButtonBox.x + 1, kButtonBox.y + 1, kButtonBox.w - 2, kButtonBox.h - 2}, kWhite, kDarkShadow);
        int textWidth = button_.width(texts_.button);
        int baseline = kButtonBox.y + (kButtonBox.h - button_.lineHeight()) / 2 + button_.ascent();
        canvas.Text(button_, kButtonBox.x + (kButtonBox.w - textWidth) / 2, baseline, texts_.button, kBlack,
                    kButtonFace, kButtonBox);

        // Fetched anew for each picture, because SDL invalidates the window surface when the
        // window changes size. Without one, this picture is skipped.
        SDL_Surface* screen = SDL_GetWindowSurface(window_);
        if (!screen)
            return;
        SDL_BlitSurface(canvas_, nullptr, screen, nullptr);
        SDL_UpdateWindowSurface(window_);
    }

    const CrashWindowTexts& texts_;
    TextFace heading_;
    TextFace report_;
    TextFace button_;
    std::vector<std::string> rows_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* canvas_ = nullptr;
    int scroll_ = 0;
    bool done_ = false;
    bool buttonHeld_ = false;
    bool dragging_ = false;
    int dragOffset_ = 0;
};

}  // namespace

// True only on a real X11 or Wayland desktop, and then the video subsystem stays initialised. The
// environment is checked first, so SDL is not started where neither display variable is set.
bool OpenCrashDesktop()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // A driver without a screen (offscreen, dummy) would show the window to
    // nobody and wait for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    if (name != "x11" && name != "wayland") {
        // Balances the SDL_InitSubSystem above, as the caller gets no desktop to use.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void CopyCrashReportToClipboard(const std::string& text)
{
    SDL_SetClipboardText(text.c_str());
}

void RunCrashWindow(const CrashWindowTexts& texts)
{
    CrashWindow window(texts);
    window.Run();
}

// Unmaps a window by its X11 id without destroying it. It does nothing for 0 or without an X
// display.
void HideForeignWindow(std::uint64_t handle)
{
    if (handle == 0)
        return;
    const char* x11 = std::getenv("DISPLAY");
    if (!x11 || !*x11)
        return;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    // The window may be gone already; that is no reason to stop.
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XUnmapWindow(display, static_cast<Window>(handle));
    // Xlib queues requests and errors come back later. The sync makes an error for a vanished
    // window arrive while IgnoreXError is still installed; the handler is global to the process,
    // so the old one is put back straight after.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

std::string SDLVersionText()
{
    SDL_version version;
    SDL_GetVersion(&version);
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

}  // namespace tilvora
