// Graphics: colours, clipping, batching, transforms, grouping and composites,
// checked against a target that records its requests.
#include "RenderTestSupport.h"

#include "render/Tessellation.h"
#include "render/Transform.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace tilvora;
using namespace tilvora::test;

namespace {

// Gives distinct non-null Shader addresses for tests that compare or pass on the pointer. No
// Shader object lies behind them, so nothing may read through one, and which must stay within 0 to
// 2, the size of the storage.
Shader* fakeShader(int which)
{
    // Static storage keeps each address the same from call to call, so a test can register
    // fakeShader(1) and later compare a recorded state with a second call.
    static int storage[3];
    return reinterpret_cast<Shader*>(&storage[which]);
}

}  // namespace

// With no target given, the context falls back to the shared null target, whose 1 x 1 area becomes
// the clip. The draws run once unbatched and once through the queue, so both paths have to cope
// with that target.
TEST(Graphics, withoutTargetDrawsIntoTheOneByOneNullTarget)
{
    Graphics g;
    EXPECT_EQ(g.GetTarget(), &NullRenderTarget());
    EXPECT_EQ(g.GetClipRect(), FRect(0, 0, 1, 1));
    PlainImage image(10, 10);
    g.DrawImage(&image, 0, 0);
    g.FillRect(0, 0, 5, 5);
    g.SetBatching(true);
    g.DrawImage(&image, 0, 0);
    g.FlushBatch();   // nothing to observe beyond not failing: the null target ignores all of it
    EXPECT_EQ(g.GetColor(), Color::Black());
    EXPECT_EQ(g.GetDrawMode(), DrawMode::Normal);
}

// Each case draws a shape, a picture and lines, and compares the colour that reaches the target.
// Shapes and lines start from the set colour, while pictures start from white unless colorizing is
// on. Modulations are then multiplied into either one.
TEST(Graphics, effectiveColours)
{
    RecordingTarget target;
    PlainImage image(4, 4);
    // Modulating by alpha 128 scales each channel by 128/255: 200 becomes 100, 100 becomes 50 and
    // 50 becomes 25. White ends as 128 in all four channels, and a second modulation with green 0
    // then clears the green alone. The trailing true marks a colour as premultiplied.
    const struct {
        const char* what;
        Color color;
        bool colorize;
        std::vector<Color> modulations;
        Color shape;
        Color picture;
    } cases[] = {
        {"plain", Color(10, 20, 30, 255), false, {}, Color(10, 20, 30, 255), Color::White()},
        {"colorized", Color(10, 20, 30, 255), true, {}, Color(10, 20, 30, 255), Color(10, 20, 30, 255)},
        // The first modulation is stored premultiplied; a straight colour
        // multiplied by it is premultiplied first.
        {"modulated", Color(200, 100, 50, 255), false, {Color(255, 255, 255, 128)},
         Color(100, 50, 25, 128, true), Color(128, 128, 128, 128, true)},
        {"modulated twice", Color(255, 255, 255, 255), false, {Color(255, 255, 255, 128), Color(255, 0, 255, 255)},
         Color(128, 0, 128, 128, true), Color(128, 0, 128, 128, true)},
    };
    for (const auto& c : cases) {
        target.calls.clear();
        // A new context for each case keeps modulations and the colorize flag from carrying over,
        // while the target is shared and has to be cleared by hand.
        Graphics g(&target);
        g.SetColor(c.color);
        g.SetColorizeImages(c.colorize);
        for (const Color& m : c.modulations)
            g.ModulateColor(m);
        g.FillRect(0, 0, 2, 2);
        g.DrawImage(&image, 0, 0);
        g.DrawLines({{0, 0}, {3, 3}});
        // Fatal on a wrong count, because the checks below index the calls in the order they were
        // issued: rectangle, picture, lines.
        ASSERT_EQ(target.calls.size(), 3u) << c.what;
        EXPECT_EQ(target.calls[0].color, c.shape) << c.what;
        EXPECT_EQ(target.calls[1].color, c.picture) << c.what;
        EXPECT_EQ(target.calls[2].color, c.shape) << c.what;
    }
}

