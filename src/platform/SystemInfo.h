// Facts about the machine and the meaning of fatal signals, for the crash
// report.
#pragma once

#include <cstdint>
#include <string>

namespace tilvora {

// The exception code that fits a fatal signal best (0xC0000005 "Access
// Violation" for SIGSEGV and the like; 0xC00000FD for a stack overflow).
// False when none fits; the report then names the signal number.
bool ExceptionCodeForSignal(int signal, int signalCode, bool stackOverflow, std::uint32_t& code);

// "6.1.0-18-amd64 #1 SMP ... x86_64": the kernel's release, version and
// machine (uname); empty when unknown.
std::string KernelText();

// The distribution's name from /etc/os-release (PRETTY_NAME, else NAME and
// VERSION); empty when unknown.
std::string DistributionText();
std::string DistributionFromOsRelease(const std::string& text);

}  // namespace tilvora
