// Menus in the application: shown as dialogs under their ids and forgotten
// by the registry however they leave, the current menu, closing every menu
// in two steps, blocked input, the typed codes, and what a blocking message
// box leaves behind (no capture, no key down).
#include "AppTestSupport.h"

#include "script/AnimationLibrary.h"
#include "script/DialogMenu.h"
#include "script/Menu.h"

namespace tilvora::test {
namespace {

class AppMenusTest : public AppFixture {
protected:
    void Queue(WindowMessage message, int param, int x = 0, int y = 0) { windows_.Queue({message, param, x, y}); }
};

// Counts its deletion, to catch a second one.
class CountedMenu : public Menu {
public:
    explicit CountedMenu(int* deletions) : Menu(nullptr, false, false), deletions_(deletions) {}
    ~CountedMenu() override { *deletions_ += 1; }

private:
    int* deletions_;
};

TEST_F(AppMenusTest, MenusAreDialogsThatTheRegistryForgetsHoweverTheyLeave)
{
    MyGameApp& app = RunningApp();
    int deletions = 0;
    auto* first = new CountedMenu(&deletions);
    EXPECT_TRUE(app.ShowMenu(first));
    EXPECT_EQ(app.FindDialog(first->GetId()), first);
    EXPECT_EQ(app.CurrentMenu(), first);

    // Removing itself behind the application's back.
    first->RemoveSelf();
    EXPECT_EQ(app.FindDialog(first->GetId()), nullptr);
    EXPECT_EQ(app.CountDialogs(), 0);
    EXPECT_EQ(app.CurrentMenu(), nullptr);
    app.FlushDeletions();
    EXPECT_EQ(deletions, 1);

    // Through the application, twice, and with a script removing it again
    // while it leaves: deleted once.
    auto* second = new CountedMenu(&deletions);
    app.ShowMenu(second);
    second->Remove();
    second->Remove();
    app.CloseDialog(second->GetId());
    EXPECT_EQ(app.CountDialogs(), 0);
    app.FlushDeletions();
    EXPECT_EQ(deletions, 2);

    // One left shown when the application ends: closed by the registry.
    app.ShowMenu(new CountedMenu(&deletions));
    app_.reset();
    EXPECT_EQ(deletions, 3);
}

TEST_F(AppMenusTest, PurgeThenCloseAllLeavesTheMenuShownInBetween)
{
    MyGameApp& app = RunningApp();
    auto* old = new Menu(nullptr, false, false);
    auto* dialog = new DialogMenu(old);
    app.ShowMenu(old);
    app.ShowMenu(dialog);
    app.PurgeClosedMenus();
    auto* next = new Menu(nullptr, false, false);
    app.ShowMenu(next);
    app.CloseAllMenus();
    app.FlushDeletions();
    EXPECT_EQ(app.ShownMenus(), std::vector<Menu*>{next});
    EXPECT_EQ(app.CountDialogs(), 1);
    EXPECT_EQ(app.CurrentMenu(), next);
}

TEST_F(AppMenusTest, BlockedInputKeepsPressesAndKeysFromTheWidgets)
{
    MyGameApp& app = RunningApp();
    windows_.mouseInClient = true;
    app.BlockInput();
    app.BlockInput();
    Queue(WindowMessage::LButtonDown, 0, 10, 10);
    Queue(WindowMessage::KeyDown, 'A');
    Queue(WindowMessage::Char, 'a');
    Steps(6);
    EXPECT_EQ(Widgets().lastButtonDown, 99);
    EXPECT_EQ(Widgets().keyDowns, 0);
    EXPECT_EQ(Widgets().lastChar, 0);
    app.UnblockInput();
    Queue(WindowMessage::KeyDown, 'B');
    Steps(4);
    EXPECT_EQ(Widgets().keyDowns, 0) << "blocked until as many unblocks";
    app.UnblockInput();
    app.UnblockInput();  // one too many does no harm
    Queue(WindowMessage::LButtonDown, 0, 10, 10);
    Queue(WindowMessage::KeyDown, 'C');
    Steps(6);
    EXPECT_EQ(Widgets().lastButtonDown, 1);
    EXPECT_EQ(Widgets().lastKeyDown, 'C');
}

TEST_F(AppMenusTest, AMessageBoxReleasesTheMouseAndForgetsTheKeysHeldBeforeIt)
{
    MyGameApp& app = RunningApp();
    windows_.mouseInClient = true;
    Queue(WindowMessage::LButtonDown, 0, 10, 10);
    Queue(WindowMessage::KeyDown, 'Q');
    Steps(6);
    WidgetManager& manager = *app.GetWidgetManager();
    ASSERT_EQ(Widgets().lastButtonDown, 1);
    ASSERT_TRUE(manager.IsKeyDown('Q'));
    ASSERT_TRUE(windows_.mouseCaptured);

    app.ShowMessage("Something went wrong.", "Notice", false);
    EXPECT_EQ(Widgets().lastButtonUp, 1) << "the held button is released to its widget";
    EXPECT_FALSE(manager.IsKeyDown('Q'));
    EXPECT_FALSE(windows_.mouseCaptured);
    EXPECT_EQ(windows_.messageBoxes.size(), 1u);
}

TEST_F(AppMenusTest, TheTypedQuitCodeQuitsThroughTheFocusedMenu)
{
    MyGameApp& app = RunningApp();
    auto* menu = new Menu(nullptr, false, false);
    app.ShowMenu(menu);
    EXPECT_EQ(app.GetWidgetManager()->GetFocusWidget(), menu);
    for (char c : std::string("quitgam"))
        Queue(WindowMessage::Char, c);
    Steps(12);
    EXPECT_FALSE(app.quitting);
    Queue(WindowMessage::Char, 'e');
    Steps(3);
    EXPECT_TRUE(app.quitting);
}

}  // namespace
}  // namespace tilvora::test
