// The main loop: loop steps and their phases, the timing rules with the
// time bank and vsync pacing, updates and the paced drawing of frames.
#include "app/SorviAppBase.h"

#include "audio/GameAudio.h"
#include "widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/WindowSystem.h"
#include "render/GLInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tilvora {

namespace {

// Keeps updateDepth raised for the duration of one loop step.
class DepthScope {
public:
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    // A copy would lower the counter a second time when destroyed.
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& depth_;
};

constexpr double kTimeBankCapMs = 200.0;
constexpr std::int64_t kRestBeforeReturningMemoryMs = 2000;

}  // namespace

// abortStep is cleared on each pass, so setting it ends only the current run of steps; quitting
// ends the loop.
void SorviAppBase::RunMainLoop()
{
    while (!quitting) {
        abortStep = false;
        StepUntilUpdate();
    }
}

// Repeats Step until one of them performs an update, and returns false as soon as a step refuses
// to go on.
bool SorviAppBase::StepUntilUpdate()
{
    for (;;) {
        bool updated = false;
        if (!Step(&updated))
            return false;
        if (updated)
            return true;
    }
}

// Runs one phase of the loop: 0 handles messages, 1 updates or chooses to draw, 2 makes the
// remaining updates of the frame, and 3 marks the round as done, so the next call starts at 0.
// Only the timing step at the end can report an update to the caller.
bool SorviAppBase::Step(bool* updated)
{
    if (abortStep)
        return false;
    if (stepPhase == 3)
        stepPhase = 0;
    DepthScope depth(updateDepth);

    if (stepPhase == 0) {
        DispatchWindowMessages();
        WindowEvent event;
        if (deferredQueue_.Take(event))
            HandleDeferredMessage(event);
        // One deferred event is handled per step, and the phase stays at 0 until the queue is
        // empty, so updates never run ahead of waiting input.
        if (deferredQueue_.IsEmpty())
            stepPhase = 1;
        return true;
    }
    // While held, the phase still goes round to 0, so messages are read and a key can end the
    // hold.
    if (singleStep == 2) {
        clock_->sleepMs(updatePeriodMs);
        stepPhase = 3;
        return true;
    }
    if (singleStep == 1) {
        singleStep = 2;
        TryTick();
        TickSmooth(1.0);
        DrawFrame();
        return true;
    }
    int countBefore = updateCount;
    bool result = RunTimingStep(true);
    if (updated)
        *updated = updateCount != countBefore;
    return result;
}

// Adds the time since the last call to the bank; the first call only sets the mark. The cap keeps
// a long pause from being made up in a burst: after 5 seconds the bank holds 200 ms, or 12 frames
// at 60 Hz.
void SorviAppBase::RefillTimeBank(std::int64_t now)
{
    if (lastTickMs != 0) {
        timeBank += static_cast<double>(now - lastTickMs);
        if (timeBank >= kTimeBankCapMs)
            timeBank = kTimeBankCapMs;
    }
    lastTickMs = now;
}

// Judges about one second's worth of updates at a time: with a period of 10 ms, every 100 calls.
// If those took 800 ms or less, presenting is not holding the loop back; three such results in a
// row give up vsync timing, and a slower one starts the count again.
void SorviAppBase::RunVSyncTest(std::int64_t now)
{
    vsyncTestUpdates += 1;
    if (vsyncTestUpdates < (updatePeriodMs + 999) / updatePeriodMs)
        return;
    if (now - vsyncTestStart > 800) {
        vsyncFastSeconds = 0;
    } else {
        vsyncFastSeconds += 1;
        if (vsyncFastSeconds >= 3)
            vsyncUnusable = true;  // the display is not pacing us: use the wall clock
    }
    vsyncTestStart = now;
    vsyncTestUpdates = 0;
}

