// What a crashed process hands to its reporter process: plain data with a
// fixed layout, written from the signal handler without allocating and read
// back by the same executable started as the reporter.
//
// On the pipe: one CrashHeader, header.moduleCount CrashModuleEntry records,
// then memory chunks (CrashChunkHeader + bytes) up to a chunk of size 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilvora {

constexpr std::uint32_t kCrashRecordMagic = 0x31524354;  // "TCR1"
constexpr int kCrashMaxModules = 512;

// The registers of the faulting thread (x86-64).
struct CrashRegisters {
    std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    std::uint64_t rip = 0;
    std::uint64_t eflags = 0;
    std::uint16_t cs = 0, ss = 0, ds = 0, es = 0, fs = 0, gs = 0;
};

// What the application tells the crash handler about itself ahead of time,
// because nothing may be asked of it once a fault has happened.
struct CrashAppFacts {
    std::uint8_t present = 0;      // an application object exists
    std::uint8_t fullScreen = 0;
    char productName[64] = {};
    char productVersion[32] = {};
    char dataFolder[1024] = {};    // where crash.txt goes; empty: the working directory
    std::int64_t startMs = 0;      // CrashClockMs() at start-up
    std::uint32_t mainThreadId = 0;
    char display[256] = {};        // the renderer and its version; empty before the display exists
    std::uint64_t windowHandle = 0;  // the X11 window to hide; 0 when none
};

struct CrashHeader {
    std::uint32_t magic = kCrashRecordMagic;
    std::int32_t signal = 0;
    std::int32_t signalCode = 0;     // si_code
    std::uint8_t stackOverflow = 0;
    std::uint64_t faultAddress = 0;  // si_addr
    std::uint32_t threadId = 0;
    std::int32_t processId = 0;
    std::int64_t crashMs = 0;        // CrashClockMs() at the fault
    CrashRegisters registers;
    CrashAppFacts app;
    std::uint32_t moduleCount = 0;
};

// A loaded object: its load bias and its file.
struct CrashModuleEntry {
    std::uint64_t bias = 0;
    char path[512] = {};
};

struct CrashChunkHeader {
    std::uint64_t address = 0;
    std::uint32_t size = 0;  // 0 ends the record
};

// A record read back by the reporter.
struct CrashMemory {
    std::uint64_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct CrashCapture {
    CrashHeader header;
    std::vector<CrashModuleEntry> modules;
    std::vector<CrashMemory> memory;  // the faulting thread's stack from RSP upward

    // The 8 bytes at address from the captured memory; false outside it.
    bool ReadWord(std::uint64_t address, std::uint64_t& word) const;
};

// Reads a whole record from fd; false when it is not one.
bool ReadCrashCapture(int fd, CrashCapture& capture);

}  // namespace tilvora
