// The crash reporter: the reporter process that turns a crashed process's
// capture into the report, "crash.txt", the clipboard text and the
// "Fatal Error!" window, and the application's side of the crash handler.
//
// The handler itself (platform/CrashSignals.h) is installed during static
// initialisation. It starts this same executable with kCrashReporterOption;
// main() passes that start to StartsAsReporter.
#pragma once

#include "platform/CrashRecord.h"

#include <string>

namespace tilvora {

class SorviAppBase;

class CrashReporter {
public:
    // For main(): true when this start is the reporter's, which has then
    // run, with its exit code in exitCode. Otherwise crashes of this process
    // from now on go to a reporter process.
    static bool StartsAsReporter(int argc, char** argv, int& exitCode);

    // The reporter process: reads the capture from standard input, hides
    // the crashed window, builds the report, writes its first lines to
    // standard error and the whole of it to "crash.txt", and shows it.
    static int Run();

    // The report for a capture (symbols from the files on this machine).
    static std::string BuildReport(const CrashCapture& capture);

    // "crash.txt" in the data folder the crashed application named, else in
    // the working directory.
    static std::string ReportPath(const CrashAppFacts& app);

    // The application tells the handler what the report says about it, and
    // which hook hides it; nullptr when it goes away.
    static void RegisterApplication(SorviAppBase* app);
    static void PublishFacts(SorviAppBase& app);
};

}  // namespace tilvora
