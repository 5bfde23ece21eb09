// The interpreter: control flow, waits and what ends them, signals, the
// generation check, queueing, child animations, objects, and the limits
// that keep a script from hanging or crashing the game.
#include "AnimatorTestSupport.h"

#include "script/DynamicWidget.h"

#include <gtest/gtest.h>

namespace tilvora::test {
namespace {

using Lines = std::vector<std::string>;

// Fixture for the interpreter tests. A test loads script text with Library, puts a probe running
// one script into the widget tree, moves time on with Ticks and compares the log. A script runs as
// soon as its widget is attached, so its first commands are stamped 0 before any update. The stamp
// goes up only after an update, so what happens in the first update is stamped 0 too.
struct Interpreter : ::testing::Test, ScriptFixture {
    // Returns a copy of the whole log, so a case checks the order and stamps of its events and
    // also that nothing else was logged. It suits scripts that need no input; tests with clicks or
    // buttons drive the fixture step by step.
    Lines Run(const std::string& xml, int ticks, const std::string& script = "main")
    {
        Library(xml);
        Start(script);
        Ticks(ticks);
        return log.lines;
    }
};

// ---- Control flow -------------------------------------------------------------

struct FlowCase {
    // Says in words what the case proves; it is printed when the comparison fails.
    const char* what;
    // One or more animation elements without a root, since Library adds the enclosing element. The
    // script that is started has to be named "main".
    const char* xml;
    // Updates to run after the start. A script that never waits is over before the first one;
    // running it anyway shows that nothing is logged afterwards.
    int ticks;
    // The complete log, compared line for line, including the closing "finished" where the script
    // ends.
    Lines expected;
};

// Joins the script fixture with the case parameter. GoogleTest builds a fresh fixture for each
// case, so variables, log and library do not carry over.
class ControlFlow : public Interpreter, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(ControlFlow, runsTheCommandsInOrder)
{
    const FlowCase& c = GetParam();
    EXPECT_EQ(Run(c.xml, c.ticks), c.expected) << c.what;
}

// How to work out a stamp: a pause of N begun at the start ends in the Nth update, stamped N-1,
// while one begun during the update stamped t ends at t+N. In the first case the pause of 2 ends
// at 1, and the next ones, begun inside updates, at 3 and 5. The wait for an unknown sound with
// fallback 30 ends at 29; the one without a fallback attribute then takes 500 updates, to 529. The
// music name "m" is unknown to LogHost, which knows only "m1", hence id 0 in the log.
const FlowCase flowCases[] = {
    {"a loop with count 3 whose body pauses runs three times, then goes on",
     R"x(<animation name="main"><loop count="3"><do action="body"/><pause time="2"/></loop><do action="after"/></animation>)x",
     10, {"0 do body", "1 do body", "3 do body", "5 do after", "5 finished"}},
    {"a loop with count 0 never runs its body",
     R"x(<animation name="main"><loop count="0"><do action="body"/></loop><do action="after"/></animation>)x",
     1, {"0 do after", "0 finished"}},
    {"a loop without count runs until break",
     R"x(<animation name="main"><define i="0"/><loop><assign name="literal(i)" value="i+1"/><do action="round" parameter="i"/>
        <if cond="i==3"><break/></if></loop><do action="after" parameter="i"/></animation>)x",
     1, {"0 do round 1", "0 do round 2", "0 do round 3", "0 do after 3", "0 finished"}},
    {"continue starts the next round",
     R"x(<animation name="main"><define i="0"/><loop count="4"><assign name="literal(i)" value="i+1"/>
        <if cond="i%2==1"><continue/></if><do action="even" parameter="i"/></loop></animation>)x",
     1, {"0 do even 2", "0 do even 4", "0 finished"}},
    {"break in a called script inside a loop body leaves both",
     R"x(<animation name="leave"><do action="leaving"/><break/><do action="never"/></animation>
        <animation name="main"><loop count="5"><do action="round"/><call animation="leave"/><do action="never"/></loop>
        <do action="after"/></animation>)x",
     1, {"0 do round", "0 do leaving", "0 do after", "0 finished"}},
    {"continue in a called script inside a loop body starts the next round",
     R"x(<animation name="next"><continue/></animation>
        <animation name="main"><loop count="2"><do action="round"/><call animation="next"/><do action="never"/></loop>
        <do action="after"/></animation>)x",
     1, {"0 do round", "0 do round", "0 do after", "0 finished"}},
    {"nested loops count separately",
     R"x(<animation name="main"><loop count="2"><loop count="2"><do action="inner"/></loop><do action="outer"/></loop></animation>)x",
     1, {"0 do inner", "0 do inner", "0 do outer", "0 do inner", "0 do inner", "0 do outer", "0 finished"}},
    {"a false if attribute skips the command but runs its children",
     R"x(<animation name="main"><do action="skipped" if="false"><do action="child"/></do>
        <do action="kept" unless="false"/><do action="gone" unless="1==1"/></animation>)x",
     1, {"0 do child", "0 do kept", "0 finished"}},
    {"if and unless commands guard their children",
     R"x(<animation name="main"><if cond="false"><do action="a"/></if><if cond="true"><do action="b"/></if>
        <if><do action="absent_cond"/></if><unless cond="true"><do action="c"/></unless>
        <unless cond="false"><do action="d"/></unless></animation>)x",
     1, {"0 do b", "0 do d", "0 finished"}},
    {"call stores its other attributes and returns after the call",
     R"x(<animation name="sub"><do action="sub" parameter="n"/></animation>
        <animation name="main"><call animation="sub" n="2+3"><do action="children_not_run"/></call>
        <call animation="nothing-here"/><do action="back"/></animation>)x",
     1, {"0 do sub 5", "0 do back", "0 finished"}},
    {"two load-after commands run in that order after the current script",
     R"x(<animation name="one"><do action="one"/></animation><animation name="two"><do action="two"/></animation>
        <animation name="main"><load-after animation="one"/><load-after animation="two"/><pause time="1"/>
        <do action="main"/></animation>)x",
     3, {"0 do main", "0 do one", "0 do two", "0 finished"}},
    {"pause 0 goes on at once, pause 100 waits 100 updates",
     R"x(<animation name="main"><pause time="0"/><do action="a"/><pause time="100"/><do action="b"/></animation>)x",
     101, {"0 do a", "99 do b", "99 finished"}},
    {"stop ends the script and finishes it",
     R"x(<animation name="main"><do action="a"/><stop/><do action="never"/></animation>)x",
     2, {"0 do a", "0 finished"}},
    {"signal complete tells the signal and the completion; stop keeps the script at the signal",
     R"x(<animation name="main"><signal message="hello"/><signal message="complete" stop="true"/><do action="never"/></animation>)x",
     3, {"0 signal hello", "0 signal complete", "0 complete"}},
    {"persist tells the listener and never resumes",
     R"x(<animation name="main"><persist/><do action="never"/></animation>)x",
     5, {"0 persist"}},
    {"define in byte order of names; assign, undefine",
     R"x(<animation name="main"><define b="a+1" a="1"/><assign name="literal(c)" value="b*10"/><undefine name="a"/>
        <do action="values" parameter="a+literal(:)+b+literal(:)+c"/></animation>)x",
     1, {"0 do values a:2:20", "0 finished"}},
    {"an unknown command and an unknown object do nothing",
     R"x(<animation name="main"><no-such-command x="1"/><show id="nobody"/><do action="on"/></animation>)x",
     1, {"0 do on", "0 finished"}},
    {"sound plays by catalogue id; play-music loops unless told",
     R"x(<animation name="main"><sound name="s3"/><play-music name="m"/><play-music name="m" loop="false"/></animation>)x",
     1, {"0 sound 3", "0 music 0 loop", "0 music 0", "0 finished"}},
    {"wait-for a sound the catalogue does not know waits the fallback",
     R"x(<animation name="main"><wait-for sound="nothing" fallback="30"/><do action="a"/><wait-for sound="nothing"/>
        <do action="b"/><wait-for sound="nothing" fallback="0"/><do action="c"/></animation>)x",
     600, {"29 do a", "529 do b", "529 do c", "529 finished"}},
};