bool SorviAppBase::RunTimingStep(bool allowSleep)
{
    if (quitFromOtherThread && !quitting)
        Quit();
    if (speedFactor <= 0) {  // stopped: no updates at all
        FlushDeletions();
        return true;
    }
    // At 60 Hz, normal speed and a 10 ms period, a frame lasts 16.67 ms and carries 1.667 updates.
    const double frameMs = 1000.0 / (refreshRate * speedFactor);
    const double updatesPerFrame = 1000.0 / (static_cast<double>(updatePeriodMs) * refreshRate);
    // A skipped draw never waited in Present, so the next step has to go by the wall clock.
    const bool vsyncTimed = !drawSkipped && !vsyncUnusable && !(physicallyWindowed && !waitForVSync) &&
                            speedFactor == 1.0;
    const std::int64_t now = clock_->nowMs();
    std::int64_t slept = 0;
    // With vsync timing the bank is filled in DrawFrame instead, after Present returns.
    if (!vsyncTimed)
        RefillTimeBank(now);

    bool drawPath = false;
    if (stepPhase == 1) {
        updatesSinceDraw += 1;
        // Forces a draw when updates keep crowding it out: at normal speed once the count reaches
        // 10, at quarter speed once it reaches 3.
        if (updatesSinceDraw >= std::ceil(speedFactor * 10) && IsLoadingFinished()) {
            drawPath = true;
        } else {
            double threshold = 0.0;
            // With vsync, an update not yet drawn needs three quarters of a frame in the bank
            // before another may run, 12 ms at 60 Hz; with none waiting, the update runs at once.
            // The wall clock asks for a full frame.
            if (vsyncTimed)
                threshold = hasNewUpdate ? static_cast<int>(frameMs * 0.75) : 0.0;
            else
                threshold = frameMs;
            if (threshold > timeBank) {
                drawPath = true;
            } else {
                if (speedFactor == 1.0)
                    RunVSyncTest(now);
                if (TryTick())
                    stepPhase = 2;
                hasNewUpdate = true;
            }
        }
    } else if (stepPhase == 2) {
        stepPhase = 3;
        // One update was already made in phase 1, so only the rest is carried over. At 1.667 a
        // frame the remainder goes 0.667, then 1.333, which makes one extra update and leaves
        // 0.333.
        updateRemainder += updatesPerFrame - 1.0;
        FlushDeletions();
        while (updateRemainder >= 1.0) {
            updatesSinceDraw += 1;
            if (!TryTick())
                break;
            FlushDeletions();
            updateRemainder -= 1.0;
        }
        TickSmooth(updatesPerFrame);
        FlushDeletions();
        timeBank -= frameMs;
        if (vsyncTimed)
            timeBank = std::max(0.0, timeBank - 0.2);
    } else {
        drawPath = true;
    }

    if (drawPath) {
        stepPhase = 3;
        updatesSinceDraw = 0;
        if (hasNewUpdate) {
            DrawFrame();
        } else {
            if (!allowSleep)
                return false;
            // Rounded up, not down: a sleep of 0 would spin until the next
            // millisecond; the time slept beyond the frame stays in the bank.
            int sleepMs = static_cast<int>(std::ceil(frameMs - timeBank));
            if (sleepMs > 0) {
                clock_->sleepMs(sleepMs);
                sleepCount += 1;
                slept += sleepMs;
            }
        }
    }

    if (throttled) {
        if (!allowSleep)
            return false;
        // Rests for twice the working time, less what was already slept: 20 ms of work and 10 ms
        // of sleep give 30 ms more, up to 250.
        std::int64_t work = (clock_->nowMs() - slept - now) * 2 - slept;
        if (work >= 0)
            clock_->sleepMs(static_cast<int>(std::min<std::int64_t>(work, 250)));
    }
    FlushDeletions();
    return true;
}

// Returns false without updating while the display is lost. The end of loading is handled here
// once, ahead of the next update, and lifts the throttle.
bool SorviAppBase::TryTick()
{
    if (displayLost_)
        return false;
    if (loadingDone && !loadingFinishedHandled) {
        loadingFinishedHandled = true;
        throttled = false;
        OnLoadingFinished();
    }
    TickFrame();
    return true;
}

// While minimised, widgets stand still, but updates are still counted and music keeps being
// served.
void SorviAppBase::TickFrame()
{
    updateCount += 1;
    if (!minimised)
        widgetManager_->UpdateFrame();
    if (audio_)
        audio_->UpdateMusic();
}

void SorviAppBase::TickSmooth(double fraction)
{
    if (!minimised)
        widgetManager_->UpdateFrameF(fraction);
}

