// The crash report's sections. Addresses and registers are printed at the
// full 64-bit width; section indices and offsets keep the dialog's
// %04X:%08X shape.
#include "app/CrashReport.h"

#include "platform/SystemInfo.h"

#include <cinttypes>
#include <cstdio>

namespace tilvora {

namespace {

// Turns the facts gathered about a crash into the text of the report. Each section has its own
// function that returns finished lines ending in CR LF, and AssembleCrashReport joins them in a
// fixed order. The functions share no state and only read their arguments, so they can be called
// in any order. Numbers go through Format and its fixed buffer, while names and paths are mostly
// added as strings around it, so their length is not limited.
struct ExceptionEntry {
    std::uint32_t code;
    const char* name;
};

// Searched from the top by ExceptionName, so the order carries no meaning, but each code should
// appear once: a second entry for the same code would never be found.
constexpr ExceptionEntry kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xC0000025, "Noncontinuable Exception"},
};

// Formats into a fixed buffer and cuts the result at 1023 characters. snprintf returns the length
// the full text would have had, so that value has to be limited before it is used as a size. A
// formatting error gives an empty string.
template <typename... Values>
std::string Format(const char* format, Values... values)
{
    char text[1024];
    int length = std::snprintf(text, sizeof text, format, values...);
    if (length < 0)
        return std::string();
    return std::string(text, static_cast<std::size_t>(length) < sizeof text ? static_cast<std::size_t>(length)
                                                                            : sizeof text - 1);
}

// The %llX formats need exactly unsigned long long, while std::uint64_t may be another type of the
// same width, such as unsigned long. Every 64-bit value passed to Format goes through here.
unsigned long long Wide(std::uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

}  // namespace

// Returns nullptr for a code that is not in the table; ExceptionLine then falls back to its
// unknown form.
const char* ExceptionName(std::uint32_t code)
{
    for (const ExceptionEntry& entry : kExceptionNames) {
        if (entry.code == code)
            return entry.name;
    }
    return nullptr;
}

// Needs both a code for the signal and a name for that code; if either is missing, the line shows
// the raw signal number instead. Code 0xC0000005 at address 0x401000 in thread 0x1A2B reads
// "Exception: Access Violation (code 0xc0000005) at address 0000000000401000 in thread 1A2B".
std::string ExceptionLine(int signal, int signalCode, bool stackOverflow, std::uint64_t address,
                          std::uint32_t threadId)
{
    std::uint32_t code = 0;
    const char* name = nullptr;
    if (ExceptionCodeForSignal(signal, signalCode, stackOverflow, code))
        name = ExceptionName(code);
    if (!name)
        return Format("Unknown exception: (code 0x%x) at address %016llX in thread %X\r\n",
                      static_cast<unsigned>(signal), Wide(address), threadId);
    return "Exception: " + std::string(name) +
           Format(" (code 0x%x) at address %016llX in thread %X\r\n", code, Wide(address), threadId);
}

