#pragma once
// Pixel points and rectangles of a subject's screen, and the one conversion of computed
// coordinates into pixels. Screen columns grow to the right and rows grow downward.
//
// Invariant: every pixel value comes from a computed number through TruncToPixel or
// OffsetPixel, which never convert a value that is not a number or does not fit an int32 (a
// conversion that C++ leaves undefined): such a value saturates instead.

#include <cstdint>

struct CPixelPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const CPixelPoint&, const CPixelPoint&) = default;
};

struct CPixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const CPixelRect&, const CPixelRect&) = default;
};

// value truncated toward zero; 0 for a value that is not a number; the nearest int32 bound
// for a value beyond it (also for an infinity).
int32_t TruncToPixel(double value);

// base + trunc(offset), saturated as TruncToPixel: a pixel moved by a computed distance. An
// offset that is not a number moves nothing.
int32_t OffsetPixel(int32_t base, double offset);
