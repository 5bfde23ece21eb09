// The engine's application object: start-up, the update and draw loop with
// its timing rules, the loading thread, the command line, settings, the main
// window and its messages, focus and mute, and the orderly shutdown.
//
// One application object exists per process (TheApp()). Time, the window
// and the process exit come in through AppPlatform, so tests run the loop on
// a manual clock without a display.
#pragma once

#include "app/DeferredMessageQueue.h"
#include "files/Parser.h"
#include "widgets/ButtonListener.h"
#include "platform/WindowEvent.h"
#include "widgets/RemovalListener.h"
#include "widgets/WidgetApplication.h"

#include <array>
#include <map>
#include <unordered_set>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tilvora {

class Clock;
class GLInterface;
class AudioDevice;
class GameAudio;
class GameScriptAudio;
class MixerSoundManager;
class StreamMusicInterface;
class PakInterface;
class SingleInstance;
class Font;
class Image;
class Widget;
class WidgetManager;
class WindowSystem;

// What the application gets from its surroundings. Null members are filled
// with the real thing: a steady clock, the SDL window system, std::exit.
struct AppPlatform {
    Clock* clock = nullptr;                 // not owned
    WindowSystem* windowSystem = nullptr;   // not owned
    AudioDevice* audioDevice = nullptr;     // not owned; none: the SDL output
    std::function<void(int code)> exitProcess;
    std::string executablePath;             // empty: the running executable
    std::string commandLine;                // program path first, as one text
    // Opens a web link; none: xdg-open, started without a shell.
    std::function<bool(const std::string& url)> openUrl;
};

class SorviAppBase : public ButtonListener, public Parser, public WidgetApplication, public RemovalListener {
public:
    explicit SorviAppBase(AppPlatform platform = {});
    virtual ~SorviAppBase();
    SorviAppBase(const SorviAppBase&) = delete;
    SorviAppBase& operator=(const SorviAppBase&) = delete;

    // Virtual operations, in slot order.
    virtual void OnKeyDown(int key);
    virtual bool RunTimingStep(bool allowSleep);
    virtual void TickFrame();
    virtual bool TryTick();
    virtual void TickSmooth(double fraction);
    virtual void CreateMainWindow();
    virtual void RefreshCursor();
    virtual void OnLoadingFinished() {}
    virtual void AfterInit() {}
    virtual void BeforeShutdown() {}
    virtual void AfterRun() {}
    virtual void LoadResourcesInBackground() {}
    virtual void BeforeWindowCreated() {}
    virtual void WriteSettingsAttributes(std::string& out);
    virtual void OnUrlOpenFailed(const std::string& url);
    virtual void OnUrlOpened(const std::string& url);
    virtual bool OpenUrl(const std::string& url, bool quitAfter);
    // Called inside the crash handler, so it must stay async-signal-safe:
    // it only marks the application hidden. The handler has already
    // silenced the sound output, and the reporter process hides the window.
    virtual void HideForCrashReport() { hiddenForCrash = true; }
    // Appends the application section of the crash report.
    virtual void DescribeForCrashReport(std::string& out);
    virtual void Quit();
    virtual void ReadCommandLine();
    virtual void ParseCommandLine(const std::string& text);
    virtual void ApplyCommandLineOption(const std::string& name, const std::string& value);
    virtual void OnSecondInstanceNotice(int wparam, int lparam);
    virtual void OnAlreadyRunning();
    virtual void Start();
    virtual void FinishRun();
    virtual void Init();
    virtual void BeforeDisplayInit() {}
    virtual void AfterDisplayInit() {}
    virtual bool KeepWorkingDirectory(const std::string& dir) { (void)dir; return false; }
    virtual double GetMusicVolume() { return musicVolume; }
    virtual double GetEffectsVolume() { return effectsVolume; }
    virtual bool IsMuted() { return muteCount > 0; }
    virtual void SetMusicVolume(double volume);
    virtual void SetEffectsVolume(double volume);
    virtual void Mute();
    virtual void Unmute();
    virtual int GetMouseSpeed() { return mouseSpeed; }
    virtual void SetMouseSpeed(int speed);
    virtual void ApplyMouseSpeed(bool restoreSystem);
    virtual double GetLoadingProgress();
    virtual void SetWindowedMode(bool windowed, bool force);
    virtual void ReapplyWindowedMode();
    // Dialogs: widgets shown by id, owned by the registry until closed. A
    // modal dialog becomes the widget manager's modal layer. A dialog that
    // leaves the tree another way (a menu removing itself) is forgotten then.
    virtual Widget* FindDialog(int id) const;
    virtual void ShowDialog(Widget* widget, bool modal = true);
    virtual void ShowDialog(int id, Widget* widget, bool modal = true);
    virtual bool CloseDialog(Widget* widget);
    virtual bool CloseDialog(int id);
    virtual bool CloseDialog(int id, bool removeWidget, bool deleteWidget);
    virtual int CountDialogs() const { return static_cast<int>(dialogs_.size()); }
    // A registered dialog that leaves the tree another way (a menu removing
    // itself, a widget deleted outright) leaves the registry with it.
    void WidgetRemoved(int widgetId) override;
    virtual void OnModalOpened() {}
    virtual void OnModalClosed() {}
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    virtual bool IsSystemCharHandled(int ch);
    virtual bool OnDebugKey(int key);
    virtual void OnCloseRequested() {}
    virtual bool DrawFrame();
    virtual void PresentScreen();
    virtual void RunMainLoop();
    virtual bool Step(bool* updated);
    virtual bool StepUntilUpdate();
    virtual bool CanRestore() { return !windowDisabled; }
    // Raises an access violation, so the crash reporter takes over as for
    // any unhandled fault. Never inlined, so the report names it.
    [[gnu::noinline]] virtual void OnCrashRequested();

