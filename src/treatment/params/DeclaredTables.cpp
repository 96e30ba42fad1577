// The declared tables of a treatment at run time and the three prepared table sets of a run
// (GenParam.h). A declaration's table (EEXDatabaseInfo::CreateTable, DatabaseInfo.h) is built
// here rather than beside the declaration in elements/: it reads the background's period fields,
// and the background lies above elements/.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/text/TextUtil.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/ProgramRunners.h"

#include <initializer_list>
#include <memory>

// ---- Declared tables ----------------------------------------------------------------------------

namespace {
// A standard variable of a created table and the value it is set to.
struct SStandardVariable {
    // Both members are references, so a list may hold temporaries such as CValueReal(1.0) only
    // while the call that receives it is running; do not keep an entry longer.
    const std::string& name;
    const CValue& value;
};

void SetStandardVariables(CMultiVarTable& tables, std::initializer_list<SStandardVariable> list)
{
    for (const SStandardVariable& variable : list)
        tables.SetVariable(variable.name, variable.value, 0);
}
}  // namespace

// Adds the table with one record and makes it the context first, because the SetVariable calls
// below name no table. Which variables follow depends on the table's name, and for other names on
// its lifetime.
void EEXDatabaseInfo::CreateTable(CMultiVarTable& tables, const CGenParam& background)
{
    tables.AddTable(m_name);
    tables.AddRecord(m_name);
    tables.SetContext1(m_name, 0);

    const CValueReal zero(0.0);
    const CValueString empty("");
    // The name tests come before the lifetime test, so a table with one of these names gets its
    // own set whatever its lifetime is. The summary table gets the period variable even when its
    // lifetime is not a period.
    if (m_name == g_tableSubjects) {
        SetStandardVariables(tables, {{g_varPeriod, zero},
                                      {g_varSubject, zero},
                                      {g_varClientNumber, zero},
                                      {g_varLastClientNumber, zero},
                                      {g_varGroup, zero},
                                      {g_varProfit, zero},
                                      {g_varTotalProfit, zero},
                                      {g_varParticipate, zero}});
        // The name of this variable is a setting of the background; an empty name means that no
        // such variable is created.
        if (!background.startofperiodtime.empty())
            tables.SetVariable(background.startofperiodtime, empty, 0);
    } else if (m_name == g_tableClients) {
        SetStandardVariables(tables, {{g_varClientNumber, zero},
                                      {g_varLastClientNumber, zero},
                                      {g_varClientName, empty},
                                      {g_varTreatmentNumber, zero},
                                      {g_varSubject, zero},
                                      {g_varStateString, empty},
                                      {g_varRemainingSeconds, zero},
                                      {g_varFinalProfit, zero},
                                      {g_varMoneyAdded, zero},
                                      {g_varShowUpFee, zero},
                                      {g_varShowUpFeeInvested, zero},
                                      {g_varMoneyToPay, zero},
                                      {g_varMoneyEarned, zero}});
    } else if (m_name == g_tableTreatments) {
        SetStandardVariables(tables, {{g_varTreatmentID, zero},
                                      {g_varBaseTreatment, zero},
                                      {g_varStartMethod, empty},
                                      {g_varFileName, empty},
                                      {g_varBackupFileName, empty},
                                      {g_varNumberOfSubjects, zero},
                                      {g_varStartTimeString, empty},
                                      {g_varEndTimeString, empty},
                                      {g_varErrorString, empty}});
    } else if (m_name == g_tableGlobals) {
        // The number of periods comes from the background's actual periods, without the practice
        // periods, and the repetition starts at 1, while the other two start at 0.
        SetStandardVariables(tables, {{g_varPeriod, zero},
                                      {g_varNumPeriods, CValueReal(background.numactualperiods)},
                                      {g_varRepeatTreatment, zero},
                                      {g_varRepetition, CValueReal(1.0)}});
    } else if (m_name == g_tableSummary || lifetime == lifetimePeriod) {
        tables.SetVariable(g_varPeriod, zero, 0);
    }

    // Tables with another lifetime leave here without the variables of their declaration.
    if (lifetime == lifetimeSession)
        DeclareVariables(tables, nullptr);
}

// ---- The background's tables --------------------------------------------------------------------

void CGenParam::CreateDeclaredTables(CMultiVarTable& tables) const
{
    // Items of the list that are not table declarations are passed over.
    for (int i = 0; i < m_tables.GetSize(); ++i)
        if (auto* declaration = dynamic_cast<EEXDatabaseInfo*>(m_tables.GetItem(i)))
            declaration->CreateTable(tables, *this);
}

// The tables must exist before the programs run over their records. Afterwards the context is set
// to the first globals record and the first subjects record, whatever the programs left behind.
void CGenParam::RunBackgroundPrograms(CMultiVarTable& tables)
{
    CreateDeclaredTables(tables);
    RunProgramsOverRecords(m_programs, tables, CallRun);
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
}

// Creates no tables and sets no context, so the caller has to pass a set that already holds the
// declared tables.
void CGenParam::RunBackgroundProgramsPrecompiled(CMultiVarTable& tables)
{
    RunProgramsOverRecords(m_programs, tables, CallRunPrecompiled);
}

