// The context rules of programs by table name (ProgramContexts.h): every rule set side by side,
// and the one selection and level-setting routine that all of them go through.

#include "treatment/elements/ProgramContexts.h"

#include "calc/tables/VarTableContextStack.h"
#include "core/text/GlobalNames.h"
#include "treatment/elements/Programs.h"

namespace {
using M = EContextMatch;
using A = EContextAction;
using L = ERecordLoop;
using T = EContextTable;
// Placeholders for records known only when a context is entered; ContextRecord replaces them. The
// plain 0 and -1 in the rules are passed on as they stand.
constexpr int kLoop = kContextLoopRecord;
constexpr int kOwner = kContextOwnerRecord;

// RunProgramsOverRecords: a run for every qualifying record.
const SContextRule kRunOverRecordsRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2, {{T::globals, 0}, {T::summary, -1}}},
    {M::tableName,
     &g_tableTreatments,
     A::setLevels,
     L::treatmentRecords,
     2,
     {{T::globals, 0}, {T::treatments, kLoop}}},
    {M::tableName,
     &g_tableClients,
     A::setLevels,
     L::clientRecords,
     3,
     {{T::globals, 0}, {T::subjects, kOwner}, {T::clients, kLoop}}},
    {M::missingTable, nullptr, A::reportMissing, L::once, 0, {}},
    {M::ownerVariable,
     nullptr,
     A::setLevels,
     L::tableRecords,
     3,
     {{T::globals, 0}, {T::subjects, kOwner}, {T::program, kLoop}}},
    {M::anyTable,
     nullptr,
     A::setLevels,
     L::tableRecords,
     2,
     {{T::globals, 0}, {T::program, kLoop}}},
};

// ApplyToProgramsInTableContext: once, on the last record of the program's table.
const SContextRule kTableContextRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2, {{T::globals, 0}, {T::summary, -1}}},
    {M::tableName,
     &g_tableClients,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, -1}, {T::clients, -1}}},
    {M::missingTable, nullptr, A::reportMissing, L::once, 0, {}},
    {M::ownerVariable,
     nullptr,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, -1}, {T::program, -1}}},
    {M::anyTable, nullptr, A::setLevels, L::once, 2, {{T::globals, 0}, {T::program, -1}}},
};

// ApplyToProgramsInCurrentContext: once, in the caller's context for its own table.
const SContextRule kCurrentContextRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2, {{T::globals, 0}, {T::summary, -1}}},
    {M::tableName,
     &g_tableClients,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, -1}, {T::clients, -1}}},
    {M::tableName,
     &g_tableSubjects,
     A::setLevels,
     L::once,
     2,
     {{T::globals, 0}, {T::subjects, -1}}},
    {M::currentTable, nullptr, A::keepContext, L::once, 0, {}},
    {M::anyTable,
     nullptr,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, -1}, {T::program, -1}}},
};

// The contexts of the declaration pass and the checks, record 0 on every level.
const SContextRule kDeclarationContextRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName, &g_tableSubjects, A::setLevels, L::once, 2, {{T::globals, 0}, {T::subjects, 0}}},
    {M::tableName,
     &g_tableClients,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, 0}, {T::clients, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2, {{T::globals, 0}, {T::summary, 0}}},
    {M::ownerVariable,
     nullptr,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, 0}, {T::program, 0}}},
    {M::elementPath, nullptr, A::walkPath, L::once, 0, {}},
    {M::anyTable, nullptr, A::setLevels, L::once, 2, {{T::globals, 0}, {T::program, 0}}},
};

// The contexts of the check run, record 0 on every level.
const SContextRule kCheckRunContextRules[] = {
    {M::tableName, &g_tableGlobals, A::setLevels, L::once, 1, {{T::globals, 0}}},
    {M::tableName,
     &g_tableClients,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, 0}, {T::clients, 0}}},
    {M::tableName, &g_tableSummary, A::setLevels, L::once, 2, {{T::globals, 0}, {T::summary, 0}}},
    {M::ownerVariable,
     nullptr,
     A::setLevels,
     L::once,
     3,
     {{T::globals, 0}, {T::subjects, 0}, {T::program, 0}}},
    {M::anyTable, nullptr, A::setLevels, L::once, 2, {{T::globals, 0}, {T::program, 0}}},
};
}  // namespace

// The sets are local to this file; callers get one here, pass it to SelectContextRule and hand the
// chosen rule to EnterContext.
CContextRules RunOverRecordsRules() { return kRunOverRecordsRules; }
CContextRules TableContextRules() { return kTableContextRules; }
CContextRules CurrentContextRules() { return kCurrentContextRules; }
CContextRules DeclarationContextRules() { return kDeclarationContextRules; }
CContextRules CheckRunContextRules() { return kCheckRunContextRules; }