// Each table entry becomes a test numbered by its position, so a case inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ControlFlow, ::testing::ValuesIn(flowCases));

// ---- Waits ----------------------------------------------------------------------

TEST_F(Interpreter, clickWaitsForAClickOrItsTimeOut)
{
    // Both click commands store in a variable how the wait ended: true for a click, false for the
    // time-out. The do commands log that variable.
    Library(R"x(<animation name="main"><click time="300" clicked="c"/><do action="after" parameter="c"/>
               <click clicked="d"/><do action="clicked" parameter="d"/></animation>)x");
    Start("main");
    // One update short of the time-out: 299 updates carry the stamps 0 to 298, and the 300th,
    // stamped 299, ends the wait.
    Ticks(299);
    EXPECT_EQ(log.lines, Lines{});
    Ticks(1);
    EXPECT_EQ(log.lines, Lines{"299 do after false"});
    Ticks(1000);  // no time-out: only a click ends it
    EXPECT_TRUE(probe->IsCapturingClicks());
    Click();
    // The click is handled between updates, so its events carry the number of completed updates:
    // 300 + 1000 = 1300.
    EXPECT_EQ(log.lines, (Lines{"299 do after false", "1300 do clicked true", "1300 finished"}));
    // Capture has to end with the script, or the widget would go on taking clicks that no wait
    // needs.
    EXPECT_FALSE(probe->IsCapturingClicks());

    // The first wait ended by a click before its time-out.
    log.lines.clear();
    probe->PlayAnimation("main");
    Ticks(5);
    Click();
    // Only one line, because the click that ended the first wait is not counted again for the
    // second click command, which is now waiting.
    EXPECT_EQ(log.lines, Lines{"1305 do after true"});
}

