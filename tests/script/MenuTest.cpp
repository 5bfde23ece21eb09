// Script-driven menus: the current menu and pausing when covered with its
// side effects, the typed-key buffer, removal before attachment, pop-up
// intros and outros, the dialog cross-fade with a covered menu, confirm,
// notices (by class and by the notice-menu command), transitions, and
// scripts that remove their own menu in the middle of a step.
#include "AnimatorTestSupport.h"
#include "MenuTestSupport.h"

#include "script/Constants.h"
#include "script/DialogMenu.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "script/Transition.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tilvora::test {
namespace {

using Lines = std::vector<std::string>;

// Drives scripted menus tick by tick and checks their state, which menu is current and the order
// of events. The audio, host and menu helpers write to one shared log, whose lines start with the
// tick, so events from different objects can be compared in sequence. A test usually loads its
// animations with Library, puts menus up with Show and advances with Ticks. Removal takes a menu
// off the screen at once, but deletion waits for a flush, which is why tests can still query a
// menu they have just removed.
class MuteAudio : public LogAudio {
public:
    explicit MuteAudio(EventLog& log) : LogAudio(log), log_(log) {}
    void SetSoundLoopsMuted(bool muted, const std::vector<int>& ids) override
    {
        // Ids follow the word in the order given, so a single loop 3 yields "mute 3".
        std::string text = muted ? "mute" : "unmute";
        for (int id : ids)
            text += " " + std::to_string(id);
        log_.Add(text);
    }

private:
    EventLog& log_;
};

class TextHost : public LogHost {
public:
    std::string LocalizedText(const std::string& key) override
    {
        // A notice named "hint" finds both texts; every other key gives an empty string, which the
        // notice test uses for an unknown name.
        return key == "hint_title" ? "Hints" : key == "hint_text" ? "Use them well" : "";
    }
};

class TestMenuHost : public MenuHost {
public:
    explicit TestMenuHost(EventLog& log) : log_(log) {}
    void OnTypedWord(const std::string& word) override { log_.Add("typed " + word); }

private:
    EventLog& log_;
};

// Logs the actions that reach it; "remove" removes the menu in the middle
// of the script's step.
template <typename Base>
class Probe : public Base {
public:
    // The log comes first and the rest goes to the base unchanged, so one wrapper fits menus with
    // different constructors.
    template <typename... Args>
    Probe(EventLog& log, Args&&... args) : Base(std::forward<Args>(args)...), log_(log)
    {
    }
    void DoAction(const std::string& action, const std::string& parameter, int object) override
    {
        // Logged before the action takes effect, so whatever the action sets off appears after it
        // in the log. An empty parameter adds no trailing space.
        log_.Add("action " + action + (parameter.empty() ? "" : " " + parameter));
        // Handled here and not passed on to the base. The explicit this is needed because Remove
        // belongs to a base that depends on the template parameter.
        if (action == "remove")
            this->Remove();
        else
            Base::DoAction(action, parameter, object);
    }

private:
    EventLog& log_;
};

class LoggingConfirm : public ConfirmMenu {
public:
    LoggingConfirm(EventLog& log, Menu* covered) : ConfirmMenu("T", "X", "Yes", "No", covered), log_(log) {}
    void Confirm() override
    {
        // Logged first, since the base call starts closing the dialog.
        log_.Add("confirmed");
        ConfirmMenu::Confirm();
    }

private:
    EventLog& log_;
};

struct MenuFixture : MenuStage<TextHost, MuteAudio, TestMenuHost> {
    // Fades take ten ticks, plus one more for the dialog to notice the end; the tick counts in the
    // dialog tests rest on this.
    MenuFixture() { SetConstant("dialog_fade_time", ScriptValue(10)); }
    // Gives -1 while the script has not defined n, which keeps "never ran" apart from a count of
    // zero.
    static int Count(const Menu* menu) { return menu->variables.Find("n") ? menu->variables.Find("n")->toInt() : -1; }
};

// One step per update: n counts the updates the menu's script ran.
const char* const kCounter = R"x(<animation name="count"><define n="0"/><start-soundloop name="s3"/>
    <loop><assign name="literal(n)" value="n+1"/><pause time="1"/></loop></animation>)x";

