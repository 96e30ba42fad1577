/*
 * Computes the median, spread and slope of value lists. The median sorts its argument in place
 * with the order defined first, while the other two make one pass over differences from the first
 * element, which keeps the sums small for large, close values.
 */
#include "calc/TableStatistics.h"

#include <algorithm>
#include <cmath>

bool RealTotalOrderLess(double a, double b)
{
    // Testing a first makes two not-a-numbers compare false both ways, as std::sort requires.
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

double Median(std::vector<double>& values)
{
    const size_t n = values.size();
    if (n == 0)
        return 0;
    std::sort(values.begin(), values.end(), RealTotalOrderLess);
    // Three values give index 1; four give the mean of indexes 1 and 2.
    if (n % 2 == 1)
        return values[(n - 1) / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2;
}

double PopulationStandardDeviation(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const double n = double(values.size());
    const double origin = values.front();
    double sum = 0, sumOfSquares = 0;
    for (double x : values) {
        const double u = x - origin;
        sum += u;
        sumOfSquares += u * u;
    }
    // For 2, 4, 6 the differences are 0, 2, 4, so the variance is (20 - 36 / 3) / 3, about 2.67.
    const double variance = (sumOfSquares - sum * sum / n) / n;
    return variance < 0 ? 0 : std::sqrt(variance);
}

double RegressionSlope(const std::vector<double>& x, const std::vector<double>& y)
{
    const size_t count = std::min(x.size(), y.size());
    if (count == 0)
        return 0;
    const double n = double(count);
    double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    for (size_t i = 0; i < count; ++i) {
        const double u = x[i] - x[0];
        const double v = y[i] - y[0];
        sumX += u;
        sumY += v;
        sumXY += u * v;
        sumXX += u * u;
    }
    const double denominator = n * sumXX - sumX * sumX;
    if (denominator == 0)
        return 0;
    return (n * sumXY - sumX * sumY) / denominator;
}