TEST_F(Interpreter, soundAndVoiceWaitsEndWhenTheyStopOrByAnAllowedClick)
{
    // The sound wait has no click attribute and the voice wait allows clicks, so the same Click
    // has a different effect on each.
    Library(R"x(<animation name="main"><wait-for sound="s2" clicked="c"/><do action="sound_over" parameter="c"/>
               <wait-for voice="v1" click="true" clicked="c"/><do action="voice_over" parameter="c"/></animation>)x");
    // Sound s2 is id 2 and voice v1 is id 1, kept as 100 + 1. Both are set before the start so
    // that each wait finds its sound or voice still playing.
    audio.playing = {2, 101};
    Start("main");
    Ticks(10);
    Click();  // not allowed for the sound
    EXPECT_EQ(log.lines, Lines{});
    // Changing the set notifies nobody; the wait finds out in the next update, which is stamped
    // 10.
    audio.playing.erase(2);
    Ticks(1);
    EXPECT_EQ(log.lines, Lines{"10 do sound_over false"});
    Ticks(3);
    Click();  // allowed for the voice; it does not stop the voice
    EXPECT_EQ(log.lines, (Lines{"10 do sound_over false", "14 do voice_over true", "14 finished"}));
    EXPECT_TRUE(audio.playing.count(101));
}

TEST_F(Interpreter, pressAndDepressWaitForTheNamedButtonOrTheirTime)
{
    // The press wait has no time and can end only through the button; the depress wait has 50
    // updates.
    Library(R"x(<animation name="main"><add id="ok"/><add id="other"/><press id="ok"/><do action="pressed"/>
               <depress id="ok" time="50"/><do action="released_or_timed_out"/></animation>)x");
    Start("main");
    // Objects made by add are DynamicWidgets, but the lookup returns a plain Widget pointer, so
    // the cast is needed to reach buttonListener.
    auto* ok = static_cast<DynamicWidget*>(probe->FindObjectByName("ok"));
    auto* other = static_cast<DynamicWidget*>(probe->FindObjectByName("other"));
    ASSERT_TRUE(ok && other);
    // The test calls this listener itself in place of real pointer input, so it has to be set
    // before the calls below.
    ASSERT_TRUE(ok->buttonListener);
    Ticks(100);  // press has no time-out
    // A press of the wrong button must not end the wait, though it arrives through the same kind
    // of listener.
    other->buttonListener->ButtonPressed(other->GetId());
    EXPECT_EQ(log.lines, Lines{});
    ok->buttonListener->ButtonPressed(ok->GetId());
    EXPECT_EQ(log.lines, Lines{"100 do pressed"});
    EXPECT_EQ(probe->lastButton, ok->GetId());
    // No release is sent, so this takes the time-out: the wait began after 100 updates and ends in
    // the 50th one after that, stamped 149.
    Ticks(50);
    EXPECT_EQ(log.lines, (Lines{"100 do pressed", "149 do released_or_timed_out", "149 finished"}));
}