// Accepts both kinds of slash. A path without one is returned whole, and one that ends in a slash
// gives an empty name.
std::string FileNamePart(const std::string& path)
{
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Section 1 with offset 0x2A40 prints as 0001:00002A40. The widths are minimums, so a larger
// offset is printed in full. The line end at the close leaves a blank line before the trace.
std::string ModuleLines(const std::string& modulePath, const LogicalAddress& logical)
{
    return "Module: " + FileNamePart(modulePath) + "\r\n" +
           Format("Logical Address: %04X:%08llX\r\n\r\n", static_cast<unsigned>(logical.section),
                  Wide(logical.offset));
}

// Prints stack pointer and program counter for each frame, then the best location known: the
// symbol with its displacement, or else section, offset and module name. The source line is added
// only if a file is known, and a blank line closes each frame.
std::string WalkerTrace(const std::vector<CrashFrame>& frames)
{
    std::string trace;
    for (const CrashFrame& frame : frames) {
        if (!frame.symbol.empty())
            trace += Format("%016llX %016llX ", Wide(frame.stackPointer), Wide(frame.pc)) + frame.symbol +
                     Format("+%llX\r\n", Wide(frame.displacement));
        else
            trace += Format("%016llX %016llX %04X:%08llX ", Wide(frame.stackPointer), Wide(frame.pc),
                            static_cast<unsigned>(frame.logical.section), Wide(frame.logical.offset)) +
                     FileNamePart(frame.modulePath) + "\r\n";
        if (!frame.sourceFile.empty())
            trace += "    " + frame.sourceFile + Format(" line %d\r\n", frame.line);
        trace += "\r\n";
    }
    return trace;
}

std::string WalkFailedTrace(int error)
{
    return Format("StackWalk failed (error %d)\r\n", error);
}

// The plainer trace, one line per frame without symbols. The program counter comes first here and
// the frame address second, whereas WalkerTrace starts with the stack pointer.
std::string ChainTrace(const std::vector<ChainFrame>& frames)
{
    std::string trace;
    for (const ChainFrame& frame : frames)
        trace += Format("%016llX  %016llX  %04X:%08llX ", Wide(frame.pc), Wide(frame.frame),
                        static_cast<unsigned>(frame.logical.section), Wide(frame.logical.offset)) +
                 FileNamePart(frame.modulePath) + "\r\n";
    return trace;
}

// The braces in unsigned{...} compile only for conversions that cannot lose bits, so the segment
// values are sure to match %04X.
std::string RegisterLines(const CrashRegisters& r)
{
    return Format("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX\r\n", Wide(r.rax), Wide(r.rbx), Wide(r.rcx),
                  Wide(r.rdx)) +
           Format("RSI:%016llX RDI:%016llX R8:%016llX R9:%016llX\r\n", Wide(r.rsi), Wide(r.rdi), Wide(r.r8),
                  Wide(r.r9)) +
           Format("R10:%016llX R11:%016llX R12:%016llX R13:%016llX\r\n", Wide(r.r10), Wide(r.r11), Wide(r.r12),
                  Wide(r.r13)) +
           Format("R14:%016llX R15:%016llX\r\n", Wide(r.r14), Wide(r.r15)) +
           Format("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", Wide(r.rip), Wide(r.rsp), Wide(r.rbp)) +
           Format("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", unsigned{r.cs}, unsigned{r.ss},
                  unsigned{r.ds}, unsigned{r.es}, unsigned{r.fs}, unsigned{r.gs}) +
           Format("Flags:%08llX\r\n", Wide(r.eflags));
}

// A fact that is empty gets no line at all, so the reader never meets a label without a value.
std::string SystemSection(const SystemFacts& facts)
{
    std::string text;
    if (!facts.kernel.empty())
        text += "Linux Ver: " + facts.kernel + "\r\n";
    if (!facts.distribution.empty())
        text += "Distribution: " + facts.distribution + "\r\n";
    // Without application facts the section ends after the system's own lines, and the display and
    // library entries are not looked at.
    if (!facts.hasApplication)
        return text;
    if (!facts.display.empty())
        text += "OpenGL Ver: " + facts.display + "\r\n";
    for (const auto& [library, version] : facts.libraries) {
        if (!version.empty())
            text += library + " Ver: " + version + "\r\n";
    }
    return text;
}

std::string ApplicationSection(const std::string& productName, const std::string& productVersion,
                               std::int64_t loadedMs, bool fullScreen, std::uint32_t mainThreadId)
{
    // A zero or negative time counts as 0. Hours are not wrapped into days: 3725000 ms gives
    // 01:02:05, and 100 hours print as 100:00:00.
    std::int64_t seconds = loadedMs > 0 ? loadedMs / 1000 : 0;
    return "Product: " + productName + "\r\n" + "Version: " + productVersion + "\r\n" + "Time Loaded: " +
           Format("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60)) +
           "\r\nFullscreen: " + (fullScreen ? "Yes" : "No") + Format("\r\nPrimary ThreadId: %X\r\n", mainThreadId);
}

// The order is exception, module, trace, registers, system and then application. The extra line
// ends set the sections apart, and the one before the application part is added only when that
// part has text.
std::string AssembleCrashReport(const CrashReportParts& parts)
{
    std::string report = parts.exception + parts.module + parts.trace + "\r\n" + parts.registers + "\r\n" +
                         parts.system;
    if (!parts.application.empty())
        report += "\r\n" + parts.application;
    return report;
}

std::string CrashFileBytes(const std::string& report)
{
    return report + "\r\n";
}

}  // namespace tilvora
