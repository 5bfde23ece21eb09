// Animated objects: the property table, frame cyclers, flashing, the drawing
// transform, when-done and the appearance commands.
#include "script/DynamicWidget.h"

#include "render/Image.h"
#include "script/PropertyReference.h"
#include "script/CommandAttributes.h"
#include "script/ScriptCommand.h"
#include "script/VariableTable.h"
#include "widgets/WidgetManager.h"
#include "../render/RenderTestSupport.h"
#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tilvora {
namespace {

using test::PlainImage;

// Checks the state and drawing decisions of DynamicWidget without a GL context. Commands are built
// here and sent by run() to HandleObjectCommand; time is advanced with Update or UpdateF, and the
// outcome is read from fields and accessors. Draw tests use a recording target that keeps the
// calls it receives, so they compare operations and matrices instead of pixels. Tests that write
// transform fields directly mark the transform group dirty before asking for the cached transform,
// while GetProperty does that marking itself. The when-done and update tests put objects into a
// WidgetManager and flush a test application to carry out deferred deletion.
ScriptCommand makeCommand(std::string name, std::vector<std::pair<std::string, std::string>> attributes)
{
    ScriptCommand command;
    command.name = std::move(name);
    for (auto& [key, value] : attributes)
        command.attributes[key] = value;
    return command;
}

// Runs one command on the object with a scratch variable table.
bool run(DynamicWidget& object, std::string name, std::vector<std::pair<std::string, std::string>> attributes = {})
{
    // One table is shared by all calls. The tests pass literal attribute values, so no result
    // depends on an earlier call.
    static VariableTable variables;
    const ScriptCommand command = makeCommand(std::move(name), std::move(attributes));
    return object.HandleObjectCommand(CommandAttributes(command, variables));
}

// Frames shown after each of n updates of one tick.
std::vector<int> framesOver(DynamicWidget& object, int updates)
{
    // The frame before the first update is included, so n updates give n + 1 entries.
    std::vector<int> frames{object.GetFrame()};
    for (int i = 0; i < updates; ++i) {
        object.UpdateF(1.0);
        frames.push_back(object.GetFrame());
    }
    return frames;
}

TEST(DynamicWidgetProperties, EveryNameReachesItsFieldAndMarksItsGroup)
{
    PlainImage image(40, 20);
    DynamicWidget object(5, 7, &image, -0.5f);
    EXPECT_FLOAT_EQ(object.opacity, 0.5f);  // absolute value of the constructor's

    struct Row {
        const char* name;
        float expected;  // the default (x, y from construction)
        // The group reported by FindProperty, with 0 for properties that make no cached state
        // stale.
        int group;
    };
    const Row rows[] = {
        {"x", 5, DirtyGroup::Position},        {"y", 7, DirtyGroup::Position},
        {"z", 0, DirtyGroup::Transform},       {"angle", 0, DirtyGroup::Transform},
        {"scale_x", 1, DirtyGroup::Transform}, {"scale_y", 1, DirtyGroup::Transform},
        {"shear_x", 0, DirtyGroup::Transform}, {"shear_y", 0, DirtyGroup::Transform},
        {"shear_x_offset", 0, DirtyGroup::Transform}, {"shear_y_offset", 0, DirtyGroup::Transform},
        {"opacity", 0.5f, DirtyGroup::Colour}, {"alpha", 1, DirtyGroup::Colour},
        {"red", 1, DirtyGroup::Colour},        {"green", 1, DirtyGroup::Colour},
        {"blue", 1, DirtyGroup::Colour},       {"frame_rate", 0, 0},
        {"mask_frame_rate", 0, 0},             {"abs_clip_x1", -1000000, DirtyGroup::Clip},
        {"abs_clip_y1", -1000000, DirtyGroup::Clip}, {"abs_clip_x2", 1000000, DirtyGroup::Clip},
        {"abs_clip_y2", 1000000, DirtyGroup::Clip},  {"rel_clip_x1", -1000000, DirtyGroup::Clip},
        {"rel_clip_y1", -1000000, DirtyGroup::Clip}, {"rel_clip_x2", 1000000, DirtyGroup::Clip},
        {"rel_clip_y2", 1000000, DirtyGroup::Clip},  {"clock", 0, 0},
        {"timer", 1, 0},
    };
    // Collects the addresses already returned, to show that no two names lead to the same field.
    std::vector<float*> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at a value no row expects, so a group of 0 has to be written by FindProperty and
        // cannot pass by default.
        int group = -1;
        float* property = object.FindProperty(row.name, &group);
        ASSERT_NE(property, nullptr);
        EXPECT_FLOAT_EQ(*property, row.expected);
        EXPECT_EQ(group, row.group);
        for (float* other : seen)
            EXPECT_NE(other, property);
        seen.push_back(property);
    }
    // Names must match exactly: a shortened one and one in the wrong case both give null.
    EXPECT_EQ(object.FindProperty("scale"), nullptr);
    EXPECT_EQ(object.GetProperty("X"), nullptr);

