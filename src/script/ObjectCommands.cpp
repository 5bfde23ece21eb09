// Creation commands (buttons, labels, rectangles, overlays, objects taken
// from another script) and the commands aimed at one object: its
// properties, when-done operations, scripts inside it, size and image,
// button and label settings, measuring and reading back, reparenting,
// order among siblings and random points on it.
#include "script/ObjectCommands.h"

#include "render/Assets.h"
#include "render/Font.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/ButtonWidget.h"
#include "script/CommandAttributes.h"
#include "script/Controllers.h"
#include "script/DynamicWidget.h"
#include "script/MenuHost.h"
#include "script/NumericalTextWidget.h"
#include "script/OverlayAnimation.h"
#include "script/Random.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptHost.h"
#include "script/TextLabel.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tilvora {

namespace {

// "center" 0, "right" 1, anything else -1 (justification and horizontal anchor).
int sideFromWord(const std::string& word, const char* farSide)
{
    // farSide is "right" or "bottom" depending on the axis, so the near side needs no word of its
    // own: "left", "top" and an empty text all give -1.
    if (word == "center")
        return 0;
    return word == farSide ? 1 : -1;
}

// A new image of the size filled with one colour (components 0..1).
Image* filledImage(int imageWidth, int imageHeight, float red, float green, float blue, float alpha)
{
    // A negative size becomes 0; cast to size_t it would otherwise ask for an enormous pixel
    // buffer.
    imageWidth = std::max(imageWidth, 0);
    imageHeight = std::max(imageHeight, 0);
    const auto channel = [](float value) {
        // The clamp keeps each channel within its eight bits, so that none spills into its
        // neighbour in the packed colour. The fraction is cut off: 0.5 gives 127.
        return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
    };
    // Packed as alpha, red, green, blue from the top byte down: opaque with red 1, green 0 and
    // blue 0.5 gives 0xFFFF007F.
    const std::uint32_t colour =
        channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight),
                                      colour);
    // The caller owns the new image; both callers here hand it to an object through SetOwnedImage.
    auto* image = new ImageSurface(false);
    image->SetPixels(true, pixels.data(), imageWidth, imageHeight);
    return image;
}

// Property names that answer an image measure.
int imageMeasure(Image* image, std::string_view measure)
{
    // No image answers 0 for any measure, so callers need not test for it.
    if (!image)
        return 0;
    if (measure == "width")
        return image->GetWidth();
    if (measure == "height")
        return image->GetHeight();
    if (measure == "cols")
        return image->columns;
    if (measure == "rows")
        return image->rows;
    // Reached by any word not matched above, not just by "frames".
    return image->GetCelCount();  // "frames"
}

// The number of lines a wrapped block of that height holds.
int lineCount(const Font& font, int blockHeight)
{
    // At least 1, because it is the divisor below.
    const int spacing = std::max(1, static_cast<int>(font.GetLineSpacing()));
    const int firstLine = static_cast<int>(font.GetAscent() - font.GetAscentPadding() + font.GetDescent());
    // Rounds up to whole lines: with a first line of 20 and a spacing of 24, a block of 68 gives 1
    // + (48 + 23) / 24 = 3.
    return blockHeight <= firstLine ? 1 : 1 + (blockHeight - firstLine + spacing - 1) / spacing;
}

// A copy of every cel of the image that the holder may draw into.
ImageSurface* privateCopy(Image* source)
{
    // The copy is taken in one of two ways: pixels that are at hand are passed over as they stand,
    // and any other image is drawn into the copy cel by cel. The caller owns the result.
    auto* copy = new ImageSurface(false);
    auto* surface = dynamic_cast<ImageSurface*>(source);
    const int columns = std::max(source->columns, 1);
    const int rows = std::max(source->rows, 1);
    if (surface && surface->GetFrames().empty() && surface->HasDirectPixels() && surface->GetPixels()) {
        copy->SetPixels(false, surface->GetPixels(), surface->GetBitsWidth() * columns,
                        surface->GetBitsHeight() * rows);
        // The pixels were taken in their stored form, so the flag that says how to read them has
        // to go along.
        copy->premultiplied = surface->premultiplied;
    } else {
        copy->Resize(source->GetWidth() * columns, source->GetHeight() * rows);
        Graphics drawing(copy);
        // Cleared before the cels are drawn over it, so that their see-through parts stay
        // see-through in the copy.
        drawing.ClearRect(0, 0, copy->GetBitsWidth(), copy->GetBitsHeight());
        // Cels are numbered row by row: with 4 columns, cel 6 goes to column 2 of row 1.
        for (int cel = 0; cel < source->GetCelCount(); ++cel)
            drawing.DrawImage(source, (cel % columns) * source->GetWidth(), (cel / columns) * source->GetHeight(),
                              cel);
        // Brings out the drawing still held in the batch before the copy is used.
        drawing.FlushBatch();
    }
    // Set last, because up to here the copy is sized and drawn as one undivided picture. The name
    // goes along too, so that analyze still reports it for the copied image.
    copy->columns = source->columns;
    copy->rows = source->rows;
    copy->name = source->name;
    return copy;
}

// Gives the object an image of its own (a copy of `from`, or of its own
// image); false when there is nothing to copy.
bool makePrivate(DynamicWidget& object, Image* from = nullptr)
{
    Image* source = from ? from : object.GetImage();
    if (!source)
        return false;
    // An object that owns its image is already free to be drawn into. With `from` given this
    // shortcut does not apply, and a copy of that image replaces the present one.
    if (!from && object.OwnsImage())
        return true;
    // Read before the image is exchanged and set again after it, so the object goes on showing the
    // same cel.
    const int frame = object.GetFrame();
    object.SetOwnedImage(privateCopy(source));
    object.SetFrame(frame);
    return true;
}

// The font colour of text plaques and boxes: white, then the channels given.
Color fontColour(Animator& a, const ScriptCommand& c, float alphaFactor)
{
    const auto channel = [&](const char* name) {
        // An absent channel counts as full, so a command with just "red" 0 gives cyan text.
        const float value = c.HasAttribute(name) ? a.GetReal(c, name) : 1.0f;
        return static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
    };
    Color colour(channel("red"), channel("green"), channel("blue"), channel("alpha"));
    // The two opacities multiply: an alpha of 0.5 is 127, and a factor of 0.5 then makes it 63.
    colour.alpha = static_cast<int>(static_cast<float>(colour.alpha) * std::clamp(alphaFactor, 0.0f, 1.0f));
    return colour;
}

