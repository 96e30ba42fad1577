#pragma once
// Shared by the table set tests: the tables of one subject's input as a running treatment has
// them, the change records as text, and a handler that logs its notifications.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/containers/SortedNameList.h"

#include <string>
#include <vector>

namespace tableset_test {

// A treatment of three subjects:
//   "globals"  (1 record):  Period (int) 2, TreatmentNumber (int) 7, x (real) 100
//   "subjects" (3 records): Subject (int) 1..3, Profit (real) 0, x (real) 10 x Subject,
//                           offer[1..3] (real) 0, only (string) "s1".."s3"
// and the contexts of subject 2's input: ("globals", 0), ("subjects", 1).
inline void MakeSubjectInput(CMultiVarTable& set)
{
    set.SetNumSubjects(3);
    set.AddTable(g_tableGlobals);
    CVarTable& globals = *set.FindTable(g_tableGlobals);
    globals.AddVariable(g_varPeriod, CValueInt(0));
    globals.AddVariable(g_varTreatmentNumber, CValueInt(0));
    globals.AddVariable("x", CValueReal(0));
    globals.AddRecord();
    globals.SetValue(0, 0, CValueInt(2));
    globals.SetValue(1, 0, CValueInt(7));
    globals.SetValue(2, 0, CValueReal(100));

    set.AddTable(g_tableSubjects);
    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    subjects.AddVariable(g_varSubject, CValueInt(0));
    subjects.AddVariable(g_varProfit, CValueReal(0));
    subjects.AddVariable("x", CValueReal(0));
    subjects.DefineArray("offer", 1, 3, 1, CValueReal(0));
    subjects.AddVariable("only", CValueString(""));
    for (int s = 1; s <= 3; ++s) {
        const int record = subjects.AddRecord();
        subjects.SetValueByName(g_varSubject, record, CValueInt(s));
        subjects.SetValueByName("x", record, CValueReal(10.0 * s));
        subjects.SetValueByName("only", record, CValueString("s" + std::to_string(s)));
    }
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 1);
}

// The tables of MakeSubjectInput without variables or records, at the same levels: a set that
// collects what expressions read in subject 2's input.
inline void MakeEmptySubjectInput(CMultiVarTable& set)
{
    set.AddTable(g_tableGlobals);
    set.AddTable(g_tableSubjects);
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, -1);
}

// The change records, one entry per table in order of first change: with all,
// "table cleared new[..] changed[..] vars[name:int,..]" (everything they pass on: the int is
// the one of the variable's first change; "cleared" only when set), else
// "table new[..] changed[..] vars[..]".
inline std::string ChangesText(const CMultiVarTable& set, bool all)
{
    std::string text;
    const EEXMultiDBChangeInfo& info = set.GetChangeInfo();
    for (int i = 0; i < info.GetSize(); ++i) {
        const EEXDBChangeInfo& entry = info.GetAt(i);
        text += (i ? "; " : "") + entry.GetTableName();
        if (all && entry.IsCleared())
            text += " cleared";
        text += " new[";
        for (uint32_t r : entry.GetNewRecords())
            text += (text.back() == '[' ? "" : ",") + std::to_string(r);
        text += "] changed[";
        for (uint32_t r : entry.GetChangedRecords())
            text += (text.back() == '[' ? "" : ",") + std::to_string(r);
        text += "] vars[";
        const CSortedNameList& names = entry.GetChangedVariables();
        for (int n = 0; n < names.GetSize(); ++n) {
            std::string name;
            int32_t value;
            names.GetAt(n, name, value);
            text += (n ? "," : "") + name + (all ? ":" + std::to_string(value) : "");
        }
        text += "]";
    }
    return text;
}
inline std::string Changes(const CMultiVarTable& set) { return ChangesText(set, false); }
inline std::string AllChanges(const CMultiVarTable& set) { return ChangesText(set, true); }

// Every cell of every table, table by table and record by record, each as "name=text " with the
// text that cellText gives (by default the display text).
inline std::string CellsText(
    const CMultiVarTable& set, std::string (*cellText)(const CVarTable&, int column, int record) =
                                   [](const CVarTable& table, int column, int record) {
                                       return table.GetValueCell(column, record)->GetText();
                                   })
{
    std::string text;
    for (int t = 0; t < set.GetTableCount(); ++t) {
        const CVarTable& table = *set.GetTable(t);
        text += table.GetName() + ":";
        for (int record = 0; record < table.GetRecordCount(); ++record) {
            text += " [";
            for (int column = 0; column < table.GetColumnCount(); ++column)
                text += table.GetVariableName(column) + "=" + cellText(table, column, record) + " ";
            text += "]";
        }
        text += "\n";
    }
    return text;
}

// The display text of a table's cell, "<none>" for an unknown variable.
inline std::string Cell(const CMultiVarTable& set, const std::string& table,
                        const std::string& name, int record)
{
    const CVarTable* t = set.FindTable(table);
    const CValueView cell = t ? t->GetValueCellByName(name, record) : CValueView();
    return cell ? cell->GetText() : "<none>";
}

// Appends a line per notification to a log the test keeps.
class LoggingStructureHandler : public CMultiVarTableStructureChangeHandler {
public:
    LoggingStructureHandler(std::vector<std::string>& log, std::string name)
        : m_log(log), m_name(std::move(name))
    {
    }
    ~LoggingStructureHandler() override { m_log.push_back(m_name + " deleted"); }
    void OnStructureChanged() override { m_log.push_back(m_name + " structure"); }
    void OnDestroyed() override { m_log.push_back(m_name + " destroyed"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class LoggingChangeHandler : public CMultiVarTableChangeHandler {
public:
    LoggingChangeHandler(std::vector<std::string>& log, std::string name)
        : m_log(log), m_name(std::move(name))
    {
    }
    ~LoggingChangeHandler() override { m_log.push_back(m_name + " deleted"); }
    void OnValueChanged(int, int, int, int) override { m_log.push_back(m_name + " value"); }
    void OnUpdate() override { m_log.push_back(m_name + " update"); }
    void OnStructureChanged() override { m_log.push_back(m_name + " structure"); }
    void OnDestroyed() override { m_log.push_back(m_name + " destroyed"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

}  // namespace tableset_test
