// Animated objects drawn on a real OpenGL context and read back exactly:
// colours above 1, masks, clipping (own and recursive) and the two kinds of
// recursive colour. Expected values follow the premultiplied blend rules.
#include "render/GLTestSupport.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Shader.h"
#include "script/CommandAttributes.h"
#include "script/DynamicWidget.h"
#include "script/ScriptCommand.h"
#include "script/ScriptShaders.h"
#include "script/VariableTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

namespace tilvora {
namespace {

using test::Argb;
using test::NearArgb;

// Draws DynamicWidget objects through a GLInterface started offscreen, then checks single pixels
// read back from its 256 x 256 draw buffer. A test makes pictures with image() and objects with
// object(), sets fields or sends script commands, calls draw() and looks at the result through
// at(). The fixture owns the pictures and objects until TearDown, so children and shaders that a
// test owns itself have to be detached or unregistered by that test. Tests that draw more than
// once use separate rows or columns unless they mean to draw over an earlier result. The derived
// fixture adds a multiply shader and a grey patch for the composite blend mode.
const std::uint32_t kBlack = Argb(255, 0, 0, 0);
const std::uint32_t kRed = Argb(255, 255, 0, 0);
const std::uint32_t kBlue = Argb(255, 0, 0, 255);

class ObjectDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = std::make_unique<GLInterface>();
        // A fatal failure during set-up makes gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(test::StartOffscreen(*layer, 256, 256));
        buffer = layer->GetDrawBuffer();
        Graphics g(buffer);
        g.ClearRect(0, 0, 256, 256);
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color(kBlack));
        // Just this square is opaque black. Half-transparent results are drawn inside it because
        // their expected values need a known colour below; the crossfade and shader tests draw
        // outside it, where their opaque results hide the ground.
        g.FillRect(0, 0, 64, 64);
    }

    void TearDown() override
    {
        // Objects hold plain pointers to the pictures, so they go first. The pictures are then
        // released while the layer still exists, and the layer goes last.
        objects.clear();
        SetRenderDevice(nullptr);
        images.clear();
        layer.reset();
    }

    // Premultiplied pixels, row by row.
    ImageSurface* image(int width, int height, std::vector<std::uint32_t> pixels)
    {
        auto made = std::make_unique<ImageSurface>();
        made->SetPixels(false, pixels.data(), width, height);
        // The pixels handed in are either opaque or zero, so both alpha forms have the same
        // numbers. A half-transparent pixel would have to be given already multiplied by its
        // alpha.
        made->premultiplied = true;
        images.push_back(std::move(made));
        // The pointer survives later calls: growing the vector moves the unique_ptrs, not the
        // surfaces they own.
        return images.back().get();
    }

    DynamicWidget* object(float x, float y, Image* picture)
    {
        objects.push_back(std::make_unique<DynamicWidget>(x, y, picture));
        return objects.back().get();
    }

    // Draws the object (and its children) as the tree would: translated to its position.
    void draw(DynamicWidget& top)
    {
        Graphics g(buffer);
        g.Translate(top.GetX(), top.GetY());
        ModalFlags flags;
        top.DrawAll(flags, g);
        // Drawing is batched, so the batch has to be flushed before at() can see the pixels.
        g.FlushBatch();
    }

    std::uint32_t at(int x, int y)
    {
        // The whole buffer is read back for each call and indexed row by row, so (2, 3) is element
        // 770. An x of 256 or more would land in a following row instead of failing.
        return test::ReadPixels(*layer, *buffer, 256, 256).at(static_cast<std::size_t>(y) * 256 + x);
    }

    std::unique_ptr<GLInterface> layer;
    // Borrowed from the layer, so it is not to be used after layer.reset().
    ImageSurface* buffer = nullptr;
    std::vector<std::unique_ptr<ImageSurface>> images;
    std::vector<std::unique_ptr<DynamicWidget>> objects;
};

