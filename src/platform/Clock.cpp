// The steady and manual clocks.
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace tilvora {

// Implements real time on steady_clock and simulated time on atomic counters.
std::int64_t SteadyClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

void SteadyClock::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ManualClock::sleepMs(int ms)
{
    // Counted before the early return, so calls with a zero or negative ms show up too.
    sleepCalls_ += 1;
    if (ms <= 0)
        return;
    now_ += ms;
    slept_ += ms;
}

}  // namespace tilvora
