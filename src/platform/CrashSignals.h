// Catching the fatal signals of the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP) and handing each crash to a reporter process.
//
// The handlers are installed during static initialisation and the previous
// ones are put back at exit. Every thread that may fault should call
// PrepareThreadForCrashes once, so the handler runs on an alternate stack
// and a stack overflow is reported too.
//
// The handler only does what is safe inside a signal handler: it allocates
// nothing and takes no lock. It captures the registers, the faulting
// thread's stack and the loaded modules, starts this same executable with
// kCrashReporterOption (posix_spawn) and pipes the capture to it, calls the
// crash hook, waits for the reporter and then ends the process with the
// signal's default action, so the exit status still says it crashed.
#pragma once

#include "platform/CrashRecord.h"

#include <cstddef>
#include <cstdint>

namespace tilvora {

// The private option that starts the executable as the reporter; the
// capture arrives on standard input.
inline constexpr const char* kCrashReporterOption = "-crash-reporter";

// Gives the calling thread an alternate signal stack (freed when the thread
// ends). Cheap when the thread already has one.
void PrepareThreadForCrashes();

// The kernel's number of the calling thread (as in the crash report).
std::uint32_t CurrentThreadNumber();

// Lets the handler start the reporter. Only executables whose main() runs
// the reporter for kCrashReporterOption call this; elsewhere a crash goes
// to the handler that was installed before (or the default action).
void EnableCrashReporter();

// Facts about the application, copied for the handler; present = 0 clears them.
void PublishCrashFacts(const CrashAppFacts& facts);

// Called by the handler once the reporter has its capture. It must be
// async-signal-safe: no allocation, no locks, no library calls that take them.
using CrashHook = void (*)();
void SetCrashHook(CrashHook hook);

// Set by the handler: sound outputs play silence from then on.
bool IsSilencedForCrash();

// The clock of CrashAppFacts::startMs and CrashHeader::crashMs (monotonic ms).
std::int64_t CrashClockMs();

// The reporter process: back to the default actions, so that a fault in the
// reporter ends it instead of starting another one.
void RestoreDefaultCrashActions();

// Copies text into a fixed field, cut to fit and always terminated.
template <std::size_t N>
void CopyCrashText(char (&field)[N], const char* text)
{
    std::size_t i = 0;
    for (; text && text[i] != '\0' && i + 1 < N; ++i)
        field[i] = text[i];
    field[i] = '\0';
}

}  // namespace tilvora
