/*
 * Checks small text helpers: escaping for export and back, flattening to one line, replacing a
 * range of characters, cutting off tab-separated fields and wording booleans. Escaping is tested
 * in both directions from one table, so each row must survive the round trip.
 */
#include "core/text/TextUtil.h"

#include <gtest/gtest.h>

TEST(TextUtil, EscapeForExport)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"\\", "\\\\"},
        {"\r\n", "\\r\\n"},
        {"a\tb", "a\\tb"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\\n", "\\\\n"},  // a backslash already there is escaped, the n stays
        {"plain \xE4", "plain \xE4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeForExport(c.text), c.escaped) << c.text;
        EXPECT_EQ(UnescapeFromExport(c.escaped), c.text) << c.text;
    }
    // Backslashes that start no escape stay.
    EXPECT_EQ(UnescapeFromExport("a\\qb\\"), "a\\qb\\");
}

TEST(TextUtil, FlattenToOneLine)
{
    // A tab becomes two blanks, while a carriage return and a line feed become one each, which
    // makes two for the pair.
    EXPECT_EQ(FlattenToOneLine("a\tb\r\nc\nd\re"), "a  b  c d e");
    EXPECT_EQ(FlattenToOneLine(""), "");
}

TEST(TextUtil, ReplaceRange)
{
    struct Case {
        const char* text;
        int first, last;
        const char* replacement;
        const char* result;
    };
    // Both indexes are inclusive and -1 as the last means the end: 1 to 2 in abcdef replaces bc. A
    // first index outside the text is moved to its nearer end.
    const Case cases[] = {
        {"abcdef", 1, 2, "XY", "aXYdef"}, {"abcdef", 2, -1, "Z", "abZ"}, {"abcdef", 0, 5, "", ""},
        {"abcdef", 3, 2, "-", "abc-def"},  // an empty range inserts
        {"abc", 1, 10, "X", "aX"},         // a last index past the end means the end
        {"abc", 5, 7, "X", "abcX"},       {"abc", -3, 0, "X", "Xbc"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ReplaceRange(text, c.first, c.last, c.replacement);
        EXPECT_EQ(text, c.result) << c.text << " " << c.first << ".." << c.last;
    }
}

// Each call removes the first field and its tab from the line. After "a" and a tab the line is
// already empty, so the empty last field looks the same as no field at all.
TEST(TextUtil, ExtractTabField)
{
    std::string line = "one\ttwo\tthree";
    EXPECT_EQ(ExtractTabField(line), "one");
    EXPECT_EQ(line, "two\tthree");
    EXPECT_EQ(ExtractTabField(line), "two");
    EXPECT_EQ(ExtractTabField(line), "three");
    EXPECT_EQ(line, "");

    line = "a\t";
    EXPECT_EQ(ExtractTabField(line), "a");
    EXPECT_EQ(line, "");
    EXPECT_EQ(ExtractTabField(line), "");  // the field after the last tab is empty
    EXPECT_EQ(line, "");

    line = "\t\tx";
    EXPECT_EQ(ExtractTabField(line), "");
    EXPECT_EQ(line, "\tx");
}

TEST(TextUtil, BooleanTexts)
{
    EXPECT_EQ(TrueFalseText(true), "TRUE");
    EXPECT_EQ(TrueFalseText(false), "FALSE");
    EXPECT_EQ(YesNoText(true), "yes");
    EXPECT_EQ(YesNoText(false), "no");
}
