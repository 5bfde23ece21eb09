// The loop's timing rules, stepped on a manual clock with the null window.
#include "AppTestSupport.h"

#include "audio/GameAudio.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tilvora::test {
namespace {

class MainLoopTest : public AppFixture {
protected:
    // Full screen at refreshRate with vsync pacing allowed and a screen that
    // changes with every update. presentMs is what one present takes (the
    // display's pacing); 0 means a display that does not wait.
    MyGameApp& VSyncApp(int refreshRate, double presentMs)
    {
        windows_.refreshRate = refreshRate;
        MyGameApp& app = RunningApp();
        app.physicallyWindowed = false;
        app.windowed = false;
        Widgets().animating = true;
        windows_.onPresent = [this, presentMs] {
            carriedMs_ += presentMs;
            auto whole = static_cast<std::int64_t>(carriedMs_);
            carriedMs_ -= static_cast<double>(whole);
            clock_.advanceMs(whole);
            updatesAtPresent_.push_back(app_->updateCount);
        };
        return app;
    }

    // Steps until the clock has been slept on `sleeps` more times.
    void StepUntilSleeps(int sleeps)
    {
        int target = clock_.sleepCalls() + sleeps;
        for (int guard = 0; guard < 100000 && clock_.sleepCalls() < target; ++guard) {
            app_->Step(nullptr);
            maxBank_ = std::max(maxBank_, app_->timeBank);
        }
    }

