/*
 * Exercises a cursor that picks records of one table by a condition text and orders them by a sort
 * list text. The cursor works in stages: the texts are kept, Prepare parses them, Compile turns
 * them into evaluable forms against a set of tables, and Select fills a list of record numbers.
 * The selection tests build the same small table set and compare the result both with hand-written
 * record lists and with a slower selection made by the tree interpreter. Many tests also count the
 * set's context levels afterwards, because a level left behind would change which variable a later
 * name finds.
 */
#include "calc/lang/VarTableCursor.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/TableStatistics.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// "globals" (Limit 3) and "contracts" with Price (real) and Seller (int):
//   record  0  1  2    3  4  5
//   Price   5  2  NaN  7  5  4
//   Seller  2  1  1    1  1  2
// on the level ("globals", 0).
void MakeContracts(CMultiVarTable& set)
{
    // Variables are added before the records here, so a new record starts with the variable's
    // initial value; this is how the single record of "globals" gets Limit 3 without a SetValue.
    set.AddTable("globals");
    CVarTable& globals = *set.FindTable("globals");
    globals.AddVariable("Limit", CValueReal(3));
    globals.AddRecord();
    set.AddTable("contracts");
    CVarTable& contracts = *set.FindTable("contracts");
    contracts.AddVariable("Price", CValueReal(0));
    contracts.AddVariable("Seller", CValueInt(0));
    const double prices[] = {5, 2, std::nan(""), 7, 5, 4};
    const int sellers[] = {2, 1, 1, 1, 1, 2};
    for (int r = 0; r < 6; ++r) {
        contracts.AddRecord();
        // Columns are numbered in the order of the AddVariable calls above, so 0 is Price and 1 is
        // Seller. Swapping those calls would write the prices into the wrong column.
        contracts.SetValue(0, r, CValueReal(prices[r]));
        contracts.SetValue(1, r, CValueInt(sellers[r]));
    }
    // This one level lets a condition on "contracts" find Limit. It is also the level counted by
    // the later checks that GetContextCount() is 1.
    set.SetContext1("globals", 0);
}

std::vector<int32_t> Selection(const CVarTableCursor& cursor)
{
    const CLongArray& selection = cursor.GetSelection();
    return std::vector<int32_t>(selection.begin(), selection.end());
}

// The selection as the tree interpreter makes it: the parsed condition and sort keys evaluated
// on each record of the cursor's table, the keys compared as the compiled selection compares
// them.
std::vector<int32_t> InterpretedSelection(CVarTableCursor& cursor, CMultiVarTable& set)
{
    // The condition and sort trees read below exist only after parsing, so a cursor that was
    // merely constructed has to be prepared first.
    EXPECT_TRUE(cursor.Prepare());
    std::vector<std::pair<int32_t, std::vector<double>>> rows;
    for (int r = 0; r < set.FindTable(cursor.GetTableName())->GetRecordCount(); ++r) {
        set.PushContext(cursor.GetTableName(), r);
        // Declared inside the loop body so that the pushed level lasts for one record, including
        // when the continue below skips it.
        CVarTableContextGuard level(set);
        // A blank condition has no tree at all; the null check makes that mean every record.
        if (cursor.GetCondition() && !cursor.GetCondition()->EvaluateBoolean(set))
            continue;
        std::vector<double> keys;
        // Multiplying by the direction turns a descending key into an ascending one. For "-Price"
        // the keys are -5, -2, NaN, -7, -5, -4, which sort to records 3, 0, 4, 5, 1, 2. NaN times
        // -1 is still NaN, so that record stays last in both directions.
        for (int k = 0; k < cursor.GetSortKeyCount(); ++k)
            keys.push_back(cursor.GetSortExpression(k)->EvaluateReal(set) *
                           cursor.GetSortDirections()[k]);
        rows.emplace_back(r, keys);
    }
    // Later keys count only where the earlier ones are equal, and the stable sort keeps record
    // order where all are equal or no key is given. The comparison needs a total order: with a
    // plain less-than, NaN would seem equal to every number and break the ordering that the sort
    // relies on.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.second.begin(), a.second.end(), b.second.begin(),
                                            b.second.end(), RealTotalOrderLess);
    });
    std::vector<int32_t> records;
    for (const auto& row : rows)
        records.push_back(row.first);
    return records;
}

}  // namespace

