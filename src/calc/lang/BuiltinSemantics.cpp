/*
 * Computes the language's numeric, comparison, text and option functions on plain values. Real
 * arguments that give a position or length are rounded or truncated and then pass through
 * ClampToSize before they index a text. The substring and word counters share one scan,
 * CountOccurrences, and differ only in which neighbouring characters they accept; overloads with a
 * pattern build a CLetterSet and forward to the overload taking one. Comparisons go to
 * CompareByCode, and FindNearestOption feeds its options in order to a CNearestOptionSearch, which
 * keeps the best so far.
 */
#include "calc/lang/BuiltinSemantics.h"

#include "core/text/LetterSet.h"
#include "core/text/NumberText.h"
#include "platform/Encoding.h"
#include "platform/LoopThread.h"

#include <cmath>
#include <cstddef>

namespace {
// Whether a negative base raised to y keeps its sign: y, or its reciprocal, is an odd whole
// number within a relative tolerance.
bool IsOddWhole(double m)
{
    // 2c - 1 is the odd number nearest to m: 3 gives c = 2 and so 3 again, a match; 2 also gives
    // 3, which is off by half of m.
    const double c = std::floor((m + 1.0) * 0.5 + 0.5);
    return std::fabs((2.0 * c - 1.0 - m) / m) < 9.999999974752427e-07;
}

// The reciprocal of 1/3 is 3 only up to rounding, hence the tolerance. The sign of y does not
// matter, so -3 counts as odd too.
bool IsOddExponent(double y) { return IsOddWhole(std::fabs(y)) || IsOddWhole(std::fabs(1.0 / y)); }

// A position or length in [low, high]; not-a-number counts as low. Clamping happens before
// the conversion to an integer, so no value is out of range for it.
size_t ClampToSize(double v, double low, double high)
{
    // Written as a negation so that not-a-number, which fails every ordered comparison, is caught
    // here and never reaches the conversion.
    if (!(v >= low))
        return size_t(low);
    if (v > high)
        return size_t(high);
    return size_t(v);
}

// Counts the occurrences of t in s (each search resuming after the previous occurrence) that
// accept takes, given whether there is a character before and after them and which.
template <class Accept>
double CountOccurrences(const std::string& s, const std::string& t, Accept accept)
{
    // An empty t would be found at the same place forever, since the scan advances by its length.
    if (t.empty())
        return 0.0;
    double count = 0.0;
    for (size_t at = s.find(t); at != std::string::npos; at = s.find(t, at)) {
        const size_t end = at + t.size();
        const bool hasBefore = at > 0;
        const bool hasAfter = end < s.size();
        // The flags tell a missing neighbour from a real zero byte in the text.
        if (accept(hasBefore, hasBefore ? s[at - 1] : '\0', hasAfter, hasAfter ? s[end] : '\0'))
            count += 1.0;
        // Skips the whole occurrence, accepted or not: "aa" is found twice in "aaaa", not three
        // times.
        at = end;
    }
    return count;
}

// A fixed set that does not depend on the locale and, unlike std::isspace, takes a negative char
// without undefined behaviour.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// ---- Numbers ----------------------------------------------------------------------------------

double Round(double x, double step)
{
    if (step == 0.0)
        return x;
    if (x >= 0.0)
        return std::floor(x / step + 0.5) * step;
    // Mirrored so that halves move away from zero: -2.5 with step 1 gives -3, where a plain
    // floor(x + 0.5) would give -2.
    return -(std::floor(-x / step + 0.5) * step);
}

double RoundDown(double x, double step)
{
    if (step == 0.0)
        return x;
    if (x >= 0.0)
        return std::floor(x / step) * step;
    // The magnitude is rounded with ceil, so a negative x goes to the lower multiple: -2.5 with
    // step 1 gives -3.
    return -(std::ceil(-x / step) * step);
}

double RoundUp(double x, double step)
{
    if (step == 0.0)
        return x;
    if (x >= 0.0)
        return std::ceil(x / step) * step;
    // The magnitude is rounded with floor, so a negative x goes to the higher multiple: -2.5 with
    // step 1 gives -2.
    return -(std::floor(-x / step) * step);
}

double Power(double x, double y)
{
    if (x > 0.0)
        return std::pow(x, y);
    // Must precede any use of pow, which gives 1 for 0 to the power 0 and infinity for a negative
    // exponent.
    if (x == 0.0)
        return 0.0;
    if (y == 0.0)
        return 1.0;
    // Using the magnitude avoids the not-a-number pow returns for a negative base with a
    // fractional exponent: -4 to the power 0.5 gives 2.
    const double magnitude = std::pow(std::fabs(x), y);
    return IsOddExponent(y) ? -magnitude : magnitude;
}

// If either argument is not-a-number the comparison fails and y is returned, so the order of the
// arguments matters; the same holds for Min.
double Max(double x, double y) { return x >= y ? x : y; }

double Min(double x, double y) { return x <= y ? x : y; }

// Zero takes the second branch and becomes -0.0, which still compares equal to 0.
double Absolute(double x) { return x > 0.0 ? x : -x; }

double Pi() { return 4.0 * std::atan(1.0); }

double GetTimeSeconds() { return double(GetLoopMilliseconds()) / 1000.0; }

double Modulo(double x, double y, bool checkMode)
{
    if (checkMode && y == 0.0)
        y = 1.0;
    return std::fmod(x, y);
}

double NaturalLog(double x, bool checkMode)
{
    // Only an exact 0 is replaced, giving 0 as the result; a negative x still yields not-a-number
    // in check mode.
    if (checkMode && x == 0.0)
        x = 1.0;
    return std::log(x);
}

double DecimalLog(double x, bool checkMode)
{
    if (checkMode && x == 0.0)
        x = 1.0;
    return std::log10(x);
}

double RoundFloatToDouble(float f)
{
    // Zero has no leading digit: its logarithm is minus infinity, which would spoil the step
    // below.
    if (f == 0.0f)
        return 0.0;
    const double value = f;
    // The step is the place of the 7th digit: 0.1f widens to about 0.1000000015, the floor of its
    // logarithm is -1, so the step is 1e-7 and the excess digits go.
    return Round(value, std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 6.0));
}