// A channel factor is split into a normal pass of at most 1 and additive passes for the rest,
// which lets a result exceed the picture's own colour.
TEST_F(ObjectDrawTest, ChannelsAboveOneAddAnAdditivePassPerWholeStep)
{
    ImageSurface* grey = image(1, 1, {Argb(255, 100, 50, 40)});
    DynamicWidget* twice = object(2, 2, grey);
    twice->red = 2.0f;  // second pass adds the red channel once more
    draw(*twice);
    EXPECT_TRUE(NearArgb(at(2, 2), Argb(255, 200, 50, 40)));

    DynamicWidget* thrice = object(4, 2, grey);
    // Green becomes 50 x 2.5 = 125 in three steps of 50, 50 and 25, while red and blue come from
    // the first pass alone.
    thrice->green = 2.5f;  // passes with 1.0 and then 0.5 of green
    draw(*thrice);
    EXPECT_TRUE(NearArgb(at(4, 2), Argb(255, 100, 50 + 50 + 25, 40)));

    DynamicWidget* faded = object(6, 2, grey);
    faded->opacity = 0.5f;
    // Opacity is multiplied in before the split. Red ends at 100 x 2 = 200, while green and blue
    // keep the plain half, 25 and 20.
    faded->red = 4.0f;  // 0.5 x 4 = 2: one pass at 1, one more at 1
    draw(*faded);
    EXPECT_TRUE(NearArgb(at(6, 2), Argb(255, 200, 25, 20)));

    DynamicWidget* hidden = object(8, 2, grey);
    // Zero opacity wins over any channel factor: 0 x 3 = 0 leaves no pass to draw, so the ground
    // must be exactly unchanged.
    hidden->opacity = 0;
    hidden->red = 3.0f;
    draw(*hidden);
    EXPECT_EQ(at(8, 2), kBlack);
}

TEST_F(ObjectDrawTest, MaskAndMaskRectCutThePicture)
{
    ImageSurface* red = image(4, 1, {kRed, kRed, kRed, kRed});
    ImageSurface* mask = image(4, 1, {~0u, ~0u, 0, 0});
    DynamicWidget* masked = object(0, 10, red);
    masked->SetMaskImage(mask);
    draw(*masked);
    EXPECT_EQ(at(0, 10), kRed);
    EXPECT_EQ(at(1, 10), kRed);
    EXPECT_EQ(at(2, 10), kBlack);
    EXPECT_EQ(at(3, 10), kBlack);

    // The rectangle picks the right half of a wider mask: only its middle lets through.
    ImageSurface* strip = image(8, 1, {~0u, ~0u, 0, 0, 0, ~0u, ~0u, 0});
    DynamicWidget* rect = object(0, 14, red);
    rect->SetMaskImage(strip);
    // Columns 4 to 7 of the strip hold 0, full, full, 0, which is the pattern expected on the four
    // pixels.
    rect->SetMaskRect(FRect(4, 0, 4, 1), true);
    draw(*rect);
    EXPECT_EQ(at(0, 14), kBlack);
    EXPECT_EQ(at(1, 14), kRed);
    EXPECT_EQ(at(2, 14), kRed);
    EXPECT_EQ(at(3, 14), kBlack);
}

TEST_F(ObjectDrawTest, MaskFrameSelectsTheMaskCel)
{
    ImageSurface* red = image(4, 1, {kRed, kRed, kRed, kRed});
    ImageSurface* mask = image(8, 1, {~0u, ~0u, 0, 0, 0, ~0u, ~0u, 0});
    // Two columns cut the 8-pixel mask into cels of 4. Cel 1 is then 0, full, full, 0, whereas cel
    // 0 would let the first two pixels through.
    mask->columns = 2;
    DynamicWidget* masked = object(0, 12, red);
    masked->SetMaskImage(mask);
    masked->SetMaskFrame(1);
    draw(*masked);
    EXPECT_EQ(at(0, 12), kBlack);
    EXPECT_EQ(at(1, 12), kRed);
    EXPECT_EQ(at(2, 12), kRed);
    EXPECT_EQ(at(3, 12), kBlack);
}

