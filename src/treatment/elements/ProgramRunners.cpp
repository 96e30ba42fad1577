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

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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

// The numbers ascending, each once.
std::vector<int> Distinct(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// "2", "2, 3", "2 to 5, 7": the numbers (ascending, each once), runs of three or more joined.
std::string NumberList(const std::vector<int>& numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        if (!text.empty())
            text += ", ";
        if (last >= i + 2) {
            text += StrFormat("%d to %d", numbers[i], numbers[last]);
            i = last + 1;
        } else {
            text += StrFormat("%d", numbers[i]);
            ++i;
        }
    }
    return text;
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
// ends the whole run (GetBroken then says where).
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

    const SBrokenRun& GetBroken() const { return m_broken; }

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
                        [&] { return selection && selection->EvaluateBoolean(m_tables); })) {
                BrokenInTable(g_tableTreatments, record, {}, {});
                return false;
            }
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
            if (!CallAt(record, int(subject) - 1, [this] { return ConditionHolds(); })) {
                BrokenInClients(record, int(subject));
                return false;
            }
        }
        return true;
    }

    // The client records of the treatment after record, by their subjects.
    void BrokenInClients(int record, int subject)
    {
        m_broken.at = StrFormat("subject %d", subject);
        const CVarTable* clients = m_tables.FindTable(g_tableClients);
        const int subjects = RecordCount(g_tableSubjects);
        std::vector<int> notReached;
        for (int next = record + 1; clients && next < clients->GetRecordCount(); ++next) {
            double number = 0;
            double other = 0;
            if (ReadTruncated(*clients, g_varTreatmentNumber, next, number) &&
                number == m_tables.GetTreatmentNumber() &&
                ReadTruncated(*clients, g_varSubject, next, other) && other >= 1.0 &&
                other <= double(subjects))
                notReached.push_back(int(other));
        }
        m_broken.notReached = SubjectList(notReached);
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
            if (!CallAt(record, owner, [this] { return CheckModeOrConditionHolds(); })) {
                BrokenInTable(m_program.table, record, table.Get(), subjects.Get());
                return false;
            }
        }
        return true;
    }

    // The records of the table after record; for "subjects" the subjects themselves, for a
    // table with an owner variable the subjects that own them.
    void BrokenInTable(const std::string& name, int record, const CVarTable* table,
                       const CVarTable* subjects)
    {
        const int count = RecordCount(name);
        if (name == g_tableSubjects) {
            m_broken.at = StrFormat("subject %d", record + 1);
            std::vector<int> notReached;
            for (int next = record + 1; next < count; ++next)
                notReached.push_back(next + 1);
            m_broken.notReached = SubjectList(notReached);
            return;
        }
        const bool owned = table && !m_program.ownervariable.empty();
        const auto owner = [&](int at) {
            return OwnerSubjectRecord(subjects, *table, m_program.ownervariable, at) + 1;
        };
        m_broken.at = StrFormat("record %d of \"%s\"", record + 1, name.c_str());
        if (owned)
            m_broken.at += StrFormat(" (subject %d)", owner(record));
        std::vector<int> records;
        std::vector<int> owners;
        for (int next = record + 1; next < count; ++next) {
            records.push_back(next + 1);
            if (owned)
                owners.push_back(owner(next));
        }
        if (records.empty())
            return;
        m_broken.notReached =
            StrFormat("%s %s of \"%s\"", records.size() == 1 ? "record" : "records",
                      NumberList(records).c_str(), name.c_str());
        if (owned)
            m_broken.notReached += " (" + SubjectList(owners) + ")";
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
    SBrokenRun m_broken;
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

// ---- Runs that the break key cut ----------------------------------------------------------------

std::string SubjectList(const std::vector<int>& numbers)
{
    const std::vector<int> subjects = Distinct(numbers);
    if (subjects.empty())
        return {};
    return (subjects.size() == 1 ? "subject " : "subjects ") + NumberList(subjects);
}

void ReportBrokenRun(const CMultiVarTable& tables, const EEXAnyProgram& stopped,
                     const SBrokenRun& run)
{
    if (tables.IsCheckMode() || IsQuitBreakPending())
        return;
    const bool language = dynamic_cast<const EEXProgram*>(&stopped) != nullptr;
    // An element outside the language ran whole: only the programs after it were cut.
    if (!language && run.notRun.empty())
        return;
    std::string text =
        StrFormat(language ? "The break key stopped the program \"%s\" of treatment %d"
                           : "The break key stopped the programs after \"%s\" of treatment %d",
                  stopped.GetDescription().c_str(), tables.GetTreatmentNumber());
    text += run.at.empty() ? "." : " at " + run.at + ".";
    if (!run.notReached.empty())
        text += "\nNot reached: " + run.notReached + ".";
    if (!run.cutShort.empty())
        text +=
            "\nRun after it with every loop stopped after its first pass: " + run.cutShort + ".";
    if (!run.notRun.empty()) {
        text += run.notRun.size() == 1
                    ? "\nNot run: the program after it, "
                    : StrFormat("\nNot run: the %d programs after it, ", int(run.notRun.size()));
        for (size_t i = 0; i < run.notRun.size(); ++i)
            text += (i == 0                       ? ""
                     : i + 1 == run.notRun.size() ? " and "
                                                  : ", ") +
                    ("\"" + run.notRun[i] + "\"");
        text += ".";
    }
    text += "\n" + std::string(kBrokenRunKeptMessage);
    ShowMessage(text);
}

// ---- Runners ------------------------------------------------------------------------------------

void RunProgramsOverRecords(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                            const CProgramOperation& operation)
{
    const EEXAnyProgram* stopped = nullptr;
    SBrokenRun where;
    VisitPrograms(list, tables, false, [&](EEXAnyProgram& element, EEXProgram* program) {
        bool goesOn = true;
        if (!program) {
            if (element.EvaluateCondition(tables))
                operation(element, tables);
            goesOn = !IsBreakKeyPending();
        } else if (const SContextRule* rule =
                       SelectOrReport(RunOverRecordsRules(), tables, *program)) {
            CRecordRun run(tables, *program, *rule, operation);
            goesOn = run.Run();
            where = run.GetBroken();
        }
        if (!goesOn)
            stopped = &element;
        return goesOn;
    });
    if (!stopped)
        return;
    bool after = false;
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* element = dynamic_cast<const EEXAnyProgram*>(list.GetItem(i));
        if (after && element)
            where.notRun.push_back(element->GetDescription());
        after = after || element == stopped;
    }
    ReportBrokenRun(tables, *stopped, where);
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
