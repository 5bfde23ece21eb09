// Timed changes, velocity motions, circles, arcs, bindings, shear motions,
// oscillations and clamps, driven through their script commands and the
// object's update.
#include "script/Controllers.h"

#include "script/CommandAttributes.h"
#include "script/ScriptCommand.h"
#include "script/VariableTable.h"
#include "../render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tilvora {
namespace {

using test::PlainImage;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// An object 40 x 20 at (10, 7) and the variables of the script that drives it.
class Motion : public ::testing::Test {
protected:
    // The object holds the address of image, which is declared before it and is therefore built
    // earlier and destroyed later. The start at x = 10, y = 7 is what the expected numbers below
    // count from.
    Motion() : image(40, 20), object(10, 7, &image) {}

    // Sends one command through the object's own handler, with attribute texts evaluated against
    // the fixture's variables. A failed assertion here leaves this helper but not the test that
    // called it. The command is local, so it is gone by the time the updates run.
    void run(const std::string& name, const Attributes& attributes)
    {
        ScriptCommand command;
        command.name = name;
        for (const auto& [key, text] : attributes)
            command.attributes[key] = text;
        ASSERT_TRUE(object.HandleObjectCommand(CommandAttributes(command, variables))) << name;
    }
    // One call of UpdateF(1.0) is one tick, the unit in which the scripts below give their times
    // and velocities.
    void updates(int count)
    {
        for (int i = 0; i < count; ++i)
            object.UpdateF(1.0);
    }
    // Gives a reference into the object, so that a test can set a property as well as read it. The
    // pointer is used without a check, so the name must be one the object has.
    float& value(const char* name) { return *object.FindProperty(name); }