// The clip fields use the four FRect numbers as two corners, x1, y1, x2, y2, unlike SetMaskRect,
// which takes a position and a size. Both clips apply together: the object covers columns 10 to
// 13, one clip removes 10, the other 13, and 11 and 12 remain.
TEST_F(ObjectDrawTest, OwnClipAndRecursiveClipping)
{
    ImageSurface* red = image(4, 1, {kRed, kRed, kRed, kRed});
    ImageSurface* blue = image(4, 1, {kBlue, kBlue, kBlue, kBlue});

    // Absolute clip in the parent's coordinates, relative clip in the object's.
    DynamicWidget* clipped = object(10, 20, red);
    clipped->absClip = FRect(11, -1000000, 1000000, 1000000);   // x1 = 11: from the second pixel
    clipped->relClip = FRect(-1000000, -1000000, 3, 1000000);   // x2 = 3: up to the third
    draw(*clipped);
    EXPECT_EQ(at(10, 20), kBlack);
    EXPECT_EQ(at(11, 20), kRed);
    EXPECT_EQ(at(12, 20), kRed);
    EXPECT_EQ(at(13, 20), kBlack);

    // Without recursion the child ignores the parent's clip; with it, the child is cut too.
    for (bool recursive : {false, true}) {
        SCOPED_TRACE(recursive);
        // Each pass gets its own row, so blue left by the first cannot be mistaken for a result of
        // the second.
        const int row = recursive ? 24 : 22;
        DynamicWidget* parent = object(10, static_cast<float>(row), red);
        parent->relClip = FRect(-1000000, -1000000, 2, 1000000);
        parent->recursiveClipping = recursive;
        auto child = std::make_unique<DynamicWidget>(0, 0, blue);
        // The unique_ptr owns the child, so removal from the parent must not delete it as well.
        child->deleteWhenRemoved = false;
        parent->AddWidget(child.get());
        draw(*parent);
        EXPECT_EQ(at(10, row), kBlue);
        EXPECT_EQ(at(11, row), kBlue);
        EXPECT_EQ(at(12, row), recursive ? kBlack : kBlue);
        // The child dies at the end of this pass but the parent lives until TearDown, so it must
        // not keep a pointer to the child.
        parent->RemoveWidget(child.get());
    }
}

