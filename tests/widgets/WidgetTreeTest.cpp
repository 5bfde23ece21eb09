// The widget tree: ordering, attachment, removal during traversal, flags,
// pausing, drawing only when dirty, overlays and coordinates.
#include "WidgetTestSupport.h"

#include "render/Graphics.h"
#include "widgets/RemovalListener.h"

#include <gtest/gtest.h>

namespace tilvora::test {
namespace {

// Tests a real WidgetManager through LogWidgets that write what happens to them into one shared
// log. Add builds a widget and hangs it below the manager or a given parent; a test then runs a
// frame, a draw or a removal and compares the log, the child order or the parent links. Removed
// widgets wait in app.pending until app.Flush deletes them, which lets a test tell removal from
// deletion. The log is cleared before a measured frame so that entries from the setup do not
// count. log and app are declared before manager and so outlive it.
struct Tree : ::testing::Test {
    Log log;
    TestApplication app;
    WidgetManager manager{&app};

    Tree() { manager.Resize(800, 600); }

    LogWidget* Add(const std::string& name, int priority = 0, float x = 0, float y = 0, int w = 100, int h = 100,
                   WidgetContainer* parent = nullptr)
    {
        auto* widget = new LogWidget(log, name, x, y, w, h);
        // Set before AddWidget, so the widget already has its priority when the container picks
        // its place.
        widget->SetPriorityForTest(priority);
        (parent ? parent : &manager)->AddWidget(widget);
        return widget;
    }

    std::vector<std::string> Order(const WidgetContainer& container)
    {
        std::vector<std::string> names;
        // The children come in list order, lowest priority first. The cast below is unchecked, so
        // a container passed here may hold nothing but LogWidgets.
        for (Widget* child : container.GetChildren())
            names.push_back(static_cast<LogWidget*>(child)->Name());
        return names;
    }
};

// Priorities 0, 5, 0 give a, c, b: the lower priority comes first, and c lands behind a because it
// arrived later.
TEST_F(Tree, priorityDecidesOrderAndEqualPrioritiesStackInArrival)
{
    Add("a", 0);
    Add("b", 5);
    Add("c", 0);
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"a", "c", "b"}));

    // Moving within a priority group never breaks the priority order.
    auto* a = static_cast<LogWidget*>(manager.GetChildren().front());
    // The front is the end of the widget's own priority group: a passes c but stays before b,
    // whose priority is 5.
    manager.BringToFront(a);
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"c", "a", "b"}));
    auto* b = static_cast<LogWidget*>(manager.GetChildren().back());
    // b is alone in its group, so there is nothing to pass and the order stays as it was.
    manager.BringToBack(b);
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"c", "a", "b"}));
    // A new priority moves a widget that is already attached; c and a keep their order relative to
    // each other.
    b->SetPriorityForTest(-1);
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(Tree, widgetRemovingItselfWhileBeingAttachedIsGoneWhenAddWidgetReturns)
{
    auto* parent = new LogWidget(log, "parent");
    auto* quitter = new LogWidget(log, "quitter");
    quitter->onAdded = [quitter] { quitter->RemoveSelf(); };
    parent->AddWidget(quitter);  // not yet attached: no callback runs
    EXPECT_TRUE(parent->HasChild(quitter));

    // Attaching the parent also attaches its subtree, so quitter's callback runs here and takes
    // quitter out of the parent while the add is still under way.
    manager.AddWidget(parent);
    EXPECT_FALSE(parent->HasChild(quitter));
    EXPECT_EQ(quitter->GetParent(), nullptr);
    EXPECT_EQ(quitter->GetManager(), nullptr);
    ASSERT_EQ(app.pending.size(), 1u);  // handed over for deletion, not deleted during the add
    EXPECT_EQ(app.pending[0], quitter);
    // After this quitter is a dangling pointer; what is left to check is its entry in the log.
    app.Flush();
    EXPECT_EQ(Filter(log, "quitter deleted").size(), 1u);
}

