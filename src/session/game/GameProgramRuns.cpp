// Which records each element of a program list sees, by its kind, its table and the occasion,
// and the external programs on the server and on the clients.
//
// To run an element with a context: the context is set, the element's condition is evaluated
// and, when it holds, the element runs (its compiled form). To run it directly: without the
// condition. To iterate a table: each record of the table in turn is pushed as the innermost
// level on the context and the element handled there. The run of an external program marked to
// run on the client is a message to that client with the command line expanded on the server.

#include "session/game/GameProgramRuns.h"

#include "session/game/Game.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "platform/BreakKey.h"
#include "platform/Format.h"
#include "protocol/StageMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/events/LaterEvents.h"
#include "session/running/RunningSession.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Programs.h"

#include <cmath>
#include <utility>
#include <vector>

struct CGameProgramRuns::SProgramRun {
    SProgramRun(EProgramOccasion occasion_, CPlayer* player_, int32_t stageState_)
        : occasion(occasion_), player(player_), stageState(stageState_)
    {
    }
    EProgramOccasion occasion;
    CPlayer* player;     // the subject concerned (entry of one, inputs); null for entry of all
    int32_t stageState;  // the stage's active state at a stage entry, else 0
    bool first = false;  // entry of one: the first subject entered the stage
    bool last = false;   // entry of one: the entry count reached the number of subjects
    // The context levels when the run began (record lists and plot inputs).
    std::vector<std::string> savedNames;
    std::vector<int> savedRecords;
    // Button: the innermost level when the run began.
    std::string currentTable;
    int currentRecord = -1;
    const std::vector<int>* records = nullptr;  // record lists
};

// What every branch of a program's run reads: the program, its table, owner and condition, and
// the subject, client and stage state of the run.
struct CGameProgramRuns::SProgramSite {
    EEXProgram& program;
    const SProgramRun& run;
    CMultiVarTable& tables;
    const std::string& table;
    bool hasOwner;
    bool hasCondition;
    CPlayer* player;
    int s;  // the subject index, -1 without a subject
    int c;  // the client index, -1 without a subject
    int32_t state;
};

namespace {

int RecordCount(const CMultiVarTable& tables, const std::string& table)
{
    const CVarTable* found = tables.FindTable(table);
    return found ? found->GetRecordCount() : 0;
}

// The level list with the table of the innermost level; empty when there is none.
const std::string& InnermostName(const std::vector<std::string>& names)
{
    static const std::string none;
    return names.empty() ? none : names.back();
}

void Install(CMultiVarTable& tables, const std::vector<std::string>& names,
             const std::vector<int>& records)
{
    CLongArray array;
    for (int record : records)
        array.Add(record);
    tables.SetContexts(names, array);
}

// The execution rule of the declared table, -1 when the treatment does not declare it.
int32_t ExecutionRule(const CGenParam& genParam, const std::string& table)
{
    for (int i = 0; i < genParam.m_tables.GetSize(); ++i)
        if (auto* info = dynamic_cast<const EEXDatabaseInfo*>(genParam.m_tables.GetAt(i)))
            if (info->m_name == table)
                return info->execute;
    return -1;
}

// The subject (from 1) of the "subjects" level of the context; 0 without one.
int ContextSubject(const CMultiVarTable& tables)
{
    std::vector<std::string> names;
    CLongArray records;
    if (!tables.GetContexts(names, records))
        return 0;
    for (size_t i = 0; i < names.size() && int(i) < records.GetSize(); ++i)
        if (names[i] == g_tableSubjects)
            return records.GetAt(int(i)) + 1;
    return 0;
}

// The truncated value of a real variable in the innermost level; false when missing.
bool ReadInnermost(CMultiVarTable& tables, const std::string& name, double& value)
{
    CValueReal read;
    if (!tables.GetVariable(name, read, 0))
        return false;
    value = std::trunc(read.GetValue());
    return true;
}
}  // namespace

// ---- The five occasions ----

void CGameProgramRuns::RunStageProgramsOfAll(const EEXStageTreeItemArray& programs,
                                             int32_t activeState)
{
    SProgramRun run(EProgramOccasion::entryOfAll, nullptr, activeState);
    CVarTableContextSaver saver(m_game.GetDatabase());
    for (int i = 0; i < programs.GetSize(); ++i)
        if (auto* element = dynamic_cast<EEXAnyProgram*>(programs.GetAt(i)))
            RunElement(*element, run);
}