// The text box form of `add`: the text, wrapped to `width` or not, inside
// a frame of eight pieces named `textbox` + "_lt", "_lc", ... The side
// columns are as wide as their widest piece, the top and bottom rows as high
// as theirs; the inside of the frame takes the colour of the inner corner
// of its top-left piece, so the text stands on the frame's own ground.
class TextBox {
public:
    // Measures and resolves everything once, so that Width and Height can serve for placing the
    // box before Draw runs. roomBelow is extra height under the text.
    TextBox(Animator& a, const ScriptCommand& c, int roomBelow) : animator_(a), command_(c)
    {
        font_ = a.GetAttributeFont(c, "font");
        text_ = DisplayText(a.GetValue(c, "text"), a.GetBool(c, "lookup", true));
        justification_ = sideFromWord(a.GetString(c, "justification"), "right");
        if (font_) {
            Graphics measuring;
            measuring.SetFont(font_);
            // Without a "width" the limit is so large that long text is not wrapped in practice; a
            // given width is raised to at least 1.
            const int wrapAt = c.HasAttribute("width") ? std::max(a.GetInt(c, "width"), 1) : 1000000;
            textHeight_ = measuring.GetWordWrappedHeight(wrapAt, text_, -1, &textWidth_);
        }
        // Both spellings are accepted, and with both present "force-width" wins as the later one.
        // The forced width replaces the measured one, and the wrapping done above stays as it is.
        for (const char* forced : {"force_width", "force-width"})
            if (c.HasAttribute(forced))
                textWidth_ = a.GetInt(c, forced);

        const std::string frame = a.GetString(c, "textbox");
        const char* const suffixes[8] = {"_lt", "_lc", "_lb", "_rt", "_rc", "_rb", "_ct", "_cb"};
        // Without a frame name the pieces stay null, the columns and rows come out as 0, and the
        // box is just the text.
        if (!frame.empty())
            for (int i = 0; i < 8; ++i)
                pieces_[i] = a.GetImageNamed(frame + suffixes[i], c);
        const auto widthOf = [](Image* image) { return image ? image->GetWidth() : 0; };
        const auto heightOf = [](Image* image) { return image ? image->GetHeight() : 0; };
        // For left pieces 8, 6 and 8 wide the column is 8. With text 100 wide and a right column
        // of 10, the whole box is then 118 wide.
        leftColumn_ = std::max({widthOf(pieces_[0]), widthOf(pieces_[1]), widthOf(pieces_[2])});
        rightColumn_ = std::max({widthOf(pieces_[3]), widthOf(pieces_[4]), widthOf(pieces_[5])});
        topRow_ = std::max({heightOf(pieces_[0]), heightOf(pieces_[3]), heightOf(pieces_[6])});
        bottomRow_ = std::max({heightOf(pieces_[2]), heightOf(pieces_[5]), heightOf(pieces_[7])});
        width_ = leftColumn_ + textWidth_ + rightColumn_;
        const int natural = topRow_ + textHeight_ + roomBelow + bottomRow_;
        // A given height replaces the natural one and may be smaller than the text needs.
        height_ = c.HasAttribute("height") ? a.GetInt(c, "height") : natural;
        // When room below was asked for, a given height can enlarge the box but not shrink it, so
        // that the room is there in any case.
        if (roomBelow > 0)
            height_ = std::max(height_, natural);
        // Takes the bottom right pixel of the piece's first cel. Without a usable corner the
        // colour stays 0, and Draw then fills no ground.
        if (Image* corner = pieces_[0]; corner && corner->GetWidth() > 0 && corner->GetHeight() > 0)
            inside_ = corner->GetPixel(corner->GetWidth() - 1, corner->GetHeight() - 1, 0);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Paints from back to front: the ground, then the frame pieces, then the text. The origin is
    // the box's top left corner in the target, which lets the same code draw into a fresh picture
    // or onto an existing image.
    void Draw(Graphics& g, int originX, int originY, float alpha) const
    {
        const float opacity = std::clamp(alpha, 0.0f, 1.0f);
        // Stops at 0 when a given height is less than the two rows together.
        const int middleHeight = std::max(height_ - topRow_ - bottomRow_, 0);
        // A fully transparent corner means a frame without a ground of its own.
        if ((inside_ >> 24) != 0 && textWidth_ > 0 && middleHeight > 0) {
            const Color ground(static_cast<int>((inside_ >> 16) & 0xFF), static_cast<int>((inside_ >> 8) & 0xFF),
                               static_cast<int>(inside_ & 0xFF), static_cast<int>(inside_ >> 24), true);
            // Multiplying by white at the given opacity fades the ground and leaves its hue alone.
            g.SetColor(ground * Color(255, 255, 255, static_cast<int>(255.0f * opacity)));
            g.FillRect(originX + leftColumn_, originY + topRow_, textWidth_, middleHeight);
        }
        // Colouring is switched on just for a faded box; at full opacity the pieces are drawn as
        // they are.
        g.SetColorizeImages(alpha < 1.0f);
        g.SetColor(Color(255, 255, 255, static_cast<int>(255.0f * opacity)));
        const auto stretch = [&](Image* image, int atX, int atY, int toWidth, int toHeight) {
            // Pieces that were not found and areas without any size are passed over.
            if (image && toWidth > 0 && toHeight > 0)
                g.DrawImageScaled(image, static_cast<float>(originX + atX), static_cast<float>(originY + atY),
                                  static_cast<float>(toWidth), static_cast<float>(toHeight));
        };
        const int rightX = width_ - rightColumn_;
        // Each corner is scaled to the full width of its column and height of its row, so a piece
        // smaller than its neighbours leaves no gap. The side pieces stretch over the middle
        // height, the top and bottom pieces over the text width.
        stretch(pieces_[0], 0, 0, leftColumn_, topRow_);
        stretch(pieces_[1], 0, topRow_, leftColumn_, middleHeight);
        stretch(pieces_[2], 0, height_ - bottomRow_, leftColumn_, bottomRow_);
        stretch(pieces_[3], rightX, 0, rightColumn_, topRow_);
        stretch(pieces_[4], rightX, topRow_, rightColumn_, middleHeight);
        stretch(pieces_[5], rightX, height_ - bottomRow_, rightColumn_, bottomRow_);
        stretch(pieces_[6], leftColumn_, 0, textWidth_, topRow_);
        stretch(pieces_[7], leftColumn_, height_ - bottomRow_, textWidth_, bottomRow_);
        if (!font_)
            return;
        g.SetFont(font_);
        // The text colour is read from the command anew at each drawing, with the box's opacity
        // multiplied in.
        g.SetColor(fontColour(animator_, command_, alpha));
        g.WriteWordWrapped(Rect(originX + leftColumn_, originY + topRow_, std::max(textWidth_, 1), textHeight_),
                           text_, -1, justification_);
    }

    // A new render-target image with the box drawn on transparent black.
    ImageSurface* Picture() const
    {
        // The caller owns the picture. It is at least 1 by 1 even when the box came out empty.
        auto* canvas = new ImageSurface(true);
        canvas->Resize(std::max(width_, 1), std::max(height_, 1));
        {
            // The inner block ends the drawing before the canvas is handed out.
            Graphics g(canvas);
            g.ClearRect(0, 0, width_, height_);
            Draw(g, 0, 0, 1.0f);
            g.FlushBatch();
        }
        return canvas;
    }

private:
    // References to the caller's script and command, which must outlive the box because Draw still
    // reads the font colour through them.
    Animator& animator_;
    const ScriptCommand& command_;
    Font* font_ = nullptr;
    std::string text_;
    int justification_ = Justify::Left;
    // The text measures and the sizes below are fixed in the constructor; Draw relies on them and
    // changes none.
    int textWidth_ = 0;
    int textHeight_ = 0;
    Image* pieces_[8] = {};  // lt lc lb rt rc rb ct cb
    int leftColumn_ = 0;
    int rightColumn_ = 0;
    int topRow_ = 0;
    int bottomRow_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t inside_ = 0;  // premultiplied ARGB
};

}  // namespace

// A negative room counts as none. The caller owns the returned picture.
ImageSurface* MakeTextBoxPicture(Animator& animator, const ScriptCommand& command, int roomBelow)
{
    return TextBox(animator, command, std::max(roomBelow, 0)).Picture();
}

// One function for each command word, reached through the table at the end, with some shared
// helpers. The handlers have the same signature, so that the table can hold them; those aimed at
// an object may get null and then mostly do nothing. They report results by storing into script
// variables.
struct ObjectCommands::Impl {
    // ---- Shared pieces ----------------------------------------------------------

    // The variable a result goes to: the attribute's raw text.
    static void Store(Animator& a, const ScriptCommand& c, std::string_view attribute, ScriptValue value)
    {
        // The raw text names the variable: width="w" stores into w instead of reading w's value.
        const std::string& target = Animator::RawAttribute(c, attribute);
        // An attribute that is absent or empty stores nothing, so callers may offer all their
        // results without asking which were wanted.
        if (c.HasAttribute(attribute) && !target.empty())
            a.variables.Set(target, std::move(value));
    }

