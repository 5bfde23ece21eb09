// Modules, logical addresses, symbols and source lines for a crash capture,
// from the modules' ELF files and their debug information (libdw and libelf).
// Used by the reporter process only.
#pragma once

#include "platform/CrashRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Dwfl;

namespace tilvora {

// (section, offset): the 1-based index of the ELF section that holds an
// address and the address's offset from that section's start; (0, 0) when
// it cannot be found.
struct LogicalAddress {
    int section = 0;
    std::uint64_t offset = 0;
};

// One frame of the faulting thread, symbolised as far as the debug
// information allows.
struct CrashFrame {
    std::uint64_t stackPointer = 0;  // the frame's RSP
    std::uint64_t pc = 0;
    std::string modulePath;          // empty when no module holds pc
    LogicalAddress logical;
    std::string symbol;              // demangled; empty when unknown
    std::uint64_t displacement = 0;  // pc - the symbol's start
    std::string sourceFile;          // empty when unknown
    int line = 0;
};

// One step of the frame-pointer chain (RBP links), for when the walker
// with debug information is not available.
struct ChainFrame {
    std::uint64_t pc = 0;
    std::uint64_t frame = 0;
    std::string modulePath;
    LogicalAddress logical;
};

class CrashSymbols {
public:
    explicit CrashSymbols(const CrashCapture& capture);
    ~CrashSymbols();
    CrashSymbols(const CrashSymbols&) = delete;
    CrashSymbols& operator=(const CrashSymbols&) = delete;

    // The symbol library could be set up for the capture's modules.
    bool HasSymbols() const { return dwfl_ != nullptr; }

    // The path of the module that holds address (empty when none) and the
    // address's logical address in it.
    std::string ModuleOf(std::uint64_t address, LogicalAddress& logical);

    // Unwinds the faulting thread from its registers over the captured
    // stack, at most maxFrames frames. False, with the library's error
    // number, when not even the first frame could be had.
    bool Walk(int maxFrames, std::vector<CrashFrame>& frames, int& errorCode);

    // Follows the saved-RBP chain over the captured stack.
    std::vector<ChainFrame> Chain(int maxFrames);

private:
    struct ElfFile;
    ElfFile* Open(const std::string& path);
    bool AttachThread();

    const CrashCapture& capture_;
    std::map<std::string, std::unique_ptr<ElfFile>> files_;
    ::Dwfl* dwfl_ = nullptr;
    bool attached_ = false;
};

}  // namespace tilvora
