#pragma once
// Number texts: how reals are written wherever texts hold numbers, and the strict and lenient
// readers of numbers in texts. None of them depends on the process locale: a real is always
// written and read with a decimal point.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The number as "%.15g"; a negative zero is written as "0".
std::string NumberToString(double value);
// The same text written into buffer, which holds at least kNumberTextSize characters; returns
// the end of the text (no terminating zero). For texts built from many numbers.
constexpr size_t kNumberTextSize = 32;
char* WriteNumber(double value, char* buffer);

// The value with as many decimals as the step needs: ceil(-log10(step) - 0.0001) decimals for
// a step between 2.220446049250313e-16 and 1 (both excluded), none otherwise. A negative zero
// is written without its sign.
void FormatRealWithStep(std::string& text, double value, double step);

// Strict reader of a whole text as a number: optional sign, digits, optional fraction after a
// decimal point, optional exponent after "E" or "e" with optional sign. Any other character
// (a blank, a comma, a letter) makes it false and leaves value untouched. Parts may be missing:
// the empty text, a lone sign and a lone point read as 0 (a lone "-" as negative zero), and
// digits followed by a bare "E" read as the digits. The accepted text is converted exactly
// (correctly rounded); a magnitude beyond the range of double gives an infinity or zero.
bool StringToReal(std::string_view text, double& value);

// Reads an integer at the start of the text as "%d" does: leading white space is skipped, a
// sign is allowed and whatever follows the digits is ignored. False when no digits follow, or
// when the number does not fit an int.
bool ReadLeadingInteger(std::string_view text, int& value);

// Cuts the text at each separator and reads each part with ReadLeadingInteger. The array is
// emptied first; an empty text gives true and no numbers, and a trailing separator adds
// nothing. False as soon as a part (an empty one included) does not read.
bool SplitNumbers(std::string_view text, char separator, std::vector<std::int32_t>& numbers);
