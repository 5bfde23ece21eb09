// The fatal-signal handler and its hand-off to the reporter process.
//
// Everything the handler needs is made ready at installation: the pipe to
// the reporter, the spawn attributes and file actions (which allocate), the
// reporter's argument vector and the executable's path. The handler itself
// uses system calls, lock-free atomics and its own stack only. The stack of
// the faulting thread is copied page by page through a second, private pipe
// first, because a page that cannot be read makes that write fail with
// EFAULT instead of faulting again.
#include "platform/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace tilvora {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
constexpr std::size_t kAltStackBytes = 64 * 1024;
constexpr std::size_t kStackCopyLimit = 1024 * 1024;  // bytes of the faulting stack sent at most
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kGuardSkipLimit = 2 * 1024 * 1024;  // unreadable bytes passed over below a stack

struct sigaction gPrevious[kFatalSignalCount];
bool gInstalled = false;
char gExecutable[1024];
char* gReporterArgv[3];
char gReporterOption[32];
int gRecordPipe[2] = {-1, -1};
int gProbePipe[2] = {-1, -1};
posix_spawn_file_actions_t gSpawnActions;
posix_spawnattr_t gSpawnAttributes;
bool gSpawnReady = false;
std::atomic<bool> gReporterEnabled{false};
std::atomic<int> gCrashingThread{0};
std::atomic<bool> gSilenced{false};
std::atomic<CrashHook> gHook{nullptr};
CrashAppFacts gFacts;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<CrashHook>::is_always_lock_free,
              "the handler uses only lock-free atomics");

// The calling thread's alternate stack and its own stack's bounds. Plain
// data, so the handler reads it without the lazy set-up of a TLS object.
struct ThreadStack {
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;
    std::uintptr_t low = 0;   // lowest usable address of the thread's stack
    std::uintptr_t high = 0;  // one past the highest
};
thread_local ThreadStack tStack;

// Frees the alternate stack when its thread ends.
struct AltStackRelease {
    ~AltStackRelease()
    {
        if (!tStack.mapping)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(tStack.mapping, tStack.mappingBytes);
        tStack.mapping = nullptr;
    }
};

int CurrentThreadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

// Hexadecimal without the C library's formatting (not async-signal-safe).
void WriteHex(int fd, std::uint64_t value)
{
    char digits[17];
    int at = 16;
    digits[at] = '\0';
    do {
        digits[--at] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value != 0 && at > 0);
    WriteText(fd, digits + at);
}

// The signal's default action, delivered once the handler returns (the
// signal stays blocked until then).
void EndWithDefaultAction(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), CurrentThreadId(), signal);
}

void PassToPrevious(int signal, siginfo_t* info, void* context)
{
    for (int i = 0; i < kFatalSignalCount; ++i) {
        if (kFatalSignals[i] != signal)
            continue;
        const struct sigaction& previous = gPrevious[i];
        if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
            previous.sa_handler != SIG_IGN && previous.sa_handler) {
            previous.sa_handler(signal);
            return;
        }
    }
    EndWithDefaultAction(signal);
}

std::uint16_t SegmentRegister(int which)
{
    std::uint16_t value = 0;
    if (which == 0)
        asm volatile("mov %%ds, %0" : "=r"(value));
    else if (which == 1)
        asm volatile("mov %%es, %0" : "=r"(value));
    else
        asm volatile("mov %%ss, %0" : "=r"(value));
    return value;
}

CrashRegisters RegistersOf(const ucontext_t& context)
{
    const greg_t* g = context.uc_mcontext.gregs;
    auto word = [g](int index) { return static_cast<std::uint64_t>(g[index]); };
    CrashRegisters r;
    r.rax = word(REG_RAX);
    r.rbx = word(REG_RBX);
    r.rcx = word(REG_RCX);
    r.rdx = word(REG_RDX);
    r.rsi = word(REG_RSI);
    r.rdi = word(REG_RDI);
    r.rbp = word(REG_RBP);
    r.rsp = word(REG_RSP);
    r.r8 = word(REG_R8);
    r.r9 = word(REG_R9);
    r.r10 = word(REG_R10);
    r.r11 = word(REG_R11);
    r.r12 = word(REG_R12);
    r.r13 = word(REG_R13);
    r.r14 = word(REG_R14);
    r.r15 = word(REG_R15);
    r.rip = word(REG_RIP);
    r.eflags = word(REG_EFL);
    // cs, gs, fs and (when the kernel saved it) ss share one word.
    std::uint64_t segments = word(REG_CSGSFS);
    r.cs = static_cast<std::uint16_t>(segments);
    r.gs = static_cast<std::uint16_t>(segments >> 16);
    r.fs = static_cast<std::uint16_t>(segments >> 32);
    constexpr unsigned long kSavedSs = 0x2;  // UC_SIGCONTEXT_SS
    r.ss = (context.uc_flags & kSavedSs) ? static_cast<std::uint16_t>(segments >> 48) : SegmentRegister(2);
    r.ds = SegmentRegister(0);
    r.es = SegmentRegister(1);
    return r;
}