    // Writing through the reference reaches the field the rest of the object uses.
    *object.GetProperty("x") = 12;
    EXPECT_FLOAT_EQ(object.GetX(), 12);
    *object.GetProperty("frame_rate") = 3;
    // frame_rate is stored as the interval in ticks between frames, so a larger value means slower
    // animation.
    EXPECT_FLOAT_EQ(object.Frames().interval, 3);
    *object.GetProperty("scale_x") = 2;
    EXPECT_FLOAT_EQ(object.scaleX, 2);
}

// The drawing transform is cached and rebuilt on demand. FindProperty returns the bare field, so
// its caller must mark the group; GetProperty marks it on behalf of the caller.
TEST(DynamicWidgetProperties, TransformIsRebuiltOnlyWhenItsGroupIsDirty)
{
    PlainImage image(40, 20);
    DynamicWidget object(0, 0, &image);
    EXPECT_FALSE(object.HasDrawTransform());
    float* angle = object.FindProperty("angle");
    *angle = 90;  // written without marking: the cached transform stays
    EXPECT_FALSE(object.HasDrawTransform());
    object.MarkGroupsDirty(DirtyGroup::Transform);
    EXPECT_TRUE(object.HasDrawTransform());
    *object.GetProperty("angle") = 0;  // GetProperty marks
    EXPECT_FALSE(object.HasDrawTransform());
    *object.GetProperty("opacity") = 0.25f;  // another group leaves the transform clean
    // The HasDrawTransform query above rebuilt the transform and cleared the mark left by the
    // angle; writing opacity must not set it again.
    EXPECT_EQ(object.DirtyGroups() & DirtyGroup::Transform, 0);
}

// A handle is a number that outlives its object. Reading it fetches the current field while the
// object exists and gives 0 afterwards, so a stale handle does no harm to its reader.
TEST(DynamicWidgetProperties, HandlesReadTheLivePropertyAndDieWithTheObject)
{
    PlainImage image(10, 10);
    int handle = 0;
    {
        DynamicWidget object(3, 4, &image);
        handle = object.GetPropertyHandle("opacity");
        EXPECT_EQ(handle, object.GetPropertyHandle("opacity"));
        // Zero stands for no handle, which is what an unknown name gets.
        EXPECT_EQ(object.GetPropertyHandle("nonsense"), 0);
        // Written straight to the field after the handle was made, so the read below cannot be
        // returning a stored copy.
        object.opacity = 0.75f;
        EXPECT_FLOAT_EQ(ReadPropertyReal(handle), 0.75f);
        EXPECT_EQ(ReadPropertyInt(object.GetPropertyHandle("y")), 4);
    }
    EXPECT_FALSE(IsPropertyHandle(handle));
    EXPECT_FLOAT_EQ(ReadPropertyReal(handle), 0.0f);
}

// ---------------------------------------------------------------- cyclers

struct CycleCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> attributes;
    int cels;
    int updates;
    // Starts with the frame shown before any update, so it is one longer than updates.
    std::vector<int> frames;
    bool changingAtEnd;
};

