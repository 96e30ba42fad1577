/*
 * Checks how a table declaration splits its comma-separated variable list into names and types,
 * which settings it takes over from a standard table's name, and which tables count as record
 * lists. The words for lifetime, execution and layout are fixed here as well. The tests share no
 * state, so they can run in any order.
 */
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/DatabaseInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DatabaseInfo, VariableListEntries)
{
    // A missing type means real, and empty entries are skipped. A word standing alone is a name,
    // even "string". The type ends at the first blank, so "boolean x y" declares "x y"; a tab does
    // not end it, but is trimmed at either end of an entry.
    const struct {
        const char* uses;
        std::vector<std::string> names;
        std::vector<std::string> types;
    } cases[] = {
        {"", {}, {}},
        {" a, string b ,c", {"a", "b", "c"}, {"real", "string", "real"}},
        {"a,   ,b", {"a", "b"}, {"real", "real"}},
        {"string", {"string"}, {"real"}},
        {"int  count  ", {"count"}, {"int"}},
        {"a,", {"a"}, {"real"}},
        {",,", {}, {}},
        {"boolean x y", {"x y"}, {"boolean"}},
        {"int\tx", {"int\tx"}, {"real"}},
        {"\tcolor shade\n", {"shade"}, {"color"}},
    };
    for (const auto& c : cases) {
        EEXDatabaseInfo table;
        table.SetUses(c.uses);
        EXPECT_EQ(table.GetUses(), c.uses);
        EXPECT_EQ(table.GetDeclaredNames(), c.names) << c.uses;
        EXPECT_EQ(table.GetDeclaredTypes(), c.types) << c.uses;
    }
}

TEST(DatabaseInfo, StandardTablesAndRecordLists)
{
    EEXDatabaseInfo table;
    EXPECT_FALSE(table.SetPropertiesFromName());
    table.m_name = "summary";
    // Set to another value first, so that the later lifetimeTreatment must come from the call.
    table.lifetime = lifetimeSession;
    EXPECT_TRUE(table.SetPropertiesFromName());
    EXPECT_EQ(table.lifetime, lifetimeTreatment);
    EXPECT_EQ(table.execute, executeWithLast);

    EXPECT_TRUE(EEXDatabaseInfo("contracts").IsRecordListTable());
    EXPECT_TRUE(EEXDatabaseInfo("offers").IsRecordListTable());
    EXPECT_FALSE(EEXDatabaseInfo("globals").IsRecordListTable());
    EXPECT_FALSE(EEXDatabaseInfo("summary").IsRecordListTable());
}

TEST(ElementWords, TheWordsOfTheTextForm)
{
    EXPECT_STREQ(TableLifetimeName(lifetimePeriod), "PERIOD");
    EXPECT_STREQ(TableLifetimeName(lifetimeTreatment), "TREATMENT");
    EXPECT_STREQ(TableLifetimeName(lifetimeSession), "SESSION");
    // An unknown number gives an empty string and not a null pointer, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(TableLifetimeName(3), "");
    EXPECT_STREQ(TableExecuteName(executeWithFirst), "WITHFIRST");
    EXPECT_STREQ(TableExecuteName(executeWithEach), "WITHEACH");
    EXPECT_STREQ(TableExecuteName(executeWithLast), "WITHLAST");
    EXPECT_STREQ(TableExecuteName(-1), "");
    EXPECT_STREQ(TableLayoutName(tableLayoutHorizontal), "HORIZONTAL");
    EXPECT_STREQ(TableLayoutName(tableLayoutVertical), "VERTICAL");
    EXPECT_STREQ(TableLayoutName(tableLayoutList), "LIST");
    EXPECT_STREQ(TableLayoutName(3), "");
}
