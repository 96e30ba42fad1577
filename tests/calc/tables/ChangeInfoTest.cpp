#include "calc/tables/ChangeInfo.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
std::vector<uint32_t> Records(const CItemIDArray& set) { return {set.begin(), set.end()}; }

std::vector<std::pair<std::string, int32_t>> Variables(const EEXDBChangeInfo& entry)
{
    std::vector<std::pair<std::string, int32_t>> variables;
    const CSortedNameList& list = entry.GetChangedVariables();
    for (int i = 0; i < list.GetSize(); ++i) {
        std::string name;
        int32_t value;
        list.GetAt(i, name, value);
        variables.emplace_back(name, value);
    }
    return variables;
}

using Numbers = std::vector<uint32_t>;
using Vars = std::vector<std::pair<std::string, int32_t>>;
}  // namespace

TEST(ChangeInfo, NewRecordsAreNotListedAsChanged)
{
    EEXMultiDBChangeInfo info;
    info.MarkNewRecord("t", 5);
    info.MarkChanged("t", 5, "a", -1);
    const EEXDBChangeInfo& t = info.GetTableChangeInfo("t");
    EXPECT_EQ(Records(t.GetNewRecords()), Numbers{5});
    EXPECT_TRUE(t.GetChangedRecords().IsEmpty());
    EXPECT_TRUE(Variables(t).empty());

    // A record and a variable are listed once; a variable keeps its first int.
    info.MarkChanged("t", 3, "a", -1);
    info.MarkChanged("t", 3, "a", -1);
    info.MarkChanged("t", 3, "x[2]", 7);
    info.MarkChanged("t", 1, "x[2]", 9);
    EXPECT_EQ(Records(t.GetChangedRecords()), (Numbers{1, 3}));
    EXPECT_EQ(Variables(t), (Vars{{"a", -1}, {"x[2]", 7}}));

    // Appending a record that was listed as changed moves it to the new records.
    info.MarkNewRecord("t", 3);
    EXPECT_EQ(Records(t.GetNewRecords()), (Numbers{3, 5}));
    EXPECT_EQ(Records(t.GetChangedRecords()), Numbers{1});

    // No record is no change, and makes no entry.
    info.MarkChanged("t", -1, "b", -1);
    info.MarkNewRecord("t", -1);
    info.MarkNewRecord("z", -2);
    info.MarkChanged("z", -1, "b", -1);
    EXPECT_EQ(Records(t.GetChangedRecords()), Numbers{1});
    EXPECT_EQ(Records(t.GetNewRecords()), (Numbers{3, 5}));
    EXPECT_EQ(info.GetSize(), 1);
    EXPECT_FALSE(t.IsCleared());
}

TEST(ChangeInfo, OneEntryPerTableInOrderOfFirstChange)
{
    EEXMultiDBChangeInfo info;
    info.MarkChanged("u", 0, "a", -1);
    info.MarkNewRecord("t", 0);
    info.MarkChanged("u", 1, "a", -1);
    info.MarkCleared("w");
    ASSERT_EQ(info.GetSize(), 3);
    EXPECT_EQ(info.GetAt(0).GetTableName(), "u");
    EXPECT_EQ(info.GetAt(1).GetTableName(), "t");
    EXPECT_EQ(info.GetAt(2).GetTableName(), "w");
    EXPECT_TRUE(info.GetAt(2).IsCleared());
    EXPECT_EQ(&info.GetTableChangeInfo("t"), &info.GetAt(1));
    EXPECT_THROW(info.GetAt(3), CInvalidArgException);

    // A table without changes gets a new, empty entry when asked for; names are exact.
    EEXDBChangeInfo& fresh = info.GetTableChangeInfo("T");
    EXPECT_EQ(info.GetSize(), 4);
    EXPECT_TRUE(fresh.GetNewRecords().IsEmpty());
    EXPECT_FALSE(fresh.IsCleared());

    info.DeleteAll();
    EXPECT_EQ(info.GetSize(), 0);
    EXPECT_TRUE(info.GetTableChangeInfo("u").GetChangedRecords().IsEmpty());
    EXPECT_EQ(info.GetSize(), 1);
}

