/*
 * Checks CLetterSet, a set of characters built from a pattern or from added ranges and kept as two
 * parallel strings of range starts and ends. Members lists a set's content by asking for all 256
 * character values, and Span builds the expected text. The order is that of signed char, so codes
 * from 0x80 up come before ASCII.
 */
#include "core/text/LetterSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Every member of the set, in signed order.
std::string Members(const CLetterSet& set)
{
    std::string members;
    // The counter is an int because a signed char could never exceed 127 and the loop would not
    // end.
    for (int c = -128; c <= 127; ++c)
        if (set.Contains(char(c)))
            members += char(c);
    return members;
}

std::string Span(char from, char to)
{
    std::string s;
    for (int c = static_cast<signed char>(from); c <= static_cast<signed char>(to); ++c)
        s += char(c);
    return s;
}
}  // namespace

TEST(LetterSet, Patterns)
{
    const std::string lower = Span('a', 'z');
    const std::string upper = Span('A', 'Z');
    const std::string digits = Span('0', '9');
    struct Case {
        std::string pattern;
        std::string members;
    };
    // A doubled character opens a range that the third one closes, in either direction: aaz and
    // zza both give a to z. Without a third character, aa is just a.
    const Case cases[] = {
        {"aaz", lower},
        {"aazAAZ009", digits + upper + lower},
        {"zza", lower},
        {"a", "a"},
        {"aa", "a"},
        {"aaze", lower},
        {"", ""},
        {"x-", "-x"},
        {"aac", "abc"},
        {"cbca", "abc"},  // single characters that touch merge into one range
        {"\xE0\xE0\xFF", Span('\xE0', '\xFF')},
    };
    for (const Case& c : cases) {
        CLetterSet set(c.pattern);
        EXPECT_EQ(Members(set), c.members) << c.pattern;
        EXPECT_EQ(set.GetPattern(), c.pattern);
    }
}

TEST(LetterSet, RangesStaySortedAndDisjointInSignedOrder)
{
    CLetterSet set;
    EXPECT_EQ(set.FindRange('a'), -1);
    set.AddRange('m', 'p');
    set.AddRange('a', 'c');
    set.AddRange('\xF0', '\x80');  // negative: orders before every ASCII character
    // The literal is split because a hex escape takes in all hex digits that follow, so the a
    // would become part of it.
    EXPECT_EQ(set.GetRangeStarts(),
              "\x80"
              "am");
    EXPECT_EQ(set.GetRangeEnds(),
              "\xF0"
              "cp");

    set.AddRange('n', 'o');  // inside: unchanged
    EXPECT_EQ(set.GetRangeStarts(),
              "\x80"
              "am");
    set.AddRange('d', 'l');  // touches both neighbours
    EXPECT_EQ(set.GetRangeStarts(),
              "\x80"
              "a");
    EXPECT_EQ(set.GetRangeEnds(),
              "\xF0"
              "p");
    // The ends come in reverse order and q directly follows p, so a..p grows to a..0x7F.
    set.AddRange('\x7F', 'q');
    EXPECT_EQ(set.GetRangeStarts(),
              "\x80"
              "a");
    EXPECT_EQ(set.GetRangeEnds(), "\xF0\x7F");

    struct Case {
        char c;
        int range;
        bool member;
    };
    // On a filled set FindRange gives the number of ranges that start at or below the character.
    // 0xF5 lies past the end of the first range but still gives 1, so the index alone does not
    // prove membership.
    const Case cases[] = {{'\x80', 1, true}, {'\xF5', 1, false}, {'\0', 1, false},
                          {'a', 2, true},    {'\x7F', 2, true},  {'`', 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(set.FindRange(c.c), c.range) << int(c.c);
        EXPECT_EQ(set.Contains(c.c), c.member) << int(c.c);
    }
    CLetterSet high("\xF0");
    EXPECT_EQ(high.FindRange('\x80'), 0);
    EXPECT_EQ(high.FindRange('a'), 1);
}

TEST(LetterSet, SamePatternAgainKeepsTheSet)
{
    CLetterSet set("aaz");
    set.AddRange('0', '9');
    // Setting the pattern already held changes nothing, so the added digits survive; a different
    // pattern rebuilds the set and drops them.
    set.SetLetters("aaz");
    EXPECT_TRUE(set.Contains('5'));
    set.SetLetters("AAZ");
    EXPECT_FALSE(set.Contains('5'));
    EXPECT_FALSE(set.Contains('a'));
    EXPECT_TRUE(set.Contains('Q'));
}