TEST_F(MenuFixture, TheLastShownMenuIsCurrentAndCoveredMenusPauseWithTheirSideEffects)
{
    Library(kCounter);
    auto* below = Show(new InterpreterMenu("count"));
    EXPECT_EQ(menuHost.CurrentMenu(), below);
    EXPECT_TRUE(below->IsTop());
    EXPECT_EQ(manager.GetFocusWidget(), below);
    Ticks(3);
    // Taken just before covering, so that any later step of the covered script would show as a
    // difference.
    const int before = Count(below);
    EXPECT_GE(before, 3);

    auto* cover = Show(new Menu(nullptr, false, false));
    EXPECT_EQ(menuHost.CurrentMenu(), cover);
    EXPECT_FALSE(below->IsTop());
    EXPECT_TRUE(below->IsPaused());
    Ticks(5);
    EXPECT_EQ(Count(below), before) << "a covered menu is not updated";
    EXPECT_NE(below->flagsRemove & WidgetFlag::Mouse, 0) << "a paused menu ignores the mouse";

    cover->Remove();
    EXPECT_EQ(menuHost.CurrentMenu(), below);
    Ticks(2);
    EXPECT_GT(Count(below), before);
    EXPECT_EQ(below->flagsRemove & WidgetFlag::Mouse, 0);
    Lines loops;
    // "unmute" contains "mute", so this one search keeps both kinds of line.
    for (const std::string& line : log.lines)
        if (line.find("mute") != std::string::npos)
            loops.push_back(line);
    // The first number is the tick, the last the sound loop: covered after 3 ticks, uncovered 5
    // ticks later at 8.
    EXPECT_EQ(loops, (Lines{"3 mute 3", "8 unmute 3"}));
}

TEST_F(MenuFixture, AMenuThatDoesNotPauseWhenCoveredRunsOnAndKeepsAMouseFlagItHadBefore)
{
    Library(kCounter);
    auto* below = Show(new InterpreterMenu("count"));
    below->flagsRemove |= WidgetFlag::Mouse;  // set by the screen itself
    // The setter returns the previous setting: true here, the default, and false when it is
    // switched back below.
    EXPECT_TRUE(below->SetPauseWhenCovered(false));
    Show(new Menu(nullptr, false, false));
    const int before = Count(below);
    Ticks(4);
    // Exactly one step per tick although another menu lies on top.
    EXPECT_EQ(Count(below), before + 4);

    // Switching the setting back while the menu is covered pauses it at once, without waiting for
    // the next cover.
    EXPECT_FALSE(below->SetPauseWhenCovered(true));
    EXPECT_TRUE(below->IsPaused());
    // Ends the pause while the cover is still shown. The mouse flag was set before the pause, so
    // it has to survive; clearing it without regard to that would make the menu react to the mouse
    // against its own setting.
    below->SetTop(true);
    EXPECT_NE(below->flagsRemove & WidgetFlag::Mouse, 0) << "the pause leaves a flag it did not add";
}

TEST_F(MenuFixture, TheGlobalPauseAndTheMenusOwnPauseStopEvenTheTopMenu)
{
    Library(kCounter);
    auto* menu = Show(new InterpreterMenu("count"));
    Ticks(1);
    const int before = Count(menu);
    // The application's pause count stops menu updates without touching the menu's own pause,
    // which is tried separately below.
    app.pauseCount = 1;
    Ticks(3);
    EXPECT_EQ(Count(menu), before);
    app.pauseCount = 0;
    menu->SetMenuPaused(true);
    Ticks(3);
    EXPECT_EQ(Count(menu), before);
    menu->SetMenuPaused(false);
    Ticks(1);
    // One step for one tick: the updates missed during the pauses are not made up.
    EXPECT_EQ(Count(menu), before + 1);
}

TEST_F(MenuFixture, EveryTypedCharacterFromTheEighthOnPassesTheLastEight)
{
    auto* menu = Show(new Menu(nullptr, false, false));
    // Ten characters: the first seven report nothing, and the eighth, ninth and tenth each report
    // a window of eight that has moved on by one.
    for (char c : std::string("xxquitgame"))
        manager.KeyChar(c);
    EXPECT_EQ(menu->TypedKeys(), "quitgame");
    EXPECT_EQ(log.lines, (Lines{"0 typed xxquitga", "0 typed xquitgam", "0 typed quitgame"}));
}

TEST_F(MenuFixture, ARemovalRequestedBeforeAttachingIsHonouredOnAttaching)
{
    Library(R"x(<animation name="hello"><do action="started"/></animation>)x");
    auto* menu = new Probe<InterpreterMenu>(log, "hello");
    // There is no parent to be removed from yet, so the request is only remembered.
    menu->Remove();
    EXPECT_TRUE(menu->IsRemoveRequested());
    Show(menu);
    EXPECT_EQ(menu->GetParent(), nullptr);
    EXPECT_FALSE(Shown(menu));
    // The script's first step still ran on attaching, before the menu went.
    EXPECT_EQ(log.lines, Lines{"0 action started"});
}