    // What the crash report says about the application: the start on the
    // crash handler's clock, the main thread's number, the renderer.
    std::int64_t CrashStartMs() const { return crashStartMs_; }
    std::uint32_t MainThreadNumber() const { return mainThreadNumber_; }
    std::string DisplayDescription();

    // "config.xml": the window title, cursor hot spots and the data version
    // (a new version wipes the data folder).
    void ReadConfiguration();

    // Settings ("settings.xml" in the data folder).
    void ReadSettings();
    void WriteSettings();
    void OnElementStart(const std::string& name) override;

    // The window procedure: every platform event comes through here; most
    // are queued and handled one per loop step by HandleDeferredMessage.
    void WindowProc(const WindowEvent& event);
    void HandleDeferredMessage(const WindowEvent& event);

    // The one route for fatal and informational messages.
    void ShowMessage(const std::string& text, const std::string& caption, bool fatal);
    // Ends the process with a code (after writing back the mouse speed).
    void ExitWithCode(int code);

    // Start() without the loop: for tests that step the loop themselves.
    void BeginRun();
    void StartLoadingThread();
    void WaitForLoadingThread();

    // Deferred deletion: destroy runs at the next clean-up point whose depth
    // is at most the depth of the request.
    void DeleteLater(std::function<void()> destroy);
    void FlushDeletions();
    std::size_t PendingDeletions() const { return deletions_.size(); }

    // Focus and mute.
    void UpdateActive();
    void ApplyVolumes();

    void SetCustomCursors(bool on);
    // The image shown for a cursor kind (0-12) when custom cursors are on
    // (always for kind 12); nullptr removes it.
    void SetCursorImage(int kind, Image* image);
    // A cursor kind shown instead of the current one; -1 for none.
    void SetOverrideCursor(int kind);

    // WidgetApplication.
    void DeleteWidgetLater(Widget* widget) override;
    bool IsGamePaused() const override { return false; }
    int GetCursorKind() const override { return cursorKind; }
    void SetCursorKind(int kind) override;

    // Debug keys: F11's screenshot ("_screenshots/image%d.png" in the data
    // folder) and Shift+F11's image report ("_dump/imagelist.html" in the
    // data folder, then opened); the path written, empty on failure.
    std::string SaveScreenshot();
    std::string WriteImageReportOfDevice();
    std::string VideoStatsText();
    // The font of the frame-rate overlay: debugFont when set, else the
    // system font "Tahoma", made on first use.
    virtual Font* GetDebugFont();