    // The alignment rule on the integer x and y of the command.
    static void Align(Animator& a, const ScriptCommand& c, Widget& object)
    {
        // The object must have its final size by now. Halves are whole numbers here: x 401 with
        // "center" and a width of 101 gives 401 - 50 = 351.
        int left = a.GetInt(c, "x");
        int top = a.GetInt(c, "y");
        const std::string align = a.GetString(c, "align");
        const std::string valign = a.GetString(c, "valign");
        if (align == "center")
            left -= object.GetWidth() / 2;
        else if (align == "right")
            left -= object.GetWidth();
        if (valign == "center")
            top -= object.GetHeight() / 2;
        else if (valign == "bottom")
            top -= object.GetHeight();
        object.Move(static_cast<float>(left), static_cast<float>(top));
    }

    // The text a command shows. "lookup" counts as true unless the command says otherwise, and
    // DisplayText is told of it.
    static std::string ShownText(Animator& a, const ScriptCommand& c)
    {
        return DisplayText(a.GetValue(c, "text"), a.GetBool(c, "lookup", true));
    }

    // Leaves the state's font alone when the attribute is absent or names no font that can be had.
    static void SetButtonFont(Animator& a, const ScriptCommand& c, ButtonWidget& button, const char* attribute,
                              int state)
    {
        if (!c.HasAttribute(attribute))
            return;
        if (Font* font = a.GetAttributeFont(c, attribute))
            button.SetStateFont(state, font);
    }

    // The button settings of add-button and config-button: each present
    // attribute sets its setting.
    static void ConfigureButton(Animator& a, const ScriptCommand& c, ButtonWidget& button)
    {
        // Attributes that are absent leave their settings alone, which is what lets config-button
        // change a single one. Layout is not run here; both callers do that afterwards, once
        // caption and fonts are final.
        if (c.HasAttribute("text"))
            button.SetCaption(ShownText(a, c));
        SetButtonFont(a, c, button, "font", ButtonWidget::Normal);
        SetButtonFont(a, c, button, "font_over", ButtonWidget::Over);
        SetButtonFont(a, c, button, "font_down", ButtonWidget::Down);
        SetButtonFont(a, c, button, "font_disabled", ButtonWidget::Disabled);
        if (c.HasAttribute("width"))
            button.captionWidthLimit = a.GetInt(c, "width");
        if (c.HasAttribute("check_pixels"))
            button.checkPixels = a.GetBool(c, "check_pixels");
        if (c.HasAttribute("text_offset_x"))
            button.captionOffsetX = a.GetInt(c, "text_offset_x");
        if (c.HasAttribute("text_offset_y"))
            button.captionOffsetY = a.GetInt(c, "text_offset_y");
        if (c.HasAttribute("down_text_offset_x"))
            button.pressedOffsetX = a.GetInt(c, "down_text_offset_x");
        if (c.HasAttribute("down_text_offset_y"))
            button.pressedOffsetY = a.GetInt(c, "down_text_offset_y");
        if (c.HasAttribute("do_finger"))
            button.doFinger = a.GetBool(c, "do_finger");
        if (c.HasAttribute("sound"))
            button.soundsOn = a.GetBool(c, "sound");
        if (c.HasAttribute("sound_down"))
            button.clickSound = a.GetSoundId(c, "sound_down");
        if (c.HasAttribute("sound_over"))
            button.hoverSound = a.GetSoundId(c, "sound_over");
        button.MarkDirty();
    }

    // Every attribute but the skipped ones becomes a variable of the other script.
    static void PassVariables(Animator& a, const ScriptCommand& c, Animator& to,
                              std::initializer_list<std::string_view> skipped)
    {
        // The values are worked out with the calling script's variables and stored under the
        // attribute's name: depth="n*2" with n at 3 becomes depth 6 in the other script. The
        // skipped names steer the command itself.
        for (const auto& [key, text] : c.attributes) {
            if (std::find(skipped.begin(), skipped.end(), key) != skipped.end())
                continue;
            to.variables.Set(key, Evaluate(text, a.variables));
        }
    }

    // Up to `tries` random points inside the object's box until one hits it;
    // answers the point in the object's own coordinates.
    static bool RandomHit(Widget& object, int tries, int& hitX, int& hitY)
    {
        // An object without area has no point to pick, and Random is not asked for a number out of
        // none.
        if (object.GetWidth() <= 0 || object.GetHeight() <= 0)
            return false;
        for (int i = 0; i < tries; ++i) {
            const int pointX = Random(object.GetWidth());
            const int pointY = Random(object.GetHeight());
            // The object's own hit test decides, so an irregular shape may need many tries. When
            // none hits, hitX and hitY keep what the caller put there.
            if (object.HitTest(static_cast<float>(pointX), static_cast<float>(pointY))) {
                hitX = pointX;
                hitY = pointY;
                return true;
            }
        }
        return false;
    }

    // ---- Creation ------------------------------------------------------------------

    static Flow Add(Animator& a, const ScriptCommand& c, Widget*)
    {
        // The order of the tests matters: a plaque has "text" as well, so "textends" must be asked
        // for first or it would come out as a text box.
        if (c.HasAttribute("textends"))
            return AddPlaque(a, c);
        if (c.HasAttribute("text") || c.HasAttribute("textbox"))
            return AddTextBox(a, c);
        if (c.HasAttribute("template"))
            return AddCounter(a, c);
        if (c.HasAttribute("video"))
            return Flow::Next;  // there is no video player: nothing to show
        // Without any of these attributes it is an ordinary object, which the script builds
        // itself.
        return a.addObject(c);
    }

    // Where a drawn text image goes: a new object at the aligned place, or
    // the image of the object named by `to` (made private first).
    struct TextTarget {
        // While this is null there is no image to draw into.
        DynamicWidget* into = nullptr;   // with `to`
        int atX = 0;                     // the drawing origin in that image
        int atY = 0;
        // Handed to the drawing itself, since pieces painted into another object's image have no
        // opacity of their own.
        float alpha = 1.0f;
    };
    // The new object showing image (owned), placed and registered like `add`.
    static void AddTextImage(Animator& a, const ScriptCommand& c, ImageSurface* image)
    {
        // The opacity goes to the object, and the callers draw the image at full strength, so it
        // is not applied twice.
        auto* object = new DynamicWidget(0, 0, nullptr, a.GetReal(c, "opacity", 1.0f));
        object->SetOwnedImage(image);
        // Needs the image to be in place already, as centring and right alignment use the object's
        // size.
        Align(a, c, *object);
        if (c.HasAttribute("depth"))
            object->SetPriority(a.GetInt(c, "depth"));
        if (c.HasAttribute("z"))
            object->z = a.GetReal(c, "z");
        object->MarkGroupsDirty(DirtyGroup::All);
        a.AddObject(object, a.GetString(c, "id"));
    }
    static bool FindTextTarget(Animator& a, const ScriptCommand& c, int boxWidth, int boxHeight, TextTarget& target)
    {
        // False means that there is no `to`, and the caller then makes a new object of the
        // drawing.
        if (!c.HasAttribute("to"))
            return false;
        target.into = dynamic_cast<DynamicWidget*>(a.FindObject(c, "to"));
        if (!target.into || !makePrivate(*target.into))
            return true;  // named but not drawable: nothing is drawn
        // The aligned place, relative to the object drawn into.
        Widget measure;
        // A bare widget of the box's size stands in for the drawing, so that the ordinary
        // alignment rule can place it.
        measure.Resize(boxWidth, boxHeight);
        Align(a, c, measure);
        // The command's x and y count in the same coordinates as the target object's own position:
        // a box aligned at 130 on an object at 100 is drawn 30 pixels into its image.
        target.atX = static_cast<int>(measure.GetX() - target.into->GetX());
        target.atY = static_cast<int>(measure.GetY() - target.into->GetY());
        target.alpha = a.GetReal(c, "opacity", 1.0f);
        return true;
    }
    // A render-target image of the size, cleared.
    static ImageSurface* NewCanvas(int canvasWidth, int canvasHeight)
    {
        auto* canvas = new ImageSurface(true);
        // At least 1 by 1, so that an empty drawing still gives a usable image.
        canvas->Resize(std::max(canvasWidth, 1), std::max(canvasHeight, 1));
        return canvas;
    }

