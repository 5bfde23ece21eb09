// The application object: construction, start-up, the run, shutdown, the
// command line, messages, volumes and deferred deletion.
#include "app/SorviAppBase.h"

#include "audio/GameAudio.h"
#include "platform/SDLAudioDevice.h"
#include "app/CommandLine.h"
#include "app/CrashReport.h"
#include "app/CrashReporter.h"
#include "files/ConfigStats.h"
#include "files/FatalMessage.h"
#include "files/PakInterface.h"
#include "platform/Clock.h"
#include "platform/CrashSignals.h"
#include "platform/GpuDevice.h"
#include "render/Font.h"
#include "render/GLInterface.h"
#include "script/Random.h"
#include "script/ScriptAudio.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/UrlOpener.h"
#include "platform/WindowSystem.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace tilvora {

namespace {

SorviAppBase* gApp = nullptr;

// Every application object alive, oldest first: when a later one goes (the
// tests make a second one to try the single-instance rule), the process is
// handed back to the one before it.
std::vector<SorviAppBase*>& LiveApps()
{
    static std::vector<SorviAppBase*> apps;
    return apps;
}

void RouteMessagesTo(SorviAppBase* app)
{
    if (!app) {
        SetFatalMessageHandler(nullptr);
        SetInfoMessageHandler(nullptr);
        return;
    }
    SetFatalMessageHandler([app](const std::string& message) { app->ShowMessage(message, "FATAL ERROR", true); });
    SetInfoMessageHandler([app](const std::string& caption, const std::string& text) {
        app->ShowMessage(text, caption, false);
    });
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool HasScreenSaverExtension(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return extension == "scr";
}

}  // namespace

SorviAppBase* TheApp()
{
    return gApp;
}

SorviAppBase::SorviAppBase(AppPlatform platform) : platform_(std::move(platform))
{
    gApp = this;
    LiveApps().push_back(this);
    mainThreadId_ = std::this_thread::get_id();
    mainThreadNumber_ = CurrentThreadNumber();
    crashStartMs_ = CrashClockMs();
    clock_ = platform_.clock;
    if (!clock_) {
        ownedClock_ = std::make_unique<SteadyClock>();
        clock_ = ownedClock_.get();
    }
    windowSystem_ = platform_.windowSystem;
    if (!windowSystem_) {
        ownedWindowSystem_ = NewSDLWindowSystem();
        windowSystem_ = ownedWindowSystem_.get();
    }
    std::string executable = platform_.executablePath.empty() ? ExecutablePath() : platform_.executablePath;
    startDirectory = FolderOf(executable);
    // No version resource on this platform: the subclass names the version.
    systemMouseSpeed = 10;
    widgetManager_ = std::make_unique<WidgetManager>(this);
    SetWidgetApplication(this);
    urlOpener_ = platform_.openUrl ? platform_.openUrl : OpenUrlWithSystem;
    screenSaverMode = HasScreenSaverExtension(executable);
    RouteMessagesTo(this);
    CrashReporter::RegisterApplication(this);
}

SorviAppBase::~SorviAppBase()
{
    if (!quitting)
        Quit();
    while (!dialogs_.empty())
        CloseDialog(dialogs_.begin()->first);
    widgetManager_.reset();
    updateDepth = 0;
    // A widget's destructor queues its children in turn.
    while (!deletions_.empty())
        FlushDeletions();
    ownDebugFont_.reset();  // its glyph texture goes before the device
    SetScriptAudio(nullptr);
    scriptAudio_.reset();
    audio_.reset();  // before its output device
    ownAudioDevice_.reset();
    display_.reset();  // the device goes before its window
    pak_.reset();
    if (windowSystem_->HasMainWindow())
        windowSystem_->DestroyMainWindow();
    WaitForLoadingThread();
    instance_.reset();
    std::vector<SorviAppBase*>& apps = LiveApps();
    apps.erase(std::remove(apps.begin(), apps.end(), this), apps.end());
    if (gApp == this) {
        gApp = apps.empty() ? nullptr : apps.back();
        RouteMessagesTo(gApp);
        CrashReporter::RegisterApplication(gApp);
    }
    if (GetWidgetApplication() == this)
        SetWidgetApplication(gApp);
}

void SorviAppBase::DeleteWidgetLater(Widget* widget)
{
    // Queued once, however many removals ask for it.
    if (!widgetsToDelete_.insert(widget).second)
        return;
    DeleteLater([this, widget] {
        widgetsToDelete_.erase(widget);
        delete widget;
    });
}

std::int64_t SorviAppBase::NowMs() const
{
    return clock_->nowMs();
}

void SorviAppBase::Init()
{
    mainThreadId_ = std::this_thread::get_id();
    mainThreadNumber_ = CurrentThreadNumber();
    if (quitting)
        return;
    // Steps 2-3: no audio library to check for; a machine without sound
    // output simply plays nothing.
    dataFolder = UserDataFolder(companyName, productName);
    CrashReporter::PublishFacts(*this);  // a crash report goes to the data folder from here on
    ReadSettings();
    if (!commandLineRead_)
        ReadCommandLine();
    if (quitting)
        return;
    if (screenSaverMode) {
        if (previewParent != 0) {
            // There is no host window to embed in here: a preview runs as a
            // normal window.
            windowed = true;
            SetCustomCursors(false);
        } else {
            windowed = false;
        }
    }
    if (!KeepWorkingDirectory(startDirectory) && !startDirectory.empty())
        ChangeDirectory(startDirectory);
    pak_ = std::make_unique<PakInterface>();
    pak_->AddPack("main.pak");
    ReadConfiguration();
    if (!screenSaverMode) {
        instance_ = std::make_unique<SingleInstance>();
        if (instance_->Acquire(dataFolder, "instance") == SingleInstance::Result::AlreadyRunning) {
            OnAlreadyRunning();
            return;
        }
    }
    startTick = NowMs();
    crashStartMs_ = CrashClockMs();
    CrashReporter::PublishFacts(*this);
    randomSeed = static_cast<unsigned>(startTick);
    SeedRandom(randomSeed);
    std::srand(randomSeed);
    BeforeWindowCreated();
    widgetManager_->Resize(width, height);
    windowSystemStarted_ = windowSystem_->Start();
    int screenWidth = 0;
    int screenHeight = 0;
    if (windowSystemStarted_ && windowSystem_->GetScreenSize(screenWidth, screenHeight) &&
        (width >= screenWidth - 10 || height >= screenHeight - 10)) {
        windowed = false;
        windowedImpossible = true;
    }
    const int mouseSpeedAsRead = mouseSpeed;
    CreateMainWindow();
    if (quitting)
        return;
    // The settings go back marked in progress (a 1 at the next start means
    // this run did not end in order), with the data version config.xml
    // gave, once the window is up: synchronised writes before it would
    // only keep it from appearing. The mouse speed stays as read; the one
    // the window worked out is kept at exit.
    if (!screenSaverMode) {
        const int mouseSpeedInUse = mouseSpeed;
        mouseSpeed = mouseSpeedAsRead;
        WriteSettings();
        mouseSpeed = mouseSpeedInUse;
    }
    // Sound and music; without an output the game runs silently.
    AudioDevice* device = platform_.audioDevice;
    if (!device) {
        ownAudioDevice_ = CreateSDLAudioDevice();
        device = ownAudioDevice_.get();
    }
    audio_ = std::make_unique<GameAudio>(*device, dataFolder);
    scriptAudio_ = std::make_unique<GameScriptAudio>(*audio_);
    SetScriptAudio(scriptAudio_.get());
    for (int held = 0; held < muteCount; ++held)
        audio_->Mute();
    ApplyVolumes();
    if (screenSaverMode && previewParent == 0) {
        cursorKind = 11;
        RefreshCursor();
    }
    AfterInit();
    initialised = true;
}

void SorviAppBase::ReadConfiguration()
{
    ConfigFields config{dataFolder, windowTitle, dataVersion, dataVersionStored};
    ConfigStats reader(config);
    windowTitle = config.windowTitle;
    // A new data version wiped the data folder, settings.xml with it, or a
    // version was adopted because none was stored: Init writes the settings
    // with it, so that a run that does not end in order leaves it behind.
    dataVersion = config.dataVersion;
    dataVersionStored = config.hasStoredVersion;
}

StreamMusicInterface* SorviAppBase::GetMusic() const
{
    return audio_ ? &audio_->MusicChannel() : nullptr;
}

MixerSoundManager* SorviAppBase::GetSoundManager() const
{
    return audio_ ? &audio_->Sounds() : nullptr;
}

void SorviAppBase::OnAlreadyRunning()
{
    instance_->NotifyRunning();
    ExitWithCode(0);
}

void SorviAppBase::OnSecondInstanceNotice(int wparam, int lparam)
{
    (void)lparam;
    if (wparam != 0)
        return;
    windowSystem_->RaiseWindow();
}

void SorviAppBase::BeginRun()
{
    if (startLoadingThread)
        StartLoadingThread();
    windowSystem_->ShowWindow(true);
    std::int64_t now = NowMs();
    runStartTick = now;
    lastDrawTick = now;
    lastInputTick = now;
    running = true;
}

void SorviAppBase::Start()
{
    if (quitting)
        return;
    BeginRun();
    RunMainLoop();
    FinishRun();
}

void SorviAppBase::StartLoadingThread()
{
    if (loadingStarted)
        return;
    loadingStarted = true;
    throttled = true;
    loadingThread_ = std::thread([this] {
        PrepareThreadForCrashes();
        LoadResourcesInBackground();
        char line[64];
        std::snprintf(line, sizeof line, "Resource Loading Time: %d\r\n", static_cast<int>(NowMs() - startTick));
        DebugOutput(line);
        loadingDone = true;
    });
}

void SorviAppBase::WaitForLoadingThread()
{
    if (loadingThread_.joinable())
        loadingThread_.join();
}

void SorviAppBase::FinishRun()
{
    FlushDeletions();
    running = false;
    WaitForLoadingThread();
    double seconds = static_cast<double>(NowMs() - runStartTick) / 1000.0;
    char text[512];
    int length = std::snprintf(text, sizeof text,
                               "Seconds       = %g\r\nSleep Count   = %d\r\nUpdate Count  = %d\r\n"
                               "Draw Count    = %d\r\nDraw Time     = %d\r\nScreen Blt    = %d\r\n",
                               seconds, sleepCount, updateCount, drawCount, static_cast<int>(drawTimeMs),
                               static_cast<int>(presentTimeMs));
    if (drawTimeMs + presentTimeMs > 0 && length > 0 && length < static_cast<int>(sizeof text))
        std::snprintf(text + length, sizeof text - length, "Avg FPS       = %d\r\n",
                      static_cast<int>(drawCount * 1000 / (drawTimeMs + presentTimeMs)));
    DebugOutput(text);
    AfterRun();
    WriteSettings();
}

void SorviAppBase::Quit()
{
    if (std::this_thread::get_id() != mainThreadId_) {
        quitFromOtherThread = true;
        return;
    }
    if (quitting)
        return;
    quitting = true;
    abortStep = true;
    BeforeShutdown();
    if (audio_)
        audio_->StopAllMusic();
    windowSystem_->HideWindow();
    ApplyMouseSpeed(true);
    inProgress = false;
    if (settingsLoaded)
        WriteSettings();
}

// The undefined-behaviour checker would stop the program at this write
// with its own report; the crash handler is what must see it.
[[gnu::no_sanitize("undefined")]] void SorviAppBase::OnCrashRequested()
{
    // A write through a null pointer the compiler cannot see coming, so it
    // stays a plain access violation.
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 0;
}

void SorviAppBase::DescribeForCrashReport(std::string& out)
{
    out += ApplicationSection(productName, productVersion, NowMs() - startTick, !physicallyWindowed,
                              mainThreadNumber_);
}

std::string SorviAppBase::DisplayDescription()
{
    GpuDevice* gpu = display_ ? display_->GetGpu() : nullptr;
    return gpu ? gpu->Describe() : std::string();
}

void SorviAppBase::ReadCommandLine()
{
    commandLineRead_ = true;
    ParseCommandLine(SkipProgramPath(platform_.commandLine));
}

void SorviAppBase::ParseCommandLine(const std::string& text)
{
    for (const CommandLineOption& option : SplitCommandLine(text, screenSaverMode)) {
        if (quitting)
            return;
        ApplyCommandLineOption(option.first, option.second);
    }
}

void SorviAppBase::ApplyCommandLineOption(const std::string& name, const std::string& value)
{
    if (name == "-crash") {
        OnCrashRequested();
    } else if (name == "-screensaver") {
        screenSaverMode = true;
    } else if (name == "-changedir") {
        if (!screenSaverMode)
            startDirectory = value;
    } else if (!screenSaverMode) {
        ShowMessage("Invalid command line parameter: " + name, "FATAL ERROR", true);
        ExitWithCode(0);
    } else if (name == "/p") {
        previewParent = std::strtoll(value.c_str(), nullptr, 10);
    } else if (name == "/c") {
        ShowMessage("This screen saver has no options that you can set.", "No Options", false);
        Quit();
    }
}

void SorviAppBase::ShowMessage(const std::string& text, const std::string& caption, bool fatal)
{
    // Readers on the loading thread report here too; the window and the key
    // states belong to the main thread.
    const bool onMainThread = std::this_thread::get_id() == mainThreadId_;
    if (screenSaverMode) {
        std::lock_guard<std::mutex> guard(messageLock_);
        WriteScreenSaverError(text);
    } else {
        DebugOutput(caption + ": " + text + "\n");
        if (onMainThread && fatal && !physicallyWindowed && windowSystem_->HasMainWindow())
            windowSystem_->MinimiseWindow();
        if (!quitting)
            windowSystem_->ShowMessageBox(caption, text, fatal);
    }
    if (onMainThread) {
        // The box took the mouse and the keyboard: a key released meanwhile
        // would otherwise stay down.
        windowSystem_->CaptureMouse(false);
        if (widgetManager_) {
            widgetManager_->ReleaseHeldKeys();
            widgetManager_->ReleaseAllCaptures();  // held buttons go back to their widgets
        }
        ctrlDown = false;
        altDown = false;
        shiftDown = false;
    }
}

void SorviAppBase::WriteScreenSaverError(const std::string& text)
{
    std::time_t now = std::time(nullptr);
    char date[16] = "";
    char time[16] = "";
    if (const std::tm* local = std::localtime(&now)) {
        std::strftime(date, sizeof date, "%m/%d/%y", local);
        std::strftime(time, sizeof time, "%H:%M:%S", local);
    }
    char header[64];
    std::snprintf(header, sizeof header, "%s %s %u\n", date, time, static_cast<unsigned>(NowMs()));
    AppendToFile("ScrError.txt", header + text + "\n", !scrErrorWritten_);
    scrErrorWritten_ = true;
}

void SorviAppBase::ExitWithCode(int code)
{
    ApplyMouseSpeed(true);
    exitCode_ = code;
    if (platform_.exitProcess) {
        platform_.exitProcess(code);
    } else {
        std::fflush(nullptr);
        std::exit(code);
    }
    // Only reached when the platform's exit returns (tests): stop everything.
    quitting = true;
    abortStep = true;
}

void SorviAppBase::SetMusicVolume(double volume)
{
    musicVolume = volume;
    ApplyVolumes();
}

void SorviAppBase::SetEffectsVolume(double volume)
{
    effectsVolume = volume;
    ApplyVolumes();
}

void SorviAppBase::ApplyVolumes()
{
    // The audio service sends 0 while it is muted.
    if (!audio_)
        return;
    audio_->SetEffectsVolume(effectsVolume);
    audio_->SetMusicVolume(musicVolume);
}

void SorviAppBase::Mute()
{
    muteCount += 1;
    if (audio_)
        audio_->Mute();
}

void SorviAppBase::Unmute()
{
    if (muteCount == 0)
        return;
    muteCount -= 1;
    if (audio_)
        audio_->Unmute();
}

void SorviAppBase::SetMouseSpeed(int speed)
{
    mouseSpeed = speed;
    ApplyMouseSpeed(false);
}

void SorviAppBase::ApplyMouseSpeed(bool restoreSystem)
{
    // The system's pointer speed cannot be set portably; the game's own speed
    // is kept for the options and the settings file.
    (void)restoreSystem;
}

double SorviAppBase::GetLoadingProgress()
{
    if (loadingFinishedHandled)
        return 1.0;
    if (!loadingStarted || loadingStepsTotal <= 0)
        return 0.0;
    double progress = static_cast<double>(loadingStepsDone.load()) / loadingStepsTotal;
    return progress > 1.0 ? 1.0 : progress;
}

void SorviAppBase::DeleteLater(std::function<void()> destroy)
{
    deletions_.push_back({std::move(destroy), updateDepth});
}

void SorviAppBase::FlushDeletions()
{
    // A destructor may queue further deletions; take the due ones out first.
    std::vector<Deletion> due;
    for (auto it = deletions_.begin(); it != deletions_.end();) {
        if (it->depth >= updateDepth) {
            due.push_back(std::move(*it));
            it = deletions_.erase(it);
        } else {
            ++it;
        }
    }
    for (Deletion& deletion : due)
        deletion.destroy();
}

void SorviAppBase::UpdateActive()
{
    bool nowActive = hasFocus && !minimised;
    if (nowActive == active)
        return;
    active = nowActive;
    if (active) {
        if (muteWhenInactive)
            Unmute();
        widgetManager_->GotAppFocus();
        OnFocusGained();
    } else {
        if (muteWhenInactive)
            Mute();
        widgetManager_->LostAppFocus();
        OnFocusLost();
        windowSystem_->CaptureMouse(false);
        widgetManager_->MouseExit();
    }
}

void SorviAppBase::SetCustomCursors(bool on)
{
    customCursors = on;
    RefreshCursor();
}

void SorviAppBase::OnKeyDown(int key)
{
    widgetManager_->KeyDown(key);
}

bool SorviAppBase::IsSystemCharHandled(int ch)
{
    int lower = std::tolower(ch);
    return lower == '\r' || lower == ' ';
}

}  // namespace tilvora