// The translation applies to clip rectangles as well as to shapes. SetClipRect replaces the clip
// and ClipRect intersects with the one in force; both are stored in target coordinates.
TEST(Graphics, clipRectanglesAndRectanglePrimitives)
{
    RecordingTarget target(100, 80);
    Graphics g(&target);
    g.Translate(10, 5);
    g.SetClipRect(-20, -20, 50, 50);   // (-10, -15, 50, 50) cut to the target
    // The right edge is -10 + 50 = 40 and the bottom edge -15 + 50 = 35. Cutting at the origin
    // keeps those edges and shortens the sizes.
    EXPECT_EQ(g.GetClipRect(), FRect(0, 0, 40, 35));
    g.ClipRect(20, 0, 100, 10);
    // The new rectangle moves to (30, 5, 100, 10). The old clip ends at x = 40, which leaves a
    // width of 10, and the height of 10 fits as it is.
    EXPECT_EQ(g.GetClipRect(), FRect(30, 5, 10, 10));

    g.FillRect(15, 0, 20, 20);   // (25, 5, 20, 20) cut to (30, 5, 10, 10)
    g.ClearRect(0, 0, 5, 5);     // (10, 5) is left of the clip: nothing
    ASSERT_EQ(target.ops(), std::vector<std::string>{"FillRect"});
    EXPECT_EQ(target.calls[0].rect, Rect(30, 5, 10, 10));

    // A clip wholly outside the target is empty and drops everything after it.
    g.SetClipRect(500, 500, 10, 10);
    // An empty clip is normalised to all zeros and does not keep the position 500.
    EXPECT_EQ(g.GetClipRect(), FRect(0, 0, 0, 0));
    PlainImage image(8, 8);
    g.FillRect(0, 0, 1000, 1000);
    g.ClearRect(0, 0, 1000, 1000);
    g.DrawImage(&image, 0, 0);
    g.SetBatching(true);
    g.DrawImage(&image, 0, 0);
    g.SetBatching(false);
    // The first entry is left from before the clip was emptied. Of the later draws, the unbatched
    // image is still handed on, whereas both rectangles and the batched image are dropped before
    // the target sees them.
    EXPECT_EQ(target.ops(), (std::vector<std::string>{"FillRect", "DrawImage"}));   // the target drops it on its clip
}

// A rectangle of width w covers the pixels x to x + w - 1, so the outline runs through the last
// covered pixel and not one past it.
TEST(Graphics, drawRectIsAClosedOutlineAndOnePixelIsAPoint)
{
    RecordingTarget target;
    Graphics g(&target);
    g.Translate(1, 2);
    g.DrawRect(0, 0, 1, 1);
    g.DrawRect(3, 4, 5, 6);
    g.DrawRect(0, 0, 0, 3);   // nothing
    ASSERT_EQ(target.calls.size(), 2u);
    // A closed line strip of zero-length segments is not rasterised: the
    // single pixel is filled (the device test checks the pixels).
    EXPECT_EQ(target.calls[0].op, "FillRect");
    EXPECT_EQ(target.calls[0].rect, Rect(1, 2, 1, 1));
    // The origin moves to (4, 6). The far corner is 4 + 5 - 1 = 8 and 6 + 6 - 1 = 11, and the
    // fifth point repeats the first to close the strip.
    EXPECT_EQ(target.calls[1].points, (std::vector<FPoint>{{4, 6}, {8, 6}, {8, 11}, {4, 11}, {4, 6}}));
}

// Batched quads carry no clip of their own here, so position and source are cut together before
// queueing. The clip covers 10 up to 60 on both axes, with 60 itself outside.
TEST(Graphics, batchedImagesAreClippedOnTheProcessorWithTheirSourceInStep)
{
    RecordingTarget target(100, 100);
    PlainImage image(20, 20);
    Graphics g(&target);
    g.SetClipRect(10, 10, 50, 50);
    g.SetBatching(true);
    g.DrawImage(&image, 0, 5);     // partly outside: left 10 and top 5 cut
    g.DrawImage(&image, 20, 20);   // inside: as is
    g.DrawImage(&image, 70, 0);    // wholly outside: dropped
    g.DrawImage(&image, 60, 20);   // touches the right edge only: zero width, dropped
    g.DrawImage(&image, 50, 55);   // partly outside at the bottom right
    g.FlushBatch();
    // The quads that survive share one image and one state, so they go out as a single batch in
    // the order they were drawn.
    ASSERT_EQ(target.ops(), std::vector<std::string>{"DrawImageBatch"});
    const auto& quads = target.calls[0].quads;
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].x, 10);
    EXPECT_EQ(quads[0].y, 10);
    // Drawn at (0, 5), the image loses 10 columns and 5 rows. The source therefore starts at (10,
    // 5), and 10 x 15 of the 20 x 20 remain.
    EXPECT_EQ(quads[0].source, FRect(10, 5, 10, 15));
    EXPECT_EQ(quads[1].source, FRect(0, 0, 20, 20));
    EXPECT_EQ(quads[2].x, 50);
    EXPECT_EQ(quads[2].y, 55);
    // Cutting at the right and bottom leaves the source origin alone: 60 - 50 = 10 columns and 60
    // - 55 = 5 rows remain.
    EXPECT_EQ(quads[2].source, FRect(0, 0, 10, 5));
}