    // Services the application owns.
    WidgetManager* GetWidgetManager() const { return widgetManager_.get(); }
    GameAudio* GetAudio() const { return audio_.get(); }
    StreamMusicInterface* GetMusic() const;
    MixerSoundManager* GetSoundManager() const;
    GLInterface* GetDisplay() const { return display_.get(); }
    WindowSystem& GetWindowSystem() const { return *windowSystem_; }
    Clock& GetClock() const { return *clock_; }
    DeferredMessageQueue& DeferredQueue() { return deferredQueue_; }
    std::int64_t NowMs() const;
    int ExitCode() const { return exitCode_; }

    // Identity and paths.
    std::string companyName;
    std::string productName = "Product";
    std::string windowTitle = "SorviApp";
    std::string productVersion;
    std::string registryKeyName;
    std::string startDirectory;
    std::string dataFolder;

    // Screen and window.
    int width = 640;
    int height = 480;
    bool windowed = true;
    bool physicallyWindowed = true;
    bool windowedImpossible = false;
    bool fullScreenFailed = false;
    bool maximiseBoxAllowed = true;
    int preferredX = -1;
    int preferredY = -1;
    std::int64_t previewParent = 0;
    bool stretchScreen = false;
    int dataVersion = 0;
    bool dataVersionStored = false;  // "settings.xml" held a version other than 0

    // Timing.
    int updatePeriodMs = 10;
    int refreshRate = 100;
    double speedFactor = 1.0;
    bool vsyncUnusable = false;
    int vsyncTestUpdates = 0;
    std::int64_t vsyncTestStart = 0;
    int vsyncFastSeconds = 0;
    bool waitForVSync = false;
    double timeBank = 0.0;
    std::int64_t lastTickMs = 0;
    double updateRemainder = 0.0;
    int stepPhase = 0;
    int updatesSinceDraw = 0;
    bool hasNewUpdate = true;
    bool drawSkipped = false;
    std::int64_t nextDrawTick = 0;
    std::int64_t lastDrawTick = 0;
    int updateCount = 0;
    int drawCount = 0;
    int sleepCount = 0;
    std::int64_t drawTimeMs = 0;
    std::int64_t presentTimeMs = 0;
    std::int64_t runStartTick = 0;
    std::int64_t startTick = 0;
    std::atomic<bool> throttled{false};  // a background loader may set it
    int singleStep = 0;
    int updateDepth = 0;
    int currentFps = 0;

    // Loading thread.
    bool loadingStarted = false;
    std::atomic<bool> loadingDone{false};
    bool loadingFinishedHandled = false;
    bool startLoadingThread = true;
    int loadingStepsTotal = 0;
    std::atomic<int> loadingStepsDone{0};

    // Audio.
    double musicVolume = 0.85;
    double effectsVolume = 0.85;
    int muteCount = 0;
    bool muteWhenInactive = true;

    // Input and cursor.
    bool hiddenForCrash = false;
    bool mouseInside = false;
    int mouseX = 0;  // the last mouse position, in game coordinates
    int mouseY = 0;
    int mouseSpeed = 0;
    int systemMouseSpeed = 10;
    bool customCursors = false;
    int cursorKind = 0;
    bool ctrlDown = false;
    bool altDown = false;
    bool shiftDown = false;
    bool debugKeysEnabled = false;
    std::int64_t lastInputTick = 0;
    std::array<Image*, CursorKind::Count> cursorImages{};
    int overrideCursorKind = -1;
    bool frameRateOverlay = false;
    int frameRateOverlayMode = 0;  // 0 frames per second, 1 mouse position
    Image* watermark = nullptr;    // drawn with the overlay, 10 pixels from the lower right corner
    Font* debugFont = nullptr;
    std::string pendingUrl;
    std::int64_t pendingUrlTick = 0;
    bool quitAfterUrl = false;