// Before PrepareVariableTables has built the declaration set there is nothing to copy, and the
// given tables stay as they are.
void CGenParam::AddDeclaredTables(CMultiVarTable& tables) const
{
    if (m_declarationTables)
        tables.AddTablesFrom(*m_declarationTables);
}

// Builds the three sets in order of dependence. The background set holds the declared tables after
// the background's programs have run; the declaration set is a copy of it plus what connectors,
// screens and stages declare; the client set starts with bare tables and receives the variables
// collected with the help of the declaration set.
bool CGenParam::PrepareVariableTables()
{
    // The programs that the passes run work on these sets only, in check mode, never on a
    // running game's tables.
    DeletePreparedTables();
    m_backgroundTables = std::make_unique<CMultiVarTable>(1);
    // The scope object lasts until the method returns, so this set stays in check mode through the
    // later passes too, and leaves it also when a pass throws.
    CCheckModeScope backgroundCheck(*m_backgroundTables);
    CreateDeclaredTables(*m_backgroundTables);
    // Set before the programs run, so that they already find the number of subjects.
    m_backgroundTables->SetNumSubjects(numsubjects);
    RunProgramsOverRecords(m_programs, *m_backgroundTables, CallRun);

    // Copied after the programs have run, so that variables they created are known to the screens
    // and stages, while the background set stays free of what those declare.
    m_declarationTables = std::make_unique<CMultiVarTable>(*m_backgroundTables);
    CCheckModeScope declarationCheck(*m_declarationTables);
    m_declarationTables->SetNumSubjects(numsubjects);
    EEXStageTreeItemPath path;
    m_declarationTables->SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    m_connectors.DeclareVariables(*m_declarationTables, &path);
    m_activeScreen.DeclareVariables(*m_declarationTables, &path);
    m_waitingScreen.DeclareVariables(*m_declarationTables, &path);
    m_stages.DeclareVariables(*m_declarationTables, &path);

    // Unlike the other two sets, this one is not filled by CreateTable: its tables get a record
    // but no standard variables, so that what it holds afterwards comes from the collecting
    // passes.
    m_clientTables = std::make_unique<CMultiVarTable>(1);
    m_clientTables->SetNumSubjects(numsubjects);
    for (int i = 0; i < m_tables.GetSize(); ++i) {
        if (auto* declaration = dynamic_cast<EEXDatabaseInfo*>(m_tables.GetItem(i))) {
            m_clientTables->AddTable(declaration->m_name);
            m_clientTables->FindTable(declaration->m_name)->EnsureOneRecord();
        }
    }
    m_clientTables->SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    // A text that does not parse contributes nothing here; the treatment's check reports it.
    CMessageCollector unparsedTexts;
    // Collecting starts only after every declaring pass is done, so a text in the first stage can
    // be matched against a variable that a later stage declares.
    m_connectors.CollectVariables(*m_clientTables, *m_declarationTables, &path);
    m_activeScreen.CollectVariables(*m_clientTables, *m_declarationTables, &path);
    m_waitingScreen.CollectVariables(*m_clientTables, *m_declarationTables, &path);
    // The stages are visited one by one because each has a second pass for its input variables,
    // which the connectors and the two screens do not need here.
    for (int i = 0; i < m_stages.GetSize(); ++i) {
        EEXStageTreeItem& stage = *m_stages.GetItem(i);
        stage.CollectVariables(*m_clientTables, *m_declarationTables, &path);
        stage.CollectInputVariables(*m_clientTables, *m_declarationTables, &path);
    }
    m_declarationTables->ResetPrototypes();
    return true;
}

// Writes one tab-separated name and value per setting. Fractional numbers have six decimals, so an
// exchange rate of 0.07 appears as 0.070000, and flags are written as words, any value other than
// 0 counting as yes.
void CGenParam::Dump(CStdioFile& file, const std::string& prefix) const
{
    file.WriteString(prefix + StrFormat("\n\tnumSubjects\t%d\n", numsubjects));
    file.WriteString(prefix + StrFormat("\tnumGroups\t%d\n", numgroups));
    file.WriteString(prefix + StrFormat("\tnumPracticePeriods\t%d\n", numpracticeperiods));
    file.WriteString(prefix + StrFormat("\tnumActualPeriods\t%d\n", numactualperiods));
    file.WriteString(prefix + StrFormat("\texchangeRate\t%f\n", exchangerate));
    file.WriteString(prefix + StrFormat("\tstartEndowment\t%f\n", startendowment));
    file.WriteString(prefix + StrFormat("\tshowUpFee\t%f\n", showupfee));
    file.WriteString(prefix + "\tstartofperiodtime\t" + startofperiodtime + "\n");
    file.WriteString(prefix + "\tnoAutoscope\t" + YesNoText(noAutoscope != 0) + "\n");
    file.WriteString(prefix + "\tfirstBoxesOnTop\t" + YesNoText(firstBoxesOnTop != 0) + "\n");
}
