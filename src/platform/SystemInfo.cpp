// Signal meanings, the kernel (uname) and the distribution (/etc/os-release).
#include "platform/SystemInfo.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>

namespace tilvora {

namespace {

// The closest exception of the report's table for each signal and code.
std::uint32_t CodeForFloatingPoint(int signalCode)
{
    switch (signalCode) {
    case FPE_INTDIV: return 0xC0000094;  // Integer Divide by Zero
    case FPE_INTOVF: return 0xC0000095;  // Integer Overflow
    case FPE_FLTDIV: return 0xC000008E;  // Divide by Zero
    case FPE_FLTOVF: return 0xC0000091;  // Float Overflow
    case FPE_FLTUND: return 0xC0000093;  // Float Underflow
    case FPE_FLTRES: return 0xC000008F;  // Float Inexact Result
    case FPE_FLTINV: return 0xC0000090;  // Float Invalid Operation
    case FPE_FLTSUB: return 0xC000008C;  // Array Bounds Exceeded
    // Zero stands for no match and makes ExceptionCodeForSignal return false, as for a SIGFPE sent
    // by kill, which carries SI_USER.
    default: return 0;
    }
}

// A value of a KEY=value line, without its quotes.
std::string Unquote(std::string value)
{
    // A lone quote is its own front and back, so the length check keeps it from being cut.
    // Unmatched quotes stay in the value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

bool ExceptionCodeForSignal(int signal, int signalCode, bool stackOverflow, std::uint32_t& code)
{
    code = 0;
    // Code numbers repeat between signals: on Linux 1 is BUS_ADRALN under SIGBUS but FPE_INTDIV
    // under SIGFPE. Compare signalCode only inside the case of its own signal.
    switch (signal) {
    case SIGSEGV:
        code = stackOverflow ? 0xC00000FD : 0xC0000005;
        break;
    case SIGBUS:
        // A stack overflow outranks the signal's own code; after it, only misalignment is told
        // apart from a plain access violation.
        code = stackOverflow ? 0xC00000FD : signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000005;
        break;
    case SIGFPE:
        code = CodeForFloatingPoint(signalCode);
        break;
    case SIGILL:
        code = signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
        break;
    case SIGTRAP:
        code = signalCode == TRAP_TRACE ? 0x80000004 : 0x80000003;
        break;
    default:
        break;
    }
    return code != 0;
}

std::string KernelText()
{
    utsname names{};
    if (::uname(&names) != 0)
        return std::string();
    return std::string(names.release) + " " + names.version + " " + names.machine;
}

std::string DistributionFromOsRelease(const std::string& text)
{
    std::string prettyName, name, version;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first '=' splits, so a value may hold more of them. A repeated key keeps its
        // last value.
        std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        std::string value = Unquote(line.substr(equals + 1));
        if (key == "PRETTY_NAME")
            prettyName = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!prettyName.empty())
        return prettyName;
    // NAME="Debian" with VERSION="12" gives "Debian 12"; without VERSION the name stands alone.
    return version.empty() ? name : name + " " + version;
}

std::string DistributionText()
{
    // The second path is tried only when the first cannot be opened. A file that opens but names
    // nothing still ends the search with an empty result.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (!in)
            continue;
        std::ostringstream text;
        text << in.rdbuf();
        return DistributionFromOsRelease(text.str());
    }
    return std::string();
}

}  // namespace tilvora
