#pragma once
// Statistics over the values that a table function collects at the selected records, shared by
// the tree evaluation and the compiled forms. Every function accepts an empty list.

#include <vector>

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
