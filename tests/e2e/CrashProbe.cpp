// A test-only game that crashes on purpose. It starts like the game (and
// is its own crash reporter, like the game), builds the game's application
// object, and then faults as its one argument says:
//   divide  an integer division by zero on the main thread, after start-up
//   thread  an access violation on the loading thread, with the window shown
//   stack   a stack overflow on the main thread
//   heap    a corrupted heap, which the C library notices and aborts on
//   hook    a division by zero whose crash hook faults again inside the
//           handler: the process must end rather than loop
//   alloc   no crash: a handler on the alternate signal stack allocates, so
//           the allocation guard of the tests must stop the process
#include "app/CrashReporter.h"
#include "app/MyGameApp.h"
#include "platform/CrashSignals.h"

#include <csignal>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace {

volatile int gZero = 0;
volatile bool gKeepGoing = true;

// The faults below are deliberate: in a build with the undefined-behaviour
// checker they must still reach the crash handler as real signals.
[[gnu::noinline, gnu::no_sanitize("undefined")]] int DivideByZero(int value)
{
    return value / gZero;
}

[[gnu::noinline]] int Recurse(volatile char* previous)
{
    volatile char block[256];
    block[0] = static_cast<char>(previous ? previous[0] + 1 : 0);
    int deeper = gKeepGoing ? Recurse(block) : 0;
    return deeper + block[0];
}

[[gnu::noinline]] void CorruptHeap()
{
    char* block = static_cast<char*>(std::malloc(64));
    // Overwrite the allocator's header in front of the block, then free it.
    volatile char* header = block - 16;
    for (int i = 0; i < 16; ++i)
        header[i] = static_cast<char>(0xAB);
    std::free(block);
    asm volatile("" ::: "memory");  // keeps this frame: no tail call to free
}

[[gnu::no_sanitize("undefined")]] void FaultingHook()
{
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 2;
}

void AllocatingHandler(int)
{
    void* volatile memory = std::malloc(32);
    std::free(memory);
}

[[gnu::noinline]] void AllocateOnSignalStack()
{
    stack_t stack{};
    stack.ss_size = 64 * 1024;
    stack.ss_sp = std::malloc(stack.ss_size);
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = AllocatingHandler;
    action.sa_flags = SA_ONSTACK;
    sigaction(SIGUSR1, &action, nullptr);
    raise(SIGUSR1);
}

class ProbeApp : public tilvora::MyGameApp {
public:
    using MyGameApp::MyGameApp;
    bool faultWhileLoading = false;

    void LoadResourcesInBackground() override
    {
        if (!faultWhileLoading) {
            MyGameApp::LoadResourcesInBackground();
            return;
        }
        // Late enough for the main loop to have shown the window.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        FaultWhileLoading();
    }

    [[gnu::noinline, gnu::no_sanitize("undefined")]] void FaultWhileLoading()
    {
        volatile std::uintptr_t address = 0;
        *reinterpret_cast<volatile int*>(address) = 1;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    int reporterExitCode = 0;
    if (tilvora::CrashReporter::StartsAsReporter(argc, argv, reporterExitCode))
        return reporterExitCode;
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "alloc") {
        AllocateOnSignalStack();
        return 0;
    }
    tilvora::AppPlatform platform;
    platform.commandLine = argv[0];
    auto app = std::make_unique<ProbeApp>(std::move(platform));
    app->faultWhileLoading = mode == "thread";
    app->Init();
    if (mode == "hook")
        tilvora::SetCrashHook(&FaultingHook);
    if (mode == "divide" || mode == "hook")
        return DivideByZero(7);
    if (mode == "stack")
        return Recurse(nullptr);
    if (mode == "heap")
        CorruptHeap();
    if (mode == "thread")
        app->Start();
    return 3;  // no crash happened
}