    PlainImage image;
    DynamicWidget object;
    VariableTable variables;
};

// Each case drives an object of its own, so no motion or value carries over from one case to the
// next.
TEST_F(Motion, changeFollowsItsCurveAndStopsChanging)
{
    struct Expected {
        const char* property;
        float value;
    };
    // From 10 to 110 in 50 ticks, tick 25 gives 10 + 100 / 2 = 60. A timer of 25 starts in the
    // middle, so one tick later 26 / 50 gives 62, and out_quad at one half is 0.75, which gives
    // 85. Alignment takes the 40 x 20 image off the end: right and bottom give 100 - 40 and 100 -
    // 20, center gives 100 - 20 and 100 - 10. Zero ticks with a start show that the start value is
    // applied by the command itself.
    const struct Case {
        Attributes attributes;
        int ticks;
        std::vector<Expected> expected;
        bool changing;
    } cases[] = {
        {{{"property", "x"}, {"end", "110"}}, 25, {{"x", 60}}, true},              // default time 50
        {{{"property", "x"}, {"end", "110"}}, 50, {{"x", 110}}, false},
        {{{"property", "x"}, {"end", "110"}, {"time", "0"}}, 1, {{"x", 110}}, false},
        {{{"property", "x"}, {"end", "110"}, {"timer", "25"}}, 1, {{"x", 62}}, true},  // starts half-way
        {{{"property", "x"}, {"end", "110"}, {"curve", "out_quad"}}, 25, {{"x", 85}}, true},
        {{{"property", "x"}, {"start", "20"}, {"end", "60"}, {"time", "40"}}, 10, {{"x", 30}}, true},
        {{{"property", "x"}, {"start", "20"}, {"end", "60"}, {"time", "40"}}, 0, {{"x", 20}}, true},
        {{{"property", "x,y"}, {"offset", "5"}, {"time", "10"}}, 10, {{"x", 15}, {"y", 12}}, false},
        {{{"property", "x, y"}, {"end", "100"}}, 50, {{"x", 100}, {"y", 100}}, false},  // last end reused
        {{{"property", "x,y"}, {"end", "100,100"}, {"align", "right,bottom"}}, 50, {{"x", 60}, {"y", 80}}, false},
        {{{"property", "x,y"}, {"end", "100"}, {"align", "center"}}, 50, {{"x", 80}, {"y", 90}}, false},
        {{{"property", "x,opacity"}, {"offset", "10,-0.5"}, {"time", "10"}}, 5, {{"x", 15}, {"opacity", 0.75f}}, true},
        {{{"property", "nothing"}, {"end", "1"}, {"time", "10"}}, 9, {{"x", 10}}, true},   // no property: still timed
        {{{"property", "nothing"}, {"end", "1"}, {"time", "10"}}, 10, {{"x", 10}}, false},
    };
    for (const Case& c : cases) {
        // The image gives the object the size that the align cases need.
        PlainImage caseImage(40, 20);
        DynamicWidget caseObject(10, 7, &caseImage);
        ScriptCommand command;
        command.name = "change";
        for (const auto& [key, text] : c.attributes)
            command.attributes[key] = text;
        ASSERT_TRUE(caseObject.HandleObjectCommand(CommandAttributes(command, variables)));
        for (int i = 0; i < c.ticks; ++i)
            caseObject.UpdateF(1.0);
        // The attributes are joined into one text so that a failure tells which case it belongs
        // to.
        std::string text;
        for (const auto& [key, attribute] : c.attributes)
            text += key + "=" + attribute + " ";
        for (const Expected& e : c.expected)
            EXPECT_NEAR(*caseObject.FindProperty(e.property), e.value, 1e-4f) << text << e.property;
        // IsChanging turns false on the tick that completes the time, not one later.
        EXPECT_EQ(caseObject.IsChanging(), c.changing) << text;
    }
}

TEST_F(Motion, aControllerNameHasOneControllerAndStoppingLeavesValues)
{
    run("change", {{"property", "x"}, {"end", "110"}, {"controller", "slide"}});
    updates(10);  // x = 30
    // The same controller name replaces the running change, and the new one starts from the
    // current 30 since it gives no start.
    run("change", {{"property", "x"}, {"end", "-10"}, {"time", "20"}, {"controller", "slide"}});
    updates(10);
    EXPECT_NEAR(value("x"), 10, 1e-4f);  // half-way from 30 to -10; the first change is gone
    updates(10);
    EXPECT_NEAR(value("x"), -10, 1e-4f);
    EXPECT_FALSE(object.IsChanging());

    // Unnamed changes each get a name of their own and run side by side.
    run("change", {{"property", "x"}, {"end", "0"}, {"time", "10"}});
    // Here y goes from 7 to 0 in 20 ticks, so after 10 it is at 3.5 while the change of x has just
    // ended.
    run("change", {{"property", "y"}, {"end", "0"}, {"time", "20"}});
    updates(10);
    EXPECT_NEAR(value("x"), 0, 1e-4f);
    EXPECT_NEAR(value("y"), 3.5f, 1e-4f);
    EXPECT_TRUE(object.IsChanging());

    // This runs beside the unnamed change of y, which still has 10 ticks to go.
    run("change", {{"property", "y"}, {"end", "100"}, {"controller", "drop"}});
    updates(5);
    const float stoppedAt = value("y");
    run("stop-controller", {{"controller", "drop"}});
    // Stopping "drop" leaves the unnamed change of y with 5 of its 20 ticks, so this call is
    // needed before y can stand still.
    object.StopAllChanges();
    updates(5);
    // An exact comparison is possible because nothing writes y any more.
    EXPECT_EQ(value("y"), stoppedAt);
    EXPECT_FALSE(object.IsChanging());
}

TEST_F(Motion, propelMovesByVelocityAndTerminatesAtItsEnd)
{
    // With no end the motion goes on by 2 a tick: 10 + 10 * 2 is 30.
    run("propel", {{"property", "x"}, {"velocity", "2"}});
    updates(10);
    EXPECT_NEAR(value("x"), 30, 1e-3f);
    EXPECT_FALSE(object.IsChanging());  // an endless motion is not a change to wait for

    // A null image is enough here, as these motions use no size.
    DynamicWidget snapping(0, 0, nullptr);
    DynamicWidget passing(0, 0, nullptr);
    // At 3 a tick from 0 the positions are 3, 6, 9 and 12, so the fourth update is the first to
    // pass the end of 10. Both motions finish there, one set back onto the end and the other left
    // at 12.
    for (DynamicWidget* moving : {&snapping, &passing}) {
        ScriptCommand command;
        command.name = "propel";
        command.attributes = {{"property", "x"}, {"velocity", "3"}, {"end", "10"}, {"controller", "p"},
                              {"snap", moving == &snapping ? "true" : "false"}};
        ASSERT_TRUE(moving->HandleObjectCommand(CommandAttributes(command, variables)));
        EXPECT_TRUE(moving->IsChanging());
        for (int i = 0; i < 3; ++i)
            moving->UpdateF(1.0);
        EXPECT_TRUE(moving->IsChanging());  // 9: not there yet
        moving->UpdateF(1.0);
        EXPECT_FALSE(moving->IsChanging());
    }
    EXPECT_NEAR(*snapping.FindProperty("x"), 10, 1e-4f);
    EXPECT_NEAR(*passing.FindProperty("x"), 12, 1e-3f);
}

TEST_F(Motion, propelCurvesAngleAndStartTimer)
{
    // The expected distances fit a curve argument that grows by 0.01 a tick, or by curve_speed
    // where it is given, with the curve scaled by velocity over that step. For velocity 2 the
    // scale is 200. Starting at timer 1, one tick of in_quad moves 200 * (1.01 * 1.01 - 1) = 4.02,
    // while a linear curve moves 2 as usual. With curve_speed 1 the scale is 2, and two ticks give
    // 2 * 2 * 2 = 8.
    const struct {
        Attributes attributes;
        int ticks;
        // Distances from the start at (10, 7). An angle of 90 with amplitude 2 moves along y, 5 *
        // 2 = 10.
        float dx, dy;
    } cases[] = {
        {{{"property", "x,y"}, {"angle", "90"}, {"amplitude", "2"}}, 5, 0, 10},
        {{{"property", "x,y"}, {"angle", "0"}, {"amplitude", "2"}}, 5, 10, 0},
        {{{"property", "x"}, {"velocity", "2"}, {"curve", "in_quad"}}, 10, 2, 0},      // (0.1)^2 * 200
        {{{"property", "x"}, {"velocity", "2"}, {"timer", "1"}}, 1, 2, 0},             // linear: no jump
        {{{"property", "x"}, {"velocity", "2"}, {"timer", "1"}, {"curve", "in_quad"}}, 1, 4.02f, 0},
        {{{"property", "x"}, {"velocity", "2"}, {"curve_speed", "1"}, {"curve", "in_quad"}}, 2, 8, 0},
    };
    for (const auto& c : cases) {
        DynamicWidget moving(10, 7, nullptr);
        ScriptCommand command;
        command.name = "propel";
        for (const auto& [key, text] : c.attributes)
            command.attributes[key] = text;
        ASSERT_TRUE(moving.HandleObjectCommand(CommandAttributes(command, variables)));
        for (int i = 0; i < c.ticks; ++i)
            moving.UpdateF(1.0);
        // The last attribute's text is printed to tell the cases apart.
        EXPECT_NEAR(*moving.FindProperty("x") - 10, c.dx, 2e-3f) << c.attributes.back().second;
        EXPECT_NEAR(*moving.FindProperty("y") - 7, c.dy, 2e-3f) << c.attributes.back().second;
    }
}

// The object starts 10 to the right of the centre, so the radius is 10. Half the time turns it by
// 45 degrees, the whole time by 90, which ends straight above the centre at (100, 90).
TEST_F(Motion, circleTurnsCounterClockwiseOnScreen)
{
    value("x") = 110;
    value("y") = 100;
    run("circle", {{"x", "100"}, {"y", "100"}, {"angle", "90"}, {"time", "10"}});
    updates(5);
    EXPECT_NEAR(value("x"), 100 + 10 * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(value("y"), 100 - 10 * std::sqrt(0.5f), 1e-3f);  // up the screen
    EXPECT_TRUE(object.IsChanging());
    updates(5);
    EXPECT_NEAR(value("x"), 100, 1e-3f);
    EXPECT_NEAR(value("y"), 90, 1e-3f);
    EXPECT_FALSE(object.IsChanging());

    // At its centre an object has no radius and stays.
    run("circle", {{"x", "100"}, {"y", "90"}, {"angle", "180"}, {"time", "4"}});
    // The centre was given as the point where the object already is, so no angle can move it.
    updates(2);
    EXPECT_NEAR(value("x"), 100, 1e-4f);
    EXPECT_NEAR(value("y"), 90, 1e-4f);
}

TEST_F(Motion, arcRisesToItsApexAndLandsOnTheTarget)
{
    value("x") = 0;
    value("y") = 100;
    run("arc", {{"x", "100"}, {"y", "100"}, {"min_dy", "-50"}, {"time", "20"}});
    // Read before any update: the command itself has moved y from 100 to 99.
    EXPECT_NEAR(value("y"), 99, 1e-4f);  // a level arc first rises a pixel
    float highest = value("y");
    // The path is sampled once a tick, and the smallest y is the highest point because y grows
    // downwards.
    for (int i = 1; i <= 20; ++i) {
        updates(1);
        highest = std::min(highest, value("y"));
        // Half the time has passed, so x is half-way: it advances evenly while y follows the arc.
        if (i == 10) {
            EXPECT_NEAR(value("x"), 50, 1e-3f);
        }
    }
    // The turning point may lie between two ticks, hence a wider tolerance than for the landing
    // point.
    EXPECT_NEAR(highest, 49, 0.2f);  // min(99 - 50, 100 + 0)
    EXPECT_NEAR(value("x"), 100, 1e-3f);
    EXPECT_NEAR(value("y"), 100, 1e-3f);
    EXPECT_FALSE(object.IsChanging());

    // A downward arc to a higher target: the lowest point is 30 below the start.
    run("arc", {{"y", "40"}, {"dx", "-20"}, {"min_dy", "30"}, {"time", "10"}});
    // Downwards means a larger y, so this time the largest value is kept. It starts at 100 and
    // should come near 100 + 30.
    float lowest = value("y");
    for (int i = 0; i < 10; ++i) {
        updates(1);
        lowest = std::max(lowest, value("y"));
    }
    EXPECT_NEAR(lowest, 130, 0.5f);
    // The target can also be given as a distance: dx of -20 from x = 100.
    EXPECT_NEAR(value("x"), 80, 1e-3f);
    EXPECT_NEAR(value("y"), 40, 1e-3f);

    // Without a rise or a time nothing happens.
    run("arc", {{"x", "0"}, {"time", "10"}});
    // The command before this one has a time but no rise, this one a rise but no time.
    run("arc", {{"x", "0"}, {"min_dy", "-5"}});
    EXPECT_FALSE(object.IsChanging());
}

// Two expressions serve three properties. The comma inside max(1, 2) does not split the list, so y
// gets 2 and angle takes the same expression again.
TEST_F(Motion, bindEvaluatesLiveExpressionsWithItsOwnTime)
{
    variables.Set("k", ScriptValue(3));
    run("bind", {{"property", "x,y,angle"}, {"value", "realptr(time_ptr)*k, max(1, 2)"}, {"controller", "b"}});
    variables.Set("k", ScriptValue(100));  // the binder keeps the variables it was made with
    updates(4);
    // The time is 4 after four updates and k is still 3, so x is 12; the later k would give 400.
    EXPECT_NEAR(value("x"), 12, 1e-4f);
    EXPECT_NEAR(value("y"), 2, 1e-4f);
    EXPECT_NEAR(value("angle"), 2, 1e-4f);  // the last expression reused
    // A binding has no end of its own, so it does not count as a change to wait for.
    EXPECT_FALSE(object.IsChanging());
    // The time the expression reads is not left behind among the script's variables.
    EXPECT_FALSE(variables.Contains("time_ptr"));
    run("stop-controller", {{"controller", "b"}});
    updates(2);
    // Two more updates of a running binding would have brought x to 18.
    EXPECT_NEAR(value("x"), 12, 1e-4f);
}

TEST_F(Motion, shearMovesTowardItsTargets)
{
    // The speed applies along the line to the target: for (0.3, 0.4) four ticks of 0.05 cover 0.2
    // of a length of 0.5, which gives (0.12, 0.16). With accel the speed climbs by 0.05 up to its
    // limit of 0.1, and with decay the steps halve and add up to 0.1, so the motion ends far short
    // of 1.
    const struct {
        Attributes attributes;
        int ticks;
        // The offsets are measured from the middle of the 40 x 20 image, at (20, 10). An x_offset
        // of 30 becomes 10 and a y_offset of 0 becomes -10; right is 40 - 20 and top is 0 - 10.
        float shearX, shearY, offsetX, offsetY;
        bool changing;
    } cases[] = {
        {{{"x", "1"}, {"speed", "0.1"}}, 5, 0.5f, 0, 0, 0, true},
        {{{"x", "1"}, {"speed", "0.1"}}, 10, 1, 0, 0, 0, false},
        {{{"x", "1"}}, 10, 0.1f, 0, 0, 0, true},                          // default speed 0.01
        {{{"x", "1"}, {"y", "-2"}, {"speed", "0"}}, 0, 1, -2, 0, 0, false},
        {{{"x", "0.3"}, {"y", "0.4"}, {"speed", "0.05"}}, 4, 0.12f, 0.16f, 0, 0, true},
        {{{"x", "1"}, {"speed", "0.1"}, {"accel", "0.05"}}, 3, 0.25f, 0, 0, 0, true},  // 0.05, 0.1, 0.1
        {{{"x", "1"}, {"speed", "0.1"}, {"decay", "0.5"}}, 40, 0.1f, 0, 0, 0, false},  // 0.05 + 0.025 + ...
        {{{"x_offset", "30"}, {"y_offset", "0"}, {"speed", "0"}}, 0, 0, 0, 10, -10, false},
        {{{"align", "right"}, {"valign", "top"}, {"speed", "0"}}, 0, 0, 0, 20, -10, false},
        {{{"align", "left"}, {"valign", "bottom"}, {"x", "0"}}, 0, 0, 0, -20, 10, false},
    };
    for (const auto& c : cases) {
        PlainImage caseImage(40, 20);
        DynamicWidget sheared(0, 0, &caseImage);
        ScriptCommand command;
        command.name = "shear";
        for (const auto& [key, text] : c.attributes)
            command.attributes[key] = text;
        ASSERT_TRUE(sheared.HandleObjectCommand(CommandAttributes(command, variables)));
        // Cases with no ticks check what the command does at once: speed 0 puts the shear on its
        // target, and a target of 0 is already reached.
        for (int i = 0; i < c.ticks; ++i)
            sheared.UpdateF(1.0);
        std::string text;
        for (const auto& [key, attribute] : c.attributes)
            text += key + "=" + attribute + " ";
        EXPECT_NEAR(sheared.shearX, c.shearX, 2e-3f) << text;
        EXPECT_NEAR(sheared.shearY, c.shearY, 2e-3f) << text;
        EXPECT_FLOAT_EQ(sheared.shearXOffset, c.offsetX) << text;
        EXPECT_FLOAT_EQ(sheared.shearYOffset, c.offsetY) << text;
        EXPECT_EQ(sheared.IsChanging(), c.changing) << text;
    }
}

TEST_F(Motion, oscillationAddsAnOffsetThatCanBeUndone)
{
    // A rate of 100 makes a period of 100 ticks. From y = 7, tick 25 is the crest at 17, tick 50
    // the middle at 7 and tick 75 the trough at -3.
    run("oscillate", {{"property", "y"}, {"amplitude", "10"}, {"rate", "100"}, {"oscillation", "bob"}});
    updates(25);
    EXPECT_NEAR(value("y"), 17, 1e-3f);
    EXPECT_FALSE(object.IsChanging());
    updates(25);
    EXPECT_NEAR(value("y"), 7, 1e-3f);
    updates(25);
    EXPECT_NEAR(value("y"), -3, 1e-3f);
    // Stopping takes the current -10 off again at once, without waiting for an update.
    run("stop-oscillation", {{"oscillation", "bob"}});
    EXPECT_NEAR(value("y"), 7, 1e-3f);
    updates(5);
    EXPECT_NEAR(value("y"), 7, 1e-3f);

    // An angle of 90 turns the whole amplitude onto y, so x keeps its 10.
    run("oscillate", {{"property", "x,y"}, {"angle", "90"}, {"amplitude", "4"}, {"curve", "zigzag"}, {"rate", "8"}});
    run("oscillate", {{"property", "angle"}, {"amplitude", "30"}, {"start", "top"}, {"oscillation", "tilt"}});
    updates(1);
    EXPECT_NEAR(value("x"), 10, 1e-3f);
    EXPECT_NEAR(value("y"), 9, 1e-3f);     // zigzag at 1/8 is 0.5 of 4
    // The start at the top is a phase of 0.25. The command gives no rate, and the expected value
    // counts one update as 1 / 200 of a period.
    const float top = 30 * std::sin(2 * 3.1415926 * (0.25 + 1.0 / 200));
    EXPECT_NEAR(value("angle"), top, 1e-3f);  // starts at the top
    run("stop-oscillation", {{"oscillation", "tilt"}, {"undo", "false"}});
    // This reaches the unnamed oscillation too and takes its offset of 2 off y. The tilt was
    // stopped before it with undo switched off, so its angle stays.
    run("stop-oscillations", {});
    updates(3);
    EXPECT_NEAR(value("y"), 7, 1e-3f);
    EXPECT_NEAR(value("angle"), top, 1e-3f);  // left where it was
}

// The shown value is the underlying one plus the wave's offset. A change has to start from the
// underlying value, or the offset would be counted twice.
TEST_F(Motion, aChangeUnderAnOscillationReadsTheUnderlyingValue)
{
    value("x") = 0;
    run("oscillate", {{"property", "x"}, {"amplitude", "10"}, {"rate", "100"}});
    updates(25);
    EXPECT_NEAR(value("x"), 10, 1e-3f);
    // At this moment x shows 10 but is 0 underneath, so an offset of 5 leads to 5 and not to 15.
    run("change", {{"property", "x"}, {"offset", "5"}, {"time", "10"}});
    EXPECT_NEAR(value("x"), 10, 1e-3f);  // the offset is back at once
    updates(10);
    // The change went from 0 to 5 underneath; the wave is at 0.35 of its period.
    EXPECT_NEAR(value("x"), 5 + 10 * std::sin(2 * 3.1415926 * 0.35), 1e-3f);
}

TEST_F(Motion, clampLimitsWhatIsShownWithoutStoppingTheMotion)
{
    value("x") = 0;
    // The change goes on by 2 a tick under the clamp. After 20 ticks it is at 40, inside the
    // limit; after 50 it has reached 100 while 50 is shown.
    run("change", {{"property", "x"}, {"end", "100"}, {"time", "50"}});
    run("clamp", {{"property", "x"}, {"max", "50"}, {"clamp", "fence"}});
    updates(20);
    EXPECT_NEAR(value("x"), 40, 1e-3f);
    updates(30);
    EXPECT_NEAR(value("x"), 50, 1e-3f);
    run("stop-clamp", {{"clamp", "fence"}});
    // Removing the clamp brings the underlying 100 back at once, with no update between.
    EXPECT_NEAR(value("x"), 100, 1e-3f);

    // The single min serves both properties, while max has a value for each: x goes from 100 to 60
    // and y from 7 to 5.
    run("clamp", {{"property", "x,y"}, {"min", "0"}, {"max", "60, 5"}});
    updates(1);
    EXPECT_NEAR(value("x"), 60, 1e-3f);
    EXPECT_NEAR(value("y"), 5, 1e-3f);
    // A value the script sets meanwhile is not overwritten by the saved one.
    value("x") = 20;
    // The 20 lies within the limits, so it is shown as it is and the 100 from before the clamp
    // does not return.
    updates(1);
    EXPECT_NEAR(value("x"), 20, 1e-3f);
    // Without the undo y keeps the 5 it shows instead of going back to 7.
    run("stop-clamps", {{"undo", "false"}});
    updates(1);
    EXPECT_NEAR(value("y"), 5, 1e-3f);  // kept as shown

    run("clamp", {{"property", "x"}, {"min", "30"}});
    updates(1);
    // The clamp showed 30 for x; undoing is the default, so the 20 returns.
    run("stop-clamps", {});
    EXPECT_NEAR(value("x"), 20, 1e-3f);
}

TEST_F(Motion, stopAllChangesKeepsOscillationsAndClamps)
{
    run("change", {{"property", "x"}, {"end", "110"}});
    run("propel", {{"property", "y"}, {"velocity", "1"}});
    run("oscillate", {{"property", "angle"}, {"amplitude", "10"}, {"rate", "100"}});
    // Stops x half-way through its 50 ticks, so that a change and an endless motion are both under
    // way when they are stopped.
    updates(25);
    object.StopAllChanges();
    EXPECT_FALSE(object.IsChanging());
    // The propel does not show in IsChanging, so the count is what proves it gone. The oscillation
    // is not part of the count.
    EXPECT_EQ(ControllersOf(object).ControllerCount(), 0u);
    const float x = value("x");
    const float y = value("y");
    updates(25);
    EXPECT_EQ(value("x"), x);
    EXPECT_EQ(value("y"), y);
    // After 50 of 100 ticks the wave is half-way through its period, where the sine is 0 again.
    EXPECT_NEAR(value("angle"), 0, 1e-3f);  // the oscillation went on
}

// Script data is outside data: odd attributes leave the object usable and
// every value a number.
TEST(MotionCommands, oddAttributesKeepValuesFinite)
{
    // The cases mix empty lists and texts, missing attributes, unknown properties, negative or
    // zero times and rates, limits in the wrong order and expressions that do not parse.
    const struct {
        const char* name;
        Attributes attributes;
    } cases[] = {
        {"change", {}},
        {"change", {{"property", ",,x,"}, {"end", ""}, {"offset", ""}, {"time", "-5"}}},
        {"change", {{"property", "x"}, {"start", "1,2,3"}, {"end", "4"}, {"align", ""}, {"timer", "1000"}}},
        {"change", {{"property", "x"}, {"end", "5"}, {"curve", "out_in_out_nothing(t"}}},
        {"propel", {{"property", "x,y"}, {"velocity", "1"}, {"curve_speed", "0"}, {"end", "3"}}},
        {"propel", {{"property", "nothing"}, {"end", "3"}}},
        {"circle", {{"angle", "360"}}},
        {"arc", {{"min_dy", "5"}, {"max_dy", "-5"}, {"time", "3"}, {"y", "1e30"}}},
        {"arc", {{"min_dy", "-1"}, {"time", "1"}}},
        {"bind", {{"property", "x"}, {"value", "((("}}},
        {"bind", {{"property", "x"}}},
        {"shear", {{"x", "1"}, {"y", "1"}, {"accel", "-3"}, {"decay", "0"}}},
        {"oscillate", {{"property", "x"}, {"amplitude", "3"}, {"rate", "0"}}},
        {"oscillate", {{"property", "y"}, {"amplitude", ""}, {"curve", "noise"}, {"timer", "-7"}}},
        {"oscillate", {{"property", "x"}, {"amplitude", "1"}, {"curve", "zigzag"}, {"timer", "-1e9"}}},
        {"clamp", {{"property", "x"}, {"min", "5"}, {"max", "1"}}},
        {"stop-controller", {}},
        {"stop-oscillation", {{"oscillation", "none"}}},
        {"stop-clamp", {}},
    };
    VariableTable variables;
    for (const auto& c : cases) {
        // There is no image, so the commands must also cope with an object that has none.
        DynamicWidget object(3, 4, nullptr);
        ScriptCommand command;
        command.name = c.name;
        for (const auto& [key, text] : c.attributes)
            command.attributes[key] = text;
        // True means that the command's name was recognised, whether or not its attributes could
        // start anything.
        EXPECT_TRUE(HandleMotionCommand(object, CommandAttributes(command, variables))) << c.name;
        // Twenty updates take the short motions past their end and leave others under way, so both
        // states are checked.
        for (int i = 0; i < 20; ++i)
            object.UpdateF(1.0);
        for (const char* property : {"x", "y", "shear_x", "shear_y", "opacity"})
            EXPECT_TRUE(std::isfinite(*object.FindProperty(property))) << c.name << " " << property;
        // A motion may still be running here, such as one whose end is not reached, and must stop
        // on request whatever its attributes were.
        object.StopAllChanges();
        EXPECT_FALSE(object.IsChanging()) << c.name;
    }
}

// HandleMotionCommand answers false for a name that is not its own. A near miss such as "changes"
// or "stop" must not be taken for "change" or one of the stop commands.
TEST(MotionCommands, onlyMotionCommandsAreTaken)
{
    DynamicWidget object(0, 0, nullptr);
    VariableTable variables;
    for (const char* name : {"set", "remove", "wait", "changes", "stop"}) {
        ScriptCommand command;
        command.name = name;
        EXPECT_FALSE(HandleMotionCommand(object, CommandAttributes(command, variables))) << name;
    }
}

}  // namespace
}  // namespace tilvora