    // `add` with `textends`: a plaque of three pieces with the text over it.
    static Flow AddPlaque(Animator& a, const ScriptCommand& c)
    {
        // Works in three steps: widen the text until it fits the plaque's height, add up the width
        // from margins and text, then draw either into the object named by `to` or into a fresh
        // image for a new object.
        const std::string ends = a.GetString(c, "textends");
        Image* left = a.GetImageNamed(ends + "_left", c);
        Image* centre = a.GetImageNamed(ends + "_center", c);
        Image* right = a.GetImageNamed(ends + "_right", c);
        Font* font = a.GetAttributeFont(c, "font");
        const std::string text = ShownText(a, c);
        const int justification = sideFromWord(a.GetString(c, "justification"), "right");
        const int minWidth = a.GetInt(c, "min_width");
        // The centre piece sets the height of the whole plaque; without one it is 0.
        const int plaqueHeight = centre ? centre->GetHeight() : 0;

        int wrapWidth = std::max((centre ? centre->GetWidth() : 0) - a.GetInt(c, "margin_top") -
                                     a.GetInt(c, "margin_bottom"),
                                 minWidth);
        int measuredWidth = 0;
        int textHeight = 0;
        if (font) {
            Graphics measuring;
            measuring.SetFont(font);
            const int spacing = std::max(1, static_cast<int>(font->GetLineSpacing()));
            // A plaque 60 high with a spacing of 24 holds 2 lines. Even a very low plaque is
            // allowed one, or the widening below could run to its bound for nothing.
            const int linesThatFit = std::max(1, plaqueHeight / spacing);
            wrapWidth = std::max(wrapWidth, 1);
            textHeight = measuring.GetWordWrappedHeight(wrapWidth, text, -1, &measuredWidth);
            // Wider until the text fits the plaque's lines (bounded: one word per line at worst).
            while (lineCount(*font, textHeight) > linesThatFit && wrapWidth < 8192) {
                wrapWidth += 10;
                textHeight = measuring.GetWordWrappedHeight(wrapWidth, text, -1, &measuredWidth);
            }
        }
        // min_width widens the room for the text, and the text is later centred in that room.
        const int textWidth = std::max(measuredWidth, minWidth);
        // A margin defaults to the width of the end piece on its side, so the text area begins
        // where that piece stops. A smaller margin lets the text run over the end piece.
        const int marginLeft = c.HasAttribute("margin_left") ? a.GetInt(c, "margin_left") : (left ? left->GetWidth() : 0);
        const int marginRight =
            c.HasAttribute("margin_right") ? a.GetInt(c, "margin_right") : (right ? right->GetWidth() : 0);
        const int plaqueWidth = marginLeft + textWidth + marginRight;

        // Shared by both ways out below: onto an existing image at an offset with the command's
        // opacity, or onto a new canvas at 0, 0 at full strength.
        const auto draw = [&](Graphics& g, int originX, int originY, float alpha) {
            const Color pieces(255, 255, 255, static_cast<int>(255.0f * std::clamp(alpha, 0.0f, 1.0f)));
            g.SetColorizeImages(alpha < 1.0f);
            g.SetColor(pieces);
            const int leftWidth = left ? left->GetWidth() : 0;
            const int rightWidth = right ? right->GetWidth() : 0;
            if (left)
                g.DrawImage(left, originX, originY);
            // Stretched between the end pieces, whatever the margins are: with ends of 20 each and
            // a plaque 140 wide it covers 100 pixels.
            if (centre)
                g.DrawImageScaled(centre, static_cast<float>(originX + leftWidth), static_cast<float>(originY),
                                  static_cast<float>(std::max(plaqueWidth - leftWidth - rightWidth, 0)),
                                  static_cast<float>(plaqueHeight));
            // Placed from the right edge of the plaque, so it ends flush with it.
            if (right)
                g.DrawImage(right, originX + plaqueWidth - rightWidth, originY);
            if (!font)
                return;
            g.SetFont(font);
            g.SetColor(fontColour(a, c, alpha));
            // Centres the block as a whole: 60 pixels of text in an area of 100 start 20 pixels
            // in. The justification then acts on the lines within the block.
            const int textLeft = originX + marginLeft + (textWidth - measuredWidth) / 2;
            const int textTop = originY + (plaqueHeight - textHeight) / 2;
            g.WriteWordWrapped(Rect(textLeft, textTop, std::max(measuredWidth, 1), textHeight), text, -1,
                               justification);
        };
        TextTarget target;
        if (FindTextTarget(a, c, plaqueWidth, plaqueHeight, target)) {
            if (target.into) {
                Graphics g(dynamic_cast<ImageSurface*>(target.into->GetImage()));
                draw(g, target.atX, target.atY, target.alpha);
                // The batch is brought out into the image before the object is marked for
                // redrawing.
                g.FlushBatch();
                target.into->MarkDirty();
            }
            return Flow::Next;
        }
        ImageSurface* canvas = NewCanvas(plaqueWidth, plaqueHeight);
        {
            Graphics g(canvas);
            // Parts that no piece covers must stay transparent, so the canvas is cleared before
            // the drawing.
            g.ClearRect(0, 0, plaqueWidth, plaqueHeight);
            draw(g, 0, 0, 1.0f);
            g.FlushBatch();
        }
        AddTextImage(a, c, canvas);
        return Flow::Next;
    }

    // `add` with `text` or `textbox`: the text, wrapped or not, in an
    // optional frame of eight pieces.
    static Flow AddTextBox(Animator& a, const ScriptCommand& c)
    {
        // The box is measured once and used for both ways: into the object named by `to`, or as a
        // picture for a new object.
        const TextBox box(a, c, 0);
        TextTarget target;
        if (FindTextTarget(a, c, box.Width(), box.Height(), target)) {
            if (target.into) {
                Graphics g(dynamic_cast<ImageSurface*>(target.into->GetImage()));
                box.Draw(g, target.atX, target.atY, target.alpha);
                g.FlushBatch();
                target.into->MarkDirty();
            }
            return Flow::Next;
        }
        AddTextImage(a, c, box.Picture());
        return Flow::Next;
    }

    // `add` with `template`: a number that counts toward a live value.
    static Flow AddCounter(Animator& a, const ScriptCommand& c)
    {
        // The number shown is live, so "integer" carries a reference to a property and not the
        // number itself. "align" sets the justification of the text here and does not move the
        // object, and the position is 4 above the given y.
        Font* font = a.GetAttributeFont(c, "font");
        const std::string format = DisplayText(a.GetValue(c, "template"), a.GetBool(c, "lookup", true));
        auto* counter = new NumericalTextWidget(format, a.GetInt(c, "integer"), font, a.GetReal(c, "x"),
                                                a.GetReal(c, "y") - 4.0f,
                                                sideFromWord(a.GetString(c, "align"), "right"),
                                                a.GetInt(c, "delay", 1), a.GetReal(c, "speed", 1.0f));
        if (font)
            counter->Resize(counter->GetWidth(), static_cast<int>(font->GetHeight()));
        // Depth and sounds are set before the counter is added to the script.
        if (c.HasAttribute("depth"))
            counter->SetPriority(a.GetInt(c, "depth"));
        if (c.HasAttribute("up_sound"))
            counter->upSound = a.GetSoundId(c, "up_sound");
        if (c.HasAttribute("down_sound"))
            counter->downSound = a.GetSoundId(c, "down_sound");
        a.AddObject(counter, a.GetString(c, "id"));
        return Flow::Next;
    }