// Drawing on a real surface shows what arrives at the device: an untransformed image is already
// cut, and one wholly outside the clip causes no device call.
TEST(Graphics, unbatchedImageOnASurfaceIsClippedOnTheProcessor)
{
    RecordingDevice device;
    ImageSurface screen(true);
    screen.Resize(100, 100);
    PlainImage image(20, 20);
    Graphics g(&screen);
    g.SetClipRect(10, 10, 50, 50);
    g.DrawImage(&image, 0, 5);
    g.DrawImage(&image, 70, 70);
    g.DrawImage(&image, 10, 60);   // touches the bottom edge: nothing
    g.DrawImage(&image, 30, 30);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].op, "DrawImage");
    EXPECT_EQ(device.draws[0].target, &screen);
    EXPECT_EQ(device.draws[0].x, 10);
    EXPECT_EQ(device.draws[0].y, 10);
    EXPECT_EQ(device.draws[0].source, FRect(10, 5, 10, 15));
    // This is the image at (30, 30), which lies inside the clip. The ones at (70, 70) and (10, 60)
    // left no record.
    EXPECT_EQ(device.draws[1].source, FRect(0, 0, 20, 20));

    // With a transform in the state the target draws through the transformed
    // path with the clip as scissor instead.
    Transform turn;
    turn.RotateDegrees(10, 0, 0, 1);
    g.MultiplyTransform(turn);
    g.DrawImage(&image, 0, 5);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[2].op, "DrawImageTransformed");
    EXPECT_TRUE(device.draws[2].scissor);
    // The same placement was cut to 10 x 15 above. A rotated quad cannot be clipped by shortening
    // its source rectangle, so the full source goes out and the scissor does the cutting.
    EXPECT_EQ(device.draws[2].source, FRect(0, 0, 20, 20));
}

// The queue is sorted by layer, then by draw mode, with Normal ahead of Additive even though the
// Additive image was queued earlier. Within a mode, images follow the order of their first use.
TEST(Graphics, batchesFlushByLayerThenModeWhileShapesGoAtOnce)
{
    RecordingTarget target;
    PlainImage a(8, 8), b(8, 8);
    Graphics g(&target);
    g.SetBatching(true);
    // The shift is relative to the current layer, so the -1 below returns to layer 0.
    g.ShiftBatchLayer(1);
    g.DrawImage(&a, 0, 0);   // layer 1, Normal
    g.ShiftBatchLayer(-1);
    g.SetDrawMode(DrawMode::Additive);
    g.DrawImage(&b, 0, 0);   // layer 0, Additive
    g.SetDrawMode(DrawMode::Normal);
    g.DrawImage(&a, 1, 0);   // layer 0, Normal
    g.DrawImage(&b, 2, 0);
    g.DrawImage(&a, 3, 0);   // joins the first layer 0 Normal entry for a
    g.FillRect(0, 0, 4, 4);  // never batched: reaches the target first
    // Switching batching off flushes the queue, so no explicit flush is needed before the checks.
    g.SetBatching(false);

    ASSERT_EQ(target.ops(), (std::vector<std::string>{"FillRect", "DrawImageBatch", "DrawImageBatch",
                                                      "DrawImageBatch", "DrawImageBatch"}));
    const auto& calls = target.calls;
    EXPECT_EQ(calls[1].image, &a);
    // The quads at x = 1 and x = 3 are merged. The second one is thus drawn before the b issued
    // ahead of it, so issue order is not kept between different images in one layer; overlapping
    // pictures need separate layers.
    EXPECT_EQ(calls[1].quads.size(), 2u);
    EXPECT_EQ(calls[1].state.drawMode, DrawMode::Normal);
    EXPECT_EQ(calls[2].image, &b);
    EXPECT_EQ(calls[2].state.drawMode, DrawMode::Normal);
    EXPECT_EQ(calls[3].image, &b);
    EXPECT_EQ(calls[3].state.drawMode, DrawMode::Additive);
    EXPECT_EQ(calls[4].image, &a);   // layer 1 last
    EXPECT_EQ(calls[4].quads[0].x, 0);
    // Flushing an Additive entry must not leak that entry's mode into the context's own state.
    EXPECT_EQ(g.GetDrawMode(), DrawMode::Normal);
}