void CGameProgramRuns::RunStageProgramsOfOne(const EEXStageTreeItemArray& programs,
                                             int32_t activeState, CPlayer& player)
{
    SProgramRun run(EProgramOccasion::entryOfOne, &player, activeState);
    const size_t stage = size_t((activeState - 13) / 2);
    const int32_t count =
        stage < m_game.GetStageEntryCounts().size() ? m_game.GetStageEntryCounts()[stage] : 0;
    run.first = count == 1;
    run.last = count >= m_game.GetGenParam().numsubjects;
    CVarTableContextSaver saver(m_game.GetDatabase());
    for (int i = 0; i < programs.GetSize(); ++i)
        if (auto* element = dynamic_cast<EEXAnyProgram*>(programs.GetAt(i)))
            RunElement(*element, run);
}

void CGameProgramRuns::RunButtonPrograms(CPlayer& player, const EEXStageTreeItemArray* programs)
{
    if (!programs)
        return;
    SProgramRun run(EProgramOccasion::button, &player, 0);
    m_game.GetDatabase().GetCurrentContext(run.currentTable, run.currentRecord);
    // The context is not restored between the elements.
    for (int i = 0; i < programs->GetSize(); ++i)
        if (auto* element = dynamic_cast<EEXAnyProgram*>(programs->GetAt(i)))
            RunElement(*element, run);
}

void CGameProgramRuns::RunRecordPrograms(CPlayer& player, const EEXStageTreeItemArray* programs,
                                         const std::vector<int>& records)
{
    if (!programs)
        return;
    SProgramRun run(EProgramOccasion::recordList, &player, 0);
    run.records = &records;
    CLongArray saved;
    m_game.GetDatabase().GetContexts(run.savedNames, saved);
    for (int i = 0; i < saved.GetSize(); ++i)
        run.savedRecords.push_back(saved.GetAt(i));
    for (int i = 0; i < programs->GetSize(); ++i) {
        Install(m_game.GetDatabase(), run.savedNames, run.savedRecords);
        if (auto* element = dynamic_cast<EEXAnyProgram*>(programs->GetAt(i)))
            RunElement(*element, run);
    }
    Install(m_game.GetDatabase(), run.savedNames, run.savedRecords);
}

void CGameProgramRuns::RunPlotInputPrograms(CPlayer& player, const EEXStageTreeItemArray* programs)
{
    if (!programs)
        return;
    SProgramRun run(EProgramOccasion::plotInput, &player, 0);
    CLongArray saved;
    m_game.GetDatabase().GetContexts(run.savedNames, saved);
    for (int i = 0; i < saved.GetSize(); ++i)
        run.savedRecords.push_back(saved.GetAt(i));
    for (int i = 0; i < programs->GetSize(); ++i) {
        if (auto* element = dynamic_cast<EEXAnyProgram*>(programs->GetAt(i)))
            RunElement(*element, run);
        Install(m_game.GetDatabase(), run.savedNames, run.savedRecords);
    }
}

// ---- One element ----

void CGameProgramRuns::RunElement(EEXAnyProgram& element, const SProgramRun& run)
{
    // The experimenter's break cuts the run where it comes and every run of the element after
    // it (their loops stop after a pass): the subjects of those runs are named.
    std::vector<int> broken;
    std::vector<int>* outer = std::exchange(m_brokenRuns, &broken);
    struct CRestore {
        std::vector<int>*& runs;
        std::vector<int>* outer;
        ~CRestore() { runs = outer; }
    } restore{m_brokenRuns, outer};
    if (auto* program = dynamic_cast<EEXProgram*>(&element))
        RunProgramElement(*program, run);
    else
        RunOtherElement(element, run);
    if (broken.empty())
        return;
    SBrokenRun cut;
    if (broken.front() > 0)
        cut.at = StrFormat("subject %d", broken.front());
    broken.erase(broken.begin());
    cut.cutShort = SubjectList(broken);
    ReportBrokenRun(m_game.GetDatabase(), element, cut);
}