    // Builds the button, lays it out, places it, and records in the script what a press should do.
    static Flow AddButton(Animator& a, const ScriptCommand& c, Widget*)
    {
        auto* button = new ButtonWidget(a.GetReal(c, "x"), a.GetReal(c, "y"), a.GetString(c, "type"),
                                        ShownText(a, c), false);
        if (c.HasAttribute("depth"))
            button->SetPriority(a.GetInt(c, "depth"));
        ConfigureButton(a, c, *button);
        // Gives the button its size from caption, fonts and image, which Align below depends on.
        button->Layout();
        // Run just when an alignment is asked for, because Align works on whole numbers and would
        // drop the fraction of the x and y given to the constructor.
        if (c.HasAttribute("align") || c.HasAttribute("valign"))
            Align(a, c, *button);

        ButtonBinding binding;
        binding.button = button;
        binding.hoverScript = a.GetString(c, "hover");
        binding.leaveScript = a.GetString(c, "leave");
        const char* const kinds[] = {"launch", "call", "action"};
        // The first of the three that is not empty wins and sets kind to 1, 2 or 3: with both
        // "call" and "action" given, the target is that of "call" and kind is 2. With none,
        // binding keeps its initial target and kind.
        for (int kind = 0; kind < 3; ++kind) {
            std::string target = a.GetString(c, kinds[kind]);
            if (!target.empty()) {
                binding.target = std::move(target);
                binding.kind = kind + 1;
                break;
            }
        }
        binding.parameter = a.GetString(c, "parameter");
        binding.object = a.GetInt(c, "object");
        // Calls the base class's GetImage by name, so that an override in the button is not used.
        Image* image = button->DynamicWidget::GetImage();
        // Without a "depress" attribute the number of cels decides: three or more turn onRelease
        // on, fewer or no image leave it off.
        binding.onRelease = a.GetBool(c, "depress", image && image->GetCelCount() >= 3);
        const int number = button->GetId();
        // Entered before the button joins the script, so that the binding can be found from the
        // moment the button is there.
        a.buttons[number] = binding;
        a.AddObject(button, a.GetString(c, "id"));
        // Looked up again and tested, in place of a reference kept across AddObject, so that an
        // entry gone by then does no harm.
        const auto stored = a.buttons.find(number);
        if (stored != a.buttons.end())
            a.OnButtonAdded(stored->second);
        return Flow::Next;
    }

    // "align" and "valign" go to the label as anchors, so the label itself places its text around
    // x and y and Align is not used.
    static Flow AddLabel(Animator& a, const ScriptCommand& c, Widget*)
    {
        auto* label = new TextLabel(ShownText(a, c), a.GetReal(c, "x"), a.GetReal(c, "y"), std::string(),
                                    a.GetInt(c, "width"), sideFromWord(a.GetString(c, "justification"), "right"),
                                    sideFromWord(a.GetString(c, "align"), "right"),
                                    sideFromWord(a.GetString(c, "valign"), "bottom"));
        label->SetFont(a.GetAttributeFont(c, "font"));
        if (c.HasAttribute("depth"))
            label->SetPriority(a.GetInt(c, "depth"));
        // The absolute value is taken, so -0.5 shows like 0.5; an absent attribute leaves the
        // label's own default.
        if (c.HasAttribute("opacity"))
            label->opacity = std::fabs(a.GetReal(c, "opacity"));
        a.AddObject(label, a.GetString(c, "id"));
        return Flow::Next;
    }

    static Flow AddRect(Animator& a, const ScriptCommand& c, Widget*)
    {
        auto* rect = new DynamicWidget(a.GetReal(c, "x"), a.GetReal(c, "y"), nullptr);
        // The rectangle is an ordinary object with a filled picture of its own; alpha counts as 1
        // when absent.
        rect->SetOwnedImage(filledImage(a.GetInt(c, "width"), a.GetInt(c, "height"), a.GetReal(c, "red"),
                                        a.GetReal(c, "green"), a.GetReal(c, "blue"), a.GetReal(c, "alpha", 1.0f)));
        // Runs in any case and moves the object to the whole-number x and y, less the alignment.
        Align(a, c, *rect);
        if (c.HasAttribute("opacity"))
            rect->opacity = std::fabs(a.GetReal(c, "opacity"));
        if (c.HasAttribute("depth"))
            rect->SetPriority(a.GetInt(c, "depth"));
        a.AddObject(rect, a.GetString(c, "id"));
        return Flow::Next;
    }

    static Flow Overlay(Animator& a, const ScriptCommand& c, Widget*)
    {
        const std::string name = a.GetString(c, "animation");
        Widget* menu = a.GetMenu();
        // The menu is preferred as the parent, so the overlay covers the screen's objects and not
        // just the script's own layer.
        WidgetContainer* place = menu ? static_cast<WidgetContainer*>(menu) : a.layer;
        // An unknown script is reported before the command gives up on it.
        a.reportMissingScript(name, &c);
        if (!HasAnimation(name) || !place)
            return Flow::Next;
        auto* overlay = new OverlayAnimation(name);
        // The variables are in place before the overlay joins the tree below, so its script can
        // read them from the start.
        PassVariables(a, c, *overlay, {"id", "animation"});
        // Stays null when the owner of this script does not listen to animations.
        overlay->listener = dynamic_cast<AnimationListener*>(a.OwnerWidget());
        a.AddChildAnimation(overlay);
        if (c.HasAttribute("id"))
            a.Register(overlay, a.GetString(c, "id"));
        place->AddWidget(overlay);
        return Flow::Next;
    }

    // Finds an object by name in the scripts of another object and registers it here under the
    // same name, so that later commands of this script can address it.
    static Flow GetObject(Animator& a, const ScriptCommand& c, Widget*)
    {
        const std::string name = a.GetString(c, "id");
        Widget* from = a.FindObject(c, "from");
        Animator* scripts = from ? Animator::scriptsOf(from) : nullptr;
        Widget* found = scripts ? scripts->FindObjectByName(name) : nullptr;
        if (found)
            a.Register(found, name);
        // Stored on success as well, as false, so the script can test the variable after either
        // outcome.
        Store(a, c, "failed", ScriptValue(found == nullptr));
        return Flow::Next;
    }

    // ---- Object properties -------------------------------------------------------

