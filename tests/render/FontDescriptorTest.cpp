// Image fonts: the descriptor language (statements, values, commands and
// their error messages), layer choice, measuring and the drawing order.
#include "files/FatalMessage.h"
#include "render/ImageFont.h"
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace tilvora;
using namespace tilvora::test;

namespace {

// Descriptors are read from memory; their images are plain 64 x 32 images
// handed out by the loader hook, one per path.
class DescriptorTest : public ::testing::Test {
protected:
    // Both hooks are global and capture this fixture, so TearDown must clear them before it is
    // destroyed.
    void SetUp() override
    {
        SetFatalMessageHandler([this](const std::string& message) { messages.push_back(message); });
        SetFontImageLoader([this](const std::string& path, int flags) -> Image* {
            // Each request is recorded, even for a path already served, so loads counts requests
            // and not images.
            loads.push_back(path);
            loadFlags.push_back(flags);
            auto& image = images[path];
            // The first request for a path leaves an empty entry, which is filled here; later
            // requests return the same image. The map keeps ownership and the fonts get plain
            // pointers, which stay good until the fixture is destroyed.
            if (!image)
                image = std::make_unique<PlainImage>(64, 32);
            return image.get();
        });
    }
    void TearDown() override
    {
        SetFontImageLoader(nullptr);
        SetFatalMessageHandler(nullptr);
    }

    // The path is only a label for the text in memory. It shows up in error messages, and its
    // folder is put before image names, so 'sheet.png' is requested as "fonts/sheet.png".
    std::unique_ptr<ImageFont> font(const std::string& text, bool batch = false, double scale = 1.0)
    {
        return ImageFont::FromBuffer(text, "fonts/test.txt", batch, scale);
    }

    std::vector<std::string> messages;
    std::vector<std::string> loads;
    std::vector<int> loadFlags;
    std::map<std::string, std::unique_ptr<PlainImage>> images;
};

const char* kThreeLetters = R"(# A font of three letters.
SetDefaultPointSize
    12;
Define Chars ('A' 'B'
# a comment inside a statement
      'C');
CreateLayer Main; LayerSetImage Main 'sheet.png';
CreateHorzSpanRectList Rects (0, 0, 30, 10) (10 10 10.5);
LayerSetImageMap Main Chars Rects;
LayerSetCharWidths Main Chars (8 9 10);
LayerSetAscent Main 7;
LayerSetHeight Main 10;
Define Quote 'it''s; fine';
Define Slash '\\';
Define Copy Quote;
Define Plain word
)";

TEST_F(DescriptorTest, statementsSpanLinesSkipCommentsAndDefineValues)
{
    auto f = font(kThreeLetters);
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_TRUE(f->IsLoaded());
    EXPECT_EQ(f->GetDefaultPointSize(), 12);
    EXPECT_EQ(f->GetPointSize(), 12);
    // Names are found whatever their case, and the comment inside the statement leaves no trace in
    // the list.
    EXPECT_EQ(f->GetDefine("chars"), "(A, B, C)");
    // Each rectangle starts where the one before ended, at 0, 10 and 20, and takes its width from
    // the second list. The 10.5 is kept as a fraction.
    EXPECT_EQ(f->GetDefine("Rects"), "((0, 0, 10, 10), (10, 0, 10, 10), (20, 0, 10.5, 10))");
    // A doubled quote stands for one quote, and a semicolon inside quotes does not end the
    // statement.
    EXPECT_EQ(f->GetDefine("quote"), "it's; fine");
    EXPECT_EQ(f->GetDefine("slash"), "\\");
    // A bare word that names a define is replaced by its value; one that doesn't, such as "word",
    // stays as text.
    EXPECT_EQ(f->GetDefine("copy"), "it's; fine");
    EXPECT_EQ(f->GetDefine("plain"), "word");   // the last statement needs no ";"
    EXPECT_EQ(f->GetDefine("missing"), "");
    ASSERT_EQ(loads, std::vector<std::string>{"fonts/sheet.png"});
    EXPECT_EQ(loadFlags[0], 0);
    // 8 + 9 + 10 = 27; in the next check the x adds nothing, so 8 + 9 = 17.
    EXPECT_EQ(f->StringWidth("ABC"), 27);
    EXPECT_EQ(f->StringWidth("AxB"), 17);   // characters without glyphs neither draw nor advance
    EXPECT_EQ(f->GetAscent(), 7);
    EXPECT_EQ(f->GetHeight(), 10);
    // Layer images of batch fonts get the minimal-subdivision texture flag.
    auto batched = font(kThreeLetters, true);
    EXPECT_EQ(loadFlags.back(), ImageFlags::MinSubdivide);
    EXPECT_TRUE(batched->WantsBatching());
}