bool CompareNumbers(int32_t code, double a, double b) { return CompareByCode(code, a, b); }

bool CompareStrings(int32_t code, const std::string& a, const std::string& b)
{
    return CompareByCode(code, a, b);
}

bool CompareColors(int32_t code, int32_t a, int32_t b)
{
    // Compared as signed numbers, a value with the top bit set would sort below all the others.
    return CompareByCode(code, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

// ---- Texts ------------------------------------------------------------------------------------

double StringLength(const std::string& s) { return double(s.size()); }

std::string StringUpper(const std::string& s)
{
    std::string result = s;
    for (char& c : result)
        c = ToUpper1252(c);
    return result;
}

std::string StringLower(const std::string& s)
{
    std::string result = s;
    for (char& c : result)
        c = ToLower1252(c);
    return result;
}

std::string StringTrim(const std::string& s)
{
    size_t first = 0;
    size_t last = s.size();
    while (first < last && IsCSpace(s[first]))
        ++first;
    // Stops at first, so a text of blanks alone ends with both equal and gives the empty text.
    while (last > first && IsCSpace(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

double StringCode(const std::string& s)
{
    // Bytes from 128 up come out negative, so 200 gives -56, and byte 255 gives the same -1 as an
    // empty text.
    return s.empty() ? -1.0 : double(static_cast<signed char>(s[0]));
}

std::string StringFromCode(double x)
{
    const double r = Round(x, 1.0);
    // The rounded value is tested: 0.5 becomes 1 and passes, 255.5 becomes 256 and fails. The
    // negated form rejects not-a-number too.
    if (!(r >= 1.0 && r <= 255.0))
        return std::string();
    return std::string(1, static_cast<char>(static_cast<unsigned char>(r)));
}

std::string FormatNumber(double x, double step)
{
    std::string text;
    FormatRealWithStep(text, x, step);
    return text;
}

double StringToNumber(const std::string& s, double fallback)
{
    double value = 0.0;
    return StringToReal(s, value) ? value : fallback;
}

double CountStringSubstrings(const std::string& s, const std::string& t)
{
    return CountOccurrences(s, t, [](bool, char, bool, char) { return true; });
}

double CountStringSubwords(const std::string& s, const std::string& w)
{
    static const CLetterSet wordCharacters("aazAAZ009");
    // In "cat concat" the word "cat" counts once: the second one has an n before it.
    return CountOccurrences(s, w, [](bool hasBefore, char before, bool hasAfter, char after) {
        return (!hasBefore || !wordCharacters.Contains(before)) &&
               (!hasAfter || !wordCharacters.Contains(after));
    });
}

double CountStringLetters(const std::string& s, const std::string& pattern)
{
    return CountStringLetters(s, CLetterSet(pattern));
}

double CountStringLetters(const std::string& s, const CLetterSet& letters)
{
    double count = 0.0;
    for (char c : s)
        if (letters.Contains(c))
            count += 1.0;
    return count;
}

double CountStringSubstringWithNonSeparators(const std::string& s, const std::string& t,
                                             const std::string& pattern)
{
    return CountStringSubstringWithNonSeparators(s, t, CLetterSet(pattern));
}

double CountStringSubstringWithNonSeparators(const std::string& s, const std::string& t,
                                             const CLetterSet& separators)
{
    return CountOccurrences(s, t, [&](bool hasBefore, char before, bool hasAfter, char after) {
        return (!hasBefore || !separators.Contains(before)) &&
               (!hasAfter || !separators.Contains(after));
    });
}

double CountStringSubstringWithSeparators(const std::string& s, const std::string& t,
                                          const std::string& pattern)
{
    return CountStringSubstringWithSeparators(s, t, CLetterSet(pattern));
}

double CountStringSubstringWithSeparators(const std::string& s, const std::string& t,
                                          const CLetterSet& separators)
{
    // A missing neighbour fits here as in the NonSeparators version, so a text equal to t counts
    // in both; an occurrence with one neighbour inside the set and one outside counts in neither.
    return CountOccurrences(s, t, [&](bool hasBefore, char before, bool hasAfter, char after) {
        return (!hasBefore || separators.Contains(before)) &&
               (!hasAfter || separators.Contains(after));
    });
}

std::string StringMid(const std::string& s, double start, double len)
{
    const double size = double(s.size());
    // A start beyond the end (size + 1) gives the empty text.
    const size_t from = ClampToSize(std::floor(start + 0.5), 1.0, size + 1.0) - 1;
    // May reach past the end from here; substr cuts it. For "hello", start 2 and len 3 give offset
    // 1 and "ell".
    const size_t count = ClampToSize(std::floor(len + 0.5), 0.0, size);
    return from < s.size() ? s.substr(from, count) : std::string();
}

double StringPos(const std::string& s, const std::string& t, double start)
{
    const double size = double(s.size());
    const size_t from = ClampToSize(std::floor(start + 0.5) - 1.0, 0.0, size + 1.0);
    // An offset equal to the size is still searched, because an empty t can be found right behind
    // the last character.
    if (from > s.size())
        return 0.0;
    const size_t at = s.find(t, from);
    return at == std::string::npos ? 0.0 : double(at) + 1.0;
}

std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to)
{
    if (from.empty())
        return s;
    std::string result;
    size_t done = 0;
    // Searches s, not the result, so inserted text is never matched again: replacing "aa" by "a"
    // in "aaa" gives "aa".
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, done)) {
        result.append(s, done, at - done);
        result += to;
        done = at + from.size();
    }
    result.append(s, done, std::string::npos);
    return result;
}

std::string StringInsert(const std::string& s, double at, const std::string& t)
{
    // The upper bound is the size itself, so a position beyond the end appends t. Position 3 in
    // "abc" is index 2, giving "ab", t, "c".
    const size_t index = ClampToSize(std::trunc(at) - 1.0, 0.0, double(s.size()));
    std::string result = s;
    result.insert(index, t);
    return result;
}

std::string StringDelete(const std::string& s, double at, double n)
{
    const double size = double(s.size());
    const size_t index = ClampToSize(std::trunc(at) - 1.0, 0.0, size);
    const size_t count = ClampToSize(std::trunc(n), 0.0, size);
    std::string result = s;
    // erase cuts the count at the end of the text: "hello" with at 2 and n 3 becomes "ho".
    if (index < result.size())
        result.erase(index, count);
    return result;
}

// ---- Option switch ----------------------------------------------------------------------------

void CNearestOptionSearch::Offer(double option)
{
    const double distance = std::fabs(option - m_wanted);
    // The first offer is taken whatever its distance, as the initial m_bestDistance is not a real
    // one. For 2 among 1 and 3 both distances are 1, and the strict comparison keeps index 0. The
    // last test lets a real distance replace not-a-number, which no comparison would do.
    if (m_count == 0 || distance < m_bestDistance ||
        (std::isnan(m_bestDistance) && !std::isnan(distance))) {
        m_best = m_count;
        m_bestDistance = distance;
    }
    ++m_count;
}

int FindNearestOption(double f, const std::vector<double>& options)
{
    CNearestOptionSearch search(f);
    for (double option : options)
        search.Offer(option);
    // Also 0 for an empty list, so the caller has to make sure there is an option before using it
    // as an index.
    return search.GetIndex();
}
