// Mouse pointers with capture, button codes, focus, keys and modal layers.
#include "WidgetTestSupport.h"

#include "widgets/ClickListener.h"

#include <gtest/gtest.h>

namespace tilvora::test {
namespace {

// Sends mouse and key input to a WidgetManager and checks what each widget heard. Move, Press and
// Release fetch the mouse's pointer state and pass it to the manager, which picks the receiving
// widget; the LogWidgets then write to one shared log. Tests read that log through Filter by name
// prefix, and clear it when earlier entries would match too.
struct Input : ::testing::Test {
    // The order of these members matters, since they are destroyed in reverse. The manager holds a
    // pointer to app, and app deletes its pending widgets when it goes, each of which still writes
    // a "deleted" entry to log.
    Log log;
    TestApplication app;
    WidgetManager manager{&app};

    Input() { manager.Resize(800, 600); }

    LogWidget* Add(const std::string& name, float x, float y, int w, int h, WidgetContainer* parent = nullptr)
    {
        auto* widget = new LogWidget(log, name, x, y, w, h);
        (parent ? parent : &manager)->AddWidget(widget);
        return widget;
    }

    // As the application delivers mouse messages: only with a pointer state.
    void Move(int x, int y)
    {
        PointerState* pointer = manager.GetMousePointer(x, y);
        if (!pointer)
            return;
        // A non-zero button mask means a press is still held, so the movement is reported as a
        // drag.
        if (pointer->captureButtons)
            manager.MouseDrag(pointer, x, y);
        else
            manager.MouseMove(pointer, x, y);
    }
    void Press(int code, int x, int y)
    {
        if (PointerState* pointer = manager.GetMousePointer(x, y))
            manager.MouseDown(pointer, code, x, y);
    }
    void Release(int code, int x, int y)
    {
        if (PointerState* pointer = manager.GetMousePointer(x, y))
            manager.MouseUp(pointer, x, y, code);
    }
};

TEST_F(Input, buttonCodesBecomeButtonIndicesAndClickCounts)
{
    LogWidget* target = Add("w", 100, 100, 50, 50);
    // The sign of a code picks the button and its size gives the click count: 2 is a left double
    // click (b0 c2), -1 a single right click (b1 c1). The widget sits at 100,100, so a press at
    // 105,106 arrives as 5,6.
    const struct {
        int pressCode, releaseCode;
        const char* down;
        const char* up;
    } cases[] = {
        {1, 1, "w down 5,6 b0 c1", "w up 5,6 b0 c1"},
        {2, 1, "w down 5,6 b0 c2", "w up 5,6 b0 c1"},
        {-1, -1, "w down 5,6 b1 c1", "w up 5,6 b1 c1"},
        {-2, -1, "w down 5,6 b1 c2", "w up 5,6 b1 c1"},
        {0, 0, "w down 5,6 b2 c1", "w up 5,6 b2 c1"},   // middle: index 2, count 1
    };
    for (const auto& c : cases) {
        log.clear();
        Press(c.pressCode, 105, 106);
        EXPECT_TRUE(target->IsDown());
        Release(c.releaseCode, 105, 106);
        EXPECT_FALSE(target->IsDown());
        EXPECT_EQ(Filter(log, "w down"), (Log{c.down})) << c.pressCode;
        EXPECT_EQ(Filter(log, "w up"), (Log{c.up})) << c.pressCode;
    }
}

TEST_F(Input, pressCapturesDragsAndReleaseEvenOffEveryWidget)
{
    LogWidget* a = Add("a", 0, 0, 100, 100);
    LogWidget* b = Add("b", 200, 0, 100, 100);
    // Drops the entries from adding the widgets: "a added" would match the prefix "a " as well.
    log.clear();
    Move(10, 10);
    EXPECT_EQ(Filter(log, "a "), (Log{"a enter", "a move 10,10"}));
    log.clear();

    Press(1, 10, 10);
    Move(250, 50);   // over b: a keeps the pointer, b hears nothing
    Move(500, 500);  // over nothing at all
    Release(1, 500, 500);
    EXPECT_EQ(Filter(log, "b "), (Log{}));
    // Leaving the widget does not end the capture: a hears "leave" once, yet still gets the later
    // drag and the release.
    EXPECT_EQ(Filter(log, "a "),
              (Log{"a down 10,10 b0 c1", "a drag 250,50", "a leave", "a drag 500,500", "a up 500,500 b0 c1"}));
    PointerState* mouse = manager.FindPointer(0);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->captureWidget, nullptr);
    EXPECT_FALSE(a->IsDown());
    (void)b;
}

TEST_F(Input, rightPressWhileLeftIsCapturedGoesToTheCapturingWidget)
{
    LogWidget* a = Add("a", 0, 0, 100, 100);
    Add("b", 200, 0, 100, 100);
    Press(1, 50, 50);
    Move(250, 50);
    Press(-1, 250, 50);  // over b, but a holds the capture
    EXPECT_EQ(Filter(log, "b down"), (Log{}));
    EXPECT_EQ(Filter(log, "a down").back(), "a down 250,50 b1 c1");
    PointerState* mouse = manager.FindPointer(0);
    // The captured buttons form a mask, and the capture ends only when the last of them is
    // released.
    EXPECT_EQ(mouse->captureButtons, MouseButton::Left | MouseButton::Right);

    Release(1, 250, 50);
    EXPECT_EQ(mouse->captureWidget, a);  // the right button still holds it
    Release(-1, 250, 50);
    EXPECT_EQ(mouse->captureWidget, nullptr);
    EXPECT_EQ(Filter(log, "a up"), (Log{"a up 250,50 b0 c1", "a up 250,50 b1 c1"}));
}

TEST_F(Input, clickListenersAreToldAroundThePress)
{
    struct Listener : ClickListener {
        Log* log;
        void BeforePress(int, int, int code) override { log->push_back("before " + std::to_string(code)); }
        void AfterPress(int, int, int code) override { log->push_back("after " + std::to_string(code)); }
    } listener;
    listener.log = &log;
    Add("w", 0, 0, 100, 100);
    manager.AddClickListener(&listener);
    manager.AddClickListener(&listener);  // once only
    Press(-1, 5, 5);
    // Listeners get the raw code -1, whereas the widget gets it split into b1 c1. A single entry
    // also shows that the second registration had no effect.
    EXPECT_EQ(Filter(log, "before"), (Log{"before -1"}));
    EXPECT_EQ(Filter(log, "after"), (Log{"after -1"}));
    EXPECT_LT(std::find(log.begin(), log.end(), "before -1"), std::find(log.begin(), log.end(), "w down 5,5 b1 c1"));
    EXPECT_GT(std::find(log.begin(), log.end(), "after -1"), std::find(log.begin(), log.end(), "w down 5,5 b1 c1"));
    // The listener is local to this test and the manager outlives it, so it has to be taken off
    // here.
    manager.RemoveClickListener(&listener);
}

TEST_F(Input, removingTheCapturedWidgetReleasesItsButtonsAndLeaves)
{
    LogWidget* a = Add("a", 0, 0, 100, 100);
    Press(1, 10, 10);
    Press(0, 10, 10);
    log.clear();
    a->RemoveSelf();
    // Each held button gets its own release at the last position, left before middle, after the
    // leave. A widget removed in mid-press is thus not left with a button down.
    EXPECT_EQ(Filter(log, "a "), (Log{"a leave", "a up 10,10 b0 c1", "a up 10,10 b2 c1"}));
    EXPECT_EQ(manager.FindPointer(0)->captureWidget, nullptr);
    Release(1, 10, 10);  // nothing left to hear it
}

TEST_F(Input, modalLayerBlocksClicksBelowAndTakesTheFocus)
{
    LogWidget* field = Add("field", 0, 0, 400, 400);
    // Lets the press below give the field the focus, which the modal layer then takes away and
    // later restores.
    field->wantsFocus = true;
    Press(1, 10, 10);
    Release(1, 10, 10);
    EXPECT_EQ(manager.GetFocusWidget(), field);

    LogWidget* dialog = Add("dialog", 500, 0, 200, 200);
    log.clear();
    manager.AddModal(dialog);
    EXPECT_EQ(Filter(log, "field lostfocus"), (Log{"field lostfocus"}));
    EXPECT_EQ(manager.GetFocusWidget(), nullptr);

    Press(1, 10, 10);  // outside the dialog, over the field
    Release(1, 10, 10);
    EXPECT_EQ(Filter(log, "field down"), (Log{}));
    // The field still lies at this point, but the lookup stops at the modal layer instead of
    // reaching below it.
    EXPECT_EQ(manager.GetWidgetAt(10, 10), nullptr);
    Press(1, 510, 10);
    Release(1, 510, 10);
    EXPECT_EQ(Filter(log, "dialog down"), (Log{"dialog down 10,10 b0 c1"}));

    // Widgets added above the modal widget are not below it.
    LogWidget* tip = Add("tip", 0, 0, 50, 50);
    EXPECT_EQ(manager.GetWidgetAt(10, 10), tip);
    // The tip also covers 10,10, so leaving it in place would hide the field from the last check.
    tip->RemoveSelf();

    manager.RemoveModal(dialog);
    EXPECT_EQ(manager.GetFocusWidget(), field);  // the focus from before the layer
    dialog->RemoveSelf();                        // detaching ends the modal state
    EXPECT_EQ(manager.GetModalWidget(), nullptr);
    EXPECT_EQ(manager.GetWidgetAt(10, 10), field);
}

TEST_F(Input, stackedModalLayersRestoreTheLayerBelow)
{
    LogWidget* first = Add("first", 0, 0, 100, 100);
    LogWidget* second = Add("second", 200, 0, 100, 100);
    manager.AddModal(first);
    manager.AddModal(second);
    // The first dialog is now below the second layer, so it is blocked as well until that layer
    // goes.
    EXPECT_EQ(manager.GetWidgetAt(10, 10), nullptr);
    EXPECT_EQ(manager.GetWidgetAt(210, 10), second);
    manager.RemoveModal(second);
    EXPECT_EQ(manager.GetModalWidget(), first);
    EXPECT_EQ(manager.GetWidgetAt(10, 10), first);
}

TEST_F(Input, focusLossReleasesHeldKeysAndTabMovesTheFocus)
{
    LogWidget* one = Add("one", 0, 0, 10, 10);
    LogWidget* two = Add("two", 20, 0, 10, 10);
    one->tabNext = two;
    two->tabPrevious = one;
    manager.SetFocus(one);
    manager.KeyDown(9);  // Tab
    EXPECT_EQ(manager.GetFocusWidget(), two);
    manager.KeyUp(9);
    // Shift is not released afterwards, so it is still held when the application loses focus
    // below.
    manager.KeyDown(16);  // Shift+Tab goes back
    manager.KeyDown(9);
    EXPECT_EQ(manager.GetFocusWidget(), one);
    manager.KeyUp(9);

    manager.KeyDown(65);
    log.clear();
    manager.LostAppFocus();
    // The held keys, 16 and 65, are released in ascending order before the focus goes, while the
    // widget can still hear them. Tab was already released and does not appear.
    EXPECT_EQ(Filter(log, "one"), (Log{"one keyup 16", "one keyup 65", "one lostfocus"}));
    EXPECT_FALSE(manager.IsKeyDown(65));
    log.clear();
    manager.GotAppFocus();
    EXPECT_EQ(Filter(log, "one"), (Log{"one gotfocus"}));
}

TEST_F(Input, exitReleasesCaptureAndTreeChangesRecomputeTheOverWidget)
{
    LogWidget* a = Add("a", 0, 0, 100, 100);
    Move(10, 10);
    // No Move follows the adding or the hiding, so the manager itself has to look again at what
    // lies under the resting pointer.
    LogWidget* cover = Add("cover", 0, 0, 50, 50);  // appears under the resting mouse
    EXPECT_EQ(manager.FindPointer(0)->overWidget, cover);
    cover->SetVisible(false);
    EXPECT_EQ(manager.FindPointer(0)->overWidget, a);

    Press(1, 10, 10);
    log.clear();
    manager.MouseExit();
    // Here the release comes before the leave, the reverse of removing a captured widget.
    EXPECT_EQ(Filter(log, "a "), (Log{"a up 10,10 b0 c1", "a leave"}));
    EXPECT_EQ(manager.FindPointer(0), nullptr);

    // MouseExit dropped the pointer state, so this move creates a new one and puts it over a,
    // which then receives the wheel.
    Move(20, 20);
    manager.MouseWheel(-2);
    EXPECT_EQ(Filter(log, "a wheel"), (Log{"a wheel -2"}));
}

}  // namespace
}  // namespace tilvora::test