TEST_F(MenuFixture, AMenuMadeToRemoveItselfGoesWhenItsScriptEnds)
{
    Library(R"x(<animation name="short"><pause time="2"/></animation>)x");
    auto* menu = Show(new InterpreterMenu("short"));
    // Set after the menu is shown, which is early enough because the script is still in its pause
    // of 2.
    menu->removeWhenDone = true;
    Ticks(1);
    EXPECT_TRUE(Shown(menu));
    Ticks(2);
    EXPECT_FALSE(Shown(menu));
    EXPECT_EQ(menuHost.CurrentMenu(), nullptr);
}

// ---- Pop-ups -----------------------------------------------------------------------------

const char* const kPopupScripts = R"x(
    <animation name="popup_intro"><do action="intro"/></animation>
    <animation name="popup_outro"><do action="outro"/><pause time="3"/></animation>)x";

TEST_F(MenuFixture, APopupPlaysItsIntroAndOutroOverItselfAndGoesWhenTheOutroEnds)
{
    Library(kPopupScripts);
    auto* popup = Show(new Probe<PopupMenu>(log, nullptr));
    EXPECT_EQ(popup->GetPriority(), 2);
    // Starts the outro instead of removing the popup. Its first action runs inside this call,
    // hence tick 0 in the log.
    popup->Remove();
    EXPECT_TRUE(Shown(popup)) << "the outro runs first";
    // The outro has to go on even if another menu covers the popup, or the popup would never reach
    // its end.
    EXPECT_FALSE(popup->GetPauseWhenCovered());
    // Two ticks fall inside the outro's pause of 3, four lie beyond it.
    Ticks(2);
    EXPECT_TRUE(Shown(popup));
    Ticks(2);
    EXPECT_FALSE(Shown(popup));
    EXPECT_EQ(log.lines, (Lines{"0 action intro", "0 action outro"}));
}

TEST_F(MenuFixture, APopupRemovedTwiceRunsItsOutroOnceAndGoesAtTheSecondRequest)
{
    Library(kPopupScripts);
    auto* popup = Show(new Probe<PopupMenu>(log, nullptr));
    popup->Remove();
    // The outro is already running, so this request cuts it short rather than starting it again.
    popup->Remove();
    EXPECT_FALSE(Shown(popup));
    // Time enough for a second outro to show up in the log, if there were one.
    Ticks(5);
    app.Flush();
    EXPECT_EQ(log.lines, (Lines{"0 action intro", "0 action outro"}));
}

TEST_F(MenuFixture, APopupWithoutOutroScriptOrAnimationGoesAtOnce)
{
    // No scripts are loaded yet, so there is no outro to wait for.
    auto* plain = Show(new PopupMenu(nullptr));
    plain->Remove();
    EXPECT_FALSE(Shown(plain));
    Library(kPopupScripts);
    auto* still = Show(new Probe<PopupMenu>(log, nullptr));
    // The scripts exist now; this switch alone makes the removal immediate.
    still->animateInOut = false;
    still->Remove();
    EXPECT_FALSE(Shown(still));
}

// ---- Dialogs -----------------------------------------------------------------------------

TEST_F(MenuFixture, ADialogCrossFadesFromTheMenuItCoversAndBackOnClose)
{
    Library(kCounter);
    auto* below = Show(new InterpreterMenu("count"));
    auto* dialog = Show(new DialogMenu(below));
    EXPECT_EQ(dialog->GetFadeState(), DialogMenu::FadingIn);
    EXPECT_NE(below->flagsRemove & WidgetFlag::Draw, 0) << "the covered menu is hidden";
    EXPECT_NE(dialog->flagsRemove & WidgetFlag::Mouse, 0) << "not interactive while fading";
    // The fade ends in the update of tick 10; the next integer tick sees it.
    Ticks(10);
    EXPECT_EQ(dialog->GetFadeState(), DialogMenu::FadingIn);
    Ticks(1);
    EXPECT_EQ(dialog->GetFadeState(), DialogMenu::Shown);
    EXPECT_EQ(dialog->flagsRemove & WidgetFlag::Mouse, 0);

    // The action a script would use; it starts the fade out and does not remove the dialog
    // directly.
    dialog->DoAction("close", "", 0);
    EXPECT_EQ(dialog->GetFadeState(), DialogMenu::FadingOut);
    // Ten ticks complete the fade out, but the dialog stays and the covered menu stays hidden
    // until the eleventh, just as on the way in.
    Ticks(10);
    EXPECT_TRUE(Shown(dialog));
    EXPECT_NE(below->flagsRemove & WidgetFlag::Draw, 0);
    Ticks(1);
    EXPECT_FALSE(Shown(dialog));
    EXPECT_EQ(below->flagsRemove & WidgetFlag::Draw, 0) << "the covered menu's flags come back";
    EXPECT_EQ(menuHost.CurrentMenu(), below);
}