// A fault just below the stack pointer, or in the guard area under a stack
// whose bounds are known, is the stack running out.
bool IsStackOverflow(int signal, std::uint64_t faultAddress, std::uint64_t sp)
{
    if (signal != SIGSEGV && signal != SIGBUS)
        return false;
    constexpr std::uint64_t kReach = 64 * 1024;
    if (sp > kReach && faultAddress + kReach >= sp && faultAddress < sp + 256)
        return true;
    std::uintptr_t low = tStack.low;
    return low != 0 && faultAddress < low + kPageBytes && faultAddress + 1024 * 1024 >= low;
}

// The loader's own list, read without its lock (dl_iterate_phdr takes one).
std::uint32_t CountModules()
{
    std::uint32_t count = 0;
    for (const link_map* map = _r_debug.r_map; map && count < kCrashMaxModules; map = map->l_next)
        count += 1;
    return count;
}

void SendModules(int fd, std::uint32_t count)
{
    const link_map* map = _r_debug.r_map;
    for (std::uint32_t sent = 0; sent < count; ++sent, map = map ? map->l_next : nullptr) {
        CrashModuleEntry entry;
        const char* name = map ? map->l_name : "";
        if (map) {
            entry.bias = static_cast<std::uint64_t>(map->l_addr);
            if (sent == 0 && (!name || name[0] == '\0'))  // the executable itself
                name = gExecutable;
        }
        CopyCrashText(entry.path, name ? name : "");
        WriteAll(fd, &entry, sizeof entry);
    }
}

// The faulting stack from sp upward, page by page until a page cannot be
// read or the limit is reached. After a stack overflow sp points below the
// stack, into its guard area: unreadable pages are skipped until the stack
// itself begins.
void SendStack(int fd, std::uint64_t sp)
{
    static_assert(kAltStackBytes > 4 * kPageBytes, "the copy buffer lives on the alternate stack");
    char page[kPageBytes];
    std::uint64_t at = sp;
    std::size_t copied = 0;
    std::size_t skipped = 0;
    while (copied < kStackCopyLimit && skipped < kGuardSkipLimit) {
        std::size_t size = static_cast<std::size_t>(kPageBytes - (at % kPageBytes));
        // Straight to the kernel: it answers EFAULT for an unreadable page,
        // and no checking wrapper of write() (the address sanitizer's) looks
        // at the bytes, which are the stack's and may be poisoned.
        ssize_t probed = ::syscall(SYS_write, gProbePipe[1], reinterpret_cast<const void*>(at), size);
        if (probed != static_cast<ssize_t>(size)) {
            if (copied > 0)
                break;
            skipped += size;
            at += size;
            continue;
        }
        if (::read(gProbePipe[0], page, size) != static_cast<ssize_t>(size))
            break;
        CrashChunkHeader chunk;
        chunk.address = at;
        chunk.size = static_cast<std::uint32_t>(size);
        if (!WriteAll(fd, &chunk, sizeof chunk) || !WriteAll(fd, page, size))
            return;
        at += size;
        copied += size;
    }
    CrashChunkHeader last;
    WriteAll(fd, &last, sizeof last);
}

void SendCapture(int fd, int signal, const siginfo_t* info, const ucontext_t* context)
{
    CrashHeader header;
    header.signal = signal;
    header.signalCode = info ? info->si_code : 0;
    header.faultAddress = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    header.threadId = static_cast<std::uint32_t>(CurrentThreadId());
    header.processId = static_cast<std::int32_t>(::getpid());
    header.crashMs = CrashClockMs();
    if (context)
        header.registers = RegistersOf(*context);
    header.stackOverflow = IsStackOverflow(signal, header.faultAddress, header.registers.rsp) ? 1 : 0;
    header.app = gFacts;
    header.moduleCount = CountModules();
    WriteAll(fd, &header, sizeof header);
    SendModules(fd, header.moduleCount);
    SendStack(fd, header.registers.rsp);
}

