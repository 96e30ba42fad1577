// The runners of program lists and the context rules they share (ProgramRunners.h,
// ProgramContexts.h).

#include "treatment/ProgramRunners.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/GlobalNames.h"
#include "core/Message.h"
#include "platform/BreakKey.h"
#include "platform/Format.h"
#include "treatment/ParsedTexts.h"
#include "treatment/ProgramContexts.h"
#include "treatment/Programs.h"
#include "treatment/StageTreeItem.h"

#include <cmath>

// ---- Context rules ------------------------------------------------------------------------------

const SContextRule& SelectContextRule(CContextRules rules, const CMultiVarTable& tables,
                                      const EEXProgram& program, bool hasPath)
{
    // The first matching rule wins, so the order within a rule set is part of its meaning. In the
    // sets below, the rules for fixed table names stand before missingTable, so a program of
    // "globals" gets its own rule without a lookup, and missingTable stands before ownerVariable
    // and anyTable, which would otherwise accept a table that does not exist.
    for (const SContextRule& rule : rules) {
        switch (rule.match) {
        case EContextMatch::tableName:
            // Only rules of this kind carry a table name; in the rule sets below the others hold a
            // null pointer, which must not be dereferenced.
            if (program.table == *rule.tableName)
                return rule;
            break;
        case EContextMatch::currentTable: {
            std::string name;
            int record = -1;
            tables.GetContextName(0, name, record);
            // The test for an empty name keeps a missing context from matching a program whose
            // table name is empty as well.
            if (!name.empty() && name == program.table)
                return rule;
            break;
        }
        case EContextMatch::missingTable:
            if (!tables.FindTable(program.table))
                return rule;
            break;
        case EContextMatch::ownerVariable:
            if (!program.ownervariable.empty())
                return rule;
            break;
        case EContextMatch::elementPath:
            // The runners below pass false for hasPath, and their rule sets contain no rule of
            // this kind.
            if (hasPath)
                return rule;
            break;
        case EContextMatch::anyTable:
            return rule;
        }
    }
    // Every rule set ends with an anyTable rule.
    return rules.back();
}

namespace {
const std::string& ContextTableName(EContextTable table, const EEXProgram& program)
{
    // The fixed tables are looked up through the global name variables; the program's own table
    // leaves the switch and is answered after it.
    switch (table) {
    case EContextTable::globals: return g_tableGlobals;
    case EContextTable::subjects: return g_tableSubjects;
    case EContextTable::summary: return g_tableSummary;
    case EContextTable::clients: return g_tableClients;
    case EContextTable::treatments: return g_tableTreatments;
    case EContextTable::program: break;
    }
    return program.table;
}

int ContextRecord(int record, int loopRecord, int ownerRecord)
{
    // The two markers are replaced by the numbers of the current run. Any other value passes
    // through unchanged, such as 0 for the single record of "globals" or -1 for the last record.
    if (record == kContextLoopRecord)
        return loopRecord;
    if (record == kContextOwnerRecord)
        return ownerRecord;
    return record;
}
} // namespace

void EnterContext(CMultiVarTable& tables, const SContextRule& rule, const EEXProgram& program,
                  int loopRecord, int ownerRecord)
{
    // keepContext and reportMissing leave the context stack untouched. A caller must therefore
    // handle reportMissing itself before it runs anything, or the operation would work in whatever
    // context was there before.
    if (rule.action != EContextAction::setLevels)
        return;
    // The return type is spelled out because a lambda would otherwise return a copy of the string.
    const auto name = [&](int k) -> const std::string& {
        return ContextTableName(rule.levels[k].table, program);
    };
    const auto record = [&](int k) {
        return ContextRecord(rule.levels[k].record, loopRecord, ownerRecord);
    };
    // The levels are passed in the order of the rule, with "globals" first and the program's table
    // last. A rule that sets levels but has a count outside 1 to 3 clears the contexts.
    switch (rule.levelCount) {
    case 1: tables.SetContext1(name(0), record(0)); break;
    case 2: tables.SetContext2(name(0), record(0), name(1), record(1)); break;
    case 3:
        tables.SetContext3(name(0), record(0), name(1), record(1), name(2), record(2));
        break;
    default: tables.ClearContexts(); break;
    }
}

std::string MissingTableMessage(const std::string& tableName)
{
    return "Table \"" + tableName + "\" does not exist.";
}