    // Other.
    bool running = false;
    bool quitting = false;
    bool abortStep = false;
    std::atomic<bool> quitFromOtherThread{false};
    bool initialised = false;
    bool minimised = false;
    bool hasFocus = false;
    bool active = false;
    bool windowDisabled = false;
    bool screenSaverMode = false;
    bool inProgress = false;
    bool settingsLoaded = false;
    bool cleanPreviousExit = false;
    // While above 0, presses, wheel turns and keys do not reach the widgets
    // (releases and moves still do, so nothing stays held).
    int inputBlockCount = 0;
    unsigned randomSeed = 0;

protected:
    // One pass of the vsync test, inside an update of the timing rules.
    void RunVSyncTest(std::int64_t now);
    void RefillTimeBank(std::int64_t now);
    bool IsLoadingFinished() const { return !loadingStarted || loadingFinishedHandled; }
    bool IsLoadingThreadRunning() const { return loadingStarted && !loadingDone; }
    void DispatchWindowMessages();
    // Creates the window and initialises the device layer on it; one of
    // GLInterface's result codes.
    int InitDisplay(bool fullScreen, int x, int y);
    void PlaceNormalWindow();
    void RebuildDisplay();
    bool ScreenSaverFilter(const WindowEvent& event);
    void EndScreenSaver();
    void HandleMouseMessage(const WindowEvent& event);
    void HandleKeyDown(const WindowEvent& event);
    void HandleSizeMessage(const WindowEvent& event);
    void CheckMousePresence();
    void CheckPendingUrl();
    void TogglePerfTimer();
    void DrawFrameRateOverlay();
    // The device layer's rectangles and draw buffer to the widget manager.
    void ConnectDisplayToWidgets();
    void WriteScreenSaverError(const std::string& text);

    AppPlatform platform_;
    Clock* clock_ = nullptr;
    WindowSystem* windowSystem_ = nullptr;
    std::unique_ptr<Clock> ownedClock_;
    std::unique_ptr<WindowSystem> ownedWindowSystem_;
    std::unique_ptr<WidgetManager> widgetManager_;
    std::unique_ptr<PakInterface> pak_;
    std::unique_ptr<GLInterface> display_;
    std::unique_ptr<AudioDevice> ownAudioDevice_;  // when the platform gives none
    std::unique_ptr<GameAudio> audio_;
    std::unique_ptr<GameScriptAudio> scriptAudio_;  // what scripts play, over audio_
    std::unique_ptr<SingleInstance> instance_;
    std::thread loadingThread_;
    std::thread::id mainThreadId_;
    std::uint32_t mainThreadNumber_ = 0;
    std::int64_t crashStartMs_ = 0;
    DeferredMessageQueue deferredQueue_;

    struct Deletion {
        std::function<void()> destroy;
        int depth = 0;
    };
    std::vector<Deletion> deletions_;

    bool commandLineRead_ = false;
    bool windowSystemStarted_ = false;
    bool minimisedHandled_ = false;
    bool timerRunning_ = false;
    std::int64_t nextTimerTick_ = 0;
    bool drawingFrame_ = false;
    bool displayLost_ = false;
    bool cursorChanged_ = false;
    // Drawn into the draw buffer while presenting had to wait: presented
    // with the next frame allowed even if nothing more changes.
    bool framePending_ = false;
    // Freed memory was handed back since the last frame was presented.
    bool memoryReturnedAtRest_ = false;
    std::int64_t lastRebuildTick_ = 0;
    std::int64_t fpsTick_ = 0;
    int fpsFrames_ = 0;
    bool scrErrorWritten_ = false;
    std::mutex messageLock_;
    int exitCode_ = -1;
    std::unique_ptr<Font> ownDebugFont_;
    std::function<bool(const std::string&)> urlOpener_;
    std::int64_t urlQuietSince_ = 0;
    std::map<int, Widget*> dialogs_;
    std::vector<Widget*> dialogOrder_;
    std::unordered_set<Widget*> widgetsToDelete_;
    bool perfTimerRunning_ = false;
    std::int64_t perfStartTick_ = 0;
    int perfStartUpdates_ = 0;
    int perfStartDraws_ = 0;
    // Screen-saver input state.
    bool saverHasPosition_ = false;
    int saverX_ = 0;
    int saverY_ = 0;
    int saverMoves_ = 0;
};

// The process-wide application, or nullptr.
SorviAppBase* TheApp();

}  // namespace tilvora
