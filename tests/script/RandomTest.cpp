// The engine's random generator and the gradient noise.
#include "script/Noise.h"
#include "script/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tilvora {
namespace {

TEST(MTRand, outputsAreTheTemperedWordsMaskedTo31Bits)
{
    MTRand generator(12345);
    // The standard Mersenne Twister with the same seed supplies the full 32-bit words, and the
    // engine's draw must equal the low 31 bits of the word at the same position.
    std::mt19937 reference(12345);
    bool sawHighBitCleared = false;
    for (int i = 0; i < 2000; ++i) {
        std::uint32_t word = reference();
        std::uint32_t value = generator.Next();
        ASSERT_EQ(value, word & 0x7FFFFFFFu) << "draw " << i;
        // Notes that the reference produced a word with its top bit set. Without such a word the
        // masked comparison could not be told from an unmasked one.
        sawHighBitCleared = sawHighBitCleared || (word & 0x80000000u) != 0;
    }
    EXPECT_TRUE(sawHighBitCleared);
}

TEST(MTRand, seedZeroActsAs4357)
{
    MTRand zero(0), other(4357);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(zero.Next(), other.Next());
    zero.Seed(0);
    other.Seed(1);
    EXPECT_NE(zero.Next(), other.Next());
}

TEST(MTRand, randomIsTheValueModuloN)
{
    MTRand generator(99), reference(99);
    // Both generators start from one seed and take one draw per n, so a range that used two draws
    // or none would throw off the ranges after it.
    for (int n : {1, 2, 7, 256, 1000000, 2147483647}) {
        std::uint32_t value = reference.Next();
        EXPECT_EQ(generator.Random(n), static_cast<int>(value % static_cast<std::uint32_t>(n))) << n;
    }
    // A range of 0 gives 0 instead of dividing by zero, and a negative range counts by its size:
    // -5 gives 0 to 4.
    EXPECT_EQ(generator.Random(0), 0);
    for (int i = 0; i < 200; ++i) {
        int r = generator.Random(-5);
        EXPECT_TRUE(r >= 0 && r < 5) << r;
    }
}

TEST(MTRand, randomFloatScalesTheValue)
{
    MTRand generator(7), reference(7);
    for (int i = 0; i < 100; ++i) {
        // 2147483647 is the largest 31-bit value, so the result runs from 0 up to and including
        // 3.0.
        double expected = 3.0 * reference.Next() / 2147483647.0;
        EXPECT_DOUBLE_EQ(generator.RandomFloat(3.0), expected);
    }
    EXPECT_EQ(generator.RandomFloat(0.0), 0.0);
}

TEST(Noise, isZeroAtWholeNumbersAndSmoothBetween)
{
    SeedRandom(2024);
    // The tables are filled from the shared generator, so seeding has to come first for repeatable
    // noise.
    MakeNoiseTables();
    double largest = 0.0;
    for (int i = -20; i <= 20; ++i) {
        EXPECT_NEAR(Noise(i), 0.0, 1e-9) << i;
        for (double step = 0.05; step < 1.0; step += 0.05) {
            double here = Noise(i + step);
            EXPECT_LE(std::fabs(here), 1.0);
            EXPECT_NEAR(here, Noise(i + step + 1e-6), 1e-4);  // continuous
            largest = std::max(largest, std::fabs(here));
        }
    }
    EXPECT_GT(largest, 0.01);  // not flat
}

TEST(Noise, farAndNonFiniteInputsStayInTheTables)
{
    SeedRandom(5);
    MakeNoiseTables();
    // These lie far outside any table, on both sides of zero and beyond the int range, so the
    // index must be brought back into bounds before it is used.
    for (double x : {-5000.5, -1e12 + 0.5, 1e15, 3e38})
        EXPECT_LE(std::fabs(Noise(x)), 1.0) << x;
    EXPECT_EQ(Noise(INFINITY), 0.0);
    EXPECT_EQ(Noise(NAN), 0.0);
}

TEST(Noise, tablesFollowTheGenerator)
{
    SeedRandom(77);
    MakeNoiseTables();
    double first = Noise(0.3);
    SeedRandom(77);
    MakeNoiseTables();
    EXPECT_EQ(Noise(0.3), first);
    SeedRandom(78);
    MakeNoiseTables();
    EXPECT_NE(Noise(0.3), first);
}

}  // namespace
}  // namespace tilvora