void CGameProgramRuns::RunHere(EEXAnyProgram& element, bool direct, CPlayer* player, int32_t state)
{
    CMultiVarTable& tables = m_game.GetDatabase();
    if (!direct && !element.EvaluatePrecompiledCondition(tables))
        return;
    auto* external = dynamic_cast<EEXExternalProgram*>(&element);
    if (external && external->runonclient) {
        if (player)
            SendExternalProgram(element, *player, state ? state : player->GetState());
        return;
    }
    element.RunPrecompiled(tables);
    if (m_brokenRuns && IsBreakKeyPending() && dynamic_cast<EEXProgram*>(&element))
        m_brokenRuns->push_back(ContextSubject(tables));
}

void CGameProgramRuns::RunOverTable(EEXAnyProgram& element, const std::string& table, bool direct,
                                    CPlayer* player, int32_t state)
{
    CMultiVarTable& tables = m_game.GetDatabase();
    if (!tables.FindTable(table))
        return;
    // The count is read again after each record: a program may add records.
    for (int record = 0; record < RecordCount(tables, table); ++record) {
        tables.PushContext(table, record);
        CVarTableContextGuard guard(tables);
        RunHere(element, direct, player, state);
    }
}

void CGameProgramRuns::SendExternalProgram(EEXAnyProgram& element, CPlayer& player, int32_t state)
{
    auto* external = dynamic_cast<EEXExternalProgram*>(&element);
    if (!external)
        return;
    std::string commandLine;
    std::string directory;
    std::string error;
    if (!external->ExpandCommandLine(commandLine, directory, m_game.GetDatabase(), error))
        return;
    m_game.Session().SendEventToClient(player, std::make_unique<CGEMS_PGX_StartExtProgram>(
                                                   m_game.GetId(), m_game.GetPeriod(), state,
                                                   external->GetId(), commandLine, directory));
}

void CGameProgramRuns::RunProgramElement(EEXProgram& program, const SProgramRun& run)
{
    CMultiVarTable& tables = m_game.GetDatabase();
    const std::string& table = program.table;
    const bool hasOwner = !program.ownervariable.empty();
    const bool hasCondition = program.HasCondition();
    CPlayer* player = run.player;
    const int s = player ? player->GetSubjectIndex() : -1;
    const int c = player ? player->GetClientIndex() : -1;
    const int32_t state = run.stageState;
    const int lastSummary = RecordCount(tables, g_tableSummary) - 1;
    auto handle = [&](bool direct = false) { RunHere(program, direct, player, state); };
    const SProgramSite site{program,      run,    tables, table, hasOwner,
                            hasCondition, player, s,      c,     state};

    if (table == g_tableTreatments) {
        // The same on every occasion.
        if (!hasCondition) {
            tables.SetContext2(g_tableGlobals, 0, g_tableTreatments, m_game.GetTreatmentRow());
            handle();
        } else {
            tables.SetContext1(g_tableGlobals, 0);
            RunOverTable(program, g_tableTreatments, false, player, state);
        }
        return;
    }
    if (table == g_tableSummary) {
        if (run.occasion == EProgramOccasion::entryOfOne && !run.last)
            return;
        tables.SetContext2(g_tableGlobals, 0, g_tableSummary, lastSummary);
        handle();
        return;
    }
    switch (run.occasion) {
    case EProgramOccasion::entryOfAll: RunOnEntryOfAll(site); return;
    case EProgramOccasion::entryOfOne: RunOnEntryOfOne(site); return;
    case EProgramOccasion::button:
    case EProgramOccasion::recordList:
    case EProgramOccasion::plotInput: RunAfterInput(site); return;
    }
}