TEST_F(Interpreter, waitForAnObjectAndWaitEndWhenNothingNamedIsChanging)
{
    // Object a flashes for 2 cycles and b for 100, so a wait for a alone and a wait for everything
    // end at clearly different times.
    Library(R"x(<animation name="main"><add id="a"/><add id="b"/><flash id="a" interval="2" cycles="2"/>
               <flash id="b" interval="2" cycles="100"/><wait-for id="a"/><do action="a_over"/>
               <wait/><do action="none_changing"/></animation>)x");
    Start("main");
    auto* a = static_cast<DynamicWidget*>(probe->FindObjectByName("a"));
    auto* b = static_cast<DynamicWidget*>(probe->FindObjectByName("b"));
    ASSERT_TRUE(a && b);
    int ticks = 0;
    // Counts the updates the wait lasts instead of fixing the length of a flash. The limit of 500
    // keeps the test from hanging if the wait does not end.
    while (log.lines.empty() && ticks < 500) {
        // Checked before each update: as long as nothing is logged, a must still be changing, so
        // the wait may not last even one update longer than the flash.
        ASSERT_TRUE(a->IsChanging()) << "the wait outlived the change";
        Ticks(1);
        ++ticks;
    }
    // More than one update shows that the wait really held and did not fall through at the first
    // check.
    EXPECT_GT(ticks, 1);
    // The stamp is one less than the count because the tick goes up after the update that logged
    // the event.
    EXPECT_EQ(log.lines, Lines{std::to_string(ticks - 1) + " do a_over"});
    EXPECT_FALSE(a->IsChanging());
    Ticks(50);  // b flashes much longer
    EXPECT_EQ(log.lines.size(), 1u);
    // Removing b leaves nothing that changes, so the wait without an id can end long before the
    // 100 cycles are over.
    b->RemoveSelf();
    Ticks(1);
    // The tick stands at ticks + 50 after the update above, and the following update still logs
    // with that value.
    EXPECT_EQ(log.lines.back(), std::to_string(ticks + 50) + " finished");
}

TEST_F(Interpreter, waitStatesForObjectsResumeOnRemoval)
{
    Library(R"x(<animation name="main"><add id="a"/><do action="made"/><wait-for id="a"/><do action="a_over"/>
               <wait/><do action="none_changing"/></animation>)x");
    probe = new ProbeWidget(log, "main");
    // The object starts changing before the step reaches the wait: made
    // while detached, the script runs when attached.
    layer->AddWidget(probe);
    // Object a exists but is not changing, so both waits fall through in the step that reaches
    // them and the script finishes during AddWidget.
    EXPECT_EQ(log.lines, (Lines{"0 do made", "0 do a_over", "0 do none_changing", "0 finished"}));

    log.lines.clear();
    Library(R"x(<animation name="second"><wait-for id="a"/><do action="a_over"/><wait/><do action="none_changing"/></animation>)x");
    // Added by the test instead of the script, so that the flash can be started before the waiting
    // script plays.
    auto* a = new DynamicWidget(0, 0, nullptr, 1.0f);
    probe->AddObject(a, "a");
    a->StartFlash(3, 1000);  // changing until removed
    probe->PlayAnimation("second");
    Ticks(20);
    EXPECT_EQ(log.lines, Lines{});
    a->RemoveSelf();
    // No update runs between the removal and this check: RemoveSelf itself resumes the script, and
    // with nothing left to change the second wait passes in the same step.
    EXPECT_EQ(log.lines, (Lines{"20 do a_over", "20 do none_changing", "20 finished"}));
    EXPECT_EQ(probe->FindObjectByName("a"), nullptr);
}

TEST_F(Interpreter, childAnimationsAndTheirWaits)
{
    // The wait by id looks only at the long child; the wait without an id needs every running
    // child to be done. The first short one is over well before the long one ends at 29.
    Library(R"x(<animation name="short"><pause time="10"/></animation><animation name="long"><pause time="30"/></animation>
               <animation name="main"><play animation="short"/><play animation="long" id="l" depth="3"/>
               <wait-for-animation id="l"/><do action="long_done"/><play animation="short"/><play animation="short"/>
               <wait-for-animations/><do action="all_done"/><play animation="no-such-script"/>
               <wait-for-animations/><do action="nothing_to_wait_for"/></animation>)x");
    Start("main");
    EXPECT_EQ(probe->RunningChildAnimations(), 2);
    Ticks(40);
    // The short ones were added behind the long one as it left the tree,
    // so their first update is the next one.
    EXPECT_EQ(log.lines, (Lines{"29 do long_done"}));
    Ticks(1);
    EXPECT_EQ(log.lines, (Lines{"29 do long_done", "40 do all_done"}));
    // Playing an unknown script leaves no child to wait for, yet the wait after it still lasts
    // until the next update: 41, not 40.
    Ticks(1);
    EXPECT_EQ(log.lines, (Lines{"29 do long_done", "40 do all_done", "41 do nothing_to_wait_for", "41 finished"}));
    EXPECT_EQ(probe->RunningChildAnimations(), 0);
    app.Flush();
    EXPECT_EQ(probe->CountChildren(), 0);  // every child removed itself when done
}

