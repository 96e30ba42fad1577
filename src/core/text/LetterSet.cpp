/*
 * Keeps a set of characters as two parallel strings, where position k holds the start and the end
 * of range k. SetLetters cuts a pattern into ranges and passes each to AddRange, which keeps them
 * sorted with a gap between neighbours. FindRange and Contains depend on that order for their
 * binary search.
 */
#include "core/text/LetterSet.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
int Signed(char c) { return static_cast<signed char>(c); }
}  // namespace

void CLetterSet::SetLetters(const std::string& pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    m_starts.clear();
    m_ends.clear();
    const size_t length = pattern.size();
    size_t p = 0;
    while (p < length) {
        const char c = pattern[p];
        // A doubled character at the very end has no third one to run to, so "aa" goes twice
        // through the single branch and the second call merges into the first.
        if (p + 2 < length && pattern[p + 1] == c) {
            AddRange(c, pattern[p + 2]);
            p += 3;
        } else {
            AddRange(c, c);
            p += 1;
        }
    }
}

void CLetterSet::AddRange(char a, char b)
{
    int lo = std::min(Signed(a), Signed(b));
    int hi = std::max(Signed(a), Signed(b));

    // Ranges before the new one stay, ranges that overlap or touch it are merged into it,
    // ranges after it stay.
    std::string starts;
    std::string ends;
    size_t k = 0;
    const size_t n = m_starts.size();
    // The sums are made in int, so an end of 127 gives 128 and does not wrap. With a range ending
    // at 'c', a new start 'e' stays apart, while 'd' touches and merges.
    for (; k < n && Signed(m_ends[k]) + 1 < lo; ++k) {
        starts += m_starts[k];
        ends += m_ends[k];
    }
    for (; k < n && Signed(m_starts[k]) <= hi + 1; ++k) {
        lo = std::min(lo, Signed(m_starts[k]));
        hi = std::max(hi, Signed(m_ends[k]));
    }
    starts += char(lo);
    ends += char(hi);
    starts.append(m_starts, k);
    ends.append(m_ends, k);
    m_starts = std::move(starts);
    m_ends = std::move(ends);
}

int CLetterSet::FindRange(char c) const
{
    if (m_starts.empty())
        return -1;
    // The starts are sorted: count those at most c.
    return int(std::upper_bound(m_starts.begin(), m_starts.end(), c,
                                [](char x, char s) { return Signed(x) < Signed(s); }) -
               m_starts.begin());
}

bool CLetterSet::Contains(char c) const
{
    const int k = FindRange(c);
    // Ranges are disjoint, so only the last one starting at or before c can hold it.
    return k >= 1 && Signed(c) <= Signed(m_ends[size_t(k) - 1]);
}