// A change must flush when queued quads could otherwise be drawn under the wrong state. Colour and
// layer do not flush, nor does setting the shader already in force, which is null in a new
// context.
TEST(Graphics, stateChangesThatFlushTheBatch)
{
    RecordingTarget target;
    PlainImage image(8, 8);
    Transform shift;
    shift.Translate(3, 0);

    const struct {
        const char* what;
        // A plain function pointer accepts lambdas without captures, which is why the transform is
        // passed as an argument.
        void (*change)(Graphics&, const Transform&);
        bool flushes;
    } cases[] = {
        {"shader change", [](Graphics& g, const Transform&) { g.SetShader(fakeShader(0)); }, true},
        {"same shader", [](Graphics& g, const Transform&) { g.SetShader(nullptr); }, false},
        {"transform", [](Graphics& g, const Transform& t) { g.MultiplyTransform(t); }, true},
        {"batching off", [](Graphics& g, const Transform&) { g.SetBatching(false); }, true},
        {"colour", [](Graphics& g, const Transform&) { g.SetColor(Color(1, 2, 3)); }, false},
        {"state without batching",
         [](Graphics& g, const Transform&) {
             GraphicsState s = g.GetState();
             s.batching = false;
             g.SetState(s);
         },
         true},
        {"state with another matrix",
         [](Graphics& g, const Transform& t) {
             GraphicsState s = g.GetState();
             // The flag and the matrix are set together, so the state describes a context that has
             // a transform.
             s.hasTransform = true;
             std::copy_n(t.Matrix(), 16, s.matrix.begin());
             g.SetState(s);
         },
         true},
        {"state with another layer",
         [](Graphics& g, const Transform&) {
             GraphicsState s = g.GetState();
             s.batchLayer = 4;
             g.SetState(s);
         },
         false},
    };
    for (const auto& c : cases) {
        target.calls.clear();
        {
            // The inner scope ends the context's life before the last check, which lets the
            // destructor take part in the test.
            Graphics g(&target);
            g.SetBatching(true);
            g.DrawImage(&image, 0, 0);
            c.change(g, shift);
            EXPECT_EQ(target.calls.size(), c.flushes ? 1u : 0u) << c.what;
        }
        // The total is one in either case: a batch flushed early is not sent again, and one still
        // waiting is sent at destruction.
        EXPECT_EQ(target.calls.size(), 1u) << c.what << ": destruction flushes what is left";
    }
}

// A copy adds to the same queue as its source. Whichever context flushes first sends the entries
// of both, and the other then finds the queue empty.
TEST(Graphics, copiesShareThePendingBatch)
{
    RecordingTarget target;
    PlainImage image(8, 8);
    {
        Graphics g(&target);
        g.SetBatching(true);
        g.ShiftBatchLayer(2);
        g.DrawImage(&image, 0, 0);
        {
            Graphics child(g);
            // The copy inherits layer 2, so shifting by -2 puts its image in layer 0, below the
            // parent's.
            child.ShiftBatchLayer(-2);
            child.DrawImage(&image, 5, 0);
        }
        // The copy's destruction drew both, lower layer first, and nothing is left twice.
    }
    // There are two calls for one image because the layers keep the quads apart. A third would
    // mean that the parent's destructor had sent something again.
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].quads[0].x, 5);
    EXPECT_EQ(target.calls[1].quads[0].x, 0);
}

// A transform that merely moves the picture is reduced to a plain draw at an offset. A flip or a
// scale keeps the transformed path, where the position is the picture's centre and not its top
// left corner.
TEST(Graphics, simpleTransformsTakeThePlainPath)
{
    RecordingTarget target;
    PlainImage image(20, 10);
    Graphics g(&target);
    g.Translate(100, 100);
    Transform moved;
    moved.SetPreTranslate(3, 4);
    moved.SetPostTranslate(1, 1);
    g.DrawImageTransformed(&image, moved, 0, 50, 50);
    Transform flipped;
    flipped.Scale(-1, 1);
    g.DrawImageTransformed(&image, flipped, 0, 50, 50);
    ASSERT_EQ(target.ops(), (std::vector<std::string>{"DrawImage", "DrawImageTransformed"}));
    // The pre and post offsets simply add up. Half of the 20 x 10 picture is then taken off to get
    // from centre to corner, giving 144 and, below, 150.
    EXPECT_EQ(target.calls[0].x, 100 + 50 + 3 + 1 - 10);
    EXPECT_EQ(target.calls[0].y, 100 + 50 + 4 + 1 - 5);
    EXPECT_EQ(target.calls[1].x, 150);
    EXPECT_EQ(target.calls[1].y, 150);
    EXPECT_EQ(target.calls[1].matrix[0], -1);

    target.calls.clear();
    // The factors are 40 / 20 = 2 and 30 / 10 = 3. The translation of 100 moves the centre to
    // (120, 115).
    g.DrawImageScaled(&image, 0, 0, 40, 30);   // scale (2, 3) about (20, 15)
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].x, 120);
    EXPECT_EQ(target.calls[0].y, 115);
    // Elements 0 and 5 of the 16 hold the x and y scale.
    EXPECT_EQ(target.calls[0].matrix[0], 2);
    EXPECT_EQ(target.calls[0].matrix[5], 3);
}

