// Gradient noise over 256 random gradients and a shuffled permutation.
#include "script/Noise.h"

#include "script/Random.h"

#include <array>
#include <cmath>
#include <utility>

namespace tilvora {

namespace {

struct NoiseTables {
    std::array<double, 256> gradient{};
    std::array<int, 256> permutation{};
    bool made = false;
};

NoiseTables& tables()
{
    static NoiseTables noiseTables;
    return noiseTables;
}

}  // namespace

void MakeNoiseTables()
{
    NoiseTables& t = tables();
    for (double& g : t.gradient)
        g = RandomFloat(2.0) - 1.0;
    for (int i = 0; i < 256; ++i)
        t.permutation[i] = i;
    // Every entry may swap with any index, not only with the ones below it.
    for (int i = 255; i >= 1; --i)
        std::swap(t.permutation[i], t.permutation[Random(256)]);
    t.made = true;
}

double Noise(double x)
{
    NoiseTables& t = tables();
    if (!t.made)
        MakeNoiseTables();
    const double v = x + 4096.0;
    if (!std::isfinite(v))
        return 0.0;
    // The cell is the whole part below v (for v below 0 too, so that f stays
    // in 0 .. 1), and its index wraps at 256 whatever the size of v.
    const double whole = std::floor(v);
    const double f = v - whole;
    const int i = static_cast<int>(std::fmod(whole, 256.0)) & 255;
    const double g0 = t.gradient[t.permutation[i]];
    const double g1 = t.gradient[t.permutation[(i + 1) & 255]];
    const double a = g0 * f;
    const double b = g1 * (f - 1.0);
    return a + (b - a) * (3.0 - 2.0 * f) * f * f;
}

}  // namespace tilvora
