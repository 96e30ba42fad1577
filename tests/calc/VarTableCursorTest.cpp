/*
 * Tests a table cursor from its texts to its parsed form. The texts for table, condition and sort
 * list are stored at construction, Prepare turns them into expressions and directions, and the
 * check and the collecting of variables then work on a table set. The tests follow that order, and
 * most of them also look at what is left behind: no keys after a failure, no selection in a clone,
 * no context level in the set.
 */
#include "calc/VarTableCursor.h"

#include "calc/CalcExpression.h"
#include "calc/MultiVarTable.h"
#include "calc/Value.h"
#include "calc/VarTable.h"
#include "core/Message.h"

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
    // Blanks around a key and after its sign are dropped, and no sign means ascending, 1. One
    // semicolon at the end is allowed and a blank list has no keys, but an empty key before or
    // between semicolons, or a sign without text, makes the list invalid.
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
        // Begins with a leftover key: the split must empty the vector, also when it refuses the
        // list. For "a;;b" even the good first key must not remain.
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
    // With no keys prepared, index 0 is already out of range and throws.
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
    // The capacity is 0 too, so Reset gives the storage back and does not just set the size to 0.
    EXPECT_EQ(cursor.GetSelection().GetCapacity(), 0);
    EXPECT_EQ(cursor.GetRecordCount(), 12);
    EXPECT_FALSE(cursor.IsCompiled());
}

TEST(VarTableCursor, CloneIsANewCursorOverTheSameTexts)
{
    CVarTableCursor cursor("contracts", "Price > 3", "Seller");
    // Gives the original a selected record, so that the empty selection of the clone proves it was
    // not copied.
    cursor.GetSelection().Add(1);
    std::unique_ptr<CVarTableCursor> clone(cursor.Clone());
    EXPECT_EQ(clone->GetTableName(), "contracts");
    EXPECT_EQ(clone->GetConditionText(), "Price > 3");
    EXPECT_EQ(clone->GetSortListText(), "Seller");
    EXPECT_EQ(clone->GetSelection().GetSize(), 0);
    EXPECT_FALSE(clone->IsPrepared());
}

TEST(VarTableCursor, PrepareParsesTheConditionAndTheSortKeys)
{
    CVarTableCursor cursor("contracts", "price > 3", " +price ; -seller;");
    EXPECT_TRUE(cursor.Prepare());
    EXPECT_TRUE(cursor.IsPrepared());
    ASSERT_NE(cursor.GetCondition(), nullptr);
    // The text is written from the parsed tree, which is why the blanks of the source are gone.
    EXPECT_EQ(cursor.GetCondition()->GetText(), "price>3");
    ASSERT_EQ(cursor.GetSortKeyCount(), 2);
    EXPECT_EQ(cursor.GetSortExpression(1)->GetText(), "seller");
    EXPECT_EQ(cursor.GetSortDirections()[0], 1);
    EXPECT_EQ(cursor.GetSortDirections()[1], -1);

    // A blank condition selects everything; FreeCompiled makes the next Prepare parse again.
    CVarTableCursor all("contracts", " ", "");
    EXPECT_TRUE(all.Prepare());
    // Null here means that there is no condition, not a failure: Prepare returned true, so callers
    // need its result to tell the two apart.
    EXPECT_EQ(all.GetCondition(), nullptr);
    all.FreeCompiled();
    EXPECT_FALSE(all.IsPrepared());

    CRecordingMessageUi ui;
    // Keeps the messages of the failing parses below in the recording object while this scope
    // lasts.
    CScopedMessageUi scope(ui);
    for (const auto& [condition, sortList] : {std::pair{"price >", ""}, std::pair{"TRUE", "a;;b"},
                                               std::pair{"TRUE", "a; b +"}}) {
        CVarTableCursor bad("contracts", condition, sortList);
        EXPECT_FALSE(bad.Prepare()) << condition << sortList;
        EXPECT_FALSE(bad.IsPrepared());
        // In "a; b +" the first key parses and the second does not; the count of 0 shows that no
        // partly built list is kept.
        EXPECT_EQ(bad.GetSortKeyCount(), 0);
    }
}

TEST(VarTableCursor, CheckLooksAtTheFirstRecordOfItsTable)
{
    CMultiVarTable set(2);
    set.AddTable("contracts");
    CVarTable& contracts = *set.FindTable("contracts");
    contracts.AddVariable("price", CValueReal(0));
    set.AddTable("empty");

    // An unknown table, "prices", fails without a message, so the result has to be looked at and
    // not just the messages.
    const struct {
        const char* table;
        const char* condition;
        const char* sortList;
        bool passes;
        const char* messages;
    } cases[] = {
        {"contracts", "price > 3", "-price", true, ""},
        {"contracts", "", "", true, ""},
        {"contracts", "nothere > 3", "", false, "Error in condition: Unknown variable: nothere"},
        {"contracts", "price > 3", "price; nothere", false, "Unknown variable: nothere"},
        {"contracts", "price >", "", false, "syntax error: line 1 (or above)"},
        // A table without records passes without its condition being looked at.
        {"empty", "nothere > 3", "", true, ""},
        {"prices", "TRUE", "", false, ""},
    };
    // Only contracts gets a record. The table "empty" has none, which is why its unknown variable
    // goes unnoticed.
    contracts.AddRecord();
    for (const auto& c : cases) {
        CVarTableCursor cursor(c.table, c.condition, c.sortList);
        // A new collector for each case, so messages of an earlier case cannot run into the next
        // comparison.
        CMessageCollector collector;
        EXPECT_EQ(set.CheckCursor(cursor), c.passes) << c.table << " " << c.condition;
        EXPECT_EQ(collector.GetMessages(), c.messages) << c.table << " " << c.condition;
        // The check needs a level for the record it looks at and must remove it again, on failure
        // too.
        EXPECT_EQ(set.GetContextCount(), 0);
    }

    // Collecting declares the variables of the condition and the keys in the cursor's table.
    CMultiVarTable collector(2);
    collector.AddTable("contracts");
    CVarTableCursor cursor("contracts", "price > 3", "-price");
    cursor.CollectVariables(collector, set);
    // The collector's table started without columns, so price can be there only because collecting
    // declared it.
    EXPECT_GE(collector.FindTable("contracts")->FindColumn("price"), 0);
    EXPECT_EQ(collector.GetContextCount(), 0);
}