TEST_F(DescriptorTest, failuresReportPathMessageLineAndStatement)
{
    const struct {
        const char* text;
        const char* message;   // after "Font Descriptor Error in fonts/test.txt\r\n"
    } cases[] = {
        {"Define 5x 'a';", "Invalid Parameter Type on Line 1:\r\n\r\nDefine 5x 'a'"},
        {"Define 'x' 'a';", "Invalid Parameter Type on Line 1:\r\n\r\nDefine 'x' 'a'"},
        {"Define X;", "Invalid Number of Parameters on Line 1:\r\n\r\nDefine X"},
        {"CreateLayer L;\nLayerSetImageMap L ('A') ((0, 0, 1, 1));",
         "Layer image not set on Line 2:\r\n\r\nLayerSetImageMap L ('A') ((0, 0, 1, 1))"},
        {"CreateLayer L; LayerSetImage L 'a.png';\nLayerSetImageMap L ('A')\n  ((0, 0, 65, 1));",
         "ImageSurface rectangle out of bounds on Line 3:\r\n\r\nLayerSetImageMap L ('A')\n((0, 0, 65, 1))"},
        {"CreateLayer L; LayerSetImage L 'a.png'; LayerSetImageMap L ('A') ((-1, 0, 1, 1));",
         "ImageSurface rectangle out of bounds on Line 1:\r\n\r\nLayerSetImageMap L ('A') ((-1, 0, 1, 1))"},
        {"Frobnicate 1;", "Unknown Command on Line 1:\r\n\r\nFrobnicate 1"},
        {"CreateLayer L;\n\nCreateLayer l;", "Layer Already Exists on Line 3:\r\n\r\nCreateLayer l"},
        {"CreateLayerFrom L Nope;", "Undefined Layer on Line 1:\r\n\r\nCreateLayerFrom L Nope"},
        {"LayerSetHeight Nope 3;", "Undefined Layer on Line 1:\r\n\r\nLayerSetHeight Nope 3"},
        {"CreateLayer L; LayerSetHeight L tall;", "Invalid Parameter Type on Line 1:\r\n\r\nLayerSetHeight L tall"},
        {"CreateLayer L; LayerSetDrawMode L 8;", "Invalid Parameter Type on Line 1:\r\n\r\nLayerSetDrawMode L 8"},
        {"CreateLayer L; LayerSetCharWidths L ('A' 'B') (1);",
         "List Size Mismatch on Line 1:\r\n\r\nLayerSetCharWidths L ('A' 'B') (1)"},
        {"CreateLayer L; LayerSetCharWidths L Missing (1);",
         "Unable to Dereference \"Missing\" on Line 1:\r\n\r\nLayerSetCharWidths L Missing (1)"},
        {"CreateLayer L; LayerSetCharOffsets L ('A') ((1, 2, 3));",
         "Invalid Parameter Type on Line 1:\r\n\r\nLayerSetCharOffsets L ('A') ((1, 2, 3))"},
        // An open quote runs to the end of the file.
        {"Define X 'abc;", "Unterminated Single Quotes on Line 2:\r\n\r\nDefine X 'abc;\nDefine After 1;"},
        {"Define X \"abc;", "Unterminated Double Quotes on Line 2:\r\n\r\nDefine X \"abc;\nDefine After 1;"},
        {"Define X (1 2;", "Unterminated List on Line 1:\r\n\r\nDefine X (1 2"},
        {"Define X 1);", "Unexpected List End on Line 1:\r\n\r\nDefine X 1)"},
        {"Define X a(1);", "Unexpected List Start on Line 1:\r\n\r\nDefine X a(1)"},
        {"(Define) X 1;", "Missing Command on Line 1:\r\n\r\n(Define) X 1"},
    };
    for (const auto& c : cases) {
        messages.clear();
        auto f = font(std::string(c.text) + "\nDefine After 1;");
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], std::string("Font Descriptor Error in fonts/test.txt\r\n") + c.message);
        EXPECT_FALSE(f->IsLoaded()) << c.text;
        // Reading stops at the first failure.
        EXPECT_EQ(f->GetDefine("after"), "") << c.text;
        // A failed descriptor still gives a font object that can be asked for things; it just has
        // no active layers and measures everything as 0.
        EXPECT_TRUE(f->GetActiveLayers().empty());
        EXPECT_EQ(f->StringWidth("A"), 0);
    }
}

