// The runners of program lists (ProgramRunners.h); the contexts they set come from their rule
// sets (ProgramContexts.h).

#include "treatment/elements/ProgramRunners.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/PrecompiledBinding.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/BreakKey.h"
#include "platform/Format.h"
#include "treatment/elements/ParsedTexts.h"
#include "treatment/elements/ProgramContexts.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/StageTreeItem.h"

#include <cmath>
#include <optional>

namespace {
// The record of "subjects" that a record of the program's table belongs to through the owner
// variable: owner - 1, truncated; 0 (subject 1) for a value below 1, above the number of
// subjects, not a number, or a variable the table lacks.
int OwnerSubjectRecord(const CVarTable* subjects, const CVarTable& table,
                       const std::string& ownerVariable, int record)
{
    CValueReal owner(0.0);
    if (!table.GetValueByName(ownerVariable, record, owner))
        return 0;
    const double subject = std::trunc(owner.GetValue());
    if (!subjects || !(subject >= 1.0 && subject <= double(subjects->GetRecordCount())))
        return 0;
    return int(subject) - 1;
}

// The number of a variable in a record, truncated; false when the table lacks the variable.
bool ReadTruncated(const CVarTable& table, const std::string& name, int record, double& value)
{
    CValueReal cell(0.0);
    if (!table.GetValueByName(name, record, cell))
        return false;
    value = std::trunc(cell.GetValue());
    return true;
}

// The table of a name in a set, found again only when it may be another one: when a table left
// the set (its structure generation) or a table came, went or was renamed (the binding epoch):
// what FindTable gives, without a lookup at every record of a run.
class CTableByName {
public:
    CTableByName(const CMultiVarTable& tables, const std::string& name)
        : m_tables(tables), m_name(name)
    {
    }
    const CVarTable* Get()
    {
        const uint64_t generation = m_tables.GetStructureGeneration();
        const uint64_t epoch = CurrentBindingEpoch();
        if (generation != m_generation || epoch != m_epoch) {
            m_table = m_tables.FindTable(m_name);
            m_generation = generation;
            m_epoch = epoch;
        }
        return m_table;
    }
    // The number of records of the table now (0 without the table).
    int RecordCount()
    {
        const CVarTable* table = Get();
        return table ? table->GetRecordCount() : 0;
    }

private:
    const CMultiVarTable& m_tables;
    const std::string& m_name;
    const CVarTable* m_table = nullptr;
    uint64_t m_generation = 0;  // 0: not looked up yet
    uint64_t m_epoch = 0;
};

// Runs one program of the language over its records by its rule; false when a break request
// ends the whole run.
class CRecordRun {
public:
    CRecordRun(CMultiVarTable& tables, EEXProgram& program, const SContextRule& rule,
               const CProgramOperation& operation)
        : m_tables(tables), m_program(program), m_rule(rule), m_operation(operation)
    {
    }

    bool Run()
    {
        switch (m_rule.loop) {
        case ERecordLoop::once:
            // "globals" and "summary": outside check mode only while the table has records.
            if (!m_tables.IsCheckMode() && RecordCount(m_program.table) == 0)
                return true;
            return CallAt(0, 0, [this] { return CheckModeOrConditionHolds(); });
        case ERecordLoop::treatmentRecords: return RunTreatments();
        case ERecordLoop::clientRecords: return RunClients();
        case ERecordLoop::tableRecords: return RunTableRecords();
        }
        return true;
    }

private:
    // The rule's levels at the records, then the operation when call is true (a function so
    // that the condition is evaluated in the new context).
    template <class TCall>
    bool CallAt(int loopRecord, int ownerRecord, TCall call)
    {
        EnterContext(m_tables, m_rule, m_program, loopRecord, ownerRecord);
        if (call())
            m_operation(m_program, m_tables);
        return !IsBreakKeyPending();
    }
    bool CheckModeOrConditionHolds()
    {
        return m_tables.IsCheckMode() || m_program.EvaluateCondition(m_tables);
    }
    bool ConditionHolds() { return m_program.EvaluateCondition(m_tables); }

    // The records of "treatments" that the program's condition selects, or by default the
    // record of the current treatment; the condition is evaluated by the interpreter.
    bool RunTreatments()
    {
        if (m_tables.IsCheckMode())
            return CallAt(0, 0, [] { return true; });
        const std::unique_ptr<CCalcExpression> selection =
            m_program.HasCondition()
                ? CloneExpression(m_program.GetParsedCondition())
                : ParseElementExpression(g_varTreatmentNumber + " == : " + g_varTreatmentNumber);
        for (int record = 0; record < RecordCount(g_tableTreatments); ++record) {
            if (!CallAt(record, 0,
                        [&] { return selection && selection->EvaluateBoolean(m_tables); }))
                return false;
        }
        return true;
    }

