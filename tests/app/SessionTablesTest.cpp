/*
 * Checks the tables that belong to the session as a whole: their order, their columns with type
 * and default, and how many records they start with. Expected columns are written as plain rows,
 * and one helper compares them by position with each table's column prototypes. The first test
 * goes through a normal start-up. The second calls the table creation directly, twice, to show
 * that repeating it adds nothing.
 */
#include "AppTestSupport.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// One expected column. It is a plain aggregate, so a table's layout can be written as nested
// braces in column order.
struct CColumn {
    const char* name;
    int32_t type;
    const char* text;  // the default's display text
};

// Compares by position, so a swapped pair of columns fails too. An empty list demands a table
// without columns.
void ExpectColumns(const CVarTable& table, const std::vector<CColumn>& columns)
{
    // A wrong count leaves only this helper, before the loop could ask for a column past the end;
    // the calling test goes on with its next table.
    ASSERT_EQ(table.GetColumnCount(), int(columns.size())) << table.GetName();
    for (int i = 0; i < int(columns.size()); ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(table.GetVariableName(i), columns[i].name);
        const CValue* prototype = table.GetColumnPrototype(i);
        EXPECT_EQ(prototype->GetType(), columns[i].type);
        EXPECT_EQ(prototype->GetText(), columns[i].text);
    }
}
}  // namespace

class SessionTablesTest : public CAppTest {};

TEST_F(SessionTablesTest, FourTablesAfterStartUp)
{
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({}, kSession, kDate), startUpRunning);
    CMultiVarTable& tables = app->GetSession().GetSessionTables();
    EXPECT_EQ(tables.GetNumSubjects(), 1);
    // Fatal, because the lines below fetch tables 0 to 3 by index.
    ASSERT_EQ(tables.GetTableCount(), 4);
    EXPECT_EQ(tables.GetTableName(0), "treatments");
    EXPECT_EQ(tables.GetTableName(1), "clients");
    EXPECT_EQ(tables.GetTableName(2), "sessionglobals");
    EXPECT_EQ(tables.GetTableName(3), "participations");

    // Numbers are REAL, never INT; texts STRING.
    const int32_t R = kTypeReal, S = kTypeString;
    ExpectColumns(*tables.GetTable(0), {{"TreatmentID", R, "-1"},
                                        {"BaseTreatment", R, "-1"},
                                        {"StartMethod", S, ""},
                                        {"FileName", S, ""},
                                        {"BackupFileName", S, ""},
                                        {"NumberOfSubjects", R, "-1"},
                                        {"TreatmentNumber", R, "-1"},
                                        {"StartTimeString", S, ""},
                                        {"EndTimeString", S, ""},
                                        {"ErrorString", S, ""},
                                        {"MessageString", S, ""},
                                        {"EmptyString", S, ""}});
    ExpectColumns(*tables.GetTable(1), {{"ClientNumber", R, "0"},
                                        {"ClientName", S, ""},
                                        {"TreatmentNumber", R, "-1"},
                                        {"Subject", R, "-1"},
                                        {"StateString", S, ""},
                                        {"RemainingSeconds", R, "0"},
                                        {"FinalProfit", R, "0"},
                                        {"MoneyAdded", R, "0"},
                                        {"ShowUpFee", R, "0"},
                                        {"ShowUpFeeInvested", R, "0"},
                                        {"MoneyToPay", R, "0"},
                                        {"MoneyEarned", R, "0"}});
    ExpectColumns(*tables.GetTable(2), {});
    ExpectColumns(*tables.GetTable(3), {});

    EXPECT_EQ(tables.GetTable(0)->GetRecordCount(), 0);
    EXPECT_EQ(tables.GetTable(1)->GetRecordCount(), 0);
    // The one table that starts with a record, although it has no columns.
    EXPECT_EQ(tables.GetTable(2)->GetRecordCount(), 1);
    EXPECT_EQ(tables.GetTable(3)->GetRecordCount(), 0);
}

TEST_F(SessionTablesTest, ExistingTablesStayAsTheyAre)
{
    auto app = MakeApp();
    app->GetSession().CreateSessionTables();
    app->GetSession().CreateSessionTables();
    CMultiVarTable& tables = app->GetSession().GetSessionTables();
    ASSERT_EQ(tables.GetTableCount(), 4);
    // Columns added a second time would make 24 here, and a repeated first record would make 2
    // below.
    EXPECT_EQ(tables.GetTable(0)->GetColumnCount(), 12);
    EXPECT_EQ(tables.GetTable(1)->GetColumnCount(), 12);
    EXPECT_EQ(tables.GetTable(2)->GetRecordCount(), 1);
}
