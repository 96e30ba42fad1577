#pragma once
// A set of 8-bit characters given by a letters pattern. A character followed by itself and at
// least one more character starts a range up to that character ("aazAAZ009": a to z, A to Z,
// 0 to 9); every other character stands for itself. Characters order as signed 8-bit values
// (bytes 0x80 to 0xFF before 0x00 to 0x7F).

#include <string>

class CLetterSet {
public:
    CLetterSet() = default;
    explicit CLetterSet(const std::string& pattern) { SetLetters(pattern); }

    // Rebuilds the set from the pattern; the same pattern again changes nothing.
    void SetLetters(const std::string& pattern);
    // Adds the characters from the smaller to the larger of a and b. Ranges that overlap or
    // touch are merged, so the ranges stay sorted by start and pairwise disjoint.
    void AddRange(char a, char b);
    // -1 for an empty set; otherwise the number of ranges whose start is at most c.
    int FindRange(char c) const;
    // True when c belongs to the set: k = FindRange(c) >= 1 and c is at most the end of range k-1.
    bool Contains(char c) const;

    const std::string& GetPattern() const { return m_pattern; }
    // Range k holds the characters from GetRangeStarts()[k] to GetRangeEnds()[k].
    const std::string& GetRangeStarts() const { return m_starts; }
    const std::string& GetRangeEnds() const { return m_ends; }

private:
    std::string m_pattern;
    std::string m_starts;
    std::string m_ends;
};
