#pragma once
// What the scalar built-in functions and operators of the language compute, as plain functions
// on numbers and texts. The tree evaluation and the compiled evaluators both call these, so the
// two cannot compute different results. Functions with a real result return double, also where
// the result is a count or a position.
//
// The substitutes of check mode (the consistency check's dry run avoids domain errors) are
// asked for with the checkMode flag; the compiled evaluators never run in check mode.

#include <cstdint>
#include <string>
#include <vector>

class CLetterSet;

// ---- Numbers ----------------------------------------------------------------------------------

// x rounded to a multiple of step, halves away from zero; a step of 0 gives x.
double Round(double x, double step);
// x rounded toward zero to a multiple of step; a step of 0 gives x.
double RoundDown(double x, double step);
// x rounded away from zero to a multiple of step; a step of 0 gives x.
double RoundUp(double x, double step);
// x to the power y. A base of 0 gives 0 (for every y); a negative base gives |x|^y, negated
// when y is an odd whole number or the reciprocal of one (power(-8, 1/3) is -2).
double Power(double x, double y);
// x when x >= y, else y; x when x <= y, else y.
double Max(double x, double y);
double Min(double x, double y);
// x when x > 0, otherwise -x.
double Absolute(double x);
// 4 * atan(1).
double Pi();
// Seconds on the clock of the language (GetLoopMilliseconds), with milliseconds.
double GetTimeSeconds();
// x / y (infinity or not-a-number for a zero divisor); in check mode a zero divisor gives x.
inline double Divide(double x, double y, bool checkMode = false)
{
    if (checkMode && y == 0.0)
        return x;
    return x / y;
}
// The remainder of x by y with the sign of x; in check mode a zero divisor counts as 1.
double Modulo(double x, double y, bool checkMode = false);
// Natural and base-10 logarithm; in check mode an argument 0 counts as 1.
double NaturalLog(double x, bool checkMode = false);
double DecimalLog(double x, bool checkMode = false);
// A single-precision number widened to double, rounded at its 7th significant digit.
double RoundFloatToDouble(float f);

// The comparison codes, as the comparison nodes store them.
enum EComparison : int32_t {
    kCompareLess = 0,            // "<"
    kCompareLessOrEqual = 1,     // "<="
    kCompareEqual = 2,           // "=="
    kCompareNotEqual = 3,        // "!="
    kCompareGreaterOrEqual = 4,  // ">="
    kCompareGreater = 5          // ">"
};

// The comparison of a comparison code (EComparison) as a function object; any other code is
// true. "!=" is the negation of "==", so with not-a-number only "!=" holds.
template <int32_t TCode>
struct CComparisonOfCode {
    template <class T>
    bool operator()(const T& a, const T& b) const
    {
        if constexpr (TCode == kCompareLess)
            return a < b;
        else if constexpr (TCode == kCompareLessOrEqual)
            return a <= b;
        else if constexpr (TCode == kCompareEqual)
            return a == b;
        else if constexpr (TCode == kCompareNotEqual)
            return !(a == b);
        else if constexpr (TCode == kCompareGreaterOrEqual)
            return a >= b;
        else if constexpr (TCode == kCompareGreater)
            return a > b;
        else
            return true;
    }
};
// f called with the comparison of the code (CComparisonOfCode), for loops that choose the
// comparison once.
template <class F>
decltype(auto) WithComparisonOfCode(int32_t code, F&& f)
{
    switch (code) {
    case kCompareLess: return f(CComparisonOfCode<kCompareLess>());
    case kCompareLessOrEqual: return f(CComparisonOfCode<kCompareLessOrEqual>());
    case kCompareEqual: return f(CComparisonOfCode<kCompareEqual>());
    case kCompareNotEqual: return f(CComparisonOfCode<kCompareNotEqual>());
    case kCompareGreaterOrEqual: return f(CComparisonOfCode<kCompareGreaterOrEqual>());
    case kCompareGreater: return f(CComparisonOfCode<kCompareGreater>());
    default: return f(CComparisonOfCode<-1>());
    }
}
// The comparison by comparison code.
template <class T>
bool CompareByCode(int32_t code, const T& a, const T& b)
{
    return WithComparisonOfCode(code, [&](auto compare) { return compare(a, b); });
}
// Numbers (reals and ints alike) by comparison code.
bool CompareNumbers(int32_t code, double a, double b);
// Texts by comparison code: byte by byte as unsigned characters, a prefix before the longer
// text.
bool CompareStrings(int32_t code, const std::string& a, const std::string& b);
// Packed colours by comparison code: equal when the packed values are; ordered as unsigned
// 32-bit numbers (more blue is greater, then green, then red).
bool CompareColors(int32_t code, int32_t a, int32_t b);