// Entry of all: globals once, "clients" for each client of the game, any other table over its
// records (with an owner variable: in the context of the owning subject).
void CGameProgramRuns::RunOnEntryOfAll(const SProgramSite& site)
{
    auto& [program, run, tables, table, hasOwner, hasCondition, player, s, c, state] = site;
    auto handle = [&site, this](bool direct = false) {
        RunHere(site.program, direct, site.player, site.state);
    };
    if (table == g_tableGlobals) {
        tables.ClearContexts();
        RunOverTable(program, g_tableGlobals, false, player, state);
    } else if (table == g_tableClients) {
        for (CPlayer* each : m_game.GetPlayersOfGame()) {
            tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, each->GetSubjectIndex(),
                               g_tableClients, each->GetClientIndex());
            RunHere(program, false, each, state);
        }
    } else if (tables.FindTable(table)) {
        // "subjects" and every other table: each of its records.
        CClientMatcher* matcher = m_game.Session().GetSessionMatcher();
        const int clients = matcher ? matcher->GetPlayerCount() : 0;
        for (int r = 0; r < RecordCount(tables, table); ++r) {
            if (!hasOwner) {
                tables.SetContext2(g_tableGlobals, 0, table, r);
            } else {
                tables.SetContext1(table, r);
                double owner = 1.0;
                if (!ReadInnermost(tables, program.ownervariable, owner) || owner < 1.0 ||
                    owner > clients)
                    owner = 1.0;
                tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, int(owner) - 1, table, r);
            }
            handle();
        }
    }
}

// Entry of one: globals for the first subject, the subject's own records, the records it owns,
// or a declared table by its execution rule.
void CGameProgramRuns::RunOnEntryOfOne(const SProgramSite& site)
{
    auto& [program, run, tables, table, hasOwner, hasCondition, player, s, c, state] = site;
    auto handle = [&site, this](bool direct = false) {
        RunHere(site.program, direct, site.player, site.state);
    };
    if (table == g_tableGlobals) {
        if (run.first) {
            tables.SetContext1(g_tableGlobals, 0);
            handle();
        }
    } else if (table == g_tableSubjects) {
        if (!hasOwner) {
            tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
            handle();
            return;
        }
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
        double owner = 0.0;
        if (!ReadInnermost(tables, program.ownervariable, owner) || owner < 1.0 ||
            owner > RecordCount(tables, g_tableSubjects))
            return;
        tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, int(owner) - 1, g_tableSubjects, s);
        handle();
    } else if (table == g_tableClients) {
        tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, s, g_tableClients, c);
        handle();
    } else if (hasOwner) {
        if (!tables.FindTable(table))
            return;
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
        for (int r = 0; r < RecordCount(tables, table); ++r) {
            tables.PushContext(table, r);
            CVarTableContextGuard guard(tables);
            double owner = 0.0;
            if (ReadInnermost(tables, program.ownervariable, owner) && owner == s + 1)
                handle();
        }
    } else {
        const int32_t rule = ExecutionRule(m_game.GetGenParam(), table);
        const bool runs = (rule == executeWithFirst && run.first) || rule == executeWithEach ||
                          (rule == executeWithLast && run.last);
        if (!runs)
            return;
        tables.SetContext1(g_tableGlobals, 0);
        RunOverTable(program, table, false, player, state);
    }
}

// After an input (button, record list, plot input): the subject's context, with the records the
// input concerns.
void CGameProgramRuns::RunAfterInput(const SProgramSite& site)
{
    if (RunAfterInputOnStandardTable(site))
        return;
    if (site.run.occasion == EProgramOccasion::button)
        RunAfterButton(site);
    else if (site.run.occasion == EProgramOccasion::recordList)
        RunAfterRecordList(site);
    else
        RunInLevelsOfInput(site);
}

bool CGameProgramRuns::RunAfterInputOnStandardTable(const SProgramSite& site)
{
    auto& [program, run, tables, table, hasOwner, hasCondition, player, s, c, state] = site;
    const bool plot = run.occasion == EProgramOccasion::plotInput;
    if (table == g_tableGlobals) {
        tables.SetContext1(g_tableGlobals, 0);
        RunAtSite(site);
    } else if (table == g_tableSubjects) {
        if (!hasCondition) {
            tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
            RunAtSite(site, plot);
        } else {
            tables.SetContext1(g_tableGlobals, 0);
            RunOverTable(program, g_tableSubjects, false, player, state);
        }
    } else if (table == g_tableClients) {
        if (!hasCondition) {
            tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, s, g_tableClients, c);
            RunAtSite(site, plot);
        } else {
            tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
            RunOverTable(program, g_tableClients, false, player, state);
        }
    } else {
        return false;
    }
    return true;
}

