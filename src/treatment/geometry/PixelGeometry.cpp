#include "treatment/geometry/PixelGeometry.h"

#include <cmath>
#include <limits>

int32_t TruncToPixel(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    if (value <= kLowest)
        return std::numeric_limits<int32_t>::min();
    if (value >= kHighest)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t OffsetPixel(int32_t base, double offset)
{
    if (std::isnan(offset))
        return base;
    // The sum of an int32 and a truncated double is exact in double precision while it can
    // still be a pixel; beyond that it saturates anyway.
    return TruncToPixel(static_cast<double>(base) + std::trunc(offset));
}