TEST_F(DescriptorTest, aBadElementOfAPerCharacterListDoesNotStopTheOthers)
{
    // 'BC' is not a single character, so that element alone is reported and skipped, while the
    // pairs before and after it, A with 1 and D with 3, are stored.
    auto f = font("CreateLayer L; LayerSetCharWidths L ('A' 'BC' 'D') (1 2 3);");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Invalid Parameter Type"), std::string::npos);
    // Looks at the parsed data directly, as StringWidth gave 0 for the failed descriptors in the
    // test above.
    const FontLayer& layer = *f->GetData()->layers.at(0);
    EXPECT_EQ(layer.chars.at('A').width, 1);
    EXPECT_EQ(layer.chars.at('D').width, 3);
    EXPECT_EQ(layer.chars.count('B'), 0u);
}

TEST_F(DescriptorTest, quotesBackslashesAndCommandCase)
{
    // Once C++ has taken its own escapes, the text has a backslash before a quote and before a
    // semicolon, and a doubled double quote; each yields the plain character. Command and layer
    // names are written in mixed case on purpose.
    auto f = font("define Q ('\\'' \"'\" 'a\\;b' -1.5 \"x\"\"y\");\n"
                  "createlayer L; LAYERSETCHARWIDTHS l (\"'\" '\\\\' ' ') (4 5 6);");
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(f->GetDefine("Q"), "(', ', a;b, -1.5, x\"y)");
    // Quote, backslash and space, 4 + 5 + 6 = 15.
    EXPECT_EQ(f->StringWidth("'\\ "), 15);
}

TEST_F(DescriptorTest, tagsPointRangesAndCharMapChooseWhatIsMeasured)
{
    auto f = font(R"(
SetDefaultPointSize 10;
SetCharMap ('a' 'b') ('A' 'B');
CreateLayer Plain; LayerExcludeTags Plain ('bold');
LayerSetCharWidths Plain ('A' 'B') (5 6);
CreateLayer Bold; LayerRequireTags Bold ('Bold');
LayerSetCharWidths Bold ('A' 'B') (7 8);
CreateLayer Big; LayerPointRange Big 20 30;
LayerSetCharWidths Big ('A') (40);
)");
    ASSERT_TRUE(messages.empty()) << messages.front();
    // The map turns "ab" into "AB". At size 10 without tags only Plain is active, giving 5 + 6 =
    // 11.
    EXPECT_EQ(f->StringWidth("ab"), 11);
    EXPECT_TRUE(f->AddTag("bold"));
    EXPECT_FALSE(f->AddTag("BOLD"));
    EXPECT_TRUE(f->HasTag("Bold"));
    // The tag shuts Plain out and lets Bold in, so the width is 7 + 8 = 15. Tags match in any
    // case, and adding one that is already there returns false.
    EXPECT_EQ(f->StringWidth("aB"), 15);
    ASSERT_EQ(f->GetActiveLayers().size(), 1u);
    // Layer names are stored in upper case.
    EXPECT_EQ(f->GetActiveLayers()[0].baseLayer->name, "BOLD");
    EXPECT_TRUE(f->RemoveTag("bold"));
    EXPECT_FALSE(f->RemoveTag("bold"));
    f->SetPointSize(20);
    // Unscaled layers still scale with the font's scale only; the widest wins.
    EXPECT_EQ(f->CharWidth('A'), 40);
    // With the tag gone, Plain and Big are both active at 20, the low end of Big's range. Big has
    // no B, so Plain's 6 counts; for A the larger of 5 and 40 won.
    EXPECT_EQ(f->CharWidth('B'), 6);
    // 31 is past Big's upper limit of 30, so only Plain is left.
    f->SetPointSize(31);
    EXPECT_EQ(f->CharWidth('A'), 5);
}