// b leaves during its own update, which must not make the walk skip c. c then removes d before its
// turn, so d gets no update in this frame.
TEST_F(Tree, removalDuringUpdateSkipsNothingAndVisitsNothingTwice)
{
    LogWidget* a = Add("a");
    LogWidget* b = Add("b");
    LogWidget* c = Add("c");
    LogWidget* d = Add("d");
    b->onUpdate = [b] { b->RemoveSelf(); };                 // the widget being updated
    c->onUpdate = [this, d] { manager.RemoveWidget(d); };   // a later sibling
    (void)a;
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(Filter(log, ""), (Log{"a update", "b update", "c update"}));
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(app.pending.size(), 2u);  // deleted later, never during the walk

    log.clear();
    // c's callback asks for d's removal again although d is no longer a child. The pointer still
    // refers to a live widget, because nothing has flushed app.pending.
    manager.UpdateFrame();
    EXPECT_EQ(Filter(log, ""), (Log{"a update", "c update"}));
}

TEST_F(Tree, updateFlagsPauseSourcesAndTheGamePause)
{
    LogWidget* group = Add("group");
    LogWidget* child = Add("child", 0, 0, 0, 10, 10, group);
    LogWidget* other = Add("other");

    // The flag is taken from group, and child loses its update with it; other is a sibling and
    // goes on.
    group->flagsRemove = WidgetFlag::Update;  // the whole subtree stops updating
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(Filter(log, ""), (Log{"other update"}));

    group->flagsRemove = 0;
    struct Paused : PauseSource {
        bool IsPaused() const override { return true; }
    } paused;
    // The source is set on group and child reports the same one. paused is a local that ends
    // before the fixture's tree does, so the pointer is cleared again further down.
    group->SetPauseSource(&paused);
    EXPECT_EQ(child->GetPauseSource(), &paused);
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(Filter(log, ""), (Log{"other update"}));

    // Without a source of its own a subtree follows the game's pause count.
    group->SetPauseSource(nullptr);
    // A count of 1 stops the whole tree, other included, since no widget has a pause source now.
    app.pauseCount = 1;
    log.clear();
    manager.UpdateFrame();
    EXPECT_TRUE(log.empty());
    (void)other;
}

// Both widgets have tree priority 0, so they draw in order of arrival, high first. The overlays
// follow after both, sorted by overlay priority: 3 before 7.
TEST_F(Tree, drawsOnlyWhenDirtyAndOverlaysLastByPriority)
{
    struct OverlayWidget : LogWidget {
        using LogWidget::LogWidget;
        void Draw(Graphics& g) override
        {
            (void)g;
            sink->push_back(Name() + " draw");
            // Queued from inside Draw and run after the normal drawing. The translation is
            // expected to be the widget's own again by then, 20 for low and 10 for high.
            GetManager()->AddDeferredOverlay(this, overlayPriority);
        }
        void DrawOverlay(Graphics& g, int p) override
        {
            sink->push_back(Name() + " overlay " + std::to_string(p) + " at " +
                            std::to_string(static_cast<int>(g.GetTranslateX())));
        }
        int overlayPriority = 0;
        // Must be set before the first draw, as Draw and DrawOverlay use it without a check.
        std::vector<std::string>* sink = nullptr;
    };
    std::vector<std::string> drawn;
    auto* high = new OverlayWidget(log, "high", 10, 0);
    high->overlayPriority = 7;
    high->sink = &drawn;
    auto* low = new OverlayWidget(log, "low", 20, 0);
    low->overlayPriority = 3;
    low->sink = &drawn;
    manager.AddWidget(high);
    manager.AddWidget(low);

    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(drawn, (std::vector<std::string>{"high draw", "low draw", "low overlay 3 at 20",
                                               "high overlay 7 at 10"}));
    drawn.clear();
    EXPECT_FALSE(manager.DrawScreen());  // nothing changed

    EXPECT_TRUE(drawn.empty());
    // Moving one widget is enough to redraw both: two draws and two overlays make four entries.
    high->Move(30, 0);
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(drawn.size(), 4u);
}