// A cycle is one run across the range, not a return trip: with "both" and two cycles, 0 to 3 is
// the first and 3 back to 0 the second. A limited cycler rests on the last frame of its last run.
// Endless cycling does not count as changing, since it would otherwise hold up when-done actions
// forever.
TEST(DynamicWidgetCycle, ModesAndCycleCounts)
{
    const CycleCase cases[] = {
        {"both ways, two turns, stops on 0",
         {{"dir", "both"}, {"min", "0"}, {"max", "3"}, {"cycles", "2"}, {"rate", "1"}},
         6, 8, {0, 1, 2, 3, 2, 1, 0, 0, 0}, false},
        {"forward once stops on the last frame",
         {{"min", "0"}, {"max", "3"}, {"cycles", "1"}, {"rate", "1"}},
         6, 6, {0, 1, 2, 3, 3, 3, 3}, false},
        {"forward endless wraps",
         {{"min", "0"}, {"max", "2"}, {"rate", "1"}},
         6, 7, {0, 1, 2, 0, 1, 2, 0, 1}, false},
        {"back twice from the top",
         {{"frame", "2"}, {"dir", "back"}, {"min", "0"}, {"max", "2"}, {"cycles", "2"}, {"rate", "1"}},
         6, 8, {2, 1, 0, 2, 1, 0, 0, 0, 0}, false},
        {"max -1 on a 6-cel image runs up to 5",
         {{"max", "-1"}, {"rate", "1"}},
         6, 7, {0, 1, 2, 3, 4, 5, 0, 1}, false},
        {"rate 2 moves every second tick, timer starts the accumulator",
         {{"max", "3"}, {"rate", "2"}, {"timer", "1"}},
         6, 5, {0, 1, 1, 2, 2, 3}, false},
        {"limited cycles still running count as changing",
         {{"max", "3"}, {"cycles", "3"}, {"rate", "1"}},
         6, 4, {0, 1, 2, 3, 0}, true},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The last two arguments are columns and rows, so each case has its cels side by side in
        // one row.
        PlainImage image(60, 10, c.cels, 1);
        DynamicWidget object(0, 0, &image);
        // With rate 2 and timer 1 the accumulator needs one more tick for its first step and two
        // for each later one, giving 0, 1, 1, 2, 2, 3.
        ASSERT_TRUE(run(object, "cycle", c.attributes));
        // The updates happen inside framesOver, so IsChanging has to be asked afterwards.
        EXPECT_EQ(framesOver(object, c.updates), c.frames);
        EXPECT_EQ(object.IsChanging(), c.changingAtEnd);
    }
}

// Since no frame may follow itself, a frame of the range 1 to 3 could stay unseen only if the
// cycler swapped between the other two for all 200 steps.
TEST(DynamicWidgetCycle, RandomModeNeverRepeatsAndStaysInRange)
{
    PlainImage image(60, 10, 6, 1);
    DynamicWidget object(0, 0, &image);
    run(object, "cycle", {{"dir", "random"}, {"min", "1"}, {"max", "3"}, {"rate", "1"}, {"frame", "1"}});
    const std::vector<int> frames = framesOver(object, 200);
    std::vector<int> counts(6, 0);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NE(frames[i], frames[i - 1]);
        ++counts[static_cast<std::size_t>(frames[i])];
    }
    // These are the cels outside min and max; the image has six, so they exist and could be shown
    // by mistake.
    EXPECT_EQ(counts[0] + counts[4] + counts[5], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
    EXPECT_GT(counts[3], 0);
}

TEST(DynamicWidgetCycle, MaskCyclerRunsOverTheMaskCels)
{
    PlainImage image(10, 10);
    PlainImage mask(40, 10, 4, 1);
    DynamicWidget object(0, 0, &image);
    run(object, "set-mask", {});  // no image: none
    EXPECT_EQ(object.GetMaskImage(), nullptr);
    object.SetMaskImage(&mask);
    // No min or max is given, and the picture has a single cel, so the range 0 to 3 must come from
    // the four cels of the mask.
    run(object, "cycle-mask", {{"cycles", "1"}, {"rate", "1"}});
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        object.UpdateF(1.0);
        frames.push_back(object.GetMaskFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 3, 3}));
    // The two cyclers are independent: moving the mask leaves the picture's frame alone.
    EXPECT_EQ(object.GetFrame(), 0);
    run(object, "set-mask-frame", {{"frame", "2"}});
    EXPECT_EQ(object.GetMaskFrame(), 2);
}

// ---------------------------------------------------------------- flash

