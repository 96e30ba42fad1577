// The treatments file written from the table's kept stored form: after every change it holds
// what the table's plain stored form is.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "core/text/GlobalNames.h"
#include "platform/Stream.h"
#include "session/files/TreatmentsTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void AddTreatmentsTable(CMultiVarTable& tables)
{
    tables.AddTable(g_tableTreatments);
    CVarTable* table = tables.FindTable(g_tableTreatments);
    for (const char* name : {"TreatmentID", "NumberOfSubjects", "TreatmentNumber"})
        table->AddVariable(name, CValueReal(-1));
    for (const char* name :
         {"StartMethod", "StartTimeString", "EndTimeString", "ErrorString", "MessageString"})
        table->AddVariable(name, CValueString(""));
}

std::string PlainFile(CVarTable& table)
{
    CMemoryStream content;
    CVersionArchive ar(&content, CArchive::store, CVersionArchive::kCurrentVersion, 4096);
    table.Serialize(ar);
    ar.Close();
    return std::string(content.Data().begin(), content.Data().end());
}

TEST(TreatmentsTable, TheFileHoldsThePlainStoredTableAfterEveryChange)
{
    // Each save makes again only what changed since the last one; the file must hold the
    // table's plain stored form, over more rows than one kept block, after writes of the same
    // and of other lengths, appended rows and the table replaced by another.
    CTempDir dir;
    CMultiVarTable tables{1};
    AddTreatmentsTable(tables);
    CTreatmentsTable treatments(tables);
    treatments.SetFileNames(dir.Path(), "kept");
    const auto saveAndCompare = [&](const std::string& step) {
        treatments.Save();
        ASSERT_EQ(CTempDir::ReadBytes(dir.File("kept_treatments.gsft")),
                  PlainFile(*treatments.GetTable()))
            << step;
    };
    for (int row = 0; row < 700; ++row) {
        treatments.AppendRow();
        treatments.SetStartMethod(row, row % 2 ? "menu" : "auto");
        treatments.SetTreatmentNumber(row, row + 1);
    }
    saveAndCompare("rows appended");
    treatments.SetStartMethod(3, "menu");          // the same length
    treatments.SetEndTimeString(600, "12:00:00");  // another length, in the second block
    treatments.SetNumber(9, "NumberOfSubjects", 4);
    saveAndCompare("a few cells");
    for (int row = 0; row < 700; row += 7)
        treatments.SetMessageString(row, std::string(size_t(row % 13), 'm'));
    saveAndCompare("more cells than the table remembers");
    treatments.AppendRow();
    treatments.SetErrorString(700, "error");
    treatments.SetErrorString(1, "e");
    saveAndCompare("a row appended and a cell written");

    // A restore puts another table of the name in its place.
    tables.RemoveTable(g_tableTreatments);
    AddTreatmentsTable(tables);
    tables.FindTable(g_tableTreatments)->AddVariable("Extra", CValueString("x"));
    treatments.AppendRow();
    treatments.SetEndTimeString(0, "t1");
    saveAndCompare("another table");
}

}  // namespace
