// The play screen's meters: icon layout, charges shown as cels, clicks on
// full icons, mistake slots laid out by the allowance and filled as
// mistakes arrive.
#include "screens/PlayHud.h"

#include "script/AnimatorTestSupport.h"
#include "script/Constants.h"

#include <gtest/gtest.h>

using namespace tilvora;
using namespace tilvora::test;

TEST(PlayHud, HintIconsFollowTheCharges)
{
    ScriptFixture f;
    SetConstant("max_hints", ScriptValue(4));
    GridSettings settings;
    settings.hints = 3;
    settings.hintReward = 2;
    auto* meter = new HintMeter(10, 20, settings, 1);
    f.layer->AddWidget(meter);
    ASSERT_EQ(meter->IconCount(), 4);
    EXPECT_TRUE(meter->Icon(0)->IsFull());
    EXPECT_FALSE(meter->Icon(1)->IsFull());
    // Icons sit 55 px apart from 10 + 27.5, tops at 40 (no image: zero-sized).
    EXPECT_EQ(meter->Icon(1)->GetX(), 10 + 1.5f * 55);
    EXPECT_EQ(meter->Icon(1)->GetY(), 40);
    const FPoint target = meter->TrailTarget(2);
    EXPECT_EQ(target.x, 10 + 10 + 2.5f * 55);
    EXPECT_EQ(target.y, 20 + 40);
    const FPoint top = meter->TrailTarget(-1);
    EXPECT_EQ(top.x, 10 + 120);
    EXPECT_EQ(top.y, 20);

    HintCharges charges;
    charges.Reset(4, 3, 1);
    charges.AddCharge();
    charges.AddCharge();
    charges.AddCharge();
    meter->Show(charges);
    EXPECT_TRUE(meter->Icon(1)->IsFull());
    charges.Spend(0);
    meter->Show(charges);
    EXPECT_FALSE(meter->Icon(0)->IsFull());
    EXPECT_EQ(meter->HintsUsed(), 1);
    ClearConstants();
}

TEST(PlayHud, MistakeSlotsFollowTheAllowance)
{
    struct Case {
        int allowance;
        int slots;
    };
    // rows = floor(sqrt(M)), per row = M / rows: 5 gives 2 rows of 2.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 4}, {6, 6}, {9, 9}};
    for (const Case& c : cases) {
        ScriptFixture f;
        auto* meter = new MistakeMeter(0, 0, 10, c.allowance);
        f.layer->AddWidget(meter);
        EXPECT_EQ(meter->SlotCount(), c.slots) << c.allowance;
    }
    ScriptFixture f;
    auto* meter = new MistakeMeter(100, 200, 20, 4);
    f.layer->AddWidget(meter);
    // 2 rows of 2: columns at 80 and 160, rows 160 / 3 apart from 40.
    const FPoint slot3 = meter->TrailTarget(3);
    EXPECT_FLOAT_EQ(slot3.x, 100 + 160);
    EXPECT_FLOAT_EQ(slot3.y, 200 + 1.5f * (160.0f / 3) + 40);
    const FPoint none = meter->TrailTarget(7);
    EXPECT_FLOAT_EQ(none.x, 100 + 120);
    meter->ShowArrivals(2);
    EXPECT_EQ(meter->Arrivals(), 2);
}