TEST(DynamicWidgetFlash, OnAndOffTicks)
{
    struct FlashCase {
        const char* label;
        int interval, cycles, timerInit;
        bool shownAtStart;
        std::string visibility;  // after each integer tick
        bool changingAtEnd;
    };
    const FlashCase cases[] = {
        // The counter runs from -20: hidden until it reaches 0 at tick 20,
        // then 3 ticks on and 3 off; visibility changes only on multiples of 3.
        {"default start", 3, 0, -20, false, "000000000000000000011100011100011", false},
        {"starting inside the on half", 3, 0, 1, true, "100011100", false},
        {"two flashes then shown for good", 2, 2, 0, true, "1001100111111", false},
        {"limited flashes count as changing", 2, 3, 0, true, "100110", true},
        {"interval 0 only shows", 0, 0, 5, true, "111", false},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.label);
        PlainImage image(10, 10);
        DynamicWidget object(0, 0, &image);
        run(object, "flash",
            {{"interval", std::to_string(c.interval)}, {"cycles", std::to_string(c.cycles)},
             {"timer_init", std::to_string(c.timerInit)}});
        EXPECT_EQ(object.IsVisible(), c.shownAtStart);
        std::string seen;
        for (std::size_t i = 0; i < c.visibility.size(); ++i) {
            // Flashing is driven by the whole-tick Update, whereas the frame cyclers move in
            // UpdateF.
            object.Update();
            seen += object.IsVisible() ? '1' : '0';
        }
        EXPECT_EQ(seen, c.visibility);
        EXPECT_EQ(object.IsChanging(), c.changingAtEnd);
    }
}

// ---------------------------------------------------------------- transform

void expectCorner(const Vector3& corner, float px, float py)
{
    // Corners pass through a rotation in floating point, so they are compared with a small
    // tolerance; z is left out.
    EXPECT_NEAR(corner.x, px, 1e-3f);
    EXPECT_NEAR(corner.y, py, 1e-3f);
}

TEST(DynamicWidgetTransform, ShearThenScaleThenRotateAboutTheCentre)
{
    // 40 x 20 image: corners relative to the centre are (+-20, +-10).
    PlainImage image(40, 20);
    DynamicWidget object(0, 0, &image);
    object.shearX = 0.5f;    // x' = x + 0.5 (y - 0)
    object.scaleX = 2;
    object.scaleY = 3;
    object.angle = 90;
    // The fields above were written directly, so without this mark a cached transform could be
    // used.
    object.MarkGroupsDirty(DirtyGroup::Transform);
    Vector3 corners[4];
    object.TransformedCorners(corners);
    // Top-left (-20, -10): shear -> (-25, -10); scale -> (-50, -30);
    // rotate 90 degrees (x, y) -> (-y, x) -> (30, -50); back about (20, 10).
    auto rotated = [](float sx, float sy) {
        Vector3 p;
        p.x = -sy + 20;
        p.y = sx + 10;
        return p;
    };
    const float pts[4][2] = {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}};
    // The scales differ from 1 and from each other so that a changed order would show.
    // Bottom-right (20, 10) shears to (25, 10), scales to (50, 30), turns to (-30, 50) and lands
    // at (-10, 60).
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float sheared = pts[i][0] + 0.5f * pts[i][1];
        const Vector3 want = rotated(sheared * 2, pts[i][1] * 3);
        expectCorner(corners[i], want.x, want.y);
    }
    // A point and its image through the inverse come back.
    const Transform& t = object.DrawTransform();
    // Any point off the axes will do; it goes through the transform and back, within rounding
    // error.
    const Vector3 forward = t.TransformPoint(3, -4);
    const Vector3 back = object.InverseDrawTransform().TransformPoint(forward.x, forward.y);
    EXPECT_NEAR(back.x, 3, 1e-4f);
    EXPECT_NEAR(back.y, -4, 1e-4f);
}

TEST(DynamicWidgetTransform, ShearOffsetsAndCentreOffset)
{
    PlainImage image(40, 20);
    DynamicWidget object(0, 0, &image);
    // shear_y with its reference line x = 10 (from the centre): y' = y + 1 (x - 10).
    object.shearY = 1;
    // The x offset belongs to shearY, because it names the column that the vertical shear leaves
    // in place.
    object.shearXOffset = 10;
    object.MarkGroupsDirty(DirtyGroup::Transform);
    Vector3 corners[4];
    object.TransformedCorners(corners);
    expectCorner(corners[0], 0, -40 + 10);   // (-20, -10) -> (-20, -40) -> +centre
    expectCorner(corners[1], 40, 0 + 10);    // (20, -10) -> (20, 0)

    // Rotating 180 degrees about the top-left corner (set-center 0, 0).
    DynamicWidget turned(0, 0, &image);
    // set-center takes a point measured from the image's top-left corner. That corner therefore
    // stays put, and the opposite one goes from (40, 20) to (-40, -20).
    run(turned, "set-center", {{"x", "0"}, {"y", "0"}});
    *turned.GetProperty("angle") = 180;
    turned.TransformedCorners(corners);
    expectCorner(corners[0], 0, 0);
    expectCorner(corners[2], -40, -20);
}

