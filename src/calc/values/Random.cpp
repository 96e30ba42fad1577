/*
 * Produces uniform, integer, normal and Poisson random numbers from one shuffled congruential
 * sequence. The distributions draw through Uniform, which seeds on demand, advances m_value and
 * swaps it into the table slot picked by the previous output. The free functions forward to the
 * one generator that GetRandomGenerator holds, so a draw by one caller shifts the numbers later
 * callers get. Gauss and Poisson also keep state between calls: a spare deviate and the constants
 * of the last mean.
 */
#include "calc/values/Random.h"

#include "platform/Clock.h"

#include <cmath>

namespace {
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kModulus = 2147483647;          // 2^31 - 1
constexpr int32_t kQuotient = 127773;             // kModulus / kMultiplier
constexpr int32_t kRemainder = 2836;              // kModulus % kMultiplier
constexpr int32_t kTableDivisor = 67108864;       // 1 + (kModulus - 1) / table size
constexpr double kScale = 4.656612875245797e-10;  // 1 / kModulus
constexpr double kLargestOutput = 0.99999988;     // 1 - 1.2e-7
constexpr double kPi = 3.141592653589793;
// The mean from which Poisson deviates are drawn by rejection.
constexpr double kRejectionMean = 12.0;

// 16807 * s mod (2^31 - 1) without overflowing 32 bits (Schrage's method).
int32_t NextValue(int32_t s)
{
    // For s in 1..kModulus - 1 both products fit in 32 bits and their difference needs at most one
    // modulus added. With s = 127773, k is 1 and the difference -2836, which becomes 2147480811.
    const int32_t k = s / kQuotient;
    s = kMultiplier * (s - k * kQuotient) - kRemainder * k;
    if (s < 0)
        s += kModulus;
    return s;
}
}  // namespace

void CRandomGenerator::Seed(int32_t seed)
{
    // NextValue maps zero to zero, so the sequence must not start there.
    int32_t s = seed <= 0 ? 1 : seed;
    // 40 steps: the first 8 values are discarded, the next 32 fill the table from the top.
    for (int j = kTableSize + 7; j >= 0; --j) {
        s = NextValue(s);
        if (j < kTableSize)
            m_table[j] = s;
    }
    m_value = s;
    m_output = m_table[0];
    m_hasCachedDeviate = false;
    m_cachedDeviate = 0.0;
    m_poissonMean = -1.0;
}

void CRandomGenerator::Reset() { *this = CRandomGenerator(); }

void CRandomGenerator::EnsureSeeded()
{
    if (m_output == 0)
        Seed(static_cast<int32_t>(GetCurrentTimeSeconds()));
}

double CRandomGenerator::Uniform()
{
    EnsureSeeded();
    m_value = NextValue(m_value);
    const int j = m_output / kTableDivisor;
    m_output = m_table[j];
    m_table[j] = m_value;
    const double u = m_output * kScale;
    return u > kLargestOutput ? kLargestOutput : u;
}

int32_t CRandomGenerator::Integer(int32_t n)
{
    // The addition is done in double because n + 1 would overflow at the largest int32_t. With n =
    // 9, a draw of 0.57 gives 5.
    const double k = std::floor(Uniform() * (double(n) + 1.0));
    return k > n ? n : int32_t(k);
}

double CRandomGenerator::Gauss()
{
    if (m_hasCachedDeviate) {
        m_hasCachedDeviate = false;
        return m_cachedDeviate;
    }
    double a, b, s;
    // Points outside the unit circle are redrawn, and so is s = 0, whose logarithm is infinite.
    // The number of uniform draws per new pair therefore varies.
    do {
        const double u1 = Uniform();
        const double u2 = Uniform();
        a = 2.0 * u1 - 1.0;
        b = 2.0 * u2 - 1.0;
        s = b * b + a * a;
    } while (!(s > 0.0 && s < 1.0));
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    m_cachedDeviate = a * f;
    m_hasCachedDeviate = true;
    return b * f;
}

double CRandomGenerator::Poisson(double mean)
{
    // The rejection loop would never accept a mean that is not a number.
    if (!std::isfinite(mean))
        return 0.0;
    if (mean < kRejectionMean) {
        // m_poissonG holds exp(-mean) here but a logarithm in the other branch; the two cannot
        // mix, as a given mean takes the same branch each time.
        if (mean != m_poissonMean) {
            m_poissonMean = mean;
            m_poissonG = std::exp(-mean);
        }
        double k = -1.0;
        double t = 1.0;
        do {
            // With mean 1 the limit is about 0.368: draws of 0.8, 0.6 and 0.5 give products 0.8,
            // 0.48 and 0.24, so the third ends the loop with k = 2.
            t *= Uniform();
            k += 1.0;
        } while (t > m_poissonG);
        return k;
    }
    if (mean != m_poissonMean) {
        m_poissonMean = mean;
        m_poissonSqrt = std::sqrt(2.0 * mean);
        m_poissonLog = std::log(mean);
        m_poissonG = mean * m_poissonLog - LogGamma(mean + 1.0);
    }
    double k, t;
    do {
        double y = 0.0;
        for (;;) {
            const double angle = kPi * Uniform();
            const double cosine = std::cos(angle);
            if (cosine == 0.0)
                continue;
            y = std::sin(angle) / cosine;
            k = m_poissonSqrt * y + mean;
            if (k >= 0.0)
                break;
        }
        k = std::floor(k);
        // LogGamma(k + 1) is ln(k!); the factorial itself would overflow a double beyond 170.
        t = 0.9 * (1.0 + y * y) * std::exp(k * m_poissonLog - LogGamma(k + 1.0) - m_poissonG);
    } while (Uniform() > t);
    return k;
}

CRandomGenerator& GetRandomGenerator()
{
    static CRandomGenerator generator;
    return generator;
}

double RandomUniform() { return GetRandomGenerator().Uniform(); }
int32_t RandomInteger(int32_t n) { return GetRandomGenerator().Integer(n); }
double RandomGauss() { return GetRandomGenerator().Gauss(); }
double RandomPoisson(double mean) { return GetRandomGenerator().Poisson(mean); }

double LogGamma(double x)
{
    const double y = x - 1.0;
    double w = y + 5.5;
    w = (y + 0.5) * std::log(w) - w;
    const double s = 1.0 + 76.18009173 / (y + 1.0) - 86.50532033 / (y + 2.0) +
                     24.01409822 / (y + 3.0) - 1.231739516 / (y + 4.0) + 0.00120858003 / (y + 5.0) -
                     0.00000536382 / (y + 6.0);
    return w + std::log(2.50662827465 * s);
}