// ---- Texts ------------------------------------------------------------------------------------

// The number of characters (bytes).
double StringLength(const std::string& s);
// Letters converted to upper or lower case: the ASCII letters and the letters of the
// Windows-1252 code page; every other character unchanged.
std::string StringUpper(const std::string& s);
std::string StringLower(const std::string& s);
// Without leading and trailing blanks, tabs, line feeds, vertical tabs, form feeds and
// carriage returns.
std::string StringTrim(const std::string& s);
// The first character as a signed 8-bit number; -1 for the empty text.
double StringCode(const std::string& s);
// The one-character text of the code Round(x, 1) when it lies in 1..255, else the empty text.
std::string StringFromCode(double x);
// x as fixed-point text with as many decimals as the step needs.
std::string FormatNumber(double x, double step);
// The whole text read as a number; fallback when it is not one.
double StringToNumber(const std::string& s, double fallback);

// Occurrences of t in s found from the start, each search resuming right after the previous
// occurrence; 0 for an empty t.
double CountStringSubstrings(const std::string& s, const std::string& t);
// The occurrences (as above) of w that stand as whole words: the characters around them are
// no ASCII letters or digits.
double CountStringSubwords(const std::string& s, const std::string& w);
// The characters of s that belong to the letter set of the pattern.
double CountStringLetters(const std::string& s, const std::string& pattern);
double CountStringLetters(const std::string& s, const CLetterSet& letters);
// The occurrences (as above) of t whose neighbouring characters, where there are any, are
// both outside the letter set of the pattern / both inside it.
double CountStringSubstringWithNonSeparators(const std::string& s, const std::string& t,
                                             const std::string& pattern);
double CountStringSubstringWithNonSeparators(const std::string& s, const std::string& t,
                                             const CLetterSet& separators);
double CountStringSubstringWithSeparators(const std::string& s, const std::string& t,
                                          const std::string& pattern);
double CountStringSubstringWithSeparators(const std::string& s, const std::string& t,
                                          const CLetterSet& separators);

// The len characters of s from the 1-based position start, both rounded half up; a start
// below 1 counts as 1, a negative len as 0; cut at the end of s.
std::string StringMid(const std::string& s, double start, double len);
// The 1-based position of the first t in s that begins at or after the 1-based position
// start (rounded half up, at least 1); 0 when there is none. An empty t is found at start.
double StringPos(const std::string& s, const std::string& t, double start);
// Every occurrence of from replaced by to, scanning on after each inserted to. An empty from
// leaves s unchanged.
std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to);
// t inserted before the 1-based position at (truncated, clamped to the text).
std::string StringInsert(const std::string& s, double at, const std::string& t);
// n characters (truncated, negative counts as 0) removed from the 1-based position at
// (truncated, below 1 counts as 1); nothing when at lies beyond the end.
std::string StringDelete(const std::string& s, double at, double n);

// ---- Option switch ----------------------------------------------------------------------------

// The search for the option nearest to f, one option at a time in order: the first of equally
// near ones wins (a later option replaces the best only when it is strictly nearer, or when the
// best so far is at no number's distance); index 0 when no option is near (f not a number).
class CNearestOptionSearch {
public:
    explicit CNearestOptionSearch(double f) : m_wanted(f) {}
    void Offer(double option);
    int GetIndex() const { return m_best; }

private:
    double m_wanted;
    int m_count = 0;
    int m_best = 0;
    double m_bestDistance = 0.0;
};
// The index of the option nearest to f (CNearestOptionSearch over the options).
int FindNearestOption(double f, const std::vector<double>& options);
// The index of the first option equal to f; 0 when none is.
template <class T>
int FindEqualOption(const T& f, const std::vector<T>& options)
{
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i] == f)
            return int(i);
    return 0;
}
