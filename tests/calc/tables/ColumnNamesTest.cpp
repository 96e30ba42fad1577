/*
 * Checks a list of column names that is read by position and searched by text. A search gives the
 * last position that holds exactly the given name, or -1, and has to stay right while appends, a
 * reservation, truncation and clearing change the list. Names() builds the short lists; the growth
 * test appends its thousands of names directly.
 */
#include "calc/tables/ColumnNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Texts = std::vector<std::string>;

CColumnNames Names(const Texts& texts)
{
    CColumnNames names;
    for (const std::string& text : texts)
        names.Append(text);
    return names;
}
}  // namespace

TEST(ColumnNames, EachNameFindsItsLastColumn)
{
    const CColumnNames names = Names({"a", "", "b", "a", "abcdefgh", "abcdefghi", "b"});
    EXPECT_EQ(names.GetSize(), 7);
    EXPECT_EQ(names.ToStrings(), (Texts{"a", "", "b", "a", "abcdefgh", "abcdefghi", "b"}));
    struct Case {
        const char* name;
        int column;
    };
    // The last position wins, so "a" at 0 and 3 gives 3. "abcdefghj" differs from the stored
    // "abcdefghi" only in its ninth character.
    const Case cases[] = {
        {"a", 3},          {"", 1},         {"b", 6},  {"abcdefgh", 4}, {"abcdefghi", 5},
        {"abcdefghj", -1}, {"abcdefg", -1}, {"A", -1}, {"a ", -1},      {"c", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names.Find(c.name), c.column) << '"' << c.name << '"';
    EXPECT_EQ(CColumnNames().Find("a"), -1);
}

TEST(ColumnNames, ManyNamesGrowTheBufferAndTheIndex)
{
    // Names appended one by one and as a reserved run, some of them twice.
    CColumnNames names;
    for (int k = 0; k < 3000; ++k)
        names.Append("n" + std::to_string(k));
    names.Reserve(20000, 20000 * 6);
    for (int k = 0; k < 20000; ++k)
        names.Append("v[" + std::to_string(k % 10000) + "]");
    ASSERT_EQ(names.GetSize(), 23000);
    int wrong = 0;
    for (int k = 0; k < 3000; ++k)
        wrong += names.Find("n" + std::to_string(k)) != k;
    for (int k = 0; k < 10000; ++k) {
        const std::string name = "v[" + std::to_string(k) + "]";
        // Each name of this run stands twice, "v[7]" at 3007 and 13007; Find gives the later one
        // while Get still reads the earlier.
        wrong += names.Find(name) != 13000 + k || names.Get(3000 + k) != name;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(names.Find("v[10000]"), -1);
    EXPECT_EQ(names.Find("n3000"), -1);
}

TEST(ColumnNames, ANameAppendedFromItselfSurvivesTheBufferMoving)
{
    CColumnNames names = Names({"first", "a longer name than sixteen"});
    // The argument is read from the list being appended to, so its text must outlast a growth of
    // the storage. Index 201 comes from k = 199, which is odd.
    for (int k = 0; k < 200; ++k)
        names.Append(names.Get(k % 2));
    EXPECT_EQ(names.Get(201), "a longer name than sixteen");
    EXPECT_EQ(names.Get(200), "first");
    EXPECT_EQ(names.Find("first"), 200);
    EXPECT_EQ(names.Find("a longer name than sixteen"), 201);
}

TEST(ColumnNames, TruncateForgetsTheNamesAfterTheCount)
{
    CColumnNames names = Names({"a", "b", "a", "c"});
    names.Truncate(2);
    EXPECT_EQ(names.ToStrings(), (Texts{"a", "b"}));
    // The earlier column of a name is found again.
    EXPECT_EQ(names.Find("a"), 0);
    EXPECT_EQ(names.Find("c"), -1);
    names.Append("c");
    EXPECT_EQ(names.Find("c"), 2);
    // A count above the size of 3 changes nothing.
    names.Truncate(5);
    EXPECT_EQ(names.GetSize(), 3);
    names.Truncate(0);
    EXPECT_TRUE(names.IsEmpty());
    EXPECT_EQ(names.Find("a"), -1);
    names.Append("z");
    EXPECT_EQ(names.Find("z"), 0);
    names.Clear();
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_EQ(names.Find("z"), -1);
}