TEST_F(DescriptorTest, duplicatesShareTheDescriptorButNotTheirSettings)
{
    auto f = font(kThreeLetters);
    f->SetColor(Color(1, 2, 3, 4));
    auto copy = f->Duplicate();
    auto* image = dynamic_cast<ImageFont*>(copy.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetData(), f->GetData());
    EXPECT_EQ(image->GetColor(), Color(1, 2, 3, 4));
    // Scale belongs to each copy: the duplicate doubles its 8 to 16 and the first font keeps 8.
    // The colour was copied when the duplicate was made.
    image->SetScale(2);
    EXPECT_EQ(f->StringWidth("A"), 8);
    EXPECT_EQ(image->StringWidth("A"), 16);
}

// Glyph sheet of four letters at 10 x 10 each; letter orders -5, 7, 3, -2.
const char* kOrdered = R"(
CreateLayer L; LayerSetImage L 'sheet.png';
LayerSetImageMap L ('A' 'B' 'C' 'D' 'E') ((0,0,10,10) (10,0,10,10) (20,0,10,10) (30,0,10,10) (40,0,10,10));
LayerSetCharWidths L ('A' 'B' 'C' 'D' 'E') (10 10 10 10 10);
LayerSetCharOrders L ('A' 'B' 'D' 'E') (-5 7 3 -2);
)";

TEST_F(DescriptorTest, orderBucketsDrawLowOrdersFirstAndClampAtBothEnds)
{
    auto f = font(kOrdered);
    ASSERT_TRUE(messages.empty()) << messages.front();
    RecordingTarget target;
    Graphics g(&target);
    int width = -1;
    // A letter's bucket is its order plus 2, kept within 0 to 5. C has no order set, counts as 0
    // and lands in bucket 2. The width starts at -1 so that a call which never wrote it would
    // show.
    f->DrawStringEx(g, 0, 20, "BDCAE", Color::White(), g.GetClipRect(), nullptr, &width);
    EXPECT_EQ(width, 50);
    // Pens: B 0, D 10, C 20, A 30, E 40. Buckets: A and E 0 (A clamped from
    // -3), C 2, B and D 5 (B clamped from 9); each bucket in text order.
    std::vector<float> xs;
    for (const auto& call : target.calls)
        if (call.op == "DrawImage")
            xs.push_back(call.x);
    EXPECT_EQ(xs, (std::vector<float>{30, 40, 20, 0, 10}));
}

TEST_F(DescriptorTest, aStringLongerThanTheSharedBufferDrawsItsFirst4096Glyphs)
{
    auto f = font(kOrdered);
    RecordingTarget target;
    int width = 0;
    {
        Graphics g(&target);
        f->DrawStringEx(g, 0, 20, std::string(5000, 'C'), Color::White(), g.GetClipRect(), nullptr, &width);
    }
    // Glyphs past the limit are left out without an error, yet the width still covers the whole
    // string: 5000 x 10 = 50000. All letters share one bucket, so the last call is glyph 4095, at
    // x 40950.
    EXPECT_EQ(target.calls.size(), 4096u);
    EXPECT_EQ(target.calls.back().x, 4095 * 10);
    EXPECT_EQ(width, 50000);
}

