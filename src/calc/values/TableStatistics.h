#pragma once
// Statistics over the values that a table function collects at the selected records, shared by
// the tree evaluation and the compiled forms. Every function accepts an empty list. The sums
// take one value (or pair) at a time, so that a caller needs no list of the values.

#include <vector>

// The start of minimum and maximum, and so their value over no selected record.
inline constexpr double kTableMinimumStart = 1.7e308;
inline constexpr double kTableMaximumStart = -1.7e308;

// Count, sum, product, minimum and maximum of the values added so far.
class CTableAggregate {
public:
    void Add(double x)
    {
        m_count += 1;
        m_sum += x;
        m_product *= x;
        if (x < m_minimum)
            m_minimum = x;
        if (x > m_maximum)
            m_maximum = x;
    }
    double GetCount() const { return m_count; }
    double GetSum() const { return m_sum; }
    double GetProduct() const { return m_product; }
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    // sum / count, 0 for no values.
    double GetAverage() const { return m_count > 0 ? m_sum / m_count : 0; }

private:
    double m_count = 0;
    double m_sum = 0;
    double m_product = 1;
    double m_minimum = kTableMinimumStart;
    double m_maximum = kTableMaximumStart;
};

// One aggregate each, computed as CTableAggregate computes it (the same operations in the same
// order, so the same result to the last bit), for evaluations that need only that one. Each has
// Add and GetResult; kStopsAtFirst tells that values after the first change nothing.
struct CCountAggregate {
    static constexpr bool kStopsAtFirst = false;
    void Add(double) { m_count += 1; }
    double GetResult() const { return m_count; }
    double m_count = 0;
};
struct CSumAggregate {
    static constexpr bool kStopsAtFirst = false;
    void Add(double x) { m_sum += x; }
    double GetResult() const { return m_sum; }
    double m_sum = 0;
};
struct CAverageAggregate {
    static constexpr bool kStopsAtFirst = false;
    void Add(double x)
    {
        m_count += 1;
        m_sum += x;
    }
    double GetResult() const { return m_count > 0 ? m_sum / m_count : 0; }
    double m_count = 0;
    double m_sum = 0;
};
struct CProductAggregate {
    static constexpr bool kStopsAtFirst = false;
    void Add(double x) { m_product *= x; }
    double GetResult() const { return m_product; }
    double m_product = 1;
};
struct CMinimumAggregate {
    static constexpr bool kStopsAtFirst = false;
    void Add(double x)
    {
        if (x < m_minimum)
            m_minimum = x;
    }
    double GetResult() const { return m_minimum; }
    double m_minimum = kTableMinimumStart;
};
struct CMaximumAggregate {
    static constexpr bool kStopsAtFirst = false;
    void Add(double x)
    {
        if (x > m_maximum)
            m_maximum = x;
    }
    double GetResult() const { return m_maximum; }
    double m_maximum = kTableMaximumStart;
};
// The first value added (0 without any): find.
struct CFirstValue {
    static constexpr bool kStopsAtFirst = true;
    void Add(double x)
    {
        if (!m_found) {
            m_found = true;
            m_value = x;
        }
    }
    double GetResult() const { return m_value; }
    bool m_found = false;
    double m_value = 0;
};

// The sums of the population standard deviation, relative to the first value added.
class CStandardDeviationSums {
public:
    static constexpr bool kStopsAtFirst = false;
    void Add(double x);
    // sqrt((sum x^2 - (sum x)^2 / n) / n), 0 for no values.
    double GetResult() const;

private:
    double m_count = 0;
    double m_origin = 0;
    double m_sum = 0;
    double m_sumOfSquares = 0;
};

// The sums of the least-squares slope of y on x, relative to the first pair added.
class CRegressionSums {
public:
    void Add(double x, double y);
    // (n sum xy - sum x sum y) / (n sum x^2 - (sum x)^2), 0 when the denominator is 0.
    double GetSlope() const;

private:
    double m_count = 0;
    double m_originX = 0;
    double m_originY = 0;
    double m_sumX = 0;
    double m_sumY = 0;
    double m_sumXY = 0;
    double m_sumXX = 0;
};

// A strict weak order on all doubles, not-a-number included: numbers ascending (0 and -0
// equivalent), every not-a-number after every number and equivalent to each other.
bool RealTotalOrderLess(double a, double b);

// Sorts values ascending (RealTotalOrderLess) and gives the middle value of an odd count, the
// mean of the two middle values of an even count, 0 for no values.
double Median(std::vector<double>& values);

// The population standard deviation sqrt((sum x^2 - (sum x)^2 / n) / n), 0 for no values. The
// sums are taken relative to the first value, so that equal values give exactly 0; a variance
// that rounding still makes negative counts as 0.
double PopulationStandardDeviation(const std::vector<double>& values);

// The least-squares slope of y regressed on x over the pairs (x[i], y[i]) of the shorter list:
// (n sum xy - sum x sum y) / (n sum x^2 - (sum x)^2), the sums taken relative to the first pair
// (the slope does not change, and equal x values give exactly a zero denominator). 0 when the
// denominator is 0, so for no pairs, one pair or all x equal.
double RegressionSlope(const std::vector<double>& x, const std::vector<double>& y);
