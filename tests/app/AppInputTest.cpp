// The application's input side: dialogs as modal layers, web links and
// their timer rules, debug keys and their chord, cursors by kind and image.
#include "AppTestSupport.h"

#include "files/ConfigStats.h"
#include "render/GLInterface.h"
#include "render/Image.h"

namespace tilvora::test {
namespace {

class AppInputTest : public AppFixture {
protected:
    void Key(WindowMessage message, int key) { windows_.Queue({message, key, 0, 0}); }
    void Click(int x, int y)
    {
        windows_.Queue({WindowMessage::LButtonDown, 0, x, y});
        windows_.Queue({WindowMessage::LButtonUp, 0, x, y});
        Steps(6);
    }
};

class DialogProbe : public ProbeWidget {
public:
    explicit DialogProbe(bool* deleted) : deleted_(deleted) { Resize(500, 0, 100, 100); }
    ~DialogProbe() override { *deleted_ = true; }

private:
    bool* deleted_;
};

TEST_F(AppInputTest, aModalDialogTakesTheClicksUntilItIsClosed)
{
    MyGameApp& app = RunningApp();
    windows_.mouseInClient = true;
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new DialogProbe(&firstDeleted);
    app.ShowDialog(7, first);
    EXPECT_EQ(app.CountDialogs(), 1);
    EXPECT_EQ(app.FindDialog(7), first);
    EXPECT_EQ(app.GetWidgetManager()->GetModalWidget(), first);

    Click(30, 40);  // on the game screen below the dialog
    EXPECT_EQ(Widgets().lastButtonDown, 99);
    Click(520, 30);
    EXPECT_EQ(first->lastButtonDown, 1);
    EXPECT_EQ(first->mouseX, 20);

    // Showing another dialog under the same id closes the first.
    auto* second = new DialogProbe(&secondDeleted);
    app.ShowDialog(7, second);
    EXPECT_FALSE(firstDeleted);  // deleted at the next clean-up point, not at once
    app.FlushDeletions();
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(app.CountDialogs(), 1);

    EXPECT_TRUE(app.CloseDialog(7));
    EXPECT_FALSE(app.CloseDialog(7));
    EXPECT_EQ(app.FindDialog(7), nullptr);
    EXPECT_EQ(app.GetWidgetManager()->GetModalWidget(), nullptr);
    EXPECT_FALSE(secondDeleted);
    app.FlushDeletions();
    EXPECT_TRUE(secondDeleted);
    Click(30, 40);
    EXPECT_EQ(Widgets().lastButtonDown, 1);
}

TEST_F(AppInputTest, theDialogRegistryFollowsDialogsThatLeaveTheTreeAnotherWay)
{
    MyGameApp& app = RunningApp();
    windows_.mouseInClient = true;
    bool menuDeleted = false, panelDeleted = false, keptDeleted = false;
    auto* menu = new DialogProbe(&menuDeleted);
    auto* panel = new DialogProbe(&panelDeleted);
    auto* kept = new DialogProbe(&keptDeleted);
    app.ShowDialog(3, kept, false);
    app.ShowDialog(4, panel, false);
    app.ShowDialog(5, menu);
    ASSERT_EQ(app.GetWidgetManager()->GetModalWidget(), menu);

    menu->RemoveSelf();  // a menu that closes itself
    EXPECT_EQ(app.FindDialog(5), nullptr);
    EXPECT_EQ(app.GetWidgetManager()->GetModalWidget(), nullptr);
    app.FlushDeletions();
    EXPECT_TRUE(menuDeleted);
    Click(30, 40);  // the modal layer went with it
    EXPECT_EQ(Widgets().lastButtonDown, 1);

    delete panel;  // deleted outright while shown
    EXPECT_TRUE(panelDeleted);
    EXPECT_EQ(app.FindDialog(4), nullptr);
    EXPECT_FALSE(app.CloseDialog(4));

    EXPECT_EQ(app.CountDialogs(), 1);
    EXPECT_EQ(app.FindDialog(3), kept);
    // The shutdown closes what is left, and only that (the sanitizer build
    // sees any use of the freed dialogs).
    app_.reset();
    EXPECT_TRUE(keptDeleted);
}

TEST_F(AppInputTest, aBlockingMessageReleasesTheMouseAndTheHeldKeys)
{
    MyGameApp& app = RunningApp();
    windows_.mouseInClient = true;
    Key(WindowMessage::KeyDown, 'W');
    windows_.Queue({WindowMessage::LButtonDown, 0, 100, 100});
    Steps(4);
    ASSERT_TRUE(windows_.mouseCaptured);
    ASSERT_TRUE(app.GetWidgetManager()->IsKeyDown('W'));

    app.ShowMessage("Something went wrong.", "Notice", false);  // 'W' is let go while the box is open
    ASSERT_EQ(windows_.messageBoxes.size(), 1u);
    EXPECT_FALSE(windows_.mouseCaptured);
    EXPECT_FALSE(app.GetWidgetManager()->IsKeyDown('W'));
    EXPECT_EQ(Widgets().lastKeyUp, 'W');
}

TEST_F(AppInputTest, webLinksReportOpenedOrFailedByTheTimerRules)
{
    MyGameApp& app = RunningApp();
    ASSERT_TRUE(app.OpenUrl("https://example.org/a", false));
    EXPECT_TRUE(app.OpenUrl("https://example.org/a", false));  // already opening: no second start
    EXPECT_EQ(openedUrls_.size(), 1u);

    // Still the active window after 12 quiet seconds: the browser never came.
    Steps(1150, 10);
    EXPECT_EQ(app.pendingUrl, "https://example.org/a");
    Steps(100, 10);
    EXPECT_TRUE(app.pendingUrl.empty());
    EXPECT_FALSE(app.quitting);

    // Input keeps restarting the quiet count.
    ASSERT_TRUE(app.OpenUrl("https://example.org/b", false));
    for (int second = 0; second < 15; ++second) {
        windows_.Queue({WindowMessage::MouseMove, 0, 10 + second, 10});
        Steps(100, 10);
    }
    EXPECT_EQ(app.pendingUrl, "https://example.org/b");
    Steps(520, 10);
    EXPECT_TRUE(app.pendingUrl.empty());

    // Losing the focus to the browser counts as opened; quitAfter quits.
    ASSERT_TRUE(app.OpenUrl("https://example.org/c", true));
    windows_.Queue({WindowMessage::ActivateApp, 0, 0, 0});
    Steps(5);
    EXPECT_TRUE(app.pendingUrl.empty());
    EXPECT_TRUE(app.quitting);
}

TEST_F(AppInputTest, aLinkThatCannotBeOpenedFailsAtOnce)
{
    MyGameApp& app = RunningApp();
    urlOpenerWorks_ = false;
    EXPECT_FALSE(app.OpenUrl("https://example.org/", true));
    EXPECT_TRUE(app.pendingUrl.empty());
    EXPECT_FALSE(app.quitting);
}

TEST_F(AppInputTest, theChordTogglesDebugKeysEvenWhenItsKeysAreReleasedAtOnce)
{
    MyGameApp& app = RunningApp();
    // All of the chord arrives before the loop handles any of it.
    Key(WindowMessage::KeyDown, vk::Control);
    Key(WindowMessage::SysKeyDown, vk::Menu);
    Key(WindowMessage::SysKeyDown, 'D');
    Key(WindowMessage::SysKeyUp, 'D');
    Key(WindowMessage::SysKeyUp, vk::Menu);
    Key(WindowMessage::KeyUp, vk::Control);
    Steps(10);
    ASSERT_TRUE(app.debugKeysEnabled);

    const struct {
        int key;
        bool reachesWidgets;
    } cases[] = {{vk::F10, false}, {vk::F3, true}, {vk::F1, true}, {'A', true}};
    for (const auto& c : cases) {
        Widgets().lastKeyDown = 0;
        Key(WindowMessage::KeyDown, c.key);
        Key(WindowMessage::KeyUp, c.key);
        Steps(4);
        EXPECT_EQ(Widgets().lastKeyDown == c.key, c.reachesWidgets) << c.key;
    }
    EXPECT_EQ(app.singleStep, 2);  // F10 asked for one step, which ran
    EXPECT_TRUE(app.frameRateOverlay);
    EXPECT_TRUE(app.waitForVSync);

    app.debugKeysEnabled = false;
    Widgets().lastKeyDown = 0;
    Key(WindowMessage::KeyDown, vk::F10);
    Steps(4);
    EXPECT_EQ(Widgets().lastKeyDown, vk::F10);  // an ordinary key without the debug keys
}

TEST_F(AppInputTest, cursorsFollowKindsHandWidgetsAndCustomImages)
{
    MyGameApp& app = RunningApp();
    windows_.mouseInClient = true;
    auto* button = new ProbeWidget;
    button->Resize(100, 100, 50, 50);
    button->handCursor = true;
    app.GetWidgetManager()->AddWidget(button);

    windows_.Queue({WindowMessage::MouseMove, 0, 120, 120});
    Steps(4);
    EXPECT_EQ(windows_.cursorKind, CursorKind::Hand);
    windows_.Queue({WindowMessage::MouseMove, 0, 10, 10});
    Steps(4);
    EXPECT_EQ(windows_.cursorKind, CursorKind::Arrow);
    app.SetCursorKind(CursorKind::None);
    EXPECT_FALSE(windows_.cursorVisible);
    app.SetCursorKind(CursorKind::SizeWE);
    EXPECT_EQ(windows_.cursorKind, CursorKind::SizeWE);

    // Custom images: with a configured hot spot the window shows them, and
    // without one the device layer draws them.
    ImageSurface pointer;
    pointer.name = "custom_pointer_test";
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF102030);
    pointer.SetPixels(false, pixels.data(), 16, 16);
    app.SetCursorKind(CursorKind::Arrow);
    app.SetCursorImage(CursorKind::Arrow, &pointer);
    EXPECT_FALSE(windows_.cursorImageShown);  // custom cursors are off
    SetCursorHotSpot("custom_pointer_test", 3, 4);
    app.SetCustomCursors(true);
    EXPECT_TRUE(windows_.cursorImageShown);
    EXPECT_EQ(windows_.cursorHotX, 3);
    EXPECT_EQ(windows_.cursorHotY, 4);