TEST_F(DescriptorTest, aLayerMadeForTwelveDrawnAtTwentyFourIsScaledAndPreRendered)
{
    auto f = font(R"(
SetDefaultPointSize 12;
CreateLayer L; LayerSetImage L 'sheet.png'; LayerSetPointSize L 12;
LayerSetAscent L 9; LayerSetHeight L 11; LayerSetAscentPadding L 1; LayerSetLineSpacingOffset L 2;
LayerSetOffset L (1, 2); LayerSetSpacing L 1;
LayerSetImageMap L ('A' 'V') ((0, 0, 6, 10) (6, 0, 7, 10));
LayerSetCharWidths L ('A' 'V') (5 6);
LayerSetCharOffsets L ('A' 'V') ((1, -1) (0, 0));
LayerSetKerningPairs L ('AV') (-2);
)");
    ASSERT_TRUE(messages.empty()) << messages.front();
    RecordingTarget target;
    std::vector<Rect> unscaled;
    {
        Graphics g(&target);
        f->DrawStringEx(g, 100, 50, "AV", Color::White(), g.GetClipRect(), &unscaled, nullptr);
    }
    // At its own size: A at 100 + 1 + 1, 50 - (9 - 2 + 1); V after 5 + (-2 + 1).
    EXPECT_EQ(unscaled, (std::vector<Rect>{Rect(102, 42, 6, 10), Rect(105, 43, 7, 10)}));
    // 5 for A, -2 kerning and 1 spacing between the letters, then 6 for V make 10. At the layer's
    // own size the loaded sheet is drawn directly, with no copy made.
    EXPECT_EQ(f->StringWidth("AV"), 10);
    EXPECT_EQ(f->GetActiveLayers()[0].image, f->GetData()->layers[0]->image);

    // 24 over the layer's 12 gives a factor of 2 for every metric and offset. Line spacing, for
    // one, is (11 + 2) x 2 = 26.
    f->SetPointSize(24);
    EXPECT_EQ(f->GetAscent(), 18);
    EXPECT_EQ(f->GetHeight(), 22);
    EXPECT_EQ(f->GetAscentPadding(), 2);
    EXPECT_EQ(f->GetLineSpacing(), 26);
    EXPECT_EQ(f->StringWidth("AV"), 20);
    target.calls.clear();
    std::vector<Rect> scaled;
    int width = 0;
    {
        Graphics g(&target);
        f->DrawStringEx(g, 100, 50, "AV", Color::White(), g.GetClipRect(), &scaled, &width);
    }
    // A stands at 100 + 2 + 2 and 50 - (18 - 4 + 2). The pen then moves by 10 - 4 + 2 = 8, so V
    // stands at 108 + 2 and, without an offset of its own, at 50 - (18 - 4) = 36.
    EXPECT_EQ(scaled, (std::vector<Rect>{Rect(104, 34, 12, 20), Rect(110, 36, 14, 20)}));
    EXPECT_EQ(width, 20);
    const ActiveFontLayer& active = f->GetActiveLayers()[0];
    // The scaled glyphs sit side by side in an image the active layer owns, apart from the shared
    // sheet: A takes 12 columns and V 14, 26 in all, so V starts at x 12.
    ASSERT_TRUE(active.ownsImage);
    ASSERT_NE(active.image, nullptr);
    EXPECT_NE(active.image, f->GetData()->layers[0]->image);
    EXPECT_EQ(active.image->GetWidth(), 26);
    EXPECT_EQ(active.image->GetHeight(), 20);
    EXPECT_EQ(active.glyphRects.at('V'), Rect(12, 0, 14, 20));
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[1].image, active.image);
    // The source rectangle already has the drawn size of 14 x 20, so nothing is stretched while
    // drawing.
    EXPECT_EQ(target.calls[1].source, FRect(12, 0, 14, 20));
}

TEST_F(DescriptorTest, drawingColourAndBatchLayers)
{
    auto f = font(kOrdered, true);
    f->SetColor(Color(255, 0, 0, 255));
    RecordingTarget target;
    {
        Graphics g(&target);
        // Colour and draw mode are set to values unlike the font's, so the checks show both what
        // reaches the target and that the font puts them back.
        g.SetColor(Color(0, 0, 255, 255));
        g.SetDrawMode(DrawMode::Additive);
        g.SetFont(f.get());
        g.DrawString("CA", 0, 20);
        // The state is restored afterwards.
        EXPECT_FALSE(g.IsBatching());
        EXPECT_EQ(g.GetColor(), Color(0, 0, 255, 255));
        EXPECT_EQ(g.GetDrawMode(), DrawMode::Additive);
    }
    // Batched: A (bucket 0) in one batch layer, C (bucket 2) in a later one.
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].op, "DrawImageBatch");
    EXPECT_EQ(target.calls[0].quads.at(0).x, 10);
    EXPECT_EQ(target.calls[1].quads.at(0).x, 0);
    // The layer sets no draw mode of its own, so the one from the graphics object is used.
    EXPECT_EQ(target.calls[0].state.drawMode, DrawMode::Additive);
    // The font's red and the graphics object's blue are multiplied channel by channel. They share
    // no channel, so opaque black is left.
    EXPECT_EQ(target.calls[0].quads[0].color.ToPremultipliedARGB(), 0xFF000000u);
}

}  // namespace