// Each flip toggles a sign, so a second flip in the same direction undoes the first. When the
// steps cancel out there is no transform at all, which keeps the object on the plain drawing path.
TEST(DynamicWidgetTransform, FlipAndNothingToDo)
{
    PlainImage image(40, 20);
    DynamicWidget object(0, 0, &image);
    Transform t;
    EXPECT_FALSE(object.GetDrawTransform(t));
    run(object, "flip", {{"dir", "horizontal"}});
    EXPECT_FLOAT_EQ(object.FlipX(), -1);
    Vector3 corners[4];
    object.TransformedCorners(corners);
    // Mirrored about x = 20, the top-left corner moves to the right edge at x = 40.
    expectCorner(corners[0], 40, 0);
    run(object, "flip", {{"dir", "vertical"}});
    // Without a direction the flip is horizontal, so this one undoes the first and leaves just the
    // vertical flip.
    run(object, "flip", {});
    EXPECT_FLOAT_EQ(object.FlipX(), 1);
    EXPECT_FLOAT_EQ(object.FlipY(), -1);
    run(object, "flip", {{"dir", "vertical"}});
    EXPECT_FALSE(object.HasDrawTransform());  // every step skipped again
}

// ---------------------------------------------------------------- hit test

TEST(DynamicWidgetHitTest, ThroughTheInverseTransformClipAndPixels)
{
    PlainImage box(40, 20);
    DynamicWidget turned(0, 0, &box);
    *turned.GetProperty("angle") = 90;  // about (20, 10): now covers x 10..30, y -10..30
    // This point lies above the unturned image and (2, 10) lies inside it, so both answers would
    // be wrong if the rotation were ignored.
    EXPECT_TRUE(turned.HitTest(20, -5));
    EXPECT_TRUE(turned.HitTest(12, 25));
    EXPECT_FALSE(turned.HitTest(2, 10));
    EXPECT_FALSE(turned.HitTest(38, 10));
    *turned.GetProperty("rel_clip_y1") = 0;  // the clip cuts before the transform is undone
    EXPECT_FALSE(turned.HitTest(20, -5));
    EXPECT_TRUE(turned.HitTest(20, 5));

    // A transparent and an opaque pixel; without pixel checks both hit.
    ImageSurface pixels;
    // The first texel has alpha 0 and the second alpha 255, so the hit depends on which column is
    // asked.
    const std::uint32_t texels[2] = {0x00000000u, 0xFF102030u};
    pixels.SetPixels(false, texels, 2, 1);
    DynamicWidget picture(0, 0, &pixels);
    EXPECT_FALSE(picture.HitTest(0.5f, 0.5f));
    EXPECT_TRUE(picture.HitTest(1.5f, 0.5f));
    EXPECT_FALSE(picture.HitTest(2.5f, 0.5f));
    picture.checkPixels = false;
    EXPECT_TRUE(picture.HitTest(0.5f, 0.5f));
    picture.checkPixels = true;
    // A fully faded object is not hit, even over its opaque pixel.
    picture.opacity = 0;
    EXPECT_FALSE(picture.HitTest(1.5f, 0.5f));
}

// Turns each notice into a line of text, so that order, arguments and unwanted extra notices are
// checked by comparing one list.
class RecordingButtons : public ButtonListener {
public:
    void ButtonPressedCode(int id, int code) override { log.push_back("press " + std::to_string(id) + " " + std::to_string(code)); }
    void ButtonDepressed(int id) override { log.push_back("depress " + std::to_string(id)); }
    void ButtonEntered(int id) override { log.push_back("enter " + std::to_string(id)); }
    void ButtonLeft(int id) override { log.push_back("leave " + std::to_string(id)); }
    std::vector<std::string> log;
};

TEST(DynamicWidgetMouse, NoticesGoToTheButtonListenerWithTheObjectNumber)
{
    PlainImage box(40, 20);
    DynamicWidget object(0, 0, &box);
    RecordingButtons buttons;
    object.buttonListener = &buttons;
    // Listeners tell objects apart by this number, which is passed as the button id.
    const std::string number = std::to_string(object.GetId());
    object.MouseEnter();
    // The third argument reaches the listener as the press code, giving "press <number> 1".
    object.MouseDown(5, 5, 1);
    object.MouseLeave();
    EXPECT_EQ(buttons.log, (std::vector<std::string>{"enter " + number, "press " + number + " 1", "leave " + number}));
}