namespace {
using M = EContextMatch;
using A = EContextAction;
using L = ERecordLoop;
using T = EContextTable;
// These two are markers and no record numbers: ContextRecord puts in the record of the loop or of
// the owning subject each time a context is entered.
constexpr int kLoop = kContextLoopRecord;
constexpr int kOwner = kContextOwnerRecord;

// RunProgramsOverRecords: a run for every qualifying record.
const SContextRule kRunOverRecordsRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2,
     {{T::globals, 0}, {T::summary, -1}}},
    {M::tableName, &g_tableTreatments, A::setLevels, L::treatmentRecords, 2,
     {{T::globals, 0}, {T::treatments, kLoop}}},
    {M::tableName, &g_tableClients, A::setLevels, L::clientRecords, 3,
     {{T::globals, 0}, {T::subjects, kOwner}, {T::clients, kLoop}}},
    {M::missingTable, nullptr, A::reportMissing, L::once, 0, {}},
    {M::ownerVariable, nullptr, A::setLevels, L::tableRecords, 3,
     {{T::globals, 0}, {T::subjects, kOwner}, {T::program, kLoop}}},
    {M::anyTable, nullptr, A::setLevels, L::tableRecords, 2,
     {{T::globals, 0}, {T::program, kLoop}}},
};

// ApplyToProgramsInTableContext: once, on the last record of the program's table.
const SContextRule kTableContextRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2,
     {{T::globals, 0}, {T::summary, -1}}},
    {M::tableName, &g_tableClients, A::setLevels, L::once, 3,
     {{T::globals, 0}, {T::subjects, -1}, {T::clients, -1}}},
    {M::missingTable, nullptr, A::reportMissing, L::once, 0, {}},
    {M::ownerVariable, nullptr, A::setLevels, L::once, 3,
     {{T::globals, 0}, {T::subjects, -1}, {T::program, -1}}},
    {M::anyTable, nullptr, A::setLevels, L::once, 2, {{T::globals, 0}, {T::program, -1}}},
};

// ApplyToProgramsInCurrentContext: once, in the caller's context for its own table.
const SContextRule kCurrentContextRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2,
     {{T::globals, 0}, {T::summary, -1}}},
    {M::tableName, &g_tableClients, A::setLevels, L::once, 3,
     {{T::globals, 0}, {T::subjects, -1}, {T::clients, -1}}},
    {M::tableName, &g_tableSubjects, A::setLevels, L::once, 2,
     {{T::globals, 0}, {T::subjects, -1}}},
    {M::currentTable, nullptr, A::keepContext, L::once, 0, {}},
    {M::anyTable, nullptr, A::setLevels, L::once, 3,
     {{T::globals, 0}, {T::subjects, -1}, {T::program, -1}}},
};

// The record of "subjects" that a record of the program's table belongs to through the owner
// variable: owner - 1, truncated; 0 (subject 1) for a value below 1, above the number of
// subjects, not a number, or a variable the table lacks.
int OwnerSubjectRecord(const CMultiVarTable& tables, const CVarTable& table,
                       const std::string& ownerVariable, int record)
{
    // With 3 subjects, an owner value of 2.9 is truncated to 2 and gives record 1, while 0.5
    // becomes 0 and 4 is too large, so both fall back to record 0.
    CValueReal owner(0.0);
    if (!table.GetValueByName(ownerVariable, record, owner))
        return 0;
    const CVarTable* subjects = tables.FindTable(g_tableSubjects);
    const double subject = std::trunc(owner.GetValue());
    // The range is tested in its positive form and then negated because NaN fails every
    // comparison: it ends up in the fallback here, whereas testing for "below 1 or above the
    // count" would let it through to the conversion to int.
    if (!subjects || !(subject >= 1.0 && subject <= double(subjects->GetRecordCount())))
        return 0;
    return int(subject) - 1;
}

// The number of a variable in a record, truncated; false when the table lacks the variable.
bool ReadTruncated(const CVarTable& table, const std::string& name, int record, double& value)
{
    // On false, value keeps what the caller put there. Truncation goes toward zero, so 2.7 reads
    // as 2.
    CValueReal cell(0.0);
    if (!table.GetValueByName(name, record, cell))
        return false;
    value = std::trunc(cell.GetValue());
    return true;
}