bool SorviAppBase::DrawFrame()
{
    const std::int64_t now = clock_->nowMs();
    if (now - fpsTick_ >= 1000) {
        currentFps = fpsFrames_;
        fpsFrames_ = 0;
        fpsTick_ = now;
    }
    // The draw buffer keeps the last frame for as long as the display
    // lives, and an uncovered window shows it again (Paint): a screen at
    // rest is not redrawn every second, which in software rendering alone
    // costs a few per cent of a core. A rebuilt display marks everything.
    // The overlay is drawn over a fresh frame each time it is shown.
    if (frameRateOverlay)
        widgetManager_->MarkAllDirty();
    // While this is set PresentScreen returns at once, so drawing code cannot show a half-finished
    // frame.
    drawingFrame_ = true;
    bool drewWidgets = widgetManager_->DrawScreen();
    if (drewWidgets)
        DrawFrameRateOverlay();
    bool drew = drewWidgets || cursorChanged_ || framePending_;
    drawingFrame_ = false;

    if (drew && now >= nextDrawTick) {
        framePending_ = false;
        memoryReturnedAtRest_ = false;
        drawCount += 1;
        fpsFrames_ += 1;
        drawSkipped = false;
        std::int64_t presentStart = clock_->nowMs();
        drawTimeMs += presentStart - now;
        lastDrawTick = now;
        PresentScreen();
        std::int64_t presentEnd = clock_->nowMs();
        // Waiting inside Present is credited to the bank, which is what paces the loop under
        // vsync.
        RefillTimeBank(presentEnd);
        presentTimeMs += presentEnd - presentStart;
        if (IsLoadingThreadRunning()) {
            std::int64_t frameDuration = presentEnd - now;
            // While the loading thread runs, drawing is spaced out: a frame of up to 15 ms moves
            // the mark on by 50 ms, one of 40 ms by 75.
            nextDrawTick = std::max(now, nextDrawTick + std::max<std::int64_t>(frameDuration, 15) + 35);
        } else {
            nextDrawTick = now;
        }
        hasNewUpdate = false;
        cursorChanged_ = false;
        if (drawCount == 1) {
            char line[64];
            std::snprintf(line, sizeof line, "First Frame Time: %d\r\n", static_cast<int>(presentEnd - startTick));
            DebugOutput(line);
        }
        return true;
    }
    // A frame drawn before nextDrawTick stays pending, so a later call presents it even if nothing
    // changed since.
    framePending_ = drew;
    drawSkipped = true;
    hasNewUpdate = false;
    // A screen at rest for two seconds hands back the memory that drawing
    // it and getting there freed (decoded pictures, upload buffers), once.
    if (!drew && !memoryReturnedAtRest_ && now - lastDrawTick >= kRestBeforeReturningMemoryMs) {
        memoryReturnedAtRest_ = true;
        ReturnFreedMemory();
    }
    return false;
}

void SorviAppBase::PresentScreen()
{
    if (drawingFrame_ || quitting || displayLost_)
        return;
    if (display_ && display_->Present())
        return;
    std::int64_t now = clock_->nowMs();
    // After a failed present the display is rebuilt only when not minimised; without focus it must
    // also be windowed, and then at most once a second.
    if (minimised || !(hasFocus || (physicallyWindowed && now - lastRebuildTick_ >= 1000)))
        return;
    lastRebuildTick_ = now;
    RebuildDisplay();
}

void SorviAppBase::RebuildDisplay()
{
    int screenWidth = 0;
    int screenHeight = 0;
    // An unknown screen size counts as fitting; otherwise the game must be more than 10 pixels
    // smaller each way.
    bool fits = !windowSystem_->GetScreenSize(screenWidth, screenHeight) ||
                (width < screenWidth - 10 && height < screenHeight - 10);
    // A window that does not fit leads to full screen, unless that has already failed, in which
    // case the game reports it and quits.
    if (windowed && !fits) {
        if (fullScreenFailed) {
            ShowMessage("Please set your desktop color depth to 16 bit.", "FATAL ERROR", true);
            Quit();
        } else {
            windowedImpossible = true;
            SetWindowedMode(false, false);
        }
        return;
    }
    ReapplyWindowedMode();
    widgetManager_->MarkAllDirty();
}

}  // namespace tilvora