    static Flow Set(Animator& a, const ScriptCommand& c, Widget* object)
    {
        // Properties belong to DynamicWidget; for another kind of widget the command does nothing.
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        const std::vector<std::string> names = Animator::GetNameList(c, "property");
        const CommandAttributes attributes(c, a.variables);
        const std::vector<float> values = attributes.GetRealList("value");
        // Values win over offsets, which are not even read when there are values.
        const std::vector<float> offsets = values.empty() ? attributes.GetRealList("offset") : std::vector<float>();
        std::vector<std::string> aligns;
        // Alignment makes sense for absolute values alone, so with offsets the words are left
        // unread.
        if (!values.empty() && c.HasAttribute("align"))
            for (const ScriptValue& value : attributes.GetList("align"))
                aligns.push_back(value.toString());
        for (std::size_t i = 0; i < names.size(); ++i) {
            float* property = dynamic->GetProperty(names[i]);
            if (!property)
                continue;
            // A short list repeats its last entry: x, y and z with the values 1 and 2 give z the
            // value 2.
            if (!values.empty())
                *property = values[std::min(i, values.size() - 1)];
            else if (!offsets.empty())
                *property += offsets[std::min(i, offsets.size() - 1)];
            if (aligns.empty())
                continue;
            const std::string& align = aligns[std::min(i, aligns.size() - 1)];
            // The alignment uses the object's present size: x set to 400 on an object 100 wide
            // ends at 350 with "center".
            if (names[i] == "x") {
                if (align == "center")
                    *property -= static_cast<float>(dynamic->GetWidth()) / 2.0f;
                else if (align == "right")
                    *property -= static_cast<float>(dynamic->GetWidth());
            } else if (names[i] == "y") {
                if (align == "center")
                    *property -= static_cast<float>(dynamic->GetHeight()) / 2.0f;
                else if (align == "bottom")
                    *property -= static_cast<float>(dynamic->GetHeight());
            }
        }
        // The values were written through bare pointers, which the object cannot notice, so it has
        // to be told that its position may have changed.
        dynamic->MarkGroupsDirty(DirtyGroup::Position);
        (void)dynamic->DrawTransform();
        return Flow::Next;
    }

    // Each switch is touched just when its attribute is present, so one can be changed without the
    // others; a false value switches it off again.
    static Flow WhenDone(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        if (c.HasAttribute("remove"))
            dynamic->RemoveWhenDone(a.GetBool(c, "remove"));
        if (c.HasAttribute("hide"))
            dynamic->HideWhenDone(a.GetBool(c, "hide"));
        if (c.HasAttribute("stop_crossfading"))
            dynamic->StopCrossfadingWhenDone(a.GetBool(c, "stop_crossfading"));
        if (c.HasAttribute("stop_recursion"))
            dynamic->StopRecursionWhenDone(a.GetBool(c, "stop_recursion"));
        return Flow::Next;
    }

    static Flow PlayIn(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Animator* scripts = object ? Animator::scriptsOf(object) : nullptr;
        if (!scripts)
            return Flow::Next;
        // The variables go over before the animation starts, so that its first commands already
        // see them.
        PassVariables(a, c, *scripts, {"id", "animation"});
        scripts->PlayAnimation(a.GetString(c, "animation"));
        return Flow::Next;
    }

    static Flow Resize(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (!object)
            return Flow::Next;
        // A side that is not given keeps its present size.
        object->Resize(a.GetInt(c, "width", object->GetWidth()), a.GetInt(c, "height", object->GetHeight()));
        // A button arranges its caption within its size, so it is laid out again after the change.
        if (auto* button = dynamic_cast<ButtonWidget*>(object))
            button->Layout();
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->MarkGroupsDirty(DirtyGroup::Transform);
        object->MarkDirty();
        return Flow::Next;
    }

    static Flow Replace(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        // An image attribute wins over a filled rectangle, which needs both width and height. With
        // neither, the object keeps what it shows.
        if (c.HasAttribute("image")) {
            dynamic->SetImage(a.GetImage(c, "image"));
        } else if (c.HasAttribute("width") && c.HasAttribute("height")) {
            dynamic->SetOwnedImage(filledImage(a.GetInt(c, "width"), a.GetInt(c, "height"), a.GetReal(c, "red"),
                                               a.GetReal(c, "green"), a.GetReal(c, "blue"),
                                               a.GetReal(c, "alpha", 1.0f)));
        }
        return Flow::Next;
    }

    // Sets checkPixels for any DynamicWidget, while config-button reaches the same kind of switch
    // through its "check_pixels" attribute.
    static Flow CheckPixels(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->checkPixels = a.GetBool(c, "enable");
        return Flow::Next;
    }

    static Flow DoFinger(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->doFinger = a.GetBool(c, "enable");
        return Flow::Next;
    }

    static Flow ConfigButton(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (auto* button = dynamic_cast<ButtonWidget*>(object)) {
            ConfigureButton(a, c, *button);
            // ConfigureButton does not lay the button out, so a new caption or font takes effect
            // on its size here.
            button->Layout();
        }
        return Flow::Next;
    }

    static Flow ConfigLabel(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* label = dynamic_cast<TextLabel*>(object);
        if (!label)
            return Flow::Next;
        // Each attribute is optional, and what is absent stays as it was.
        if (c.HasAttribute("font"))
            label->SetFont(a.GetAttributeFont(c, "font"));
        if (c.HasAttribute("text"))
            label->SetText(ShownText(a, c));
        if (c.HasAttribute("justification"))
            label->SetJustification(sideFromWord(a.GetString(c, "justification"), "right"));
        label->MarkDirty();
        return Flow::Next;
    }

    // ---- Reading back ------------------------------------------------------------------

    static Flow Analyze(Animator& a, const ScriptCommand& c, Widget* object)
    {
        // Without an object the command measures an image or a text instead.
        if (!object)
            return Measure(a, c);
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        // This pair is a question of its own: the elapsed ticks go to the variable named by
        // "timer" and no other attribute is answered. If the oscillation is not found, the
        // variable keeps its old value.
        if (dynamic && c.HasAttribute("oscillation") && c.HasAttribute("timer")) {
            const PropertyControllers* controllers =
                dynamic_cast<const PropertyControllers*>(dynamic->GetMotions());
            const Oscillation* oscillation =
                controllers ? controllers->FindOscillation(a.GetString(c, "oscillation")) : nullptr;
            if (oscillation)
                Store(a, c, "timer", ScriptValue(static_cast<float>(oscillation->ElapsedTicks())));
            return Flow::Next;
        }
        const float left = object->GetX();
        const float top = object->GetY();
        const int objectWidth = object->GetWidth();
        const int objectHeight = object->GetHeight();
        // The object's top left corner in screen coordinates, for abs_x and abs_y.
        const WidgetRect onScreen = object->LocalToScreen(0, 0);
        const auto real = [](float value) { return ScriptValue(value); };
        // Worked out for any kind of widget and stored on request. An object at x 10 with a width
        // of 100 has right 110 and center_x 60.
        const std::pair<std::string_view, ScriptValue> plain[] = {
            {"x", real(left)},
            {"y", real(top)},
            {"right", real(left + static_cast<float>(objectWidth))},
            {"bottom", real(top + static_cast<float>(objectHeight))},
            {"center_x", real(left + static_cast<float>(objectWidth) / 2.0f)},
            {"center_y", real(top + static_cast<float>(objectHeight) / 2.0f)},
            {"abs_x", real(onScreen.x)},
            {"abs_y", real(onScreen.y)},
            {"width", ScriptValue(objectWidth)},
            {"height", ScriptValue(objectHeight)},
            {"depth", ScriptValue(object->GetPriority())},
        };
        // The attribute's name is the question and its text the variable for the answer.
        for (const auto& [attribute, value] : plain)
            if (c.HasAttribute(attribute))
                Store(a, c, attribute, value);
        // A plain widget has none of the properties, frames or images asked for below.
        if (!dynamic)
            return Flow::Next;
        // Real properties read by their own names.
        for (const char* name : {"z", "opacity", "angle", "scale_x", "scale_y", "clock", "frame_rate", "abs_clip_x1",
                                 "abs_clip_y1", "abs_clip_x2", "abs_clip_y2", "rel_clip_x1", "rel_clip_y1",
                                 "rel_clip_x2", "rel_clip_y2"}) {
            if (!c.HasAttribute(name))
                continue;
            // A property the object does not know is answered with 0, so the variable is set in
            // any case.
            const float* property = dynamic->FindProperty(name);
            Store(a, c, name, ScriptValue(property ? *property : 0.0f));
        }
        if (c.HasAttribute("frame"))
            Store(a, c, "frame", ScriptValue(dynamic->GetFrame()));
        if (c.HasAttribute("frame_timer"))
            Store(a, c, "frame_timer", ScriptValue(dynamic->Frames().accumulator));
        // May be null; the name is then an empty text and the measures are 0.
        Image* image = dynamic->GetImage();
        if (c.HasAttribute("image"))
            Store(a, c, "image", ScriptValue(image ? image->name : std::string()));
        for (const char* measure : {"cols", "rows", "frames"})
            if (c.HasAttribute(measure))
                Store(a, c, measure, ScriptValue(imageMeasure(image, measure)));
        // The flip is kept as a factor, and a negative one means mirrored.
        if (c.HasAttribute("flip_x"))
            Store(a, c, "flip_x", ScriptValue(dynamic->FlipX() < 0));
        if (c.HasAttribute("flip_y"))
            Store(a, c, "flip_y", ScriptValue(dynamic->FlipY() < 0));
        if (c.HasAttribute("changing"))
            Store(a, c, "changing", ScriptValue(dynamic->IsChanging()));
        // These answer a handle to the property, not its value now, so that the script can pass on
        // a reference which follows later changes.
        const std::pair<const char*, const char*> references[] = {
            {"x_ptr", "x"},           {"y_ptr", "y"},           {"opacity_ptr", "opacity"}, {"angle_ptr", "angle"},
            {"scale_x_ptr", "scale_x"}, {"scale_y_ptr", "scale_y"}, {"timer_ptr", "timer"},
        };
        for (const auto& [attribute, property] : references)
            if (c.HasAttribute(attribute))
                Store(a, c, attribute, ScriptValue(dynamic->GetPropertyHandle(property)));
        return Flow::Next;
    }

