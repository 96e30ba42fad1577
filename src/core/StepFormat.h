#pragma once
// A number as text with as many decimals as a step needs (payment columns, the format function
// of the language, number inserts of texts).

#include <string>

// The value in fixed-point form with d decimals, rounded as the C library's formatting does:
// d = ceil(-log10(step) - 0.0001) when 2.220446049250313e-16 < step < 1, otherwise 0 (steps
// 0.01 -> 2, 0.5 and 0.25 -> 1, 1, 5 and 0 -> none). Negative zero is written as 0.
void FormatRealWithStep(std::string& text, double value, double step);