TEST(ChangeInfo, SlotsFoundOnceMarkLikeNamesAndOutliveDeleteAll)
{
    EEXMultiDBChangeInfo info;
    // Finding an entry and a slot lists nothing.
    EEXDBChangeInfo& entry = info.FindOrMakeEntry("t");
    const int a = entry.GetVariableSlot("a");
    const int x2 = entry.GetVariableSlot("x[2]");
    EXPECT_EQ(entry.GetVariableSlot("a"), a);
    EXPECT_EQ(info.GetSize(), 0);

    info.MarkChanged("u", 4, "b", -1);
    entry.MarkChangedAt(7, x2, 3);
    entry.MarkChangedAt(2, a, 1);
    entry.MarkChangedAt(7, a, 9);  // "a" keeps its first int
    info.MarkNewRecord("t", 9);
    entry.MarkChangedAt(9, x2, 5);  // a new record is not listed as changed
    ASSERT_EQ(info.GetSize(), 2);
    EXPECT_EQ(&info.GetAt(1), &entry);
    EXPECT_EQ(Records(entry.GetChangedRecords()), (Numbers{2, 7}));
    EXPECT_EQ(Records(entry.GetNewRecords()), Numbers{9});
    EXPECT_EQ(Variables(entry), (Vars{{"a", 1}, {"x[2]", 3}}));

    // After the changes were passed on, the entry and its slots serve the next round: the
    // entry is listed again at its first change, after the tables changed before it.
    info.DeleteAll();
    EXPECT_EQ(info.GetSize(), 0);
    info.MarkCleared("w");
    entry.MarkChangedAt(1, x2, 8);
    ASSERT_EQ(info.GetSize(), 2);
    EXPECT_EQ(info.GetAt(0).GetTableName(), "w");
    EXPECT_EQ(&info.GetAt(1), &entry);
    EXPECT_FALSE(entry.IsCleared());
    EXPECT_EQ(Records(entry.GetChangedRecords()), Numbers{1});
    EXPECT_TRUE(entry.GetNewRecords().IsEmpty());
    EXPECT_EQ(Variables(entry), (Vars{{"x[2]", 8}}));
}

TEST(ChangeInfo, MarkingAListedVariableInAListedRecordAgainChangesNothing)
{
    EEXMultiDBChangeInfo info;
    EEXDBChangeInfo& entry = info.FindOrMakeEntry("t");
    const int a = entry.GetVariableSlot("a");
    const int b = entry.GetVariableSlot("b");
    entry.MarkChangedAt(4, a, 1);
    entry.MarkChangedAt(4, a, 2);
    entry.MarkChangedAt(4, b, 3);
    EXPECT_EQ(Records(entry.GetChangedRecords()), Numbers{4});
    EXPECT_EQ(Variables(entry), (Vars{{"a", 1}, {"b", 3}}));

    // Marked again after the lists were handed out: they are built again, the same.
    entry.MarkChangedAt(4, a, 5);
    EXPECT_EQ(Records(entry.GetChangedRecords()), Numbers{4});
    entry.MarkChangedAt(6, a, 5);
    EXPECT_EQ(Records(entry.GetChangedRecords()), (Numbers{4, 6}));
    EXPECT_EQ(Variables(entry), (Vars{{"a", 1}, {"b", 3}}));

    // A listed record appended now is new: marking it lists nothing.
    info.MarkNewRecord("t", 4);
    entry.MarkChangedAt(4, a, 7);
    EXPECT_EQ(Records(entry.GetChangedRecords()), Numbers{6});
    EXPECT_EQ(Records(entry.GetNewRecords()), Numbers{4});

    // After the changes were passed on, the first mark lists the entry again.
    info.DeleteAll();
    entry.MarkChangedAt(6, a, 8);
    entry.MarkChangedAt(6, a, 9);
    ASSERT_EQ(info.GetSize(), 1);
    EXPECT_EQ(Records(entry.GetChangedRecords()), Numbers{6});
    EXPECT_TRUE(entry.GetNewRecords().IsEmpty());
    EXPECT_EQ(Variables(entry), (Vars{{"a", 8}}));
}

TEST(ChangeInfo, HugeRecordNumbersAreListedInOrder)
{
    EEXMultiDBChangeInfo info;
    const uint32_t huge = 0x7FFFFFFF;
    const uint32_t large = CRecordSet::kBitRecords + 5;
    info.MarkChanged("t", int(huge), "a", -1);
    info.MarkChanged("t", int(large), "a", -1);
    info.MarkChanged("t", 64, "a", -1);
    info.MarkChanged("t", 63, "a", -1);
    info.MarkNewRecord("t", int(large));
    info.MarkNewRecord("t", 0);
    const EEXDBChangeInfo& t = info.GetTableChangeInfo("t");
    EXPECT_EQ(Records(t.GetChangedRecords()), (Numbers{63, 64, huge}));
    EXPECT_EQ(Records(t.GetNewRecords()), (Numbers{0, large}));
}
