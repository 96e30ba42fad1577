/*
 * Writes reals as text and reads numbers back. StringToReal is the strict reader: a state machine
 * checks the characters and marks the parts, which are then rebuilt in a uniform form for
 * from_chars. ReadLeadingInteger is the lenient one, and SplitNumbers applies it to each part of a
 * separated list. The single-number readers assign their output only on success, while
 * SplitNumbers fills its array as it goes.
 */
#include "core/text/NumberText.h"

#include "platform/Format.h"

#include <charconv>
#include <cmath>
#include <limits>

// The limits are tested before the cast to int64_t, because converting a double outside that
// type's range is undefined; a NaN fails these comparisons as well. 1234.0 takes the integer path
// and 0.1 the general one.
char* WriteNumber(double value, char* buffer)
{
    if (value == 0.0)
        value = 0.0;  // drops the sign of a negative zero
    // A whole number of at most 15 digits is written as its digits in the general format with
    // 15 significant digits: the short way for the most common cells.
    if (value > -1e15 && value < 1e15 && value == double(int64_t(value)))
        return std::to_chars(buffer, buffer + kNumberTextSize, int64_t(value)).ptr;
    // At most a sign, 15 digits, a point and an exponent of "e-308".
    return std::to_chars(buffer, buffer + kNumberTextSize, value, std::chars_format::general, 15)
        .ptr;
}

std::string NumberToString(double value)
{
    char buffer[kNumberTextSize];
    return std::string(buffer, WriteNumber(value, buffer));
}

void FormatRealWithStep(std::string& text, double value, double step)
{
    if (value == 0.0)
        value = 0.0;
    int decimals = 0;
    // Subtracting 0.0001 keeps a tiny error in log10 from lifting an exact power of ten to one
    // decimal more. A step of 0.01 gives ceil(1.9999) = 2, and 0.05 gives ceil(1.3009) = 2.
    if (step > 2.220446049250313e-16 && step < 1.0)
        decimals = int(std::ceil(-std::log10(step) - 0.0001));
    text = StrFormat("%0.*f", decimals, value);
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Each part's begin is noted at its first digit or after the point, and the part is cut when the
// character ending it arrives or after the loop. "-12.5e3" sets negative and yields the parts
// "12", "5" and "3".
bool StringToReal(std::string_view text, double& value)
{
    enum State {
        start,
        afterSign,
        integerDigits,
        fraction,
        afterE,
        afterExponentSign,
        exponentDigits
    };
    State state = start;
    bool negative = false;
    bool negativeExponent = false;
    std::string_view integerPart, fractionPart, exponentPart;
    size_t integerBegin = 0, fractionBegin = 0, exponentBegin = 0;

    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' || c == '-') {
            if (state == start) {
                negative = c == '-';
                state = afterSign;
            } else if (state == afterE) {
                negativeExponent = c == '-';
                state = afterExponentSign;
            } else {
                return false;
            }
        } else if (c == '.') {
            if (state == start || state == afterSign || state == integerDigits) {
                // Coming from start or afterSign there are no digits to cut, so integerPart stays
                // empty and ".5" still reads as 0.5.
                if (state == integerDigits)
                    integerPart = text.substr(integerBegin, i - integerBegin);
                state = fraction;
                fractionBegin = i + 1;
            } else {
                return false;
            }
        } else if (IsDigit(c)) {
            // Digits inside integerDigits, fraction or exponentDigits need no action, since they
            // only lengthen a part whose begin is known.
            if (state == start || state == afterSign) {
                integerBegin = i;
                state = integerDigits;
            } else if (state == afterE || state == afterExponentSign) {
                exponentBegin = i;
                state = exponentDigits;
            }
        } else if (c == 'E' || c == 'e') {
            if (state == integerDigits) {
                integerPart = text.substr(integerBegin, i - integerBegin);
                state = afterE;
            } else if (state == fraction) {
                fractionPart = text.substr(fractionBegin, i - fractionBegin);
                state = afterE;
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    // Only a part still open at the end of the text is cut here. The states start, afterSign,
    // afterE and afterExponentSign have none, and their missing parts become "0" below.
    if (state == integerDigits)
        integerPart = text.substr(integerBegin);
    else if (state == fraction)
        fractionPart = text.substr(fractionBegin);
    else if (state == exponentDigits)
        exponentPart = text.substr(exponentBegin);

    // The accepted text in the one form that from_chars reads: sign, digits, point, digits,
    // exponent.
    std::string normal;
    normal.reserve(integerPart.size() + fractionPart.size() + exponentPart.size() + 6);
    // A leading plus is dropped because from_chars does not accept one. A lone "-" becomes
    // "-0.0e0", which keeps the sign of the zero.
    if (negative)
        normal += '-';
    normal += integerPart.empty() ? std::string_view("0") : integerPart;
    normal += '.';
    normal += fractionPart.empty() ? std::string_view("0") : fractionPart;
    normal += 'e';
    if (negativeExponent)
        normal += '-';
    normal += exponentPart.empty() ? std::string_view("0") : exponentPart;

    double result = 0.0;
    auto conversion = std::from_chars(normal.data(), normal.data() + normal.size(), result);
    // from_chars leaves result unmodified in this case, so the infinity or zero has to be built by
    // hand.
    if (conversion.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double. The decimal position of the first significant
        // digit tells which: with the exponent saturated, it is far from zero either way.
        long long exponent = 0;
        // Stopping just past 1000000000 keeps exponent far from overflowing, however many digits
        // the text has.
        for (char c : exponentPart) {
            exponent = exponent * 10 + (c - '0');
            if (exponent > 1000000000LL)
                break;
        }
        if (negativeExponent)
            exponent = -exponent;
        // position is the power of ten of the first nonzero digit. "1e400" has position 0 and the
        // sum 400, giving infinity; "0.001e-400" has position -3 and the sum -403, giving zero.
        size_t first = integerPart.find_first_not_of('0');
        long long position;
        if (first != std::string_view::npos)
            position = (long long)(integerPart.size() - first) - 1;
        else
            position = -(long long)(fractionPart.find_first_not_of('0')) - 1;
        double magnitude = exponent + position > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        result = negative ? -magnitude : magnitude;
    } else if (conversion.ec != std::errc() || conversion.ptr != normal.data() + normal.size()) {
        return false;  // cannot happen for a text the state machine accepted
    }
    value = result;
    return true;
}

bool ReadLeadingInteger(std::string_view text, int& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i]))
        return false;
    long long number = 0;
    // Computed as long long because the magnitude of the smallest int does not fit an int:
    // 2147483648 is allowed after a minus, 2147483647 otherwise. Testing after each digit also
    // ends the loop long before number itself could overflow.
    const long long limit =
        negative ? -(long long)std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > limit)
            return false;
    }
    value = int(negative ? -number : number);
    return true;
}

// After a failure the array still holds the parts read before it: "1:2:x" returns false with 1 and
// 2 stored. "1:2:" succeeds, because the rest after the last separator is empty and ends the loop.
bool SplitNumbers(std::string_view text, char separator, std::vector<std::int32_t>& numbers)
{
    numbers.clear();
    while (!text.empty()) {
        size_t end = text.find(separator);
        std::string_view part = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        int number = 0;
        if (!ReadLeadingInteger(part, number))
            return false;
        numbers.push_back(number);
    }
    return true;
}
