// Counts heap allocations: the benchmark programs that link
// AllocationCounter.cpp replace the global operator new with one that counts.
#pragma once

#include <atomic>

namespace tilvora::bench {

extern std::atomic<long long> allocationCount;

}  // namespace tilvora::bench