    // analyze without id: the measures of an image, or of a text in a font.
    static Flow Measure(Animator& a, const ScriptCommand& c)
    {
        if (c.HasAttribute("image")) {
            Image* image = a.GetImage(c, "image");
            // All five are offered, and Store drops those the command did not ask for. An image
            // that cannot be had gives zeros.
            for (const char* measure : {"width", "height", "cols", "rows", "frames"})
                Store(a, c, measure, ScriptValue(imageMeasure(image, measure)));
            return Flow::Next;
        }
        if (!c.HasAttribute("font") || !c.HasAttribute("text"))
            return Flow::Next;
        Font* font = a.GetAttributeFont(c, "font");
        int textWidth = 0;
        int textHeight = 0;
        int ascent = 0;
        // Without a font the three results are stored as 0, so the script's variables are set in
        // either case.
        if (font) {
            const std::string text = ShownText(a, c);
            Graphics measuring;
            measuring.SetFont(font);
            // Text is wrapped just when "maxwidth" is given; the large number stands for no limit.
            const int wrapAt = c.HasAttribute("maxwidth") ? a.GetInt(c, "maxwidth") : 1000000;
            textHeight = measuring.GetWordWrappedHeight(wrapAt, text, -1, &textWidth);
            ascent = static_cast<int>(font->GetAscent());
        }
        Store(a, c, "width", ScriptValue(textWidth));
        Store(a, c, "height", ScriptValue(textHeight));
        Store(a, c, "ascent", ScriptValue(ascent));
        return Flow::Next;
    }

    // ---- Tree -----------------------------------------------------------------------------

    static Flow Attach(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Widget* to = a.FindObject(c, "to");
        // An object cannot go into itself or into one of its own descendants, as that would close
        // the tree into a ring.
        if (!object || !to || to == object || to->IsInside(object))
            return Flow::Next;
        // The place on screen is noted before the move to the new parent and compared with the one
        // after it.
        const WidgetRect before = object->LocalToScreen(0, 0);
        // Ownership and name are read from the entry before the object is entered anew, and are
        // passed on unchanged.
        const auto entry = a.objectsByNumber_.find(object->GetId());
        const bool owned = entry != a.objectsByNumber_.end() && entry->second.owned;
        const std::string name = a.NameOf(object->GetId());
        WidgetContainer* const savedLayer = a.layer;
        // The new parent takes the place of the layer just for the entering and the move. It must
        // be put back afterwards, or the script's later commands would work on the wrong layer.
        a.layer = to;
        // AddWidget moves a widget that has a parent without removal notices.
        a.enter(object, name, owned);
        to->AddWidget(object);
        a.layer = savedLayer;
        const WidgetRect after = object->LocalToScreen(0, 0);
        // Undoes the jump caused by the new parent: an object at x 10 that was at 100 on screen
        // and is now at 140 moves to 10 + 100 - 140 = -30.
        object->Move(object->GetX() + before.x - after.x, object->GetY() + before.y - after.y);
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->MarkGroupsDirty(DirtyGroup::Position);
        return Flow::Next;
    }

    // put-in-front / put-behind: both objects children of the layer.
    static Flow Reorder(Animator& a, const ScriptCommand& c, bool inFront)
    {
        Widget* moved = a.FindObject(c, "id1");
        Widget* reference = a.FindObject(c, "id2");
        WidgetContainer* layer = a.layer;
        // Order has a meaning among siblings only, so both must be direct children of the layer.
        // An object is not reordered against itself.
        if (!moved || !reference || moved == reference || !layer || !layer->HasChild(moved) ||
            !layer->HasChild(reference))
            return Flow::Next;
        if (inFront)
            layer->PutInFront(moved, reference);
        else
            layer->PutBehind(moved, reference);
        return Flow::Next;
    }
    static Flow PutInFront(Animator& a, const ScriptCommand& c, Widget*) { return Reorder(a, c, true); }
    static Flow PutBehind(Animator& a, const ScriptCommand& c, Widget*) { return Reorder(a, c, false); }

    static Widget* ObjectOrLayer(Animator& a, Widget* object)
    {
        // May still be null when the script has no layer or the layer is not a widget; the callers
        // test for that.
        return object ? object : dynamic_cast<Widget*>(a.layer);
    }

    static Flow GetPoint(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Widget* target = ObjectOrLayer(a, object);
        int hitX = 0;
        int hitY = 0;
        // Up to 100 tries unless the command says otherwise.
        const bool found = target && RandomHit(*target, a.GetInt(c, "tries", 100), hitX, hitY);
        if (found) {
            // The hit is counted from the object's corner; adding its position turns it into the
            // coordinates of the object's parent: an object at x 50 hit at 7 gives 57. Without a
            // hit, the variables for x and y keep their old values.
            Store(a, c, "x", ScriptValue(static_cast<int>(target->GetX()) + hitX));
            Store(a, c, "y", ScriptValue(static_cast<int>(target->GetY()) + hitY));
        }
        Store(a, c, "found", ScriptValue(found));
        return Flow::Next;
    }

    static Flow Pick(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Widget* source = ObjectOrLayer(a, object);
        if (!source)
            return Flow::Next;
        // Without "target" the new animations go into the object that the points are picked on. A
        // target that is named but not found ends the command below.
        Widget* target = c.HasAttribute("target") ? a.FindObject(c, "target") : source;
        const std::string script = a.GetString(c, "animation");
        a.reportMissingScript(script, &c);
        if (!target || !HasAnimation(script))
            return Flow::Next;
        const int points = a.GetInt(c, "points", 1);
        const int tries = a.GetInt(c, "tries", 100);
        // Each point has its own series of tries, and a round without a hit is left out, so fewer
        // animations than "points" may appear.
        for (int round = 0; round < points; ++round) {
            int hitX = 0;
            int hitY = 0;
            if (!RandomHit(*source, tries, hitX, hitY))
                continue;
            // The point goes by way of the screen because source and target may lie in different
            // parts of the tree, each with its own origin.
            const WidgetRect onScreen = source->LocalToScreen(static_cast<float>(hitX), static_cast<float>(hitY));
            const WidgetRect there = target->ScreenToLocal(onScreen.x, onScreen.y);
            target->AddWidget(new AnimationWidget(script, there.x, there.y, true));
        }
        return Flow::Next;
    }

