// The global operator new and delete of a benchmark program, counting every
// allocation so that a benchmark can report what one frame or update allocates.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace tilvora::bench {

std::atomic<long long> allocationCount{0};

}  // namespace tilvora::bench

// The replacements pair malloc with free; the compiler cannot see that the
// operators below are that pair and warns about a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    tilvora::bench::allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