// Stands in for the game side of a notice menu: it shows a bare widget as the notice and records
// how the pause switch is used.
class NoticeProbe : public ProbeWidget {
public:
    NoticeProbe(EventLog& log, const std::string& script) : ProbeWidget(log, script), log_(log) {}
    Widget* ShowNoticeMenu(const std::string& name) override
    {
        log_.Add("notice " + name);
        notice = new Widget();
        // The notice becomes a sibling of the probe, not its child, so it is not counted among the
        // script's own objects.
        GetParent()->AddWidget(notice);
        // The script waits for the removal of the widget returned here.
        return notice;
    }
    bool SetMenuPauseWhenCovered(bool on) override
    {
        log_.Add(std::string("pause-when-covered ") + (on ? "on" : "off"));
        // The old value has to be read before it is overwritten; the script needs it to put the
        // switch back once the notice is gone.
        const bool previous = pauseWhenCovered;
        pauseWhenCovered = on;
        return previous;
    }
    // The latest notice. Each new one overwrites the pointer, which the tests use to remove the
    // notice.
    Widget* notice = nullptr;
    // Starts on, so that restoring it after the first notice shows up in the log as "on".
    bool pauseWhenCovered = true;

private:
    // A second reference to the same log, needed because the one in ProbeWidget is private.
    EventLog& log_;
};

TEST_F(Interpreter, aNoticeMenuWaitsUntilItIsRemovedAndRestoresThePauseSwitch)
{
    // Three variants: the first turns the switch off and restores it, the second leaves it alone
    // through unpause, and the third does not wait for its notice.
    Library(R"x(<animation name="main"><notice-menu text="first_tip"/><do action="after_first"/>
               <notice-menu text="second_tip" unpause="false"/><do action="after_second"/>
               <notice-menu text="third_tip" continue="true"/><do action="never"/></animation>)x");
    auto* notices = new NoticeProbe(log, "main");
    probe = notices;
    layer->AddWidget(notices);
    EXPECT_EQ(log.lines, (Lines{"0 notice first_tip", "0 pause-when-covered off"}));
    Ticks(10);
    // Resumes the script inside the call. The switch is restored before the next command runs, and
    // on return the second notice is already up.
    notices->notice->RemoveSelf();
    EXPECT_EQ(log.lines, (Lines{"0 notice first_tip", "0 pause-when-covered off", "10 pause-when-covered on",
                                "10 do after_first", "10 notice second_tip"}));
    log.lines.clear();
    // Kept in a local because removing it resumes the script, which sets notice to the third
    // widget.
    Widget* second = notices->notice;
    second->RemoveSelf();
    EXPECT_EQ(log.lines, (Lines{"10 do after_second", "10 notice third_tip"}));
    // continue: the step ends at the notice, neither waiting nor finished; the
    // next notice replaces the shown one.
    Widget* third = notices->notice;
    // There is no wait to end, so removing the third notice below must not wake the script, even
    // after five more updates.
    EXPECT_EQ(notices->waitState, Animator::Running);
    EXPECT_FALSE(notices->IsDone());
    third->RemoveSelf();
    Ticks(5);
    EXPECT_EQ(log.lines, (Lines{"10 do after_second", "10 notice third_tip"}));
}

