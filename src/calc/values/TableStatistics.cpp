/*
 * Computes medians, standard deviations and regression slopes from lists or running sums. The
 * deviation and slope list functions feed a sums object item by item and read its result, so both
 * ways give the same number. The first item added becomes the origin subtracted from every item,
 * which saves digits when large values lie close together.
 */
#include "calc/values/TableStatistics.h"

#include <algorithm>
#include <cmath>

bool RealTotalOrderLess(double a, double b)
{
    // std::sort needs a strict weak order, which plain < does not give once NaN is present.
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
    if (n % 2 == 1)
        return values[(n - 1) / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2;
}

void CStandardDeviationSums::Add(double x)
{
    if (m_count == 0)
        m_origin = x;
    m_count += 1;
    const double u = x - m_origin;
    m_sum += u;
    m_sumOfSquares += u * u;
}

double CStandardDeviationSums::GetResult() const
{
    if (m_count == 0)
        return 0;
    // For 2 and 4 the shifted values are 0 and 2, so the variance is (4 - 2 * 2 / 2) / 2 = 1.
    const double variance = (m_sumOfSquares - m_sum * m_sum / m_count) / m_count;
    return variance < 0 ? 0 : std::sqrt(variance);
}

double PopulationStandardDeviation(const std::vector<double>& values)
{
    CStandardDeviationSums sums;
    for (double x : values)
        sums.Add(x);
    return sums.GetResult();
}

void CRegressionSums::Add(double x, double y)
{
    if (m_count == 0) {
        m_originX = x;
        m_originY = y;
    }
    m_count += 1;
    const double u = x - m_originX;
    const double v = y - m_originY;
    m_sumX += u;
    m_sumY += v;
    m_sumXY += u * v;
    m_sumXX += u * u;
}

double CRegressionSums::GetSlope() const
{
    const double denominator = m_count * m_sumXX - m_sumX * m_sumX;
    if (denominator == 0)
        return 0;
    return (m_count * m_sumXY - m_sumX * m_sumY) / denominator;
}

double RegressionSlope(const std::vector<double>& x, const std::vector<double>& y)
{
    CRegressionSums sums;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        sums.Add(x[i], y[i]);
    return sums.GetSlope();
}
