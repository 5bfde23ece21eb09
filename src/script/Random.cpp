// The engine's Mersenne Twister and its two draws.
#include "script/Random.h"

namespace tilvora {

void MTRand::Seed(std::uint32_t seed)
{
    engine_.seed(seed == 0 ? 4357u : seed);
}

std::uint32_t MTRand::Next()
{
    return static_cast<std::uint32_t>(engine_()) & 0x7FFFFFFFu;
}

int MTRand::Random(int n)
{
    std::uint32_t value = Next();
    if (n == 0)
        return 0;
    // The value is below 2^31, so the remainder of a signed division is
    // always defined (and never negative).
    return static_cast<int>(static_cast<std::int64_t>(value) % n);
}

double MTRand::RandomFloat(double x)
{
    return x * static_cast<double>(Next()) / 2147483647.0;
}

MTRand& EngineRandom()
{
    static MTRand generator;
    return generator;
}

void SeedRandom(std::uint32_t seed)
{
    EngineRandom().Seed(seed);
}

int Random(int n)
{
    return EngineRandom().Random(n);
}

double RandomFloat(double x)
{
    return EngineRandom().RandomFloat(x);
}

}  // namespace tilvora