TEST(Graphics, sheetsAndRectangles)
{
    RecordingTarget target;
    PlainImage sheet(40, 20, 4, 2);   // cels of 10 x 10
    PlainImage single(30, 10);
    Graphics g(&target);
    g.DrawImage(&sheet, 1, 2, 6);      // cel 6: column 2, row 1
    g.DrawImageSheet(&sheet, 3, 4);    // several cels: the whole texture
    g.DrawImageSheet(&single, 5, 6);   // one cel: as a plain image
    g.DrawImageRect(&single, Rect(100, 100, 60, 10), Rect(0, 0, 30, 10));
    ASSERT_EQ(target.ops(), (std::vector<std::string>{"DrawImage", "DrawImage", "DrawImage", "DrawImageTransformed"}));
    EXPECT_EQ(target.calls[0].source, FRect(20, 10, 10, 10));
    EXPECT_EQ(target.calls[1].source, FRect(0, 0, 40, 20));
    EXPECT_EQ(target.calls[2].source, FRect(0, 0, 30, 10));
    // The destination is 60 wide for a 30 wide source, so x is scaled by 2 and y by 1 about the
    // centre (100 + 30, 100 + 5). Since it stretches, it takes the transformed path.
    EXPECT_EQ(target.calls[3].x, 130);
    EXPECT_EQ(target.calls[3].y, 105);
    EXPECT_EQ(target.calls[3].matrix[0], 2);
    EXPECT_EQ(target.calls[3].matrix[5], 1);
}

// A transformed quad may wait in the queue if the clip covers the whole target, or if the quad is
// flat and all its corners, after a shift of -0.5, lie inside the clip. Otherwise it needs the
// scissor and is drawn at once.
TEST(Graphics, transformedQuadsBatchOnlyWhenTheClipCannotCutThem)
{
    RecordingTarget target(200, 200);
    PlainImage image(20, 20);
    Transform scale;
    scale.Scale(2, 2);   // corners at +-20 about the centre
    Transform tilt;
    tilt.RotateDegrees(30, 1, 0, 0);   // not flat

    // At centre 5 the corners reach from -15 to 25, off the target, yet the full clip still
    // permits batching. At centre 60 they span 40 to 80, well inside a clip starting at 10. With
    // the clip starting at 40, the shift moves the left edge to 39.5 and rules batching out.
    const struct {
        const char* what;
        FRect clip;
        const Transform* transform;
        float centre;
        bool batched;
    } cases[] = {
        {"whole target", FRect(0, 0, 200, 200), &scale, 5, true},
        {"corners inside the clip", FRect(10, 10, 100, 100), &scale, 60, true},
        {"a corner outside the clip", FRect(10, 10, 100, 100), &scale, 30, false},
        {"the left edge on the clip edge", FRect(40, 40, 100, 100), &scale, 60, false},   // -0.5 pushes it out
        {"not flat", FRect(10, 10, 100, 100), &tilt, 60, false},
    };
    for (const auto& c : cases) {
        target.calls.clear();
        Graphics g(&target);
        g.SetClipRect(c.clip.x, c.clip.y, c.clip.width, c.clip.height);
        g.SetBatching(true);
        // This image is destroyed before the context, so the queue must be empty when the
        // iteration ends. Both branches leave it so.
        PlainImage other(4, 4);
        g.DrawImage(&other, 60, 60);   // queued before
        g.DrawImageTransformed(&image, *c.transform, 0, c.centre, c.centre);
        if (c.batched) {
            EXPECT_TRUE(target.calls.empty()) << c.what;
            g.FlushBatch();
            ASSERT_EQ(target.calls.size(), 2u) << c.what;
            // The quad carries its own matrix, and its position is the centre, as in the unbatched
            // transformed draw.
            EXPECT_NE(target.calls[1].quads[0].matrix, nullptr) << c.what;
            EXPECT_EQ(target.calls[1].quads[0].x, c.centre) << c.what;
        } else {
            // The queue is sent first, then the image is drawn at once with the scissor.
            EXPECT_EQ(target.ops(), (std::vector<std::string>{"DrawImageBatch", "DrawImageTransformed"})) << c.what;
            EXPECT_EQ(target.calls.back().clip, c.clip) << c.what;
        }
    }
}

