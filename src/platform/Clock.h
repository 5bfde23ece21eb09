// Time for the main loop: a millisecond tick and a sleep, behind an
// interface so the timing rules can run on a manual clock in tests.
#pragma once

#include <atomic>
#include <cstdint>

namespace tilvora {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic tick; never 0 (0 means "never" to callers).
    virtual std::int64_t nowMs() const = 0;
    virtual void sleepMs(int ms) = 0;
};

// The wall clock: std::chrono::steady_clock and a real sleep.
class SteadyClock final : public Clock {
public:
    std::int64_t nowMs() const override;
    void sleepMs(int ms) override;
};

// A clock that moves only when told to. Sleeping advances it at once, so a
// loop that sleeps runs through simulated time without waiting.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 1000) : now_(startMs) {}

    std::int64_t nowMs() const override { return now_.load(); }
    void sleepMs(int ms) override;

    void advanceMs(std::int64_t ms) { now_ += ms; }
    std::int64_t totalSleptMs() const { return slept_.load(); }
    int sleepCalls() const { return sleepCalls_.load(); }

private:
    std::atomic<std::int64_t> now_;
    std::atomic<std::int64_t> slept_{0};
    std::atomic<int> sleepCalls_{0};
};

}  // namespace tilvora
