// The process-wide random generator and the distributions drawn from it.

#include "calc/ExpressionTestSupport.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// The first draws after seeding with 1 (what a clock at or before 1970 gives).
const double kStreamOfSeed1[] = {0.41599935685, 0.09196489076, 0.75641048595, 0.52970019334,
                                 0.93043649473, 0.38350207749, 0.65391896230, 0.06684223752};

// The generator is shared by the whole process, so each test starts from seed 1 and hands back an
// unseeded generator; expected values hold only while draws happen in the written order.
class Random : public ::testing::Test {
protected:
    void SetUp() override { generator.Seed(1); }
    void TearDown() override { generator.Reset(); }

    // Mean and variance of n draws.
    template <class Draw>
    static void Moments(int n, Draw draw, double& mean, double& variance)
    {
        // The variance is the mean of the squares less the square of the mean: draws 1 and 3 give
        // sum 4, squares 10, mean 2 and variance 5 - 4 = 1. n must be positive, since both results
        // divide by it.
        double sum = 0, squares = 0;
        for (int i = 0; i < n; ++i) {
            const double x = draw();
            sum += x;
            squares += x * x;
        }
        mean = sum / n;
        variance = squares / n - mean * mean;
    }

    CRandomGenerator& generator = GetRandomGenerator();
};
}  // namespace

TEST_F(Random, TheStreamDependsOnlyOnTheSeed)
{
    // The table is rounded to eleven decimals, so half a unit of the last one is the tolerance.
    for (double expected : kStreamOfSeed1)
        EXPECT_NEAR(RandomUniform(), expected, 5e-12);
    // Seeds of 0 and below count as 1.
    for (int32_t seed : {0, -5}) {
        generator.Seed(seed);
        EXPECT_NEAR(RandomUniform(), kStreamOfSeed1[0], 5e-12) << seed;
    }
    generator.Seed(12345);
    const double a = RandomUniform();
    generator.Seed(12345);
    EXPECT_EQ(RandomUniform(), a);
    EXPECT_NE(a, kStreamOfSeed1[0]);
}

TEST_F(Random, ResetLeavesTheGeneratorToSeedItselfFromTheClock)
{
    generator.Reset();
    EXPECT_FALSE(generator.IsSeeded());
    // The draw itself triggers the seeding. A clock seed makes the value unpredictable, so only
    // its range can be checked.
    const double u = RandomUniform();
    EXPECT_TRUE(generator.IsSeeded());
    EXPECT_GT(u, 0.0);
    EXPECT_LE(u, 0.99999988);
}

TEST_F(Random, UniformNumbersLieStrictlyBetweenZeroAndOne)
{
    for (int i = 0; i < 200000; ++i) {
        const double u = RandomUniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LE(u, 0.99999988);
    }
}

TEST_F(Random, IntegersStayWithinTheirRange)
{
    // Both ends are included, so an argument of 5 has six outcomes, each expected about 167 times
    // in 1000 draws.
    std::vector<int> seen(6, 0);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(RandomInteger(0), 0);
        const int32_t k = RandomInteger(5);
        // These bounds must stop the test on failure, because k indexes the vector next.
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 5);
        ++seen[size_t(k)];
    }
    for (int count : seen)
        EXPECT_GT(count, 100);
    // The integer is taken from the same stream.
    generator.Seed(1);
    // Ten outcomes need a factor of 10: 0.41599935685 * 10 is cut to 4.
    EXPECT_EQ(RandomInteger(9), int32_t(kStreamOfSeed1[0] * 10));
}

TEST_F(Random, GaussDrawsAPairAndReturnsItsSecondDeviateFromTheCache)
{
    // The first polar attempt of seed 1 is accepted: s = 0.6941950336957571.
    EXPECT_NEAR(RandomGauss(), -0.8368538025928062, 1e-9);
    // With v = 2u - 1 the two uniforms give -0.1680 and -0.8161, both scaled by sqrt(-2 ln s / s)
    // = 1.0255. The second is returned first, and this call gets the first.
    EXPECT_NEAR(RandomGauss(), -0.17227992407322446, 1e-9);
    // Two uniform numbers were drawn for the pair, none for the cached one.
    EXPECT_NEAR(RandomUniform(), kStreamOfSeed1[2], 5e-12);

    double mean, variance;
    Moments(
        20000, [] { return RandomGauss(); }, mean, variance);
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(variance, 1.0, 0.05);
}

