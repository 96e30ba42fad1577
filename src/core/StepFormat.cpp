/*
 * Derives a count of decimals from a step and prints the value with it.
 */
#include "core/StepFormat.h"

#include "platform/Format.h"

#include <cmath>

void FormatRealWithStep(std::string& text, double value, double step)
{
    if (value == 0.0)
        value = 0.0;  // drops the sign of negative zero
    int decimals = 0;
    // Subtracting 0.0001 keeps a tiny log10 error from adding a decimal: 0.001 stays at 3.
    if (step > 2.220446049250313e-16 && step < 1)
        decimals = int(std::ceil(-std::log10(step) - 0.0001));
    text = StrFormat("%0.*f", decimals, value);
}