// Unbatched, the pair is passed on whole together with the clip. Batched, picture and mask are cut
// beforehand, each in its own pixel scale.
TEST(Graphics, maskedImagesBatchAsPairsWithTheMaskCutInProportion)
{
    RecordingTarget target(100, 100);
    PlainImage image(20, 20), mask(10, 10);
    Graphics g(&target);
    g.SetClipRect(10, 0, 100, 100);
    g.DrawImageMasked(&image, &mask, FRect(0, 0, 10, 10), 0, 0, FRect(0, 0, 20, 20));
    g.SetBatching(true);
    g.DrawImageMasked(&image, &mask, FRect(0, 0, 10, 10), 0, 0, FRect(0, 0, 20, 20));
    g.FlushBatch();
    ASSERT_EQ(target.ops(), (std::vector<std::string>{"DrawImage2Clipped", "DrawImageBatch2"}));
    // The clip asked for would end at 110, so the target's width of 100 reduces it to 90.
    EXPECT_EQ(target.calls[0].clip, FRect(10, 0, 90, 100));
    ASSERT_EQ(target.calls[1].quads2.size(), 1u);
    const BatchQuad2& quad = target.calls[1].quads2[0];
    EXPECT_EQ(quad.x, 10);
    EXPECT_EQ(quad.source, FRect(10, 0, 10, 20));
    // Cutting 10 of the picture's 20 columns removes half, so the 10 wide mask loses 5 columns and
    // its source starts at 5. The height is untouched.
    EXPECT_EQ(quad.secondSource, FRect(5, 0, 5, 10));
    EXPECT_EQ(target.calls[1].second, &mask);
}

// While grouping is on, draws go to an off-screen surface, and ending it copies the result to the
// real target in one step. The draw mode set beforehand is not brought back; it becomes Normal.
TEST(Graphics, groupRenderingDrawsAdditivelyIntoAPooledSurfaceAndRestoresNormal)
{
    RecordingDevice device;
    // The pool is shared by all contexts, so it is emptied first to make the counts below
    // independent of earlier tests.
    ReleaseGroupSurfaces();
    RecordingTarget target(64, 32);
    PlainImage image(8, 8);
    Graphics g(&target);
    g.SetDrawMode(DrawMode::Subtractive);
    g.SetGroupRendering(true);
    EXPECT_EQ(g.GetDrawMode(), DrawMode::Additive);
    EXPECT_NE(g.GetTarget(), &target);
    g.SetDrawMode(DrawMode::Multiply);   // ignored while grouping
    EXPECT_EQ(g.GetDrawMode(), DrawMode::Additive);
    g.DrawImage(&image, 3, 4);
    auto* group = dynamic_cast<ImageSurface*>(g.GetTarget());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsRenderTargetImage());
    // A pooled surface may be larger than the target, so the size is a lower bound.
    EXPECT_GE(group->width, 64);
    EXPECT_GE(group->height, 32);
    ASSERT_FALSE(device.draws.empty());
    EXPECT_EQ(device.draws.back().target, group);
    EXPECT_EQ(device.draws.back().state.drawMode, DrawMode::Additive);
    EXPECT_TRUE(target.calls.empty());

    g.SetGroupRendering(false);
    EXPECT_EQ(g.GetTarget(), &target);
    EXPECT_EQ(g.GetDrawMode(), DrawMode::Normal);
    ASSERT_EQ(target.ops(), std::vector<std::string>{"Blit"});
    EXPECT_EQ(target.calls[0].image, group);
    // The copy takes just the target's 64 x 32 area, whatever the size of the pooled surface.
    EXPECT_EQ(target.calls[0].source, FRect(0, 0, 64, 32));
    EXPECT_EQ(target.calls[0].color, Color::White());
    EXPECT_EQ(target.calls[0].state, DrawState{});
    EXPECT_EQ(PooledGroupSurfaceCount(), 1);

    // Restoring a saved state ends grouping the same way.
    const GraphicsState before = g.GetState();
    g.SetGroupRendering(true);
    EXPECT_EQ(PooledGroupSurfaceCount(), 0);   // the pooled surface was reused
    EXPECT_EQ(g.GetTarget(), group);
    // The saved state has grouping off, so restoring it sends the group to the target and brings
    // the target back.
    g.SetState(before);
    EXPECT_EQ(g.GetTarget(), &target);
    EXPECT_EQ(target.ops(), (std::vector<std::string>{"Blit", "Blit"}));
    ReleaseGroupSurfaces();
}

// The pool hands out the surface that has waited longest and enlarges it where needed. It does not
// search for the best fit.
TEST(Graphics, groupSurfacePoolIsFirstInFirstOutAndGrows)
{
    RecordingDevice device;
    ReleaseGroupSurfaces();
    auto first = TakeGroupSurface(10, 10);
    auto second = TakeGroupSurface(20, 5);
    // The raw pointers are kept for comparing identity, since moving the owners into the pool
    // leaves them null.
    ImageSurface* firstPointer = first.get();
    ImageSurface* secondPointer = second.get();
    ReturnGroupSurface(std::move(first));
    ReturnGroupSurface(std::move(second));
    auto again = TakeGroupSurface(15, 8);
    EXPECT_EQ(again.get(), firstPointer);
    // The 10 x 10 surface is asked for 15 x 8. Each dimension takes its own maximum, so the height
    // stays 10 and does not shrink to 8.
    EXPECT_EQ(again->width, 15);   // the larger width and the larger height
    EXPECT_EQ(again->height, 10);
    auto next = TakeGroupSurface(4, 4);
    EXPECT_EQ(next.get(), secondPointer);
    EXPECT_EQ(next->width, 20);   // big enough: kept, only cleared
    EXPECT_EQ(next->height, 5);
    ReturnGroupSurface(std::move(again));
    ReturnGroupSurface(std::move(next));
    EXPECT_EQ(PooledGroupSurfaceCount(), 2);
    ReleaseGroupSurfaces();
    EXPECT_EQ(PooledGroupSurfaceCount(), 0);
}