void CGameProgramRuns::RunAfterButton(const SProgramSite& site)
{
    auto& [program, run, tables, table, hasOwner, hasCondition, player, s, c, state] = site;
    if (table == run.currentTable) {
        tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, s, table, run.currentRecord);
        RunAtSite(site);
    } else {
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
        RunOverTable(program, table, false, player, state);
    }
}

void CGameProgramRuns::RunAfterRecordList(const SProgramSite& site)
{
    auto& [program, run, tables, table, hasOwner, hasCondition, player, s, c, state] = site;
    const std::string& innermost = InnermostName(run.savedNames);
    if (!hasCondition && table == innermost) {
        tables.PopContext();
        for (int record : *run.records) {
            tables.PushContext(table, record);
            CVarTableContextGuard guard(tables);
            RunAtSite(site, true);
        }
    } else {
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
        RunOverTable(program, table, !hasCondition, player, state);
    }
}

void CGameProgramRuns::RunInLevelsOfInput(const SProgramSite& site)
{
    auto& [program, run, tables, table, hasOwner, hasCondition, player, s, c, state] = site;
    if (table == InnermostName(run.savedNames)) {
        Install(tables, run.savedNames, run.savedRecords);
        RunAtSite(site, true);
    } else {
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
        RunOverTable(program, table, false, player, state);
    }
}

void CGameProgramRuns::RunAtSite(const SProgramSite& site, bool direct)
{
    RunHere(site.program, direct, site.player, site.state);
}

void CGameProgramRuns::RunOtherElement(EEXAnyProgram& element, const SProgramRun& run)
{
    auto* external = dynamic_cast<EEXExternalProgram*>(&element);
    const bool onClient = external && external->runonclient;
    switch (run.occasion) {
    case EProgramOccasion::entryOfAll:
    case EProgramOccasion::entryOfOne: RunOtherOnEntry(element, run, onClient); return;
    case EProgramOccasion::button: RunHere(element, false, run.player, run.stageState); return;
    case EProgramOccasion::recordList: RunOtherAfterRecordList(element, run); return;
    case EProgramOccasion::plotInput: RunOtherAfterPlotInput(element, run, onClient); return;
    }
}

void CGameProgramRuns::RunOtherOnEntry(EEXAnyProgram& element, const SProgramRun& run,
                                       bool onClient)
{
    CMultiVarTable& tables = m_game.GetDatabase();
    CPlayer* player = run.player;
    const int32_t state = run.stageState;
    if (run.occasion == EProgramOccasion::entryOfAll) {
        if (onClient) {
            for (CPlayer* each : m_game.GetPlayersOfGame()) {
                tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, each->GetSubjectIndex());
                RunHere(element, false, each, state);
            }
        } else {
            tables.SetContext1(g_tableGlobals, 0);
            RunHere(element, false, nullptr, state);
        }
        return;
    }
    if (onClient) {
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects,
                           player ? player->GetSubjectIndex() : -1);
        RunHere(element, false, player, state);
    } else if (run.first) {
        tables.SetContext1(g_tableGlobals, 0);
        RunHere(element, false, nullptr, state);
    }
}

void CGameProgramRuns::RunOtherAfterRecordList(EEXAnyProgram& element, const SProgramRun& run)
{
    CMultiVarTable& tables = m_game.GetDatabase();
    CPlayer* player = run.player;
    const int s = player ? player->GetSubjectIndex() : -1;
    const std::string& innermost = InnermostName(run.savedNames);
    if (!element.HasCondition()) {
        for (int record : *run.records) {
            tables.SetContext3(g_tableGlobals, 0, g_tableSubjects, s, innermost, record);
            RunHere(element, true, player, run.stageState);
        }
    } else {
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, s);
        RunOverTable(element, innermost, false, player, run.stageState);
    }
}

void CGameProgramRuns::RunOtherAfterPlotInput(EEXAnyProgram& element, const SProgramRun& run,
                                              bool onClient)
{
    CPlayer* player = run.player;
    if (!element.HasCondition()) {
        RunHere(element, !onClient, player, run.stageState);
        return;
    }
    if (onClient)
        m_game.GetDatabase().SetContext2(g_tableGlobals, 0, g_tableSubjects,
                                         player ? player->GetSubjectIndex() : -1);
    RunOverTable(element, InnermostName(run.savedNames), false, player, run.stageState);
}