// The first matching rule wins, so the order within a set matters: a specific rule has to stand
// above the general ones. In kRunOverRecordsRules, a program on the clients table that also has an
// owner variable takes the clients rule and its clientRecords loop, because that rule stands above
// ownerVariable.
const SContextRule& SelectContextRule(CContextRules rules, const CVarTableContextStack& tables,
                                      const EEXProgram& program, bool hasPath)
{
    for (const SContextRule& rule : rules) {
        switch (rule.match) {
        case EContextMatch::tableName:
            // A tableName rule must carry a non-null pointer; the other kinds leave it null and
            // never reach this line. The rule holds the address of the name, so its text is read
            // at each call.
            if (program.table == *rule.tableName)
                return rule;
            break;
        case EContextMatch::currentTable: {
            std::string name;
            int record = -1;
            tables.GetContextName(0, name, record);
            // Without the test for empty, a program with no table name would match when there is
            // no current context name. The record is filled in by the call but plays no part in
            // the match.
            if (!name.empty() && name == program.table)
                return rule;
            break;
        }
        case EContextMatch::missingTable:
            // In the two sets with this rule, the rules below it can rely on the program's table
            // existing. The named tables above it are matched without this lookup.
            if (!tables.FindTable(program.table))
                return rule;
            break;
        case EContextMatch::ownerVariable:
            // Stands below missingTable where a set has both, so a program with an owner variable
            // but an unknown table is reported as missing. kCurrentContextRules has no such rule,
            // so the owner variable makes no difference there.
            if (!program.ownervariable.empty())
                return rule;
            break;
        case EContextMatch::elementPath:
            // Only kDeclarationContextRules uses this. An owner variable is tested earlier in that
            // set, so such a program gets fixed levels even when a path is given.
            if (hasPath)
                return rule;
            break;
        case EContextMatch::anyTable: return rule;
        }
    }
    // Every rule set ends with an anyTable rule.
    return rules.back();
}

namespace {
// Returns a reference to a global name or to the program's own field, so the result must not
// outlive the program.
const std::string& ContextTableName(EContextTable table, const EEXProgram& program)
{
    switch (table) {
    case EContextTable::globals: return g_tableGlobals;
    case EContextTable::subjects: return g_tableSubjects;
    case EContextTable::summary: return g_tableSummary;
    case EContextTable::clients: return g_tableClients;
    case EContextTable::treatments: return g_tableTreatments;
    case EContextTable::program: break;
    }
    // Reached for EContextTable::program, and for a value outside the enumeration.
    return program.table;
}

// With loopRecord 5 and ownerRecord 2, kContextLoopRecord gives 5, kContextOwnerRecord gives 2,
// and -1 stays -1.
int ContextRecord(int record, int loopRecord, int ownerRecord)
{
    if (record == kContextLoopRecord)
        return loopRecord;
    if (record == kContextOwnerRecord)
        return ownerRecord;
    return record;
}
}  // namespace

// Sets the levels for one record; the rule's loop is not read here, so a caller going over records
// calls this again for each one. For the clients rule of kRunOverRecordsRules with loopRecord 5
// and ownerRecord 2, the levels become globals 0, subjects 2, clients 5.
void EnterContext(CVarTableContextStack& tables, const SContextRule& rule,
                  const EEXProgram& program, int loopRecord, int ownerRecord)
{
    // For keepContext, walkPath and reportMissing the contexts stay untouched and nothing is
    // returned to say so; a caller has to look at rule.action itself.
    if (rule.action != EContextAction::setLevels)
        return;
    // The explicit return type keeps this a reference; plain deduction would copy the string at
    // every call.
    const auto name = [&](int k) -> const std::string& {
        return ContextTableName(rule.levels[k].table, program);
    };
    const auto record = [&](int k) {
        return ContextRecord(rule.levels[k].record, loopRecord, ownerRecord);
    };
    // levelCount must agree with the number of levels written in the rule, since nothing compares
    // them: too small a count drops the last levels, too large a one uses entries the rule never
    // filled in.
    switch (rule.levelCount) {
    case 1: tables.SetContext1(name(0), record(0)); break;
    case 2: tables.SetContext2(name(0), record(0), name(1), record(1)); break;
    case 3: tables.SetContext3(name(0), record(0), name(1), record(1), name(2), record(2)); break;
    // The setLevels rules above have counts from 1 to 3; any other count leaves no context set.
    default: tables.ClearContexts(); break;
    }
}

// Only builds the text; showing it is left to the caller. The name "abc" gives: Table "abc" does
// not exist.
std::string MissingTableMessage(const std::string& tableName)
{
    return "Table \"" + tableName + "\" does not exist.";
}