// A composite mode mixes picture and background in a shader. Without a registered shader for the
// mode, nothing is drawn at all.
TEST(Graphics, compositeModesNeedTheirShaderAndCopyTheBackground)
{
    RecordingDevice device;
    ImageSurface screen(true);
    screen.Resize(100, 100);
    PlainImage image(20, 10);
    Graphics g(&screen);
    g.Translate(5, 5);
    g.SetDrawMode(DrawMode::Overlay);
    g.DrawImageComposite(&image, 10, 10, FRect(0, 0, 20, 10));
    EXPECT_TRUE(device.draws.empty());   // no overlay shader registered

    // Registration is global and not tied to the context, so the test has to clear it again at the
    // end.
    SetCompositeShader(DrawMode::Overlay, fakeShader(1));
    g.DrawImageComposite(&image, 10, 10, FRect(0, 0, 20, 10));
    ASSERT_EQ(device.draws.size(), 2u);
    // The background under the destination is copied into the scratch surface in mode None...
    EXPECT_EQ(device.draws[0].image, &screen);
    EXPECT_NE(device.draws[0].target, &screen);
    EXPECT_EQ(device.draws[0].state.drawMode, DrawMode::None);
    EXPECT_EQ(device.draws[0].x, 0);
    // The translation of 5 moves the destination to (15, 15). That area is read from the screen
    // and placed at the scratch surface's origin.
    EXPECT_EQ(device.draws[0].source, FRect(15, 15, 20, 10));
    EXPECT_GE(device.draws[0].target->width, 20);
    // ...then both are drawn together with the shader.
    EXPECT_EQ(device.draws[1].op, "DrawImage2");
    EXPECT_EQ(device.draws[1].target, &screen);
    EXPECT_EQ(device.draws[1].x, 15);
    // Mode None applies here because the shader does the mixing, and blending again would count
    // the background twice.
    EXPECT_EQ(device.draws[1].state.drawMode, DrawMode::None);
    EXPECT_EQ(device.draws[1].state.shader, fakeShader(1));
    SetCompositeShader(DrawMode::Overlay, nullptr);
    ReleaseScratchSurfaces();
}

// The shader pairs two upright rectangles, so a transformed picture is first drawn into a scratch
// surface that stands for the clip area. The device records that step, and the target records the
// final composite.
TEST(Graphics, transformedCompositeDrawsThroughTwoScratchSurfaces)
{
    RecordingDevice device;
    RecordingTarget target(100, 100);
    PlainImage image(20, 20);
    SetCompositeShader(DrawMode::Multiply, fakeShader(0));
    Graphics g(&target);
    g.SetClipRect(10, 10, 50, 40);
    g.SetDrawMode(DrawMode::Multiply);
    Transform scale;
    scale.Scale(2, 2);
    g.DrawImageCompositeTransformed(&image, scale, 0, 30, 30);

    // The picture is drawn alone, in mode None, relative to the clip origin...
    ASSERT_EQ(device.draws.size(), 2u);
    // Scratch surfaces are reused, so old pixels have to be cleared before the picture is drawn.
    EXPECT_EQ(device.draws[0].op, "ClearRect");
    EXPECT_EQ(device.draws[1].op, "DrawImageTransformed");
    // The centre at 30 minus the clip's left edge at 10 gives 20.
    EXPECT_EQ(device.draws[1].x, 20);
    EXPECT_EQ(device.draws[1].state.drawMode, DrawMode::None);
    ImageSurface* picture = device.draws[1].target;
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->width, 50);
    EXPECT_GE(picture->height, 40);
    // ...and composited over the background at the clip origin with the shader.
    ASSERT_EQ(target.ops(), std::vector<std::string>{"DrawImage2"});
    EXPECT_EQ(target.calls[0].image, picture);
    // The background needs a scratch surface of its own, because the first one already holds the
    // picture.
    EXPECT_NE(target.calls[0].second, picture);
    EXPECT_EQ(target.calls[0].x, 10);
    // The whole 50 x 40 clip area is composited, not just the part the scaled picture covers.
    EXPECT_EQ(target.calls[0].source, FRect(0, 0, 50, 40));
    EXPECT_EQ(target.calls[0].state.drawMode, DrawMode::None);
    EXPECT_EQ(target.calls[0].state.shader, fakeShader(0));
    SetCompositeShader(DrawMode::Multiply, nullptr);
    ReleaseScratchSurfaces();
}