    ImageSurface drawn;
    drawn.name = "custom_drawn_test";
    drawn.SetPixels(false, pixels.data(), 16, 16);
    app.SetCursorImage(CursorKind::Arrow, &drawn);
    EXPECT_TRUE(app.GetDisplay()->IsSoftwareCursor());
    EXPECT_FALSE(windows_.cursorVisible);

    app.SetCursorImage(CursorKind::Arrow, nullptr);
    EXPECT_FALSE(app.GetDisplay()->IsSoftwareCursor());
    EXPECT_TRUE(windows_.cursorVisible);
    ClearCursorHotSpots();
}

TEST_F(AppInputTest, losingTheFocusPausesTheGameAndReleasesHeldKeys)
{
    MyGameApp& app = RunningApp();
    Steps(4);
    ASSERT_TRUE(app.active);
    Key(WindowMessage::KeyDown, 'W');
    Steps(4);
    windows_.Queue({WindowMessage::ActivateApp, 0, 0, 0});
    Steps(4);
    EXPECT_EQ(Widgets().lastKeyUp, 'W');
    EXPECT_EQ(app.pauseCount, 1);
    int updates = Widgets().frameUpdates;
    Steps(50);
    EXPECT_EQ(Widgets().frameUpdates, updates);  // the tree is paused with the game
    windows_.Queue({WindowMessage::ActivateApp, 1, 0, 0});
    Steps(50);
    EXPECT_EQ(app.pauseCount, 0);
    EXPECT_GT(Widgets().frameUpdates, updates);
}

}  // namespace
}  // namespace tilvora::test
