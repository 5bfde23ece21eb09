// The full-screen overlay: placed over the whole screen from any depth of
// the tree, above its siblings, running its script and leaving when done.
#include "script/OverlayAnimation.h"
#include "AnimatorTestSupport.h"

#include <gtest/gtest.h>

namespace tilvora {
namespace {

TEST(OverlayAnimation, CoversTheScreenFromANestedLayerAndLeavesWhenItsScriptEnds)
{
    test::ScriptFixture fixture;
    fixture.Library(R"x(<animation name="over"><pause time="3"/><do action="done"/></animation>)x");
    auto* nested = new Widget;
    nested->Resize(100, 50, 200, 100);
    fixture.layer->AddWidget(nested);
    auto* overlay = new OverlayAnimation("over");
    auto* sibling = new Widget;
    nested->AddWidget(overlay);
    nested->AddWidget(sibling);  // ordinary priority: stays below the overlay

    EXPECT_FLOAT_EQ(overlay->GetX(), -100);
    EXPECT_FLOAT_EQ(overlay->GetY(), -50);
    EXPECT_EQ(overlay->GetWidth(), 1024);
    EXPECT_EQ(overlay->GetHeight(), 768);
    EXPECT_EQ(overlay->GetPriority(), 0x40000000);
    EXPECT_EQ(overlay->overlayThreshold, 0x40000000);
    EXPECT_TRUE(overlay->mouseVisible);
    EXPECT_EQ(nested->GetChildren().back(), overlay);
    const WidgetRect corner = overlay->LocalToScreen(0, 0);
    EXPECT_FLOAT_EQ(corner.x, 0);
    EXPECT_FLOAT_EQ(corner.y, 0);

    fixture.Ticks(2);
    EXPECT_EQ(overlay->GetParent(), nested);
    fixture.Ticks(2);
    EXPECT_FALSE(nested->HasChild(overlay));  // finished: removed itself

    fixture.layer->RemoveWidget(nested);
    fixture.app.Flush();  // the nested layer, whose deletion queues its child
    fixture.app.Flush();
}

}  // namespace
}  // namespace tilvora