// Straight alpha replaces Normal with its straight counterpart and leaves Additive unchanged. With
// no image, Normal stays as it is.
TEST(Graphics, straightAlphaImagesBlendInTheStraightMode)
{
    PlainImage straight(4, 4), premultiplied(4, 4);
    straight.premultiplied = false;
    DrawState normal;
    EXPECT_EQ(EffectiveDrawMode(normal, &straight), DrawMode::StraightNormal);
    EXPECT_EQ(EffectiveDrawMode(normal, &premultiplied), DrawMode::Normal);
    EXPECT_EQ(EffectiveDrawMode(normal, nullptr), DrawMode::Normal);
    DrawState additive;
    additive.drawMode = DrawMode::Additive;
    EXPECT_EQ(EffectiveDrawMode(additive, &straight), DrawMode::Additive);

    EXPECT_EQ(DrawModeFromWord("softlight"), DrawMode::SoftLight);
    EXPECT_EQ(DrawModeFromWord("none"), DrawMode::None);
    // An unknown word falls back to Normal, and a capital letter is enough to make a word unknown.
    EXPECT_EQ(DrawModeFromWord("Additive"), DrawMode::Normal);   // words are exact
    EXPECT_EQ(DrawModeFromWord("normal"), DrawMode::Normal);
}

// Destroying a copy must not end the group it was copied from; the surface still belongs to the
// original context.
TEST(Graphics, aCopyMadeWhileGroupingLeavesTheGroupToItsOwner)
{
    RecordingDevice device;
    ReleaseGroupSurfaces();
    RecordingTarget target(32, 32);
    {
        Graphics g(&target);
        g.SetGroupRendering(true);
        {
            Graphics copy(g);
            EXPECT_EQ(copy.GetTarget(), g.GetTarget());
        }
        EXPECT_TRUE(target.calls.empty());
    }
    // The owner's destructor ends the open group, and exactly one Blit shows that the copy did not
    // send it as well.
    EXPECT_EQ(target.ops(), std::vector<std::string>{"Blit"});
    ReleaseGroupSurfaces();
}

// With 2 rows and 4 columns the mesh has 3 rows of 5 vertices, stored row by row, and two
// triangles of three indices for each cell.
TEST(Tessellation, gridInterpolatesTheTransformedCorners)
{
    const Matrix16 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const TessellatedMesh mesh = TessellateImage(identity, FRect(0, 0, 20, 10), 2, 4, 50, 40, 0, 0, 0.5f, 1);
    ASSERT_EQ(mesh.vertices.size(), 5u * 3u);
    EXPECT_EQ(mesh.indices.size(), 2u * 4u * 2u * 3u);
    const TessellatedVertex& first = mesh.vertices[0];
    // The centre 50 less half the width of 20 is 40, and the half pixel shift gives 39.5.
    // Vertically, 40 - 5 - 0.5 is 34.5.
    EXPECT_FLOAT_EQ(first.x, 39.5f);
    EXPECT_FLOAT_EQ(first.y, 34.5f);
    // Row 1, column 2 is the middle of the grid, so it lands on the shifted centre. It has half of
    // each texture range: 0.25 of the 0.5 wide u and 0.5 of v.
    const TessellatedVertex& middle = mesh.vertices[1 * 5 + 2];
    EXPECT_FLOAT_EQ(middle.x, 49.5f);
    EXPECT_FLOAT_EQ(middle.y, 39.5f);
    EXPECT_FLOAT_EQ(middle.u, 0.25f);
    EXPECT_FLOAT_EQ(middle.v, 0.5f);
    // Either sign is accepted, since the test asks for a unit normal along z and not for the side
    // it faces.
    EXPECT_FLOAT_EQ(std::fabs(middle.normalZ), 1.0f);
    // The first cell has corners 0 and 1 above 5 and 6. Its two triangles share the diagonal from
    // 1 to 5.
    EXPECT_EQ((std::vector<std::uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 6)),
              (std::vector<std::uint16_t>{0, 5, 1, 1, 5, 6}));
    // A grid of 300 x 300 needs 301 x 301 = 90601 vertices, more than a 16-bit index can address,
    // so the mesh comes back empty.
    EXPECT_TRUE(TessellateImage(identity, FRect(0, 0, 1, 1), 300, 300, 0, 0, 0, 0, 1, 1).vertices.empty());
}