TEST_F(MenuFixture, ADialogClosedWhileFadingInOrLosingItsCoveredMenuEndsCleanly)
{
    auto* below = Show(new Menu(nullptr, false, false));
    auto* dialog = Show(new DialogMenu(below));
    Ticks(4);
    dialog->Close();
    // If this call turned the fade round again, the progress would fall back from 0.6 to 0.4.
    dialog->Close();  // a second close changes nothing
    EXPECT_EQ(dialog->GetFadeState(), DialogMenu::FadingOut);
    // Four of ten ticks faded in, so the fade out starts with 1 - 0.4 = 0.6 already done.
    EXPECT_NEAR(dialog->GetFadeProgress(), 0.6f, 1e-5f) << "fades out from where the fade-in stood";
    // The remaining 0.4 takes four ticks, and one more removes the dialog.
    Ticks(5);
    EXPECT_FALSE(Shown(dialog));

    auto* second = Show(new DialogMenu(below));
    below->Remove();
    app.Flush();  // the covered menu is deleted under the dialog
    // The dialog has to forget the deleted menu, since closing would otherwise restore flags on
    // freed memory.
    EXPECT_EQ(second->GetCoveredMenu(), nullptr);
    Ticks(12);
    // With no covered menu left to fade back to, closing removes the dialog within the call.
    second->Close();
    EXPECT_FALSE(Shown(second));
}

TEST_F(MenuFixture, ADialogWithoutCoveredMenuOrRemovedDirectlyGivesTheMenuBack)
{
    auto* alone = Show(new DialogMenu(nullptr));
    // Nothing to fade from, so the dialog skips the fade states and Close takes effect at once.
    EXPECT_EQ(alone->GetFadeState(), DialogMenu::NoFade);
    alone->Close();
    EXPECT_FALSE(Shown(alone));

    auto* below = Show(new Menu(nullptr, false, false));
    auto* dialog = Show(new DialogMenu(below));
    // Goes past the fade that Close would start, yet still has to make the covered menu visible
    // again.
    dialog->Remove();  // no fade: straight out
    EXPECT_FALSE(Shown(dialog));
    EXPECT_EQ(below->flagsRemove & WidgetFlag::Draw, 0);
}

TEST_F(MenuFixture, ConfirmSetsItsTextsAndItsOkActionConfirms)
{
    // The pause of 12 outlasts the fade in, so the action arrives when the dialog is fully shown.
    Library(R"x(<animation name="confirm_menu"><pause time="12"/><do action="ok"/></animation>)x");
    auto* below = Show(new Menu(nullptr, false, false));
    auto* confirm = Show(new LoggingConfirm(log, below));
    EXPECT_EQ(confirm->variables.Find("title")->toString(), "T");
    EXPECT_EQ(confirm->variables.Find("text")->toString(), "X");
    EXPECT_EQ(confirm->variables.Find("ok_text")->toString(), "Yes");
    EXPECT_EQ(confirm->variables.Find("cancel_text")->toString(), "No");
    Ticks(13);
    EXPECT_EQ(log.lines, Lines{"11 confirmed"});
    // Confirming also closes the dialog, through the same fade out as any other close.
    EXPECT_EQ(confirm->GetFadeState(), DialogMenu::FadingOut);
    Ticks(11);
    EXPECT_FALSE(Shown(confirm));
}

TEST_F(MenuFixture, NoticeTextsComeFromTheLocalisationOfItsName)
{
    auto* notice = Show(new NoticeMenu("hint", nullptr, "menu"));
    EXPECT_EQ(notice->variables.Find("title")->toString(), "Hints");
    EXPECT_EQ(notice->variables.Find("text")->toString(), "Use them well");
    EXPECT_EQ(notice->variables.Find("text_font")->toString(), "menu");
    // An unknown name still gives a notice, with empty texts.
    auto* unknown = Show(new NoticeMenu("nothing", nullptr, "menu"));
    EXPECT_EQ(unknown->variables.Find("title")->toString(), "");
    EXPECT_EQ(unknown->variables.Find("text")->toString(), "");
}