TEST_F(ObjectDrawTest, GroupColourFadesAsOnePictureAndInheritTintsEachDraw)
{
    ImageSurface* red = image(2, 1, {kRed, kRed});
    ImageSurface* blue = image(2, 1, {kBlue, kBlue});
    struct Case {
        // 0 is off, 1 draws object and children as one group, 2 hands the colour down to each
        // draw.
        int recursiveColor;
        int row;
        std::uint32_t overlap;  // where the child lies over the parent
        std::uint32_t parentOnly;
    };
    // Opacity 0.5 (bytes of 128) over opaque black.
    const Case cases[] = {
        // Group: the child replaces the parent inside the group picture, then half of it.
        {1, 30, Argb(255, 0, 0, 128), Argb(255, 128, 0, 0)},
        // Inherit: half red, then half blue over it.
        {2, 32, Argb(255, 64, 0, 128), Argb(255, 128, 0, 0)},
        // Off: the object alone fades, the child is drawn in full.
        {0, 34, kBlue, Argb(255, 128, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recursiveColor);
        DynamicWidget* parent = object(40, static_cast<float>(c.row), red);
        parent->opacity = 0.5f;
        parent->recursiveColor = c.recursiveColor;
        // One pixel to the right of the parent: column 40 shows the parent alone and column 41 the
        // overlap.
        auto child = std::make_unique<DynamicWidget>(1, 0, blue);
        child->deleteWhenRemoved = false;
        parent->AddWidget(child.get());
        draw(*parent);
        EXPECT_TRUE(NearArgb(at(40, c.row), c.parentOnly));
        EXPECT_TRUE(NearArgb(at(41, c.row), c.overlap));
        parent->RemoveWidget(child.get());
    }
}

// The group path must also handle factors above 1: blue goes from 40 to 80, with red and green
// unchanged.
TEST_F(ObjectDrawTest, RecursiveColourWithChannelsAboveOneBrightensTheGroup)
{
    ImageSurface* grey = image(1, 1, {Argb(255, 100, 50, 40)});
    DynamicWidget* parent = object(50, 40, grey);
    parent->recursiveColor = 1;
    parent->blue = 2.0f;
    draw(*parent);
    EXPECT_TRUE(NearArgb(at(50, 40), Argb(255, 100, 50, 80)));
}

TEST_F(ObjectDrawTest, CrossfadeMixesTheTwoCelsBeforeBlending)
{
    ImageSurface* cels = image(2, 1, {kRed, kBlue});
    cels->columns = 2;
    DynamicWidget* fading = object(70, 40, cels);
    // Frame 1 over 2 ticks: the crossfade starts at 1 and falls by 0.5 per tick, so the two
    // updates below reach 0.5 and 0.
    fading->FadeToFrame(1, 2);
    draw(*fading);  // crossfade 1: the old cel alone
    EXPECT_EQ(at(70, 40), kRed);
    fading->UpdateF(1.0);
    ASSERT_FLOAT_EQ(fading->GetCrossfade(), 0.5f);
    draw(*fading);  // half of each, opaque together: nothing of the red drawn before shows
    EXPECT_TRUE(NearArgb(at(70, 40), Argb(255, 128, 0, 128)));
    fading->UpdateF(1.0);
    draw(*fading);
    EXPECT_EQ(at(70, 40), kBlue);
}

TEST_F(ObjectDrawTest, RecursiveTransformCarriesTheChildren)
{
    // Where the mirrored pair puts its red pixel, the child (over that pixel
    // before the mirror) must land too; the device's pixel-centre rule
    // decides the exact column, so it is found from the pair alone first.
    ImageSurface* pair = image(2, 1, {kRed, kBlue});
    ImageSurface* green = image(1, 1, {Argb(255, 0, 255, 0)});
    auto columnsOf = [&](int row) {
        std::vector<std::uint32_t> line;
        // The pair is mirrored about its centre at x = 61, so it stays near columns 60 and 61. The
        // wider range leaves room for the exact columns to shift.
        for (int x = 56; x < 66; ++x)
            line.push_back(at(x, row));
        return line;
    };
    // Row 60 holds the mirrored pair alone as the reference, row 62 the same pair with the green
    // child.
    for (int row : {60, 62}) {
        DynamicWidget* parent = object(60, static_cast<float>(row), pair);
        parent->recursiveTransform = true;
        *parent->GetProperty("scale_x") = -1;
        std::unique_ptr<DynamicWidget> child;
        if (row == 62) {
            child = std::make_unique<DynamicWidget>(0, 0, green);
            child->deleteWhenRemoved = false;
            parent->AddWidget(child.get());
        }
        draw(*parent);
        if (child)
            parent->RemoveWidget(child.get());
    }
    const std::vector<std::uint32_t> alone = columnsOf(60);
    const std::vector<std::uint32_t> carried = columnsOf(62);
    const auto red = std::find(alone.begin(), alone.end(), kRed);
    const auto blue = std::find(alone.begin(), alone.end(), kBlue);
    // Both colours must be found before the iterators are used for arithmetic and indexing.
    ASSERT_NE(red, alone.end());
    ASSERT_NE(blue, alone.end());
    EXPECT_EQ(blue + 1, red);  // mirrored: blue now left of red
    const std::size_t redColumn = static_cast<std::size_t>(red - alone.begin());
    EXPECT_EQ(carried[redColumn], Argb(255, 0, 255, 0));
    EXPECT_EQ(carried[redColumn - 1], kBlue);
}

TEST_F(ObjectDrawTest, ShaderConstantsFollowTheirPropertyAtEachDraw)
{
    auto shader = Shader::CreateFromSource(
        "level", "uniform float Level;\nvec4 PS(vec4 c, vec2 a, vec2 b) { return vec4(Level, 0.0, 0.0, 1.0); }\n");
    ASSERT_NE(shader, nullptr);
    // Registration takes a plain pointer while the shader belongs to this test, hence the matching
    // call with nullptr at the end.
    RegisterScriptShader("level", shader.get());
    ImageSurface* white = image(1, 1, {~0u});
    DynamicWidget* shaded = object(80, 80, white);
    VariableTable variables;
    auto command = [&](const char* name, std::vector<std::pair<std::string, std::string>> attributes) {
        ScriptCommand made;
        made.name = name;
        for (auto& [key, value] : attributes)
            made.attributes[key] = value;
        EXPECT_TRUE(shaded->HandleObjectCommand(CommandAttributes(made, variables)));
    };
    command("shader", {{"name", "level"}});
    EXPECT_EQ(shaded->GetShader(), shader.get());
    // The variable holds a handle to the timer property, not its value. real_ptr names that
    // variable, so the shader constant follows later writes to timer.
    variables.Set("level_ptr", ScriptValue(shaded->GetPropertyHandle("timer")));
    command("set-shader-constant", {{"name", "Level"}, {"real_ptr", "level_ptr"}});
    shaded->timer = 0.5f;
    draw(*shaded);
    EXPECT_TRUE(NearArgb(at(80, 80), Argb(255, 128, 0, 0)));
    shaded->timer = 1.0f;  // read again at the next draw
    draw(*shaded);
    EXPECT_EQ(at(80, 80), Argb(255, 255, 0, 0));

    // With "real" the constant is a literal: 0.25 x 255 is about 64, and no property is involved.
    DynamicWidget* once = object(82, 80, white);
    once->SetShader(shader.get());
    ScriptCommand set;
    set.name = "set-shader-constant";
    set.attributes["name"] = "Level";
    set.attributes["real"] = "0.25";
    EXPECT_TRUE(once->HandleObjectCommand(CommandAttributes(set, variables)));
    draw(*once);
    EXPECT_TRUE(NearArgb(at(82, 80), Argb(255, 64, 0, 0)));

    // An unknown name still counts as handled, and it takes the current shader off the object.
    command("shader", {{"name", "unknown"}});
    EXPECT_EQ(shaded->GetShader(), nullptr);
    RegisterScriptShader("level", nullptr);
}

class CompositeObjectTest : public ObjectDrawTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because creating the shader needs the running GL layer.
        ObjectDrawTest::SetUp();
        std::FILE* file = std::fopen((std::string(TILVORA_SOURCE_DIR) + "/data/properties/multiply.glsl").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::string source;
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            source.append(chunk, got);
        std::fclose(file);
        multiply = Shader::CreateFromSource("multiply", source);
        ASSERT_NE(multiply, nullptr);
        // This setting takes a plain pointer and lies outside the fixture, so TearDown has to
        // clear it.
        SetCompositeShader(DrawMode::Multiply, multiply.get());
        Graphics g(buffer);
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color(200, 200, 200, 255));
        g.FillRect(100, 100, 20, 20);
    }
    void TearDown() override
    {
        // The shader is unset, then destroyed while the GL layer is still alive; the base TearDown
        // ends the layer.
        SetCompositeShader(DrawMode::Multiply, nullptr);
        multiply.reset();
        ObjectDrawTest::TearDown();
    }
    std::unique_ptr<Shader> multiply;
};