TEST_F(Interpreter, buttonBindingsLaunchCallOrActOnPressOrRelease)
{
    // The main script persists and so leaves the widget free for button scripts. All of them
    // finish at once except "waiting", whose pause shows whether a call returns to it.
    Library(R"x(<animation name="main"><add id="ok"/><add id="help"/><add id="quit"/><persist/></animation>
               <animation name="hover"><do action="hover" parameter="button_id"/></animation>
               <animation name="leave"><do action="leave" parameter="button_id"/></animation>
               <animation name="launched"><do action="launched"/></animation>
               <animation name="called"><do action="called" parameter="button_id"/></animation>
               <animation name="waiting"><pause time="5"/><do action="resumed"/></animation>)x");
    Start("main");
    auto button = [&](const char* name) { return static_cast<DynamicWidget*>(probe->FindObjectByName(name)); };
    DynamicWidget* ok = button("ok");
    DynamicWidget* help = button("help");
    DynamicWidget* quit = button("quit");
    // In order: the button, the scripts for entering and leaving, the script or action for
    // activation, its kind (1 launches, 2 calls, 3 sends an action), the action's parameter and
    // number, and whether it activates on release.
    probe->buttons[ok->GetId()] = ButtonBinding{ok, "hover", "leave", "launched", 1, "", 0, false};
    probe->buttons[help->GetId()] = ButtonBinding{help, "", "", "called", 2, "", 0, true};
    probe->buttons[quit->GetId()] = ButtonBinding{quit, "", "", "quit_game", 3, "now", 7, false};
    log.lines.clear();

    ok->buttonListener->ButtonEntered(ok->GetId());   // ends the persist: the hover script runs
    ok->buttonListener->ButtonLeft(ok->GetId());
    ok->buttonListener->ButtonPressed(ok->GetId());   // launch replaces the script
    // Entering, leaving and launching each run a script to its end, hence three "finished" lines.
    // The variable button_id holds the object's name, here "ok".
    EXPECT_EQ(log.lines, (Lines{"0 do hover ok", "0 finished", "0 do leave ok", "0 finished", "0 do launched",
                                "0 finished"}));
    log.lines.clear();
    quit->buttonListener->ButtonPressed(quit->GetId());
    help->buttonListener->ButtonPressed(help->GetId());   // activates on release only
    EXPECT_EQ(log.lines, (Lines{"0 do quit_game now 7"}));
    probe->PlayAnimation("waiting");
    // The call goes on top of the paused script and costs it no time: the pause of 5 still ends in
    // the fifth update, stamped 4.
    help->buttonListener->ButtonDepressed(help->GetId());  // the called script returns to the pause
    Ticks(6);
    EXPECT_EQ(log.lines, (Lines{"0 do quit_game now 7", "0 do called help", "4 do resumed", "4 finished"}));
    EXPECT_EQ(probe->lastButton, help->GetId());
}

TEST_F(Interpreter, clickCaptureFollowsTheWidgetInAndOutOfTheTree)
{
    Library(R"x(<animation name="main"><click clicked="c"/><do action="clicked" parameter="c"/></animation>)x");
    Start("main");
    EXPECT_TRUE(probe->IsCapturingClicks());
    // Takes the widget out without deleting it, as the test attaches it again. The parent is told
    // of completion at this point.
    probe->RemoveSelfKeep();  // out of the tree: a click is not the script's
    Click();
    EXPECT_EQ(log.lines, Lines{"0 complete"});
    layer->AddWidget(probe);  // back: captures again
    Click();
    // A single click entry: the one made while the widget was out of the tree was neither
    // delivered nor kept for later.
    EXPECT_EQ(log.lines, (Lines{"0 complete", "0 do clicked true", "0 finished"}));
}

TEST_F(Interpreter, musicWaitEndsWhenTheMusicStops)
{
    Library(R"x(<animation name="main"><wait-for music="m1" clicked="c"/><do action="over" parameter="c"/>
               <wait-for music="unknown" fallback="0"/><do action="no_wait"/></animation>)x");
    // Music m1 is id 1, kept as 200 + 1. The other name is unknown, so its wait lasts the fallback
    // of 0 and passes in the same step.
    audio.playing = {201};
    Start("main");
    Ticks(3);
    EXPECT_EQ(log.lines, Lines{});
    audio.playing.clear();
    Ticks(1);
    EXPECT_EQ(log.lines, (Lines{"3 do over false", "3 do no_wait", "3 finished"}));
}

// ---- Restarting, queueing, generation ---------------------------------------------