// Runs one program of the language over its records by its rule; false when a break request
// ends the whole run.
class CRecordRun {
public:
    // Only references are kept, the operation included, so an object must not outlive the call
    // that made it. RunProgramsOverRecords creates one per program and runs it within the same
    // expression.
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
            // The records 0, 0 are placeholders: the rules that run once name fixed records, so
            // neither number enters the context.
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
        // The context has to be entered before the condition is evaluated, since the condition
        // reads the variables of the record. The break key is looked at after a record that the
        // condition skipped as well, so a long run without matches can still be stopped.
        EnterContext(m_tables, m_rule, m_program, loopRecord, ownerRecord);
        if (call())
            m_operation(m_program, m_tables);
        return !IsBreakKeyPending();
    }
    bool CheckModeOrConditionHolds()
    {
        // In check mode the condition is not evaluated at all, so the operation also reaches
        // programs whose condition would be false at this moment.
        return m_tables.IsCheckMode() || m_program.EvaluateCondition(m_tables);
    }
    bool ConditionHolds() { return m_program.EvaluateCondition(m_tables); }

    // The records of "treatments" that the program's condition selects, or by default the
    // record of the current treatment; the condition is evaluated by the interpreter.
    bool RunTreatments()
    {
        // Check mode makes a single call at record 0 without looking at the record count or the
        // condition, so the program is checked even when "treatments" is empty.
        if (m_tables.IsCheckMode())
            return CallAt(0, 0, [] { return true; });
        // The expression is prepared once for the whole loop. A program with a condition
        // contributes a clone, so the run does not depend on the program's own parsed form while
        // the operation executes. If there is no parsed form, selection is null and no record is
        // chosen.
        const std::unique_ptr<CCalcExpression> selection =
            m_program.HasCondition()
                ? CloneExpression(m_program.GetParsedCondition())
                : ParseElementExpression(g_varTreatmentNumber + " == : " + g_varTreatmentNumber);
        // The count is read again on every turn, so records that the operation appends are visited
        // too.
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
        // As with treatments, check mode makes one call at record 0, here with the first subject
        // as owner, whether or not there are any clients.
        if (m_tables.IsCheckMode())
            return CallAt(0, 0, [] { return true; });
        // Read once before the loop, so that all clients are compared with the same treatment even
        // if an operation changes the number.
        const double treatment = m_tables.GetTreatmentNumber();
        for (int record = 0; record < RecordCount(g_tableClients); ++record) {
            // The table is looked up anew for each record instead of being kept across operations,
            // which may change the table set. The loop condition has just found a record in it, so
            // the pointer is not null.
            const CVarTable& clients = *m_tables.FindTable(g_tableClients);
            double number = 0;
            // Clients of another treatment are passed over silently; that is the normal case and
            // needs no message.
            if (!ReadTruncated(clients, g_varTreatmentNumber, record, number) ||
                number != treatment)
                continue;
            double subject = 0;
            const bool hasSubject = ReadTruncated(clients, g_varSubject, record, subject);
            const int subjects = RecordCount(g_tableSubjects);
            // Unlike OwnerSubjectRecord, this does not fall back to the first subject: with 4
            // subjects, a client whose subject is 5 gets a message and is left out, and the loop
            // goes on with the next client. The negated range catches NaN here too.
            if (!hasSubject || !(subject >= 1.0 && subject <= double(subjects))) {
                ShowMessage(StrFormat("The program of the table \"%s\" does not run for client "
                                      "record %d: its %s is not a subject from 1 to %d.",
                                      g_tableClients.c_str(), record + 1,
                                      g_varSubject.c_str(), subjects));
                continue;
            }
            // Subjects are numbered from 1 and records from 0, so subject 2 is entered as record
            // 1.
            if (!CallAt(record, int(subject) - 1, [this] { return ConditionHolds(); }))
                return false;
        }
        return true;
    }

    // Every record of the program's table, the count read again after each.
    bool RunTableRecords()
    {
        // Reading the count again lets the loop reach records added on the way and ends it when
        // the table shrinks or disappears. An empty table means no call at all, in check mode too.
        for (int record = 0; record < RecordCount(m_program.table); ++record) {
            int owner = 0;
            // Without an owner variable the chosen rule has no owner level, so the 0 is not used.
            // The lookup is repeated for each record because every record can belong to a
            // different subject.
            if (!m_program.ownervariable.empty())
                owner = OwnerSubjectRecord(m_tables, *m_tables.FindTable(m_program.table),
                                           m_program.ownervariable, record);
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

// The program element at index of the list, or null for a member of another kind.
EEXAnyProgram* ProgramAt(const EEXStageTreeItemArray& list, int index)
{
    // The cast also gives null for a null item, so the callers need just one test to skip both
    // cases.
    return dynamic_cast<EEXAnyProgram*>(list.GetItem(index));
}
} // namespace

// ---- Runners ------------------------------------------------------------------------------------

void RunProgramsOverRecords(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                            const CProgramOperation& operation)
{
    // The saver's scope is the whole function, so the caller's context is put back on the early
    // returns after a break request as well.
    CVarTableContextSaver saver(tables);
    for (int i = 0; i < list.GetSize(); ++i) {
        EEXAnyProgram* element = ProgramAt(list, i);
        if (!element)
            continue;
        auto* program = dynamic_cast<EEXProgram*>(element);
        if (!program) {
            // An element that is no EEXProgram has no table to loop over. It runs at most once, on
            // record 0 of "globals", and that context must be in place before its condition is
            // evaluated.
            tables.SetContext1(g_tableGlobals, 0);
            if (element->EvaluateCondition(tables))
                operation(*element, tables);
            if (IsBreakKeyPending())
                return;
            continue;
        }
        // The rule is chosen when the program's turn comes and not for the whole list in advance,
        // so a table that an earlier program created counts as existing.
        const SContextRule& rule = SelectContextRule(kRunOverRecordsRules, tables, *program, false);
        if (rule.action == EContextAction::reportMissing) {
            ShowMessage(MissingTableMessage(program->table));
            // A missing table costs only this program its run; the rest of the list continues.
            continue;
        }
        // False means a break request: the remaining elements of the list are not run either.
        if (!CRecordRun(tables, *program, rule, operation).Run())
            return;
    }
}

void ApplyToProgramsInTableContext(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                                   const CProgramOperation& operation)
{
    // This runner evaluates no conditions and does not look at the break key: each program whose
    // table is found gets the operation once. One saver for the whole list is enough, because
    // every element either sets its own levels before the operation or is skipped.
    CVarTableContextSaver saver(tables);
    for (int i = 0; i < list.GetSize(); ++i) {
        EEXAnyProgram* element = ProgramAt(list, i);
        if (!element)
            continue;
        auto* program = dynamic_cast<EEXProgram*>(element);
        if (!program) {
            tables.SetContext1(g_tableGlobals, 0);
            operation(*element, tables);
            continue;
        }
        const SContextRule& rule = SelectContextRule(kTableContextRules, tables, *program, false);
        // This must come before EnterContext, which does nothing for such a rule; the operation
        // would then run in the context of the previous element.
        if (rule.action == EContextAction::reportMissing) {
            ShowMessage(MissingTableMessage(program->table));
            continue;
        }
        // No record numbers are passed, since the rules of this set name fixed records and contain
        // neither of the two markers.
        EnterContext(tables, rule, *program);
        operation(*program, tables);
    }
}

void ApplyToProgramsInCurrentContext(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                                     const CProgramOperation& operation)
{
    CVarTableContextSaver saver(tables);
    for (int i = 0; i < list.GetSize(); ++i) {
        EEXAnyProgram* element = ProgramAt(list, i);
        if (!element)
            continue;
        // Each element starts from the caller's stack, also after an element that is no
        // program of the language.
        CVarTableContextSaver elementSaver(tables);
        auto* program = dynamic_cast<EEXProgram*>(element);
        if (!program) {
            tables.SetContext1(g_tableGlobals, 0);
            operation(*element, tables);
            continue;
        }
        // The rule is selected while the caller's stack is still in place, which the currentTable
        // rule depends on. If the caller stands on record 2 of a table of its own, a program of
        // that table keeps record 2 and does not move to the last one. "subjects" has its own rule
        // ahead of that, so it is set to the last record even when the caller is in it. This set
        // reports no missing tables.
        EnterContext(tables, SelectContextRule(kCurrentContextRules, tables, *program, false),
                     *program);
        operation(*program, tables);
    }
}

// This and the next function give the two ways of running an element the form of a
// CProgramOperation, so that either can be handed to the runners above. The runner has then
// already set the context and dealt with the condition where it does so.
void CallRun(EEXAnyProgram& program, CMultiVarTable& tables) { program.Run(tables); }

void CallRunPrecompiled(EEXAnyProgram& program, CMultiVarTable& tables)
{
    program.RunPrecompiled(tables);
}

void DeclareVariableByAssignment(const std::string& variableText, CMultiVarTable& tables,
                                 const CValue& value)
{
    // The declaration is done by a plain assignment through the variable's text, so the contexts
    // of tables have to be set as wanted before the call.
    SetVariableByText(tables, variableText, value);
}