TEST_F(CompositeObjectTest, MultiplyModeBlendsWithWhatLiesBelow)
{
    ImageSurface* half = image(2, 2, std::vector<std::uint32_t>(4, Argb(255, 128, 128, 128)));
    DynamicWidget* plain = object(102, 102, half);
    plain->blendMode = DrawMode::Multiply;
    draw(*plain);
    // Multiplying 200 by 128/255 gives 100.4; adding 127 before the integer division rounds to
    // nearest, here 100.
    const int expected = (200 * 128 + 127) / 255;
    EXPECT_TRUE(NearArgb(at(102, 102), Argb(255, expected, expected, expected)));
    EXPECT_TRUE(NearArgb(at(103, 103), Argb(255, expected, expected, expected)));
    EXPECT_EQ(at(104, 102), Argb(255, 200, 200, 200));
}

TEST_F(CompositeObjectTest, MultiplyModeThroughTheTransform)
{
    ImageSurface* half = image(2, 2, std::vector<std::uint32_t>(4, Argb(255, 128, 128, 128)));
    DynamicWidget* flipped = object(110, 110, half);
    flipped->blendMode = DrawMode::Multiply;
    *flipped->GetProperty("scale_x") = 2;  // 4 x 2 about its centre: columns 109..112
    draw(*flipped);
    const int expected = (200 * 128 + 127) / 255;
    // Counting dark columns checks the doubled width without fixing the exact columns. The ground
    // of 200 is far from 100, so an untouched pixel is not counted.
    int darkened = 0;
    for (int x = 106; x < 116; ++x)
        darkened += NearArgb(at(x, 110), Argb(255, expected, expected, expected)) ? 1 : 0;
    EXPECT_EQ(darkened, 4);
    EXPECT_EQ(at(106, 110), Argb(255, 200, 200, 200));
}

}  // namespace
}  // namespace tilvora