    std::vector<int> updatesAtPresent_;
    double carriedMs_ = 0.0;
    double maxBank_ = 0.0;
};

TEST_F(MainLoopTest, refresh60CarriesOneAndTwoThirdsUpdatesPerFrame)
{
    MyGameApp& app = VSyncApp(60, 1000.0 / 60.0);
    ASSERT_EQ(app.refreshRate, 60);
    for (int guard = 0; guard < 100000 && updatesAtPresent_.size() < 601; ++guard)
        app.Step(nullptr);
    ASSERT_GE(updatesAtPresent_.size(), 601u);

    // From the second frame on, every frame carries one update plus the
    // owed fraction: 1 or 2 whole updates, 5 in every 3 frames.
    int updatesIn600Frames = updatesAtPresent_[600] - updatesAtPresent_[0];
    EXPECT_NEAR(updatesIn600Frames, 1000, 1);
    for (std::size_t i = 1; i < 601; ++i) {
        int perFrame = updatesAtPresent_[i] - updatesAtPresent_[i - 1];
        EXPECT_TRUE(perFrame == 1 || perFrame == 2) << "frame " << i << ": " << perFrame;
    }
    // One smooth update of 1.667 per frame.
    EXPECT_NEAR(Widgets().smoothTicks / Widgets().smoothUpdates, 1000.0 / 600.0, 1e-9);
    EXPECT_FALSE(app.vsyncUnusable);  // this display paces the game
    EXPECT_EQ(app.sleepCount, 0);
}

TEST_F(MainLoopTest, vsyncFallsBackToWallClockAfterThreeFastSeconds)
{
    MyGameApp& app = VSyncApp(60, 0.0);  // presenting does not wait
    // The first test second is measured from an unset start and never counts
    // as fast; count from the end of it.
    for (int guard = 0; guard < 100000 && app.vsyncTestStart == 0; ++guard)
        app.Step(nullptr);
    int phaseOneUpdates = 0;
    for (int guard = 0; guard < 100000 && !app.vsyncUnusable; ++guard) {
        int before = app.vsyncTestUpdates;
        app.Step(nullptr);
        if (app.vsyncTestUpdates != before)
            phaseOneUpdates += 1;
    }
    ASSERT_TRUE(app.vsyncUnusable);
    // Three test seconds of 100 paced updates each, none of them taking 800 ms.
    EXPECT_EQ(phaseOneUpdates, 300);
    EXPECT_EQ(app.vsyncFastSeconds, 3);

    // From now on the wall clock paces: the loop sleeps instead of spinning.
    int updatesBefore = app.updateCount;
    StepUntilSleeps(5);
    EXPECT_LE(app.updateCount - updatesBefore, 12);
}

TEST_F(MainLoopTest, aSlowSecondResetsTheVSyncTest)
{
    MyGameApp& app = VSyncApp(60, 0.0);
    for (int guard = 0; guard < 100000 && app.vsyncFastSeconds < 2; ++guard)
        app.Step(nullptr);
    ASSERT_EQ(app.vsyncFastSeconds, 2);
    clock_.advanceMs(900);  // the next test second takes longer than 800 ms
    bool counting = false;
    for (int guard = 0; guard < 100000; ++guard) {
        app.Step(nullptr);
        if (app.vsyncTestUpdates > 0)
            counting = true;
        else if (counting)
            break;
    }
    EXPECT_EQ(app.vsyncFastSeconds, 0);
    EXPECT_FALSE(app.vsyncUnusable);
}

TEST_F(MainLoopTest, aLongStallCatchesUpAtMost200Ms)
{
    MyGameApp& app = RunningApp();
    app.refreshRate = 100;  // one update per 10 ms frame
    ASSERT_TRUE(app.physicallyWindowed);  // wall-clock timing
    StepUntilSleeps(3);

    clock_.advanceMs(5000);
    int updatesBefore = app.updateCount;
    StepUntilSleeps(1);
    EXPECT_EQ(app.updateCount - updatesBefore, 20);
    EXPECT_LE(maxBank_, 200.0);
}

TEST_F(MainLoopTest, onceLoadedAFrameIsDrawnAtLeastEveryTenUpdates)
{
    for (bool loadingRuns : {false, true}) {
        MyGameApp& app = RunningApp();
        app.refreshRate = 100;
        Widgets().animating = true;
        app.loadingStarted = loadingRuns;  // a loader that has not finished
        std::vector<int> updatesAtPresent;
        windows_.onPresent = [&] { updatesAtPresent.push_back(app.updateCount); };
        StepUntilSleeps(2);
        clock_.advanceMs(1000);  // 200 ms in the bank: 20 updates to run
        updatesAtPresent.assign(1, app.updateCount);
        StepUntilSleeps(1);
        updatesAtPresent.push_back(app.updateCount);
        int longest = 0;
        for (std::size_t i = 1; i < updatesAtPresent.size(); ++i)
            longest = std::max(longest, updatesAtPresent[i] - updatesAtPresent[i - 1]);
        if (loadingRuns)
            EXPECT_EQ(longest, 20);  // only the empty bank ends the run of updates
        else
            EXPECT_LE(longest, 10);
        windows_.onPresent = nullptr;
        app_.reset();
    }
}

// The draw buffer keeps the last frame: a screen at rest is not drawn or
// presented again; a frame drawn while presenting had to wait (a loader
// runs) reaches the window when its time comes, with nothing changing after.
TEST_F(MainLoopTest, aScreenAtRestIsNotPresentedAgainButAFrameThatWaitedIs)
{
    MyGameApp& app = RunningApp();
    app.refreshRate = 100;
    Steps(50, 10);
    const int atRest = windows_.presentCount;
    EXPECT_GE(atRest, 1);
    Steps(300, 10);  // three seconds
    EXPECT_EQ(windows_.presentCount, atRest);

    // While a loader runs, a frame comes at least 50 ms after the one before.
    app.loadingStarted = true;
    for (int frame = 1; frame <= 2; ++frame) {
        Widgets().MarkDirty();
        for (int guard = 0; guard < 100 && windows_.presentCount < atRest + frame; ++guard)
            Steps(1, 1);
        ASSERT_EQ(windows_.presentCount, atRest + frame);
    }
    Widgets().MarkDirty();  // drawn at once, too soon after the last frame to show
    app.drawSkipped = false;
    for (int guard = 0; guard < 100 && !app.drawSkipped; ++guard)
        Steps(1, 1);
    ASSERT_TRUE(app.drawSkipped);
    EXPECT_EQ(windows_.presentCount, atRest + 2);
    Steps(300, 1);  // nothing changes any more
    EXPECT_EQ(windows_.presentCount, atRest + 3);
}

TEST_F(MainLoopTest, minimisedRunsNoWidgetUpdatesButCountsAndMusicAdvance)
{
    MyGameApp& app = RunningApp();
    GameAudio& audio = *app.GetAudio();
    ASSERT_TRUE(audio.MusicChannel().LoadMusic(1, std::string(TILVORA_SOURCE_DIR) + "/tests/audio/fixtures/bell.ogg"));
    audio.MusicChannel().PlayMusic(1, 0, false);
    Steps(50);
    windows_.Queue({WindowMessage::Size, 1, 0, 0});
    Steps(3);
    ASSERT_TRUE(app.minimised);
    int widgetUpdates = Widgets().frameUpdates;
    int smoothUpdates = Widgets().smoothUpdates;
    int updates = app.updateCount;
    std::uint64_t musicUpdates = audio.UpdateCount();
    clock_.advanceMs(100);
    Steps(200);
    EXPECT_EQ(Widgets().frameUpdates, widgetUpdates);
    EXPECT_EQ(Widgets().smoothUpdates, smoothUpdates);
    EXPECT_GT(app.updateCount, updates);
    EXPECT_EQ(audio.UpdateCount() - musicUpdates, static_cast<std::uint64_t>(app.updateCount - updates));
    EXPECT_TRUE(audio.MusicChannel().IsPaused(1));

    windows_.Queue({WindowMessage::Size, 0, 0, 0});
    Steps(200);
    EXPECT_FALSE(app.minimised);
    EXPECT_GT(Widgets().frameUpdates, widgetUpdates);
    EXPECT_FALSE(audio.MusicChannel().IsPaused(1));
    EXPECT_EQ(app.muteCount, 0);
}

TEST_F(MainLoopTest, speedFactorZeroStopsUpdating)
{
    MyGameApp& app = RunningApp();
    Steps(20);
    app.speedFactor = 0.0;
    int updates = app.updateCount;
    clock_.advanceMs(1000);
    Steps(100);
    EXPECT_EQ(app.updateCount, updates);
}

TEST_F(MainLoopTest, singleStepRunsOneUpdateAndWaits)
{
    MyGameApp& app = RunningApp();
    Steps(20);
    app.singleStep = 1;
    int updates = app.updateCount;
    clock_.advanceMs(1000);
    Steps(100);
    EXPECT_EQ(app.updateCount, updates + 1);
    EXPECT_EQ(app.singleStep, 2);
}

TEST_F(MainLoopTest, deferredDeletionWaitsForItsDepth)
{
    MyGameApp& app = RunningApp();
    int deleted = 0;
    app.updateDepth = 2;
    app.DeleteLater([&] { deleted += 1; });
    app.updateDepth = 3;  // deeper inside a nested loop: not yet
    app.FlushDeletions();
    EXPECT_EQ(deleted, 0);
    app.updateDepth = 2;
    app.FlushDeletions();
    EXPECT_EQ(deleted, 1);
    app.updateDepth = 0;
    app.FlushDeletions();
    EXPECT_EQ(deleted, 1);
}

TEST_F(MainLoopTest, quitFromAnotherThreadEndsTheLoopOnTheMainThread)
{
    MyGameApp& app = RunningApp();
    std::thread other([&] { app.Quit(); });
    other.join();
    EXPECT_FALSE(app.quitting);
    EXPECT_TRUE(app.quitFromOtherThread);
    app.RunMainLoop();  // returns once the loop acted on the request
    EXPECT_TRUE(app.quitting);
}

TEST_F(MainLoopTest, loadingThreadCountsItsStepsAndHandsOverOnTheMainThread)
{
    MyGameApp& app = MakeApp();
    app.Init();
    EXPECT_EQ(app.loadingStepsTotal, 7);  // six game steps and the engine's one
    EXPECT_EQ(app.GetLoadingProgress(), 0.0);
    app.BeginRun();
    EXPECT_TRUE(app.throttled);
    app.WaitForLoadingThread();
    EXPECT_EQ(app.loadingStepsDone, 7);
    EXPECT_EQ(app.GetLoadingProgress(), 1.0 * 7 / 7);
    EXPECT_FALSE(app.gameLoaded);  // not until the main thread reacts
    for (int guard = 0; guard < 1000 && !app.loadingFinishedHandled; ++guard)
        Steps(1);
    EXPECT_TRUE(app.gameLoaded);
    EXPECT_FALSE(app.throttled);
    EXPECT_EQ(app.GetLoadingProgress(), 1.0);
}

TEST_F(MainLoopTest, throttledLoopSleepsInProportionToItsWork)
{
    MyGameApp& app = RunningApp();
    app.throttled = true;
    windows_.onPresent = [this] { clock_.advanceMs(8); };  // each frame costs 8 ms of work
    Widgets().animating = true;
    int sleptBefore = static_cast<int>(clock_.totalSleptMs());
    Steps(400);
    // Work w is followed by a sleep of 2w, so sleeping takes about two thirds.
    double slept = static_cast<double>(clock_.totalSleptMs() - sleptBefore);
    double worked = 8.0 * windows_.presentCount;
    EXPECT_GT(slept, worked * 1.5);
}

}  // namespace
}  // namespace tilvora::test