pid_t StartReporter()
{
    if (!gSpawnReady || !gReporterEnabled.load())
        return -1;
    pid_t pid = -1;
    if (::posix_spawn(&pid, gExecutable, &gSpawnActions, &gSpawnAttributes, gReporterArgv, environ) != 0)
        return -1;
    return pid;
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    int self = CurrentThreadId();
    int expected = 0;
    if (!gCrashingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {  // a fault while handling one: end now
            EndWithDefaultAction(signal);
            return;
        }
        for (;;)  // another thread reports; it ends the process
            ::pause();
    }
    if (!gReporterEnabled.load()) {
        gCrashingThread.store(0);
        PassToPrevious(signal, info, context);
        return;
    }
    // A write to a reporter that died must fail, not end us with SIGPIPE.
    sigset_t pipeSignal;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    pid_t reporter = StartReporter();
    ::close(gRecordPipe[0]);
    if (reporter > 0) {
        SendCapture(gRecordPipe[1], signal, info, static_cast<const ucontext_t*>(context));
    } else {
        WriteText(2, "Fatal signal ");
        WriteHex(2, static_cast<std::uint64_t>(signal));
        WriteText(2, " at address ");
        WriteHex(2, context ? static_cast<std::uint64_t>(
                                  static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP])
                            : 0);
        WriteText(2, "; the crash reporter could not be started\n");
    }
    ::close(gRecordPipe[1]);
    gSilenced.store(true);
    if (CrashHook hook = gHook.load())
        hook();
    if (reporter > 0) {
        int status = 0;
        while (::waitpid(reporter, &status, 0) < 0 && errno == EINTR) {
        }
    }
    EndWithDefaultAction(signal);
}

void PrepareSpawn()
{
    ssize_t length = ::readlink("/proc/self/exe", gExecutable, sizeof gExecutable - 1);
    if (length <= 0)
        return;
    gExecutable[length] = '\0';
    if (::pipe2(gRecordPipe, O_CLOEXEC) != 0)
        return;
    if (::pipe2(gProbePipe, O_CLOEXEC) != 0)
        return;
    CopyCrashText(gReporterOption, kCrashReporterOption);
    gReporterArgv[0] = gExecutable;
    gReporterArgv[1] = gReporterOption;
    gReporterArgv[2] = nullptr;
    ::posix_spawn_file_actions_init(&gSpawnActions);
    ::posix_spawn_file_actions_adddup2(&gSpawnActions, gRecordPipe[0], 0);
    ::posix_spawnattr_init(&gSpawnAttributes);
    // The handler runs with signals blocked; the reporter starts with none
    // blocked and every action at its default.
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ::posix_spawnattr_setsigmask(&gSpawnAttributes, &none);
    ::posix_spawnattr_setsigdefault(&gSpawnAttributes, &all);
    ::posix_spawnattr_setflags(&gSpawnAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    gSpawnReady = true;
}

void InstallCrashHandlers()
{
    PrepareSpawn();
    PrepareThreadForCrashes();
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault of any of these while handling one ends the process at once.
    ::sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < kFatalSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
}

void RestoreCrashHandlers()
{
    if (!gInstalled)
        return;
    for (int i = 0; i < kFatalSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
}

struct Installation {
    Installation() { InstallCrashHandlers(); }
    ~Installation() { RestoreCrashHandlers(); }
};
Installation gInstallation;

}  // namespace

void PrepareThreadForCrashes()
{
    if (tStack.mapping)
        return;
    // One guard page below the alternate stack turns its own overflow into
    // a fault that ends the process.
    std::size_t bytes = kAltStackBytes + kPageBytes;
    void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    ::mprotect(mapping, kPageBytes, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + kPageBytes;
    stack.ss_size = kAltStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, bytes);
        return;
    }
    tStack.mapping = mapping;
    tStack.mappingBytes = bytes;
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
            tStack.low = reinterpret_cast<std::uintptr_t>(low);
            tStack.high = tStack.low + size;
        }
        ::pthread_attr_destroy(&attributes);
    }
    thread_local AltStackRelease release;
    (void)release;
}

std::uint32_t CurrentThreadNumber()
{
    return static_cast<std::uint32_t>(CurrentThreadId());
}

void EnableCrashReporter()
{
    gReporterEnabled.store(true);
}

void PublishCrashFacts(const CrashAppFacts& facts)
{
    gFacts = facts;
}

void SetCrashHook(CrashHook hook)
{
    gHook.store(hook);
}

bool IsSilencedForCrash()
{
    return gSilenced.load(std::memory_order_relaxed);
}

std::int64_t CrashClockMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void RestoreDefaultCrashActions()
{
    gReporterEnabled.store(false);
    RestoreCrashHandlers();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
}

}  // namespace tilvora