TEST_F(Interpreter, aCommandThatRestartsTheScriptEndsTheOldStep)
{
    Library(R"x(<animation name="main"><do action="restart"/><do action="old_step_goes_on"/></animation>
               <animation name="other"><do action="other"/><pause time="5"/><do action="other_end"/></animation>)x");
    bool restarted = false;
    probe = new ProbeWidget(log, "main");
    // Set before the widget is attached, because the script already runs inside AddWidget; Start
    // would be too late for that.
    probe->onAction = [&](const std::string& action) {
        if (action == "restart" && !restarted) {
            restarted = true;
            // Called from within a command of the running step. The new script runs up to its
            // pause, then control returns to the old step, which has to notice that it was
            // replaced and stop.
            probe->PlayAnimation("other");
        }
    };
    layer->AddWidget(probe);
    Ticks(6);
    EXPECT_EQ(log.lines, (Lines{"0 do restart", "0 do other", "4 do other_end", "4 finished"}));
    // Two scripts were started, main and other, and the generation moved on with each; this is how
    // a step can tell that it is out of date.
    EXPECT_EQ(probe->generation, 2u);
}

TEST_F(Interpreter, playOrQueueEndsAPersistAndQueuesBehindARunningScript)
{
    Library(R"x(<animation name="main"><do action="main"/><persist/></animation>
               <animation name="next"><do action="next"/><pause time="3"/></animation>
               <animation name="last"><do action="last"/></animation>)x");
    Start("main");
    // A persisting script counts as finished, which is why PlayOrQueue may replace it at once
    // instead of queueing.
    EXPECT_TRUE(probe->IsFinished());
    probe->PlayOrQueue("next");  // ends the persist and runs at once
    probe->PlayOrQueue("last");  // waits behind next
    Ticks(4);
    // The pause of 3 ends in the update stamped 2, and the queued script runs in that same update.
    // "finished" comes once, after the queue is empty.
    EXPECT_EQ(log.lines, (Lines{"0 do main", "0 persist", "0 do next", "2 do last", "2 finished"}));
    EXPECT_EQ(probe->Current()->name, "main");  // queued scripts do not become current
    // Only the script that was played counts as current, so the queued name is refused and nothing
    // restarts.
    EXPECT_FALSE(probe->RestartIfCurrent("next"));
    EXPECT_TRUE(probe->RestartIfCurrent("main"));
    EXPECT_EQ(log.lines.back(), "4 persist");
}

TEST_F(Interpreter, aDetachedWidgetStartsItsScriptWhenAttachedAndStopsLoopsWhenDetached)
{
    Library(R"x(<animation name="main"><start-soundloop name="s4"/><start-soundloop name="s4"/>
               <stop-soundloop name="s5"/><do action="started"/><persist/></animation>)x");
    probe = new ProbeWidget(log, "main");
    EXPECT_EQ(log.lines, Lines{});
    layer->AddWidget(probe);
    EXPECT_EQ(log.lines, (Lines{"0 do started", "0 persist"}));
    // LogAudio counts starts minus stops, so two starts of the same loop give 2.
    EXPECT_EQ(audio.loops[4], 2);
    // Uses count because indexing the map would create the entry it is looking for.
    EXPECT_EQ(audio.loops.count(5), 0u);  // a loop this script never started is left alone
    // Moving between parents is neither a detach nor a new start.
    auto* other = new Widget();
    // The new parent has to be in the tree before the probe moves, or the move would take the
    // probe out of it.
    manager.AddWidget(other);
    other->AddWidget(probe);
    EXPECT_EQ(log.lines, (Lines{"0 do started", "0 persist"}));
    EXPECT_EQ(audio.loops[4], 2);
    probe->RemoveSelf();
    // Both starts are paid back when the widget leaves the tree: the count falls from 2 to 0.
    EXPECT_EQ(audio.loops[4], 0);
}

// ---- Objects ----------------------------------------------------------------------------