// Contains is a box test in the parent's coordinates. It follows scaleX and angle although the
// test marks no group dirty.
TEST(DynamicWidgetHitTest, QuickBoxFollowsTheScaleAndWidensWhenTurned)
{
    PlainImage box(40, 20);
    DynamicWidget object(100, 100, &box);  // centre (120, 110)
    object.scaleX = 0.5f;
    // Half the width of 40 about x = 120 gives 110 up to 130, with the left edge inside and the
    // right edge outside.
    EXPECT_TRUE(object.Contains(110, 100));
    EXPECT_FALSE(object.Contains(109, 100));
    EXPECT_FALSE(object.Contains(130, 100));
    object.angle = 10;  // a square of side 20 + 20 about the centre
    // Scaled width 20 plus height 20 gives a side of 40, so the box runs from 100 to 140 across
    // and from 90 to 130 down.
    EXPECT_TRUE(object.Contains(100, 90));
    EXPECT_FALSE(object.Contains(99, 95));
    EXPECT_FALSE(object.Contains(120, 130));
}

// ---------------------------------------------------------------- draw paths

TEST(DynamicWidgetDraw, EachStateTakesItsPath)
{
    PlainImage sheet(40, 20, 2, 1);  // cels of 20 x 20
    PlainImage mask(20, 20);
    struct Case {
        const char* label;
        std::function<void(DynamicWidget&)> setUp;
        std::vector<std::string> ops;
    };
    const Case cases[] = {
        {"plain", [](DynamicWidget&) {}, {"DrawImage"}},
        {"rotated", [](DynamicWidget& o) { *o.GetProperty("angle") = 30; }, {"DrawImageTransformed"}},
        {"tessellated", [](DynamicWidget& o) { o.SetTessellation(2, 3); }, {"DrawImageTessellated"}},
        {"masked", [&](DynamicWidget& o) { o.SetMaskImage(&mask); }, {"DrawImage2Clipped"}},
        {"additive pass", [](DynamicWidget& o) { o.green = 1.5f; }, {"DrawImage", "DrawImage"}},
        {"faded out", [](DynamicWidget& o) { o.opacity = 0; }, {}},
        {"no image", [](DynamicWidget& o) { o.SetImage(nullptr); }, {}},
        {"recursive transform draws plainly under the Graphics' transform",
         [](DynamicWidget& o) {
             *o.GetProperty("angle") = 30;
             o.recursiveTransform = true;
         },
         {"DrawImage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DynamicWidget object(10, 10, &sheet);
        // Cel 1 starts at x = 20 of the sheet, so the source rectangle checked below would reveal
        // a frame that was ignored.
        object.SetFrame(1);
        c.setUp(object);
        test::RecordingTarget target;
        Graphics g(&target);
        g.Translate(10, 10);
        ModalFlags flags;
        object.DrawAll(flags, g);
        // Pending calls reach the target only with the flush, so the list is read after it.
        g.FlushBatch();
        EXPECT_EQ(target.ops(), c.ops);
        if (!target.calls.empty() && c.ops.front() == "DrawImage") {
            EXPECT_EQ(target.calls.front().source, FRect(20, 0, 20, 20));  // cel 1
        }
    }
}

// With recursiveTransform the transform goes into the Graphics state, about the object's centre in
// screen coordinates. That centre is 100 + 40 / 2 = 120, so a point x maps to 240 - x: 100 to 140
// and 130 to 110.
TEST(DynamicWidgetDraw, RecursiveTransformTurnsTheGraphicsAboutTheObjectCentre)
{
    PlainImage box(40, 20);
    DynamicWidget object(100, 50, &box);
    object.recursiveTransform = true;
    object.scaleX = -1;  // a mirror about x = 120 on the screen
    object.MarkGroupsDirty(DirtyGroup::Transform);
    test::RecordingTarget target;
    Graphics g(&target);
    g.Translate(100, 50);
    ModalFlags flags;
    object.DrawAll(flags, g);
    ASSERT_EQ(target.calls.size(), 1u);
    const test::TargetCall& call = target.calls.front();
    ASSERT_TRUE(call.state.hasTransform);
    // The matrix is read row by row, with the x and y translations in elements 3 and 7.
    const Matrix16& m = call.state.matrix;
    // The screen point (100, 60) maps to (140, 60); (130, 55) to (110, 55).
    EXPECT_FLOAT_EQ(m[0] * 100 + m[1] * 60 + m[3], 140);
    EXPECT_FLOAT_EQ(m[4] * 100 + m[5] * 60 + m[7], 60);
    EXPECT_FLOAT_EQ(m[0] * 130 + m[1] * 55 + m[3], 110);
}

// ---------------------------------------------------------------- commands

TEST(DynamicWidgetCommands, AppearanceCommandsSetTheirState)
{
    PlainImage image(40, 20, 4, 1);
    DynamicWidget object(0, 0, &image);

    // "none" is a mode of its own, 7, and differs from "normal", 0; an unknown word ends at 0 as
    // well.
    const std::pair<const char*, int> blends[] = {{"additive", 1}, {"multiply", 2}, {"overlay", 3},
                                                  {"softlight", 4}, {"subtractive", 5}, {"none", 7},
                                                  {"normal", 0},   {"whatever", 0}};
    for (const auto& [word, mode] : blends) {
        run(object, "blend", {{"mode", word}});
        EXPECT_EQ(object.blendMode, mode) << word;
    }

    // Without "enable" the command switches culling on.
    run(object, "cull", {});
    EXPECT_TRUE(object.culling);
    run(object, "cull", {{"enable", "false"}});
    EXPECT_FALSE(object.culling);

    run(object, "tesselate", {{"rows", "3"}});
    EXPECT_EQ(object.TessellationRows(), 3);
    // Columns were not given and fall back to 1.
    EXPECT_EQ(object.TessellationColumns(), 1);

    run(object, "set-center", {{"x", "10"}, {"y", "5"}, {"z", "2"}});
    run(object, "set-center", {{"x", "30"}});  // y and z kept
    // The offset is the middle of the cel minus the given centre. The middle is (5, 10), so centre
    // (30, 5, 2) gives (-25, 5, -2).
    const Vector3 centre = object.GetCenterOffset();
    EXPECT_FLOAT_EQ(centre.x, 5 - 30);  // one cel is 10 x 20
    EXPECT_FLOAT_EQ(centre.y, 5);
    EXPECT_FLOAT_EQ(centre.z, -2);

    // The axis is stored with length 1: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    run(object, "rotation-axis", {{"x", "3"}, {"y", "0"}, {"z", "4"}});
    EXPECT_FLOAT_EQ(object.GetRotationAxis().x, 0.6f);
    EXPECT_FLOAT_EQ(object.GetRotationAxis().z, 0.8f);

    run(object, "recursive", {{"transform", "true"}, {"color", "inherit"}, {"clipping", "1"}});
    EXPECT_TRUE(object.recursiveTransform);
    EXPECT_EQ(object.recursiveColor, 2);
    EXPECT_TRUE(object.recursiveClipping);
    run(object, "recursive", {{"color", "true"}});  // absent switches are kept
    EXPECT_EQ(object.recursiveColor, 1);
    EXPECT_TRUE(object.recursiveTransform);
    run(object, "recursive", {{"color", "no"}, {"transform", "false"}});
    EXPECT_EQ(object.recursiveColor, 0);
    EXPECT_FALSE(object.recursiveTransform);

    run(object, "mask-rect", {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}});
    run(object, "set-frame", {{"frame", "3"}});
    EXPECT_EQ(object.GetFrame(), 3);
    // False tells the caller that the object does not know the command.
    EXPECT_FALSE(run(object, "wobble", {}));
}

// The new frame is set at once, and the crossfade is the share of the old frame still showing,
// falling from 1 to 0. With time 4 it reads 0.75 after one tick and 0.25 after three. The fade
// counts as a change until it reaches 0.
TEST(DynamicWidgetCommands, FadeToFrameCrossfadesAsATimedChange)
{
    PlainImage image(40, 20, 4, 1);
    DynamicWidget object(0, 0, &image);
    run(object, "fade-to-frame", {{"frame", "0"}});  // the current frame: nothing
    EXPECT_FALSE(object.IsChanging());
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0);

    run(object, "fade-to-frame", {{"frame", "2"}, {"time", "4"}});
    EXPECT_EQ(object.GetFrame(), 2);
    EXPECT_EQ(object.GetFadeFromFrame(), 0);
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 1);
    EXPECT_TRUE(object.IsChanging());
    object.UpdateF(1.0);
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0.75f);
    object.UpdateF(2.0);
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0.25f);
    object.UpdateF(1.0);
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0);
    EXPECT_FALSE(object.IsChanging());

    run(object, "fade-to-frame", {{"frame", "1"}});  // default time 20
    // 5 of the default 20 ticks are a quarter of the way, so 0.75 of the old frame is left.
    object.UpdateF(5.0);
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0.75f);
    run(object, "set-frame", {{"frame", "3"}});  // clears the crossfade
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0);
    EXPECT_FALSE(object.IsChanging());

    run(object, "fade-to-frame", {{"frame", "0"}, {"time", "10"}, {"curve", "in_quad"}});
    object.UpdateF(5.0);
    // At half time the curve gives 0.5 x 0.5 = 0.25, hence 1 - 0.25 = 0.75; a linear fade would be
    // at 0.5.
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0.75f);  // half-way along t^2
    // Stopping drops the old frame at once, so no half-mixed picture remains.
    object.StopAllChanges();
    EXPECT_FLOAT_EQ(object.GetCrossfade(), 0);
    EXPECT_FALSE(object.IsChanging());
}

