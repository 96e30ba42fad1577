#pragma once
// The context stack a program of the treatment sees, chosen by the name of its table. Each place
// that runs or compiles programs has its own rule set: an ordered list of rules, the first rule
// that the program matches decides. A rule either sets the stack to a list of levels, keeps the
// caller's stack, reports a missing table, or asks the caller to walk the element path. One
// selection and one level-setting routine serve every rule set, so that the sets differ only in
// their data, and the sets stand side by side in ProgramContexts.cpp.
//
// A level names its table by its role: one of the standard tables, or the program's own table.
// Its record is a number (-1 the table's last record) or one of two placeholders that the caller
// fills: the record a runner is at, and the record of the subject that owns it.

#include <cstdint>
#include <span>
#include <string>

class CVarTableContextStack;
class EEXProgram;

// The table of a context level.
enum class EContextTable : uint8_t {
    globals,
    subjects,
    summary,
    clients,
    treatments,
    program,  // the program's own table
};

// Record placeholders of a level.
inline constexpr int kContextLoopRecord = -2;   // the record the runner is at
inline constexpr int kContextOwnerRecord = -3;  // the owning subject's record

struct SContextLevel {
    EContextTable table;
    int record;
};

// What a program must match for a rule to apply.
enum class EContextMatch : uint8_t {
    tableName,      // its table is the rule's table name
    currentTable,   // its table is the table of the innermost level now
    missingTable,   // the set has no table of its name
    ownerVariable,  // it has an owner variable
    elementPath,    // the caller walks an element path
    anyTable,       // always
};

// What a rule does.
enum class EContextAction : uint8_t {
    setLevels,      // the stack becomes the rule's levels
    keepContext,    // the caller's stack stays
    reportMissing,  // the program is passed over with the missing-table message
    walkPath,       // the caller sets the stack from the element path
};

// How often a runner calls its operation for the program (RunProgramsOverRecords).
enum class ERecordLoop : uint8_t {
    once,
    tableRecords,      // for every record of the program's table
    treatmentRecords,  // for the records of "treatments" that its condition selects
    clientRecords,     // for the records of "clients" of the current treatment
};

struct SContextRule {
    EContextMatch match;
    // The table name of a tableName rule (one of the global standard names), else null.
    const std::string* tableName;
    EContextAction action;
    ERecordLoop loop;
    // The levels of a setLevels rule, outermost first.
    int levelCount;
    SContextLevel levels[3];
};

using CContextRules = std::span<const SContextRule>;

// The rule sets (ProgramContexts.cpp):
// - running a program over its records (RunProgramsOverRecords);
// - compiling on the last record of the program's table (ApplyToProgramsInTableContext);
// - compiling in the caller's context (ApplyToProgramsInCurrentContext);
// - the declaration pass and the checks, record 0 (EEXProgram::SetTableContext);
// - the check run of a stage's programs, record 0 (EEXStage::ExecutePrograms).
CContextRules RunOverRecordsRules();
CContextRules TableContextRules();
CContextRules CurrentContextRules();
CContextRules DeclarationContextRules();
CContextRules CheckRunContextRules();

// The first rule of the set that the program matches (hasPath: the caller has an element
// path). Every rule set ends with an anyTable rule.
const SContextRule& SelectContextRule(CContextRules rules, const CVarTableContextStack& tables,
                                      const EEXProgram& program, bool hasPath);

// Sets the stack to the rule's levels for the program, the placeholders replaced by the loop
// and owner records. Nothing for a rule that sets no levels.
void EnterContext(CVarTableContextStack& tables, const SContextRule& rule,
                  const EEXProgram& program, int loopRecord = 0, int ownerRecord = 0);

// The text of the missing-table message: Table "<name>" does not exist.
std::string MissingTableMessage(const std::string& tableName);
