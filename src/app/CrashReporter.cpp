// The reporter process and the application's registration with the crash
// handler.
#include "app/CrashReporter.h"

#include "app/CrashReport.h"
#include "app/SorviAppBase.h"
#include "audio/LibraryVersions.h"
#include "platform/AtomicFile.h"
#include "platform/CrashSignals.h"
#include "platform/CrashSymbols.h"
#include "platform/CrashWindow.h"
#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"
#include "platform/WindowSystem.h"

#include <cstdio>
#include <cstring>

namespace tilvora {

namespace {

// Turns a crash into a report by means of a second run of the same executable. In an ordinary
// start the process enables the crash handler, and the application publishes a snapshot of facts
// about itself. After a crash the second run reads those facts and the registers as one capture
// from standard input, then adds symbols and system details that it looks up itself. The finished
// text goes to standard error, to the file, to the clipboard and to a window, in that order.
constexpr int kMaxFrames = 128;
constexpr int kStandardErrorLines = 3;  // the exception, the module and the logical address

// The crash hook: runs inside the signal handler, so only what is safe there.
void HideApplicationForCrash()
{
    if (SorviAppBase* app = TheApp())
        app->HideForCrashReport();
}

// Copies characters until count line feeds have passed and drops every CR, so a terminal gets
// plain line ends: "A\r\nB\r\nC\r\n" with count 2 gives "A\nB\n". A text with fewer lines comes
// back whole.
std::string FirstLines(const std::string& report, int count)
{
    std::string lines;
    for (char ch : report) {
        if (count == 0)
            break;
        if (ch == '\r')
            continue;
        lines += ch;
        if (ch == '\n')
            count -= 1;
    }
    return lines;
}

std::string BuildTrace(CrashSymbols& symbols)
{
    if (symbols.HasSymbols()) {
        std::vector<CrashFrame> frames;
        int error = 0;
        std::string trace =
            symbols.Walk(kMaxFrames, frames, error) ? WalkerTrace(frames) : WalkFailedTrace(error);
        // A walk can succeed and still give no text; the frame-pointer chain below then takes its
        // place, as it does without symbols.
        if (!trace.empty())
            return trace;
    }
    return ChainTrace(symbols.Chain(kMaxFrames));
}

}  // namespace

bool CrashReporter::StartsAsReporter(int argc, char** argv, int& exitCode)
{
    if (argc == 2 && std::strcmp(argv[1], kCrashReporterOption) == 0) {
        exitCode = Run();
        return true;
    }
    EnableCrashReporter();
    return false;
}

std::string CrashReporter::BuildReport(const CrashCapture& capture)
{
    const CrashHeader& header = capture.header;
    const CrashAppFacts& app = header.app;
    CrashSymbols symbols(capture);
    CrashReportParts parts;
    parts.exception = ExceptionLine(header.signal, header.signalCode, header.stackOverflow != 0,
                                    header.registers.rip, header.threadId);
    LogicalAddress logical;
    // ModuleOf also fills logical, so it has to run before ModuleLines reads it.
    std::string module = symbols.ModuleOf(header.registers.rip, logical);
    parts.module = ModuleLines(module, logical);
    parts.trace = BuildTrace(symbols);
    parts.registers = RegisterLines(header.registers);
    SystemFacts system;
    system.kernel = KernelText();
    system.distribution = DistributionText();
    system.hasApplication = app.present != 0;
    system.display = app.display;
    system.libraries.emplace_back("SDL", SDLVersionText());
    for (auto& library : DecoderLibraryVersions())
        system.libraries.push_back(std::move(library));
    parts.system = SystemSection(system);
    // The time loaded is a difference of two clock values: a start at 5000 and a crash at 65000
    // give 60000 ms.
    if (app.present)
        parts.application = ApplicationSection(app.productName, app.productVersion, header.crashMs - app.startMs,
                                               app.fullScreen != 0, app.mainThreadId);
    return AssembleCrashReport(parts);
}

std::string CrashReporter::ReportPath(const CrashAppFacts& app)
{
    std::string folder = app.present ? std::string(app.dataFolder) : std::string();
    if (folder.empty())
        return "crash.txt";
    if (folder.back() != '/')
        folder += '/';
    MakeDirectories(folder);
    return folder + "crash.txt";
}

int CrashReporter::Run()
{
    // The handler is already installed when main() starts, so without this a crash in the reporter
    // would go through the handler again.
    RestoreDefaultCrashActions();
    CrashCapture capture;
    if (!ReadCrashCapture(0, capture))
        return 1;
    HideForeignWindow(capture.header.app.windowHandle);
    std::string report = BuildReport(capture);
    // Standard error comes first because it needs neither a writable folder nor a desktop.
    std::fputs(FirstLines(report, kStandardErrorLines).c_str(), stderr);
    std::fflush(stderr);
    std::string path = ReportPath(capture.header.app);
    // A failed write is only announced; the window below still shows the report.
    if (!WriteFileReplacing(path, CrashFileBytes(report)))
        std::fprintf(stderr, "The crash report could not be written to %s\n", path.c_str());
    // Without a desktop the run still counts as a success, as the text has already gone to
    // standard error.
    if (!OpenCrashDesktop())
        return 0;
    if (capture.header.app.present)
        CopyCrashReportToClipboard(report);
    RunCrashWindow({"Fatal Error!", "An unexpected error has occured!", report, "Close Now"});
    return 0;
}

void CrashReporter::RegisterApplication(SorviAppBase* app)
{
    if (!app) {
        // With the hook cleared and blank facts published, a later crash no longer refers to the
        // application that went away.
        SetCrashHook(nullptr);
        PublishCrashFacts(CrashAppFacts());
        return;
    }
    SetCrashHook(&HideApplicationForCrash);
    PublishFacts(*app);
}

// Fills a local copy of the application's state, so later changes, such as a switch to full
// screen, reach the report only after another call.
void CrashReporter::PublishFacts(SorviAppBase& app)
{
    CrashAppFacts facts;
    facts.present = 1;
    facts.fullScreen = app.physicallyWindowed ? 0 : 1;
    CopyCrashText(facts.productName, app.productName.c_str());
    CopyCrashText(facts.productVersion, app.productVersion.c_str());
    CopyCrashText(facts.dataFolder, app.dataFolder.c_str());
    facts.startMs = app.CrashStartMs();
    facts.mainThreadId = app.MainThreadNumber();
    CopyCrashText(facts.display, app.DisplayDescription().c_str());
    facts.windowHandle = app.GetWindowSystem().NativeWindowHandle();
    PublishCrashFacts(facts);
}

}  // namespace tilvora