TEST_F(Random, PoissonDeviatesBelowTwelveMultiplyUniformNumbers)
{
    // Deviate k multiplies k + 1 uniform numbers until the product falls to exp(-mean).
    const double k = RandomPoisson(11.9);
    // Remembering the number after the deviate shows below how many uniforms it consumed.
    const double next = RandomUniform();
    generator.Seed(1);
    double product = 1;
    int taken = 0;
    // The product is tested after multiplying, so at least one number is taken and the deviate is
    // one less than the count.
    do {
        product *= RandomUniform();
        ++taken;
    } while (product > std::exp(-11.9));
    EXPECT_EQ(k, taken - 1);
    EXPECT_EQ(RandomUniform(), next);

    double mean, variance;
    Moments(
        20000, [] { return RandomPoisson(4); }, mean, variance);
    EXPECT_NEAR(mean, 4, 0.1);
    EXPECT_NEAR(variance, 4, 0.2);
}

TEST_F(Random, PoissonDeviatesFromTwelveOnAreDrawnByRejection)
{
    // 12 is the smallest mean that takes this path; the tolerances grow with the mean.
    for (double m : {12.0, 100.0}) {
        double mean, variance;
        Moments(
            20000, [m] { return RandomPoisson(m); }, mean, variance);
        EXPECT_NEAR(mean, m, 0.03 * m) << m;
        EXPECT_NEAR(variance, m, 0.1 * m) << m;
    }
    // Means alternating between the two methods recompute their constants.
    for (int i = 0; i < 100; ++i) {
        // Constants left over from the mean of 1000 would push this deviate far past 30.
        const double small = RandomPoisson(2);
        const double large = RandomPoisson(1000);
        ASSERT_LT(small, 30);
        ASSERT_GT(large, 800);
    }
    // Huge means end too.
    for (double m : {1e6, 1e12, 1e300}) {
        const double k = RandomPoisson(m);
        // The bound is ten standard deviations. At 1e300 that is 1e151, far below the spacing of
        // doubles, so k must equal m exactly.
        EXPECT_NEAR(k, m, 10 * std::sqrt(m) + 1) << m;
    }
}

TEST_F(Random, PoissonOfMeansWithoutDeviatesIsZero)
{
    EXPECT_EQ(RandomPoisson(0), 0);
    EXPECT_EQ(RandomPoisson(-3), 0);
    // NaN fails every ordered comparison, so a plain test for m <= 0 would let it through.
    EXPECT_EQ(RandomPoisson(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RandomPoisson(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(RandomPoisson(-std::numeric_limits<double>::infinity()), 0);
}

TEST(RandomLogGamma, ApproximatesTheLogarithmOfTheFactorial)
{
    EXPECT_NEAR(LogGamma(1), 0, 1e-9);
    EXPECT_NEAR(LogGamma(2), 0, 1e-9);
    // LogGamma(n) is the logarithm of (n - 1)!, here ln 3628800.
    EXPECT_NEAR(LogGamma(11), 15.104412573075514, 1e-8);
    EXPECT_NEAR(LogGamma(0.5), std::log(std::sqrt(M_PI)), 1e-8);
}

TEST_F(Random, TheLanguagesFunctionsDrawFromTheOneGenerator)
{
    CMultiVarTable tables;
    const expr_test::Tree random = expr_test::Parse("random()");
    const expr_test::Tree gauss = expr_test::Parse("randomgauss()");
    const expr_test::Tree poisson = expr_test::Parse("randompoisson(0)");
    ASSERT_TRUE(random && gauss && poisson);
    EXPECT_NEAR(random->EvaluateReal(tables), kStreamOfSeed1[0], 5e-12);
    generator.Seed(1);
    EXPECT_NEAR(gauss->EvaluateReal(tables), -0.8368538025928062, 1e-9);
    // The expression drew the pair, and this direct call gets its cached half, so both routes
    // share one cache.
    EXPECT_NEAR(RandomGauss(), -0.17227992407322446, 1e-9);
    // randompoisson(0) takes one uniform number.
    EXPECT_EQ(poisson->EvaluateReal(tables), 0);
    // Two numbers went to the pair and one to the Poisson deviate, which leaves index 3 next.
    EXPECT_NEAR(RandomUniform(), kStreamOfSeed1[3], 5e-12);
}