TEST_F(Interpreter, objectsMadeByTheScriptAreRemovedByClearAndWithTheWidget)
{
    // The layer commands decide the parent: inner goes into a while that layer is set, and after
    // pop-layer b goes to the probe again.
    Library(R"x(<animation name="main"><add id="a" x="5" y="6" depth="2"/><push-layer/><set-layer id="a"/>
               <add id="inner"/><pop-layer/><add id="b" opacity="-0.5"/><hide id="b"/></animation>)x");
    Start("main");
    auto* a = static_cast<DynamicWidget*>(probe->FindObjectByName("a"));
    auto* b = static_cast<DynamicWidget*>(probe->FindObjectByName("b"));
    Widget* inner = probe->FindObjectByName("inner");
    ASSERT_TRUE(a && b && inner);
    EXPECT_EQ(a->GetParent(), probe);
    EXPECT_EQ(inner->GetParent(), a);
    EXPECT_EQ(b->GetParent(), probe);
    EXPECT_EQ(a->GetX(), 5);
    EXPECT_EQ(a->GetPriority(), 2);
    EXPECT_FLOAT_EQ(b->opacity, 0.5f);
    EXPECT_FALSE(b->IsVisible());
    EXPECT_EQ(a->name, "a");
    probe->Restart();  // removes what the script made, then makes it again
    // After the restart the old pointer is only compared, not followed, and the comparison comes
    // before Flush.
    EXPECT_NE(probe->FindObjectByName("a"), a);
    EXPECT_EQ(probe->FindObjectByName("self"), probe);  // the owner is not the script's to remove
    app.Flush();
    // The new a and b; inner is a child of a and not counted here. Leftovers from the first run
    // would raise the number.
    EXPECT_EQ(probe->CountChildren(), 2);
    probe->RemoveSelf();
    app.Flush();  // deleting the widget deletes its objects with it, and nothing is left dangling
    // The widget is gone after Flush, so the fixture must not keep a pointer to it.
    probe = nullptr;
}

// ---- Limits ------------------------------------------------------------------------------

TEST_F(Interpreter, aLoopThatNeverWaitsYieldsEveryUpdateAndIsReportedOnce)
{
    Library(R"x(<animation name="main"><define n="0"/><loop><assign name="literal(n)" value="n+1"/></loop></animation>)x");
    ::testing::internal::CaptureStderr();
    Start("main");
    // The count reached during the start, when the script used up its budget for one step and was
    // made to yield.
    const std::string afterFirst = Var("n");
    Ticks(3);
    const std::string report = ::testing::internal::GetCapturedStderr();
    // Position 0 means that the report is the first thing written; the search from position 1 then
    // shows that it was not repeated.
    EXPECT_EQ(report.find("Script 'main'"), 0u);
    EXPECT_EQ(report.find("Script 'main'", 1), std::string::npos);
    // One step of the budget at the start, one more per update.
    const int first = std::stoi(afterFirst);
    EXPECT_GT(first, 1000);
    // A round of the loop costs more than one unit of the budget, so the variable stays below it.
    EXPECT_LT(first, Animator::kStepBudget);
    // The start and three updates make four budgets. If the first reached 5000, the total would be
    // near 20000, well above the 15000 required here.
    EXPECT_GT(std::stoi(Var("n")), 3 * first);
    EXPECT_FALSE(probe->IsFinished());
}

TEST_F(Interpreter, aScriptCallingItselfNeitherOverflowsNorGrowsWithoutBound)
{
    // The call is the last command, and each level calls again without returning, so only the
    // limits of the interpreter hold the depth down.
    Library(R"x(<animation name="main"><assign name="literal(n)" value="n+1"/><call animation="main"/></animation>)x");
    ::testing::internal::CaptureStderr();
    Start("main");
    Ticks(5);
    ::testing::internal::GetCapturedStderr();
    EXPECT_LE(probe->CallDepth(), Animator::kMaxCallDepth);
    // Halting must also drop the pending calls, not just stop the current step.
    probe->Halt();
    EXPECT_EQ(probe->CallDepth(), 0u);
}

TEST_F(Interpreter, breakOutsideAnyLoopAndDeeplyNestedBlocksAreHarmless)
{
    std::string nested;
    // 5000 levels are meant to exhaust the stack of anything that handles nested blocks by
    // recursion, in reading as well as in running.
    for (int i = 0; i < 5000; ++i)
        nested += "<if cond=\"true\">";
    nested += "<do action=\"deep\"/>";
    for (int i = 0; i < 5000; ++i)
        nested += "</if>";
    Library(R"x(<animation name="main"><break/><continue/>)x" + nested + R"x(<do action="after"/></animation>)x");
    Start("main");
    // "deep" shows that the innermost block was reached, "after" that all the levels were left
    // again. The break and continue before them are ignored and do not end the script.
    EXPECT_EQ(log.lines, (Lines{"0 do deep", "0 do after", "0 finished"}));
}

}  // namespace
}  // namespace tilvora::test