TEST(VarTableCursor, SortListSplitsIntoKeysWithDirections)
{
    using Keys = std::vector<std::pair<std::string, int32_t>>;
    struct Case {
        std::string list;
        bool valid;
        Keys keys;
    };
    // One closing semicolon is allowed, but an empty key before a semicolon or after a sign
    // refuses the whole list. Blanks around a key and its sign are removed: " +a ;-b;" gives a
    // with 1 and b with -1.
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
        // The leftover key shows that the output is replaced, not appended to, and that a refused
        // list leaves it empty.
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
    // With nothing parsed there are no keys, so even index 0 is out of range and throws.
    EXPECT_THROW(cursor.GetSortExpression(0), CInvalidArgException);

    EXPECT_FALSE(CVarTableCursor("chat", "TRUE", "").HasSortList());
}

TEST(VarTableCursor, ResetEmptiesTheSelectionAndKeepsTheRecordCount)
{
    CVarTableCursor cursor("contracts", "TRUE", "");
    cursor.GetSelection().Add(4);
    cursor.GetSelection().Add(2);
    cursor.SetPosition(1);
    // The count of 12 is only remembered. No room is reserved for it, and the memory of the old
    // selection is given up, as the capacity of 0 below shows.
    cursor.Reset(12);
    EXPECT_EQ(cursor.GetSelection().GetSize(), 0);
    EXPECT_EQ(cursor.GetSelection().GetCapacity(), 0);
    EXPECT_EQ(cursor.GetRecordCount(), 12);
    EXPECT_FALSE(cursor.IsCompiled());
}

