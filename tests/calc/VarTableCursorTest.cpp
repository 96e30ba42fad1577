#include "calc/VarTableCursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(VarTableCursor, SortListSplitsIntoKeysWithDirections)
{
    using Keys = std::vector<std::pair<std::string, int32_t>>;
    struct Case {
        std::string list;
        bool valid;
        Keys keys;
    };
    const Case cases[] = {
        {"", true, {}},
        {"  \t ", true, {}},
        {"a", true, {{"a", 1}}},
        {"a; -b", true, {{"a", 1}, {"b", -1}}},
        {" +a ;-b;", true, {{"a", 1}, {"b", -1}}},
        {"-  Profit * 2 ;+ x[1]", true, {{"Profit * 2", -1}, {"x[1]", 1}}},
        {"a;", true, {{"a", 1}}},
        {"a;;b", false, {}},
        {";a", false, {}},
        {"a; ;", false, {}},
        {"-", false, {}},
        {"a;+ ", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("list \"" + c.list + "\"");
        std::vector<CVarTableCursor::SortKey> keys = {{"stale", 1}};
        EXPECT_EQ(CVarTableCursor::SplitSortList(c.list, keys), c.valid);
        Keys got;
        for (const auto& k : keys)
            got.emplace_back(k.text, k.direction);
        EXPECT_EQ(got, c.keys);
    }
}

TEST(VarTableCursor, ConstructionKeepsTheTextsAndPreparesNothing)
{
    CVarTableCursor cursor("contracts", "Price > 3", "-Price; Seller");
    EXPECT_EQ(cursor.GetTableName(), "contracts");
    EXPECT_EQ(cursor.GetConditionText(), "Price > 3");
    EXPECT_EQ(cursor.GetSortListText(), "-Price; Seller");
    EXPECT_TRUE(cursor.HasSortList());
    EXPECT_FALSE(cursor.IsPrepared());
    EXPECT_FALSE(cursor.IsCompiled());
    EXPECT_EQ(cursor.GetCondition(), nullptr);
    EXPECT_EQ(cursor.GetSortKeyCount(), 0);
    EXPECT_THROW(cursor.GetSortExpression(0), CInvalidArgException);

    EXPECT_FALSE(CVarTableCursor("chat", "TRUE", "").HasSortList());
}

TEST(VarTableCursor, ResetEmptiesTheSelectionAndKeepsTheRecordCount)
{
    CVarTableCursor cursor("contracts", "TRUE", "");
    cursor.GetSelection().Add(4);
    cursor.GetSelection().Add(2);
    cursor.SetPosition(1);
    cursor.Reset(12);
    EXPECT_EQ(cursor.GetSelection().GetSize(), 0);
    EXPECT_EQ(cursor.GetSelection().GetCapacity(), 0);
    EXPECT_EQ(cursor.GetRecordCount(), 12);
    EXPECT_FALSE(cursor.IsCompiled());
}

TEST(VarTableCursor, CloneIsANewCursorOverTheSameTexts)
{
    CVarTableCursor cursor("contracts", "Price > 3", "Seller");
    cursor.GetSelection().Add(1);
    std::unique_ptr<CVarTableCursor> clone(cursor.Clone());
    EXPECT_EQ(clone->GetTableName(), "contracts");
    EXPECT_EQ(clone->GetConditionText(), "Price > 3");
    EXPECT_EQ(clone->GetSortListText(), "Seller");
    EXPECT_EQ(clone->GetSelection().GetSize(), 0);
    EXPECT_FALSE(clone->IsPrepared());
}