TEST_F(MenuFixture, TheNoticeMenuCommandKeepsItsMenuRunningUntilTheNoticeGoes)
{
    Library(R"x(<animation name="screen"><notice-menu text="'hint'"/><do action="after"/></animation>)x");
    auto* screen = Show(new Probe<InterpreterMenu>(log, "screen"));
    // The command runs in the script's first step, so the notice is up before any tick.
    ASSERT_EQ(menuHost.ShownMenus().size(), 2u);
    auto* notice = dynamic_cast<NoticeMenu*>(menuHost.CurrentMenu());
    ASSERT_NE(notice, nullptr);
    // While the notice is up, the command turns off the screen's pausing when covered; the last
    // check sees the old setting restored.
    EXPECT_FALSE(screen->GetPauseWhenCovered()) << "unpause is the default";
    EXPECT_FALSE(screen->IsPaused());
    Ticks(2);
    // The menu keeps updating, but its script stays at the command until the notice is gone.
    EXPECT_EQ(log.lines, Lines{});
    notice->Close();
    // No tick passes between the close and this line: the notice goes without a fade and the
    // script resumes within the call.
    EXPECT_EQ(log.lines, Lines{"2 action after"});
    EXPECT_TRUE(screen->GetPauseWhenCovered());
}

// ---- Transitions and removal in the middle of a step -----------------------------------------

TEST_F(MenuFixture, ATransitionShowsItsMenuUnderItselfAndGoesWhenItsScriptEnds)
{
    Library(R"x(<animation name="fade"><pause time="3"/></animation>)x");
    auto* next = new Menu(nullptr, false, false);
    auto* transition = Show(new Transition("fade", next, false));
    EXPECT_TRUE(Shown(next));
    // The transition was shown on top, yet the menu it brings in counts as the current one, also
    // while the script runs.
    EXPECT_EQ(menuHost.CurrentMenu(), next);
    EXPECT_EQ(transition->GetPriority(), Transition::kPriority);
    // The name under which the transition's script can reach the incoming menu.
    EXPECT_EQ(transition->FindObjectByName("menu"), next);
    // One tick more than the script's pause of 3; only the transition goes, its menu stays.
    Ticks(4);
    EXPECT_FALSE(Shown(transition));
    EXPECT_TRUE(Shown(next));
    EXPECT_EQ(menuHost.CurrentMenu(), next);

    // Never shown: the transition deletes its menu with itself.
    delete new Transition("fade", new Menu(nullptr, false, false), false);
}

TEST_F(MenuFixture, AScriptThatRemovesItsOwnMenuMidStepFinishesTheStepSafely)
{
    Library(R"x(<animation name="self"><do action="remove"/><do action="after"/><pause time="5"/><do action="late"/></animation>
        <animation name="popup_outro"><do action="remove"/><do action="outro_after"/></animation>)x");
    auto* menu = Show(new Probe<InterpreterMenu>(log, "self"));
    // "after" was logged although the menu had already been removed: the step runs on to the
    // pause. "late" lies behind the pause and never appears.
    EXPECT_FALSE(Shown(menu));
    app.Flush();  // deleted here, after the step
    // Gives a leftover script the time to reach "late", and moves the clock so that the popup's
    // lines start with 6.
    Ticks(6);

    auto* popup = Show(new Probe<PopupMenu>(log, nullptr));
    // The script runs on a popup this time, so its "remove" starts the outro in the middle of the
    // step. The log shows the nesting: the outro runs to its end before "after" of the outer
    // script.
    popup->PlayAnimation("self");
    EXPECT_FALSE(Shown(popup));
    Ticks(2);
    app.Flush();
    // The popup's removal starts its outro, whose script removes the popup
    // again (at once now) and still finishes, and so does the popup's step.
    EXPECT_EQ(log.lines, (Lines{"0 action remove", "0 action after", "6 action remove", "6 action remove",
                                "6 action outro_after", "6 action after"}));
}

TEST_F(MenuFixture, PurgeThenCloseAllClosesTheMenusShownBeforeThePurgeOnly)
{
    auto* first = Show(new Menu(nullptr, false, false));
    auto* second = Show(new Menu(nullptr, false, false));
    // Draws the line for the next CloseAllMenus: the two menus shown so far will be closed, while
    // one shown later is spared although it lies on top of them.
    menuHost.PurgeClosedMenus();
    auto* successor = Show(new Menu(nullptr, false, false));
    menuHost.CloseAllMenus();
    EXPECT_FALSE(Shown(first));
    EXPECT_FALSE(Shown(second));
    EXPECT_TRUE(Shown(successor));
    EXPECT_EQ(menuHost.CurrentMenu(), successor);
    // Calling it again does not extend to the successor, because no new purge has taken place.
    menuHost.CloseAllMenus();  // nothing left to close
    EXPECT_TRUE(Shown(successor));
}

}  // namespace
}  // namespace tilvora::test