    // The records of "clients" of the current treatment, each under its subject's record.
    bool RunClients()
    {
        if (m_tables.IsCheckMode())
            return CallAt(0, 0, [] { return true; });
        const double treatment = m_tables.GetTreatmentNumber();
        for (int record = 0; record < RecordCount(g_tableClients); ++record) {
            const CVarTable& clients = *m_tables.FindTable(g_tableClients);
            double number = 0;
            if (!ReadTruncated(clients, g_varTreatmentNumber, record, number) ||
                number != treatment)
                continue;
            double subject = 0;
            const bool hasSubject = ReadTruncated(clients, g_varSubject, record, subject);
            const int subjects = RecordCount(g_tableSubjects);
            if (!hasSubject || !(subject >= 1.0 && subject <= double(subjects))) {
                ShowMessage(
                    StrFormat("The program of the table \"%s\" does not run for client "
                              "record %d: its %s is not a subject from 1 to %d.",
                              g_tableClients.c_str(), record + 1, g_varSubject.c_str(), subjects));
                continue;
            }
            if (!CallAt(record, int(subject) - 1, [this] { return ConditionHolds(); }))
                return false;
        }
        return true;
    }

    // Every record of the program's table, the count read again after each.
    bool RunTableRecords()
    {
        CTableByName table(m_tables, m_program.table);
        CTableByName subjects(m_tables, g_tableSubjects);
        for (int record = 0; record < table.RecordCount(); ++record) {
            int owner = 0;
            if (!m_program.ownervariable.empty())
                owner = OwnerSubjectRecord(subjects.Get(), *table.Get(), m_program.ownervariable,
                                           record);
            if (!CallAt(record, owner, [this] { return CheckModeOrConditionHolds(); }))
                return false;
        }
        return true;
    }

    // The records of the named table now (0 when the set has none of that name).
    int RecordCount(const std::string& name) const
    {
        const CVarTable* table = m_tables.FindTable(name);
        return table ? table->GetRecordCount() : 0;
    }

    CMultiVarTable& m_tables;
    EEXProgram& m_program;
    const SContextRule& m_rule;
    const CProgramOperation& m_operation;
};

// Visits the program elements of the list by index, the size read again before each, and puts
// the stack back afterwards (with restoreEach also after each element). visit gets the element
// and, for a program of the language, the program, else null; the stack is then at ("globals",
// 0). visit returns false to end the visit.
template <class TVisit>
void VisitPrograms(const EEXStageTreeItemArray& list, CMultiVarTable& tables, bool restoreEach,
                   TVisit visit)
{
    CVarTableContextSaver saver(tables);
    for (int i = 0; i < list.GetSize(); ++i) {
        auto* element = dynamic_cast<EEXAnyProgram*>(list.GetItem(i));
        if (!element)
            continue;
        std::optional<CVarTableContextSaver> elementSaver;
        if (restoreEach)
            elementSaver.emplace(tables);
        auto* program = dynamic_cast<EEXProgram*>(element);
        if (!program)
            tables.SetContext1(g_tableGlobals, 0);
        if (!visit(*element, program))
            return;
    }
}

// The rule of the set for the program; null, after the missing-table message, for a program
// that the set passes over.
const SContextRule* SelectOrReport(CContextRules rules, CMultiVarTable& tables,
                                   const EEXProgram& program)
{
    const SContextRule& rule = SelectContextRule(rules, tables, program, false);
    if (rule.action != EContextAction::reportMissing)
        return &rule;
    ShowMessage(MissingTableMessage(program.table));
    return nullptr;
}
}  // namespace

// ---- Runners ------------------------------------------------------------------------------------

void RunProgramsOverRecords(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                            const CProgramOperation& operation)
{
    VisitPrograms(list, tables, false, [&](EEXAnyProgram& element, EEXProgram* program) {
        if (!program) {
            if (element.EvaluateCondition(tables))
                operation(element, tables);
            return !IsBreakKeyPending();
        }
        const SContextRule* rule = SelectOrReport(RunOverRecordsRules(), tables, *program);
        return !rule || CRecordRun(tables, *program, *rule, operation).Run();
    });
}

void ApplyToProgramsInTableContext(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                                   const CProgramOperation& operation)
{
    VisitPrograms(list, tables, false, [&](EEXAnyProgram& element, EEXProgram* program) {
        if (program) {
            const SContextRule* rule = SelectOrReport(TableContextRules(), tables, *program);
            if (!rule)
                return true;
            EnterContext(tables, *rule, *program);
        }
        operation(element, tables);
        return true;
    });
}

// Each element starts from the caller's stack, also after an element that is no program of the
// language.
void ApplyToProgramsInCurrentContext(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                                     const CProgramOperation& operation)
{
    VisitPrograms(list, tables, true, [&](EEXAnyProgram& element, EEXProgram* program) {
        if (program)
            EnterContext(tables, SelectContextRule(CurrentContextRules(), tables, *program, false),
                         *program);
        operation(element, tables);
        return true;
    });
}

void CallRun(EEXAnyProgram& program, CMultiVarTable& tables) { program.Run(tables); }

void CallRunPrecompiled(EEXAnyProgram& program, CMultiVarTable& tables)
{
    program.RunPrecompiled(tables);
}

void DeclareVariableByAssignment(const std::string& variableText, CMultiVarTable& tables,
                                 const CValue& value)
{
    SetVariableByText(tables, variableText, value);
}

// The operation that compiles a program with mode, for the runners.
CProgramOperation PrecompileWith(int32_t mode)
{
    return [mode](EEXAnyProgram& program, CMultiVarTable& tables) {
        program.Precompile(tables, mode);
    };
}

// The mode a program list compiled through a runner receives: a non-zero mode as 1.
int32_t RunnerMode(int32_t mode) { return mode != 0 ? 1 : 0; }