// ---------------------------------------------------------------- when-done

TEST(DynamicWidgetWhenDone, ActsAtOnceWhenStillAndOtherwiseWhenItStops)
{
    test::TestApplication application;
    WidgetManager manager(nullptr);
    PlainImage image(40, 20, 4, 1);

    auto* still = new DynamicWidget(0, 0, &image);
    manager.AddWidget(still);
    still->RemoveWhenDone(true);
    // The removed object can still be asked for its parent because its deletion is deferred to the
    // flush at the end.
    EXPECT_EQ(still->GetParent(), nullptr);

    auto* cycling = new DynamicWidget(0, 0, &image);
    manager.AddWidget(cycling);
    run(*cycling, "cycle", {{"max", "3"}, {"cycles", "1"}, {"rate", "1"}});
    cycling->HideWhenDone(true);
    cycling->StopRecursionWhenDone(true);
    cycling->StopCrossfadingWhenDone(true);
    // This value and the Group flag below are set so that the end of the cycle has something to
    // clear.
    cycling->recursiveColor = 1;
    cycling->flagsAdd |= WidgetFlag::Group;
    cycling->UpdateF(1.0);
    cycling->UpdateF(1.0);
    // Two of the four steps are done and the cycler is at frame 2, so nothing may have been
    // carried out yet.
    EXPECT_TRUE(cycling->IsVisible());
    cycling->UpdateF(1.0);
    cycling->UpdateF(1.0);  // passes the last frame: the cycler ends
    EXPECT_FALSE(cycling->IsVisible());
    EXPECT_EQ(cycling->recursiveColor, 0);
    EXPECT_EQ(cycling->flagsAdd & WidgetFlag::Group, 0);
    // Hiding does not detach the object; it stays with its manager.
    EXPECT_EQ(cycling->GetParent(), &manager);

    // A cleared flag is not carried out.
    auto* kept = new DynamicWidget(0, 0, &image);
    manager.AddWidget(kept);
    run(*kept, "cycle", {{"max", "1"}, {"cycles", "1"}, {"rate", "1"}});
    kept->RemoveWhenDone(true);
    kept->RemoveWhenDone(false);
    // A single large step runs past the end of the 0 to 1 cycle, so the waiting action would have
    // fired if it were still set.
    kept->UpdateF(5.0);
    EXPECT_EQ(kept->GetParent(), &manager);
    application.Flush();
}

// The timer scales the time handed to children, not the object's own clock: 2 ticks at 0.5 advance
// the parent by 2 and the child by 1.
TEST(DynamicWidgetUpdate, ClockCountsAndChildrenRunOnTheTimer)
{
    test::TestApplication application;
    WidgetManager manager(nullptr);
    PlainImage image(10, 10);
    auto* parent = new DynamicWidget(0, 0, &image);
    auto* child = new DynamicWidget(0, 0, &image);
    manager.AddWidget(parent);
    parent->AddWidget(child);
    parent->timer = 0.5f;
    ModalFlags flags;
    parent->UpdateFAll(flags, 2.0);
    EXPECT_FLOAT_EQ(parent->clock, 2.0f);
    EXPECT_FLOAT_EQ(child->clock, 1.0f);
    manager.RemoveWidget(parent);
    // Deletion is queued in two stages, so one flush would leave the child behind.
    application.Flush();  // the parent, whose removal queues the child
    application.Flush();
}

}  // namespace
}  // namespace tilvora
