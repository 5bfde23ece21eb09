// Motion commands run by a script: the waits of the interpreter end when the
// timed controllers finish, and endless motions never hold them up.
#include "AnimatorTestSupport.h"

#include "script/DynamicWidget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tilvora::test {
namespace {

using Lines = std::vector<std::string>;

struct MotionScript : ::testing::Test, ScriptFixture {
    float Property(const char* object, const char* name)
    {
        auto* found = dynamic_cast<DynamicWidget*>(probe->FindObjectByName(object));
        return found ? *found->FindProperty(name) : -12345.0f;
    }
};

TEST_F(MotionScript, waitsEndWhenTimedControllersFinish)
{
    Library(R"x(<animation name="main"><add id="a" x="0" y="100"/>
        <oscillate id="a" property="angle" amplitude="10"/><propel id="a" property="opacity" velocity="-0.001"/>
        <bind id="a" property="scale_x" value="1 + realptr(time_ptr) / 100"/>
        <change id="a" property="x" end="100" time="50"/><wait/><do action="moved"/>
        <circle id="a" x="0" y="100" angle="90" time="10"/><wait-for id="a"/><do action="circled"/>
        <propel id="a" property="x" velocity="2" end="10" snap="true"/><wait-for id="a"/><do action="propelled"/>
        <shear id="a" x="0.2" speed="0.1"/><wait/><do action="sheared"/>
        <arc id="a" x="50" y="0" min_dy="-20" time="5"/><wait/><do action="landed"/></animation>)x");
    Start("main");
    Ticks(25);
    EXPECT_NEAR(Property("a", "x"), 50, 1e-3f);
    Ticks(60);
    // The script sees its objects as they were before their own update (they
    // are its children): each wait ends at the update after the one in which
    // the controller finished.
    EXPECT_EQ(log.lines, (Lines{"50 do moved", "60 do circled", "66 do propelled", "68 do sheared", "73 do landed",
                                "73 finished"}));
    EXPECT_NEAR(Property("a", "x"), 50, 1e-3f);
    EXPECT_NEAR(Property("a", "y"), 0, 1e-3f);
    EXPECT_NEAR(Property("a", "shear_x"), 0.2f, 1e-5f);
    EXPECT_NEAR(Property("a", "scale_x"), 1.85f, 1e-3f);
    EXPECT_NEAR(Property("a", "opacity"), 1 - 0.085f, 1e-3f);
}

TEST_F(MotionScript, stopCommandsOfAScript)
{
    Library(R"x(<animation name="main"><add id="a" x="0" y="0"/>
        <change id="a" property="x" end="100" time="50" controller="slide"/>
        <oscillate id="a" property="y" amplitude="10" rate="100" oscillation="bob"/>
        <clamp id="a" property="x" max="20" clamp="fence"/>
        <pause time="25"/><stop-clamp id="a" clamp="fence"/><stop-oscillation id="a" oscillation="bob"/>
        <stop-controller id="a" controller="slide"/><wait/><do action="stopped"/></animation>)x");
    Start("main");
    Ticks(24);
    EXPECT_NEAR(Property("a", "x"), 20, 1e-3f);
    EXPECT_NEAR(Property("a", "y"), 10 * std::sin(2 * 3.1415926 * 0.24), 1e-3f);
    Ticks(1);  // the pause ends before the object's 25th update
    EXPECT_EQ(log.lines, (Lines{"24 do stopped", "24 finished"}));
    EXPECT_NEAR(Property("a", "x"), 48, 1e-3f);  // the clamp gone, the change stopped where it was
    EXPECT_NEAR(Property("a", "y"), 0, 1e-3f);
    Ticks(5);
    EXPECT_NEAR(Property("a", "x"), 48, 1e-3f);
}

}  // namespace
}  // namespace tilvora::test