    // ---- Images --------------------------------------------------------------------------

    static Flow ChildImage(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        Image* from = nullptr;
        if (c.HasAttribute("image")) {
            // A named image that cannot be had ends the command; otherwise makePrivate would take
            // the null as a request to copy the object's own image.
            from = a.GetImage(c, "image");
            if (!from)
                return Flow::Next;
        }
        // Without an "image" the object's own image is copied, unless it already owns one.
        makePrivate(*dynamic, from);
        return Flow::Next;
    }

    // The image of into grows to cover both objects' screen bounds; into
    // moves so that nothing shifts on screen, its children back by as much.
    static void ExpandToCover(DynamicWidget& into, Widget& other)
    {
        // Needs `into` to have an image of its own; merge sees to that before the call.
        const WidgetRect mine = into.LocalToScreen(0, 0);
        const WidgetRect theirs = other.LocalToScreen(0, 0);
        const float left = std::min(mine.x, theirs.x);
        const float top = std::min(mine.y, theirs.y);
        const float right = std::max(mine.x + static_cast<float>(into.GetWidth()),
                                     theirs.x + static_cast<float>(other.GetWidth()));
        const float bottom = std::max(mine.y + static_cast<float>(into.GetHeight()),
                                      theirs.y + static_cast<float>(other.GetHeight()));
        // How far the old picture moves inside the grown one, 0 or more. With `into` at 100, 50
        // wide, and the other at 80, 40 wide, the left edge is 80, the shift 20 and the new width
        // 70.
        const int shiftX = static_cast<int>(std::floor(mine.x - left));
        const int shiftY = static_cast<int>(std::floor(mine.y - top));
        const int grownWidth = static_cast<int>(std::ceil(right - left));
        const int grownHeight = static_cast<int>(std::ceil(bottom - top));
        // The present image already covers both, so it is kept.
        if (shiftX == 0 && shiftY == 0 && grownWidth <= into.GetWidth() && grownHeight <= into.GetHeight())
            return;
        ImageSurface* grown = NewCanvas(grownWidth, grownHeight);
        {
            Graphics g(grown);
            g.ClearRect(0, 0, grownWidth, grownHeight);
            // Just the cel now showing goes into the grown image, which is a single picture from
            // here on; hence the frame is set to 0 below.
            g.DrawImage(into.GetImage(), shiftX, shiftY, into.GetFrame());
            g.FlushBatch();
        }
        into.SetOwnedImage(grown);
        into.SetFrame(0);
        // The object moves left and up by the shift, which cancels the shift of the picture inside
        // it. Its children are moved the other way, since their positions count from the object's
        // corner.
        into.Move(into.GetX() - static_cast<float>(shiftX), into.GetY() - static_cast<float>(shiftY));
        for (Widget* child : into.GetChildren())
            child->Move(child->GetX() + static_cast<float>(shiftX), child->GetY() + static_cast<float>(shiftY));
        into.MarkGroupsDirty(DirtyGroup::All);
    }

    // merge: the object (with its children) drawn into the image of `with`.
    static Flow Merge(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Widget* source = ObjectOrLayer(a, object);
        auto* into = dynamic_cast<DynamicWidget*>(a.FindObject(c, "with"));
        // `into` must not lie inside the source, or the drawing would contain its own target and
        // removing the source would take it away too. makePrivate stands last, so an image is
        // copied just when the rest is in order.
        if (!source || !into || into == source || into->IsInside(source) || !makePrivate(*into))
            return Flow::Next;
        // Has to come before the canvas is fetched and the positions are read, as it exchanges the
        // image and moves the object.
        if (a.GetBool(c, "expand"))
            ExpandToCover(*into, *source);
        auto* canvas = dynamic_cast<ImageSurface*>(into->GetImage());
        if (!canvas)
            return Flow::Next;
        const WidgetRect from = source->LocalToScreen(0, 0);
        const WidgetRect to = into->LocalToScreen(0, 0);
        const int columns = std::max(canvas->columns, 1);
        const int frame = std::max(into->GetFrame(), 0);
        {
            Graphics g(canvas);
            // Puts the source where it stands on screen relative to `into`, within the cel now
            // showing. A source at 130 over an object at 100 is drawn 30 pixels in; for frame 5 of
            // 4 columns with cels 64 wide and high, another 64 is added each way.
            g.Translate(from.x - to.x + static_cast<float>((frame % columns) * canvas->GetWidth()),
                        from.y - to.y + static_cast<float>((frame / columns) * canvas->GetHeight()));
            ModalFlags flags;
            // The drawing flag is set both over and under a modal widget, so that no part of the
            // source is left out for that reason.
            flags.over = flags.under = WidgetFlag::Draw;
            source->DrawAll(flags, g);
            g.FlushBatch();
        }
        into->MarkDirty();
        // The source is removed unless the command says otherwise, and not before it has been
        // drawn.
        if (a.GetBool(c, "remove", true))
            source->RemoveSelf();
        return Flow::Next;
    }

    static Flow Cache(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        if (!a.GetBool(c, "enable", true)) {
            dynamic->DisableDrawingCache();
            return Flow::Next;
        }
        // An existing cache is kept as it is, so repeating the command does not build it anew.
        if (dynamic->HasDrawingCache())
            return Flow::Next;
        int screenWidth = CurrentMenuHost().ScreenWidth();
        int screenHeight = CurrentMenuHost().ScreenHeight();
        // The size of the manager that the object belongs to is preferred; the host's screen size
        // serves for an object not yet in a tree.
        if (WidgetManager* manager = dynamic->GetManager()) {
            screenWidth = manager->GetWidth();
            screenHeight = manager->GetHeight();
        }
        dynamic->EnableDrawingCache(screenWidth, screenHeight, a.GetBool(c, "immediate"));
        return Flow::Next;
    }
};

// Answers null for a word that is not in the table. An entry stays valid for the rest of the run,
// since the table is static and is not changed after it is built.
const ObjectCommands::Entry* ObjectCommands::Find(std::string_view name)
{
    // The flag is true for the words that read "id" themselves, as the name of what they create or
    // fetch, and false for the others. The keys point at string literals, which last as long as
    // the table.
    static const std::unordered_map<std::string_view, Entry> table = {
        {"add", {Impl::Add, true}},
        {"add-button", {Impl::AddButton, true}},
        {"add-label", {Impl::AddLabel, true}},
        {"add-rect", {Impl::AddRect, true}},
        {"overlay", {Impl::Overlay, true}},
        {"get-object", {Impl::GetObject, true}},
        {"set", {Impl::Set, false}},
        {"when-done", {Impl::WhenDone, false}},
        {"play-in", {Impl::PlayIn, false}},
        {"resize", {Impl::Resize, false}},
        {"replace", {Impl::Replace, false}},
        {"check-pixels", {Impl::CheckPixels, false}},
        {"do-finger", {Impl::DoFinger, false}},
        {"config-button", {Impl::ConfigButton, false}},
        {"config-label", {Impl::ConfigLabel, false}},
        {"analyze", {Impl::Analyze, false}},
        {"attach", {Impl::Attach, false}},
        {"put-in-front", {Impl::PutInFront, false}},
        {"put-behind", {Impl::PutBehind, false}},
        {"get-point", {Impl::GetPoint, false}},
        {"pick", {Impl::Pick, false}},
        {"child-image", {Impl::ChildImage, false}},
        {"merge", {Impl::Merge, false}},
        {"cache", {Impl::Cache, false}},
    };
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace tilvora