// back lies below the dialog and top was added after it, so the flags given to AddModal act on
// back and its child but not on top.
TEST_F(Tree, layersBelowTheModalWidgetUseTheBelowModalFlags)
{
    struct DrawLog : LogWidget {
        using LogWidget::LogWidget;
        void Draw(Graphics& g) override
        {
            (void)g;
            sink->push_back(Name());
        }
        std::vector<std::string>* sink = nullptr;
    };
    std::vector<std::string> drawn;
    auto add = [&](const std::string& name, WidgetContainer* parent) {
        auto* widget = new DrawLog(log, name);
        // Set before the widget joins the tree, because Draw writes through it unchecked.
        widget->sink = &drawn;
        parent->AddWidget(widget);
        return widget;
    };
    DrawLog* back = add("back", &manager);
    add("backChild", back);
    DrawLog* dialog = add("dialog", &manager);
    add("dialogChild", dialog);
    add("top", &manager);

    // A layer that hides and freezes what lies below it.
    manager.AddModal(dialog, 0, WidgetFlag::Draw | WidgetFlag::Update | WidgetFlag::Mouse);
    EXPECT_TRUE(manager.IsBelowModal(back));
    // The dialog's own children count as part of the modal layer, not as something below it.
    EXPECT_FALSE(manager.IsBelowModal(dialog->GetChildren().front()));
    manager.DrawScreen();
    EXPECT_EQ(drawn, (std::vector<std::string>{"dialog", "dialogChild", "top"}));

    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(Filter(log, ""), (Log{"dialog update", "dialogChild update", "top update"}));

    manager.RemoveModal(dialog);
    dialog->RemoveSelf();
    drawn.clear();
    // Asks for a full redraw, so the list does not depend on what the removal itself marks dirty.
    manager.MarkAllDirty();
    manager.DrawScreen();
    EXPECT_EQ(drawn, (std::vector<std::string>{"back", "backChild", "top"}));
}

// A window point is taken relative to the presentation rectangle and scaled to the draw area. At
// half size 100 becomes 100 * 1024 / 512 = 200. With a bar of 128, 228 becomes 100 and 50 becomes
// -78: points on the bar are not clamped. In the wide case the manager's width is 1120 plus 80 on
// each side, 1280.
TEST_F(Tree, windowToGameFollowsThePresentationRectangle)
{
    const struct {
        Rect present, area;
        int wx, wy, gx, gy, managerWidth;
    } cases[] = {
        {{0, 0, 1024, 768}, {0, 0, 1024, 768}, 100, 200, 100, 200, 1024},
        {{0, 0, 512, 384}, {0, 0, 1024, 768}, 100, 200, 200, 400, 1024},      // half-size window
        {{128, 0, 1024, 768}, {0, 0, 1024, 768}, 228, 10, 100, 10, 1024},     // letter-boxed full screen
        {{128, 0, 1024, 768}, {0, 0, 1024, 768}, 50, 10, -78, 10, 1024},      // on the black bar
        {{0, 0, 1280, 720}, {80, 0, 1120, 720}, 640, 360, 640, 360, 1280},    // wide draw area
    };
    for (const auto& c : cases) {
        manager.SetCoordinateMapping(c.present, c.area);
        int x = c.wx, y = c.wy;
        // Converts both values in place, hence the copies of the constant table's numbers.
        manager.WindowToGame(x, y);
        EXPECT_EQ(x, c.gx) << c.wx;
        EXPECT_EQ(y, c.gy) << c.wy;
        EXPECT_EQ(manager.GetWidth(), c.managerWidth);
    }
}

TEST_F(Tree, hitTestingFromTheTopWithNestedWidgetsAndDisabledOnes)
{
    LogWidget* back = Add("back", 0, 0, 0, 400, 400);
    LogWidget* panel = Add("panel", 1, 100, 100, 200, 200);
    LogWidget* button = Add("button", 0, 50, 50, 20, 20, panel);
    float lx = 0, ly = 0;
    // The button's corner is at 100 + 50 = 150 on both axes, so (160, 165) is (10, 15) inside it.
    EXPECT_EQ(manager.GetWidgetAt(160, 165, &lx, &ly), button);
    EXPECT_EQ(lx, 10);
    EXPECT_EQ(ly, 15);
    EXPECT_EQ(manager.GetWidgetAt(110, 110), panel);
    EXPECT_EQ(manager.GetWidgetAt(10, 10), back);
    // Inside the 800 by 600 manager but past back's edge at 400, so no widget answers.
    EXPECT_EQ(manager.GetWidgetAt(500, 500), nullptr);

    panel->SetDisabled(true);  // hides what lies under it, answers nothing
    EXPECT_EQ(manager.GetWidgetAt(110, 110), nullptr);
    // Disabling the panel does not disable its child: the button still answers at its own place.
    EXPECT_EQ(manager.GetWidgetAt(160, 165), button);
    // Hiding, unlike disabling, takes the whole subtree out of the test, so back answers at both
    // points.
    panel->SetVisible(false);
    EXPECT_EQ(manager.GetWidgetAt(110, 110), back);
    EXPECT_EQ(manager.GetWidgetAt(160, 165), back);
}

