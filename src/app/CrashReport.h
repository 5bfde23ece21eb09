// The crash report's text, section by section: the exception, the faulting
// module and logical address, the stack trace, the registers, the system and
// the application. Every line ends in CR LF. Pure formatting: the reporter
// process gathers the values (CrashReporter.h).
#pragma once

#include "platform/CrashRecord.h"
#include "platform/CrashSymbols.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tilvora {

// The name of an exception code from the report's table of 29; nullptr for
// a code that is not in it.
const char* ExceptionName(std::uint32_t code);

// "Exception: %s (code 0x%x) at address %016llX in thread %X", or the
// "Unknown exception" line with the signal number as the code when no
// exception fits the signal.
std::string ExceptionLine(int signal, int signalCode, bool stackOverflow, std::uint64_t address,
                          std::uint32_t threadId);

// The text after the last "\\" or "/".
std::string FileNamePart(const std::string& path);

// "Module: ...", "Logical Address: %04X:%08X" and an empty line.
std::string ModuleLines(const std::string& modulePath, const LogicalAddress& logical);

// The walker's trace: per frame its stack pointer, program counter and
// function+displacement (or logical address and module), then the source
// file and line when known, then an empty line.
std::string WalkerTrace(const std::vector<CrashFrame>& frames);
std::string WalkFailedTrace(int error);
// The frame-pointer chain: "%016llX  %016llX  %04X:%08X %s" per frame.
std::string ChainTrace(const std::vector<ChainFrame>& frames);

// RAX to R15, RIP, RSP and RBP, the segment registers and the flags.
std::string RegisterLines(const CrashRegisters& registers);

struct SystemFacts {
    std::string kernel;        // "Linux Ver: " line; left out when empty
    std::string distribution;  // "Distribution: " line; left out when empty
    bool hasApplication = false;
    std::string display;       // the renderer and version; left out when empty
    // (library, version) lines: "SDL Ver: 2.26.5"; only with an application.
    std::vector<std::pair<std::string, std::string>> libraries;
};
std::string SystemSection(const SystemFacts& facts);

// "Product: ...", "Version: ...", "Time Loaded: %02d:%02d:%02d",
// "Fullscreen: No|Yes", "Primary ThreadId: %X".
std::string ApplicationSection(const std::string& productName, const std::string& productVersion,
                               std::int64_t loadedMs, bool fullScreen, std::uint32_t mainThreadId);

struct CrashReportParts {
    std::string exception;    // ExceptionLine
    std::string module;       // ModuleLines
    std::string trace;        // one of the traces
    std::string registers;    // RegisterLines
    std::string system;       // SystemSection
    std::string application;  // ApplicationSection; empty without an application
};

// The sections in order, an empty line after the trace and the registers,
// and the application section after an empty line when there is one.
std::string AssembleCrashReport(const CrashReportParts& parts);

// What "crash.txt" holds: the report and one more line end.
std::string CrashFileBytes(const std::string& report);

}  // namespace tilvora