TEST(VarTableCursor, CloneIsANewCursorOverTheSameTexts)
{
    CVarTableCursor cursor("contracts", "Price > 3", "Seller");
    // Gives the original a selection, so that the empty one in the clone proves it was not carried
    // over.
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
    // The text is printed from the parsed tree, hence without the blanks of the source. A sort
    // key's tree likewise lacks its sign, which is kept apart in the directions.
    EXPECT_EQ(cursor.GetCondition()->GetText(), "price>3");
    ASSERT_EQ(cursor.GetSortKeyCount(), 2);
    EXPECT_EQ(cursor.GetSortExpression(1)->GetText(), "seller");
    EXPECT_EQ(cursor.GetSortDirections()[0], 1);
    EXPECT_EQ(cursor.GetSortDirections()[1], -1);

    // A blank condition selects everything; FreeCompiled makes the next Prepare parse again.
    CVarTableCursor all("contracts", " ", "");
    EXPECT_TRUE(all.Prepare());
    EXPECT_EQ(all.GetCondition(), nullptr);
    all.FreeCompiled();
    EXPECT_FALSE(all.IsPrepared());

    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    // The failures come at different stages: the condition, the splitting of the list, and the
    // second key after the first has parsed. In the last case the good key "a" must not remain,
    // since preparing is all or nothing.
    for (const auto& [condition, sortList] :
         {std::pair{"price >", ""}, std::pair{"TRUE", "a;;b"}, std::pair{"TRUE", "a; b +"}}) {
        CVarTableCursor bad("contracts", condition, sortList);
        EXPECT_FALSE(bad.Prepare()) << condition << sortList;
        EXPECT_FALSE(bad.IsPrepared());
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
    // Needed for the failing conditions below: without a record "contracts" would pass unchecked,
    // just as "empty" does.
    contracts.AddRecord();
    for (const auto& c : cases) {
        CVarTableCursor cursor(c.table, c.condition, c.sortList);
        // A fresh collector for each case keeps the messages of one cursor out of the next
        // comparison.
        CMessageCollector collector;
        EXPECT_EQ(cursor.Check(set), c.passes) << c.table << " " << c.condition;
        EXPECT_EQ(collector.GetMessages(), c.messages) << c.table << " " << c.condition;
        // No level was set up here, so 0 shows that Check removes whatever it pushes, also when it
        // fails.
        EXPECT_EQ(set.GetContextCount(), 0);
    }

    // Collecting declares the variables of the condition and the keys in the cursor's table.
    CMultiVarTable collector(2);
    collector.AddTable("contracts");
    CVarTableCursor cursor("contracts", "price > 3", "-price");
    cursor.CollectVariables(collector, set);
    EXPECT_GE(collector.FindTable("contracts")->FindColumn("price"), 0);
    EXPECT_EQ(collector.GetContextCount(), 0);
}

TEST(VarTableCursor, SelectionFollowsTheConditionAndTheSortKeys)
{
    using Records = std::vector<int32_t>;
    // In the last case records 0, 3, 4 and 5 qualify. Seller descending puts 0 and 5 first, then
    // Price ascending gives 5 (4) before 0 (5), and 4 (5) before 3 (7).
    const struct {
        const char* condition;
        const char* sortList;
        Records records;
    } cases[] = {
        {"", "", {0, 1, 2, 3, 4, 5}},
        {"TRUE", "", {0, 1, 2, 3, 4, 5}},
        {"FALSE", "-Price", {}},
        // Limit is found one level out; not-a-number is never greater.
        {"Price > Limit", "", {0, 3, 4, 5}},
        // Not-a-number sorts after every number, ascending and descending alike; equal keys
        // keep the record order.
        {"", "Price", {1, 5, 0, 4, 3, 2}},
        {"", "-Price", {3, 0, 4, 5, 1, 2}},
        {"Price > Limit", "Seller; -Price", {3, 4, 0, 5}},
        // Price * 0 is not-a-number for the record without a price.
        {"Seller == 1", "-Seller; Price * 0", {1, 3, 4, 2}},
        {"Price >= 5 | Seller == 2", "-Seller; Price", {5, 0, 4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " / " + c.sortList);
        CMultiVarTable set;
        MakeContracts(set);
        CVarTableCursor cursor("contracts", c.condition, c.sortList);
        // A position other than the start, so that the 0 expected below can only come from Select.
        cursor.SetPosition(3);
        EXPECT_TRUE(cursor.Select(set));
        EXPECT_TRUE(cursor.IsCompiled());
        EXPECT_EQ(Selection(cursor), c.records);
        EXPECT_EQ(cursor.GetPosition(), 0);
        EXPECT_EQ(set.GetContextCount(), 1);

        CVarTableCursor interpreted("contracts", c.condition, c.sortList);
        EXPECT_EQ(InterpretedSelection(interpreted, set), c.records);

        // Selecting again after the values changed uses the same compiled forms.
        set.FindTable("contracts")->SetValue(0, 1, CValueReal(9));
        ASSERT_TRUE(cursor.Select(set));
        // With Price 9, record 1 now meets "Price > Limit" and that selection becomes 0, 1, 3, 4,
        // 5 in record order. The fixed list of the case may no longer hold, so the interpreter
        // supplies the expected one.
        EXPECT_EQ(Selection(cursor), InterpretedSelection(interpreted, set));
    }
}

TEST(VarTableCursor, CompileMakesTheFormsOnALevelOfItsTable)
{
    CMultiVarTable set;
    MakeContracts(set);
    CVarTableCursor all("contracts", "", "");
    all.Compile(set);
    EXPECT_TRUE(all.IsCompiled());
    // A blank condition has no parsed tree but still gets a compiled form, a constant true.
    EXPECT_NE(dynamic_cast<const CPrecompiledBooleanExpressionTrue*>(all.GetCompiledCondition()),
              nullptr);
    EXPECT_EQ(set.GetContextCount(), 1);

    CVarTableCursor cursor("contracts", "Price > Limit", "Seller; -Price");
    cursor.Compile(set);
    EXPECT_NE(cursor.GetCompiledCondition(), nullptr);
    EXPECT_EQ(cursor.GetCompiledSortKeyCount(), 2);
    // Drops the parsed trees along with the compiled forms, so the Compile further down starts
    // again from the texts.
    cursor.FreeCompiled();
    EXPECT_FALSE(cursor.IsCompiled());
    EXPECT_FALSE(cursor.IsPrepared());
    EXPECT_EQ(cursor.GetCompiledCondition(), nullptr);
    EXPECT_EQ(cursor.GetCompiledSortKeyCount(), 0);

    // Compiled over one level and selected over two: compiled anew for the levels it finds.
    cursor.Compile(set);
    set.AddTable("subjects");
    set.FindTable("subjects")->AddVariable("Limit", CValueReal(4.5));
    set.FindTable("subjects")->AddRecord();
    set.PushContext("subjects", 0);
    ASSERT_TRUE(cursor.Select(set));
    // The Limit of the innermost level, 4.5, now hides the 3 in "globals". Record 5 with Price 4
    // drops out, leaving 3 (7) and 4 (5) of Seller 1, then 0 of Seller 2. Forms still bound to the
    // old level would have kept it.
    EXPECT_EQ(Selection(cursor), (std::vector<int32_t>{3, 4, 0}));
    EXPECT_EQ(set.GetContextCount(), 2);
}

TEST(VarTableCursor, ACursorThatCannotSelectSelectsNothing)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    const struct {
        const char* table;
        const char* condition;
        const char* sortList;
    } cases[] = {
        {"prices", "", ""},                // no such table
        {"contracts", "Price >", ""},      // a condition that does not parse is not "all"
        {"contracts", "TRUE", "Price;;"},  // nor is a sort list that does not parse
        {"contracts", "Price", ""},        // a condition that is no truth value
    };
    for (const auto& c : cases) {
        CMultiVarTable set;
        MakeContracts(set);
        CVarTableCursor cursor(c.table, c.condition, c.sortList);
        // A leftover record: an empty selection afterwards shows that a failed Select clears the
        // old result instead of leaving it to be used.
        cursor.GetSelection().Add(1);
        cursor.Select(set);
        EXPECT_TRUE(cursor.GetSelection().IsEmpty()) << c.table << " " << c.condition;
        EXPECT_EQ(set.GetContextCount(), 1);
    }
}

TEST(VarTableCursor, ACursorCompiledBeforeItsTableWasReplacedRefusesToSelect)
{
    // The first change keeps the contents but makes another table object. The second keeps the
    // object but swaps the columns, so Price moves from column 0 to column 1.
    const struct {
        const char* what;
        void (*change)(CMultiVarTable&);
    } cases[] = {
        {"the table replaced by a copy",
         [](CMultiVarTable& set) {
             std::unique_ptr<CVarTable> copy(set.FindTable("contracts")->Clone());
             set.RemoveTable("contracts");
             set.InsertTable("contracts", copy);
         }},
        {"the table's variables replaced in place",
         [](CMultiVarTable& set) {
             CVarTable& contracts = *set.FindTable("contracts");
             contracts.Clear();
             contracts.AddVariable("Seller", CValueInt(1));
             contracts.AddVariable("Price", CValueReal(8));
             contracts.AddRecords(2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMultiVarTable set;
        MakeContracts(set);
        CVarTableCursor cursor("contracts", "Price > Limit", "-Price");
        ASSERT_TRUE(cursor.Select(set));
        c.change(set);

        // Installed after the successful selection, so it records only what the refusals report.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        EXPECT_FALSE(cursor.Select(set));
        EXPECT_TRUE(cursor.GetSelection().IsEmpty());
        // A second attempt is refused as well, but quietly, which keeps a cursor that is selected
        // repeatedly from repeating its message.
        EXPECT_FALSE(cursor.Select(set));
        ASSERT_EQ(ui.m_shown.size(), 1u);  // once per change of the tables
        EXPECT_NE(ui.m_shown[0].find("no longer fits"), std::string::npos);
        EXPECT_EQ(set.GetContextCount(), 1);

        // Reset (as its owner does for a new selection) compiles it anew for the new table.
        cursor.Reset(set.FindTable("contracts")->GetRecordCount());
        EXPECT_TRUE(cursor.Select(set));
        // For the refilled table both records have Price 8, above the Limit of 3, and equal keys
        // leave them as 0, 1. For the copied table the result is 3, 0, 4, 5.
        EXPECT_EQ(Selection(cursor), InterpretedSelection(cursor, set));
        EXPECT_EQ(ui.m_shown.size(), 1u);
    }
}