// Notes ids in order of arrival, so a repeated notice would show up as a second entry. An id can
// still be compared after its widget has been deleted.
struct RemovalLog : RemovalListener {
    std::vector<int> ids;
    void WidgetRemoved(int id) override { ids.push_back(id); }
};

// Covers three cases in turn: a move inside the tree, a move to a container outside it, and a true
// removal. The last one alone sends a notice and queues a deletion.
TEST_F(Tree, addingAWidgetThatHasAParentMovesItWithoutDeletionOrRemovalNotice)
{
    LogWidget* first = Add("first");
    LogWidget* second = Add("second");
    LogWidget* child = Add("child", 0, 0, 0, 10, 10, first);
    RemovalLog removals;
    child->AddRemovalListener(&removals);
    manager.SetFocus(child);
    log.clear();

    // AddWidget takes the child from its old parent by itself. As the manager stays the same, the
    // focus stays too.
    second->AddWidget(child);
    EXPECT_EQ(child->GetParent(), second);
    EXPECT_FALSE(first->HasChild(child));
    EXPECT_EQ(child->GetManager(), &manager);
    EXPECT_TRUE(app.pending.empty());
    EXPECT_TRUE(removals.ids.empty());
    EXPECT_TRUE(Filter(log, "child added").empty());  // never left the tree
    EXPECT_EQ(manager.GetFocusWidget(), child);

    // Into a container outside the tree: it leaves the manager, still alive and unreported.
    LogWidget loose(log, "loose");
    loose.AddWidget(child);
    EXPECT_EQ(child->GetManager(), nullptr);
    // The focus cannot stay on a widget that has left the manager, even though the widget lives
    // on.
    EXPECT_EQ(manager.GetFocusWidget(), nullptr);
    EXPECT_TRUE(app.pending.empty());
    EXPECT_TRUE(removals.ids.empty());

    // A widget never goes inside its own subtree.
    child->AddWidget(&loose);
    // The refused call leaves loose without a parent, which matters here because loose is a stack
    // object and must not end up owned by a tree.
    EXPECT_EQ(loose.GetParent(), nullptr);
    EXPECT_FALSE(child->HasChild(&loose));

    // Back into the tree, then really removed: one notice, then deferred deletion.
    const int childId = child->GetId();
    // This also takes child out of loose before loose goes out of scope.
    first->AddWidget(child);
    EXPECT_EQ(child->GetManager(), &manager);
    first->RemoveWidget(child);
    EXPECT_EQ(removals.ids, std::vector<int>{childId});
    EXPECT_EQ(app.pending, std::vector<Widget*>{child});
    app.Flush();
    EXPECT_EQ(removals.ids.size(), 1u);  // told once, not again at deletion
}

// Adding the same listener twice still gives one notice, and a listener taken off again hears
// nothing. Destroying a widget that had no parent counts as its removal.
TEST_F(Tree, removalNoticesReachEveryListenerOnceAndSurviveListenersChangingTheList)
{
    RemovalLog a, b;
    auto* loose = new LogWidget(log, "loose");
    const int looseId = loose->GetId();
    loose->AddRemovalListener(&a);
    loose->AddRemovalListener(&a);
    loose->AddRemovalListener(&b);
    loose->RemoveRemovalListener(&b);
    EXPECT_FALSE(loose->HasRemovalListener(&b));
    delete loose;  // destroyed without ever having a parent
    EXPECT_EQ(a.ids, std::vector<int>{looseId});
    EXPECT_TRUE(b.ids.empty());

    // A listener that deletes another listened widget while it is told.
    LogWidget* one = Add("one");
    auto* two = new LogWidget(log, "two");
    struct Deleter : RemovalListener {
        Widget* victim = nullptr;
        std::vector<int> ids;
        void WidgetRemoved(int id) override
        {
            ids.push_back(id);
            // The victim is cleared before the delete, because deleting it calls this method again
            // for the second widget. With the field still set, that inner call would delete the
            // same widget twice.
            Widget* doomed = victim;
            victim = nullptr;
            delete doomed;
        }
    } deleter;
    deleter.victim = two;
    one->AddRemovalListener(&deleter);
    two->AddRemovalListener(&deleter);
    // Both ids are read beforehand, since two is destroyed inside the RemoveWidget call.
    const int oneId = one->GetId();
    const int twoId = two->GetId();
    manager.RemoveWidget(one);
    EXPECT_EQ(deleter.ids, (std::vector<int>{oneId, twoId}));
}

}  // namespace
}  // namespace tilvora::test
