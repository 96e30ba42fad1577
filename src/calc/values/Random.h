#pragma once
// The one uniform random generator of the process and the distributions drawn from it. The
// language's random(), randomgauss() and randompoisson(), the random matchings, permutations
// and the shuffling of clients all share its stream. It runs on the user-interface thread only
// and has no lock.
//
// The generator is the minimal standard multiplicative congruential generator (multiplier
// 16807, modulus 2^31 - 1) with a shuffle table of 32 values. It seeds itself from the clock at
// its first draw; tests seed it explicitly and reset it between runs.

#include <cstdint>

class CRandomGenerator {
public:
    // Seeds as the first draw does with the clock reading seed (a seed of 0 or below counts as
    // 1), and forgets the cached normal deviate and the remembered Poisson mean.
    void Seed(int32_t seed);
    // Back to the state of a new process: seeded from the clock at the next draw.
    void Reset();
    bool IsSeeded() const { return m_output != 0; }

    // The next uniform number: greater than 0 and at most 0.99999988.
    double Uniform();
    // floor(u * (n + 1)) for the next uniform number u, at most n.
    int32_t Integer(int32_t n);
    // The next standard normal deviate (polar method; every second call returns the deviate
    // cached by the call before).
    double Gauss();
    // The next Poisson deviate of the mean, a whole number: by multiplication of uniform
    // numbers for a mean below 12, by rejection for larger means. A mean that is not a finite
    // number gives 0.
    double Poisson(double mean);

private:
    static constexpr int kTableSize = 32;

    // Seeds from the clock unless seeded.
    void EnsureSeeded();

    int32_t m_value = 0;   // last value of the congruential sequence
    int32_t m_output = 0;  // last value taken from the shuffle table; 0 until seeded
    int32_t m_table[kTableSize] = {};
    double m_cachedDeviate = 0.0;
    bool m_hasCachedDeviate = false;
    double m_poissonMean = -1.0;
    double m_poissonG = 0.0;
    double m_poissonSqrt = 0.0;  // sqrt(2 * mean), for means of 12 and more
    double m_poissonLog = 0.0;   // ln(mean), for means of 12 and more
};

// The process-wide generator.
CRandomGenerator& GetRandomGenerator();

// The operations of the process-wide generator.
double RandomUniform();
int32_t RandomInteger(int32_t n);
double RandomGauss();
double RandomPoisson(double mean);

// ln(Gamma(x)) for x > 0 (six-term Lanczos approximation).
double LogGamma(double x);
