// The engine's random numbers: one process-wide Mersenne Twister (MT19937)
// whose tempered 32-bit outputs are masked to 31 bits. Scripts, curves and
// controllers all draw from it; it belongs to the main thread.
#pragma once

#include <cstdint>
#include <random>

namespace tilvora {

class MTRand {
public:
    explicit MTRand(std::uint32_t seed = 4357) { Seed(seed); }

    void Seed(std::uint32_t seed);  // a seed of 0 acts as 4357
    std::uint32_t Next();           // 0 .. 2147483647

    // Next() mod n; 0 for n = 0 (a negative n gives 0 .. |n| - 1).
    int Random(int n);
    // x * Next() / 2147483647: 0 .. x, both ends included.
    double RandomFloat(double x);

private:
    std::mt19937 engine_;
};

// The process-wide generator, seeded by the application at start-up.
MTRand& EngineRandom();
void SeedRandom(std::uint32_t seed);
int Random(int n);
double RandomFloat(double x);

}  // namespace tilvora
