// The life cycle of a running treatment: the start of a run, its periods, the repetition and the
// end of the treatment.

#include "session/game/Game.h"
#include "session/game/GameTables.h"

#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/clients/ChangePropagation.h"
#include "session/clients/ClientMatcher.h"
#include "session/files/GameSafe.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/StateNames.h"

#include <algorithm>

namespace {

// Runs a parsed program of the parameters (none: nothing) in the set's current context.
void Execute(const CCalcProgram* program, CMultiVarTable& tables)
{
    if (program)
        program->Execute(tables);
}

// The real value of a variable at the innermost level of the set's current context; fallback
// when it is missing.
double ReadReal(CMultiVarTable& tables, const std::string& name, double fallback)
{
    CValueReal value;
    return tables.GetVariable(name, value, 0) ? value.GetValue() : fallback;
}

// The period table of that name made new: the one of the ending period kept as "OLD" + its name
// (in place of the one kept before), and an empty one added.
void RenewPeriodTable(CMultiVarTable& tables, const std::string& name)
{
    tables.RemoveTable("OLD" + name);
    if (std::unique_ptr<CVarTable> ending = tables.RemoveTable(name))
        tables.InsertTable("OLD" + name, ending);
    tables.AddTable(name);
}

// One "subjects" record per subject with its client (one without a client keeps the last client
// of its record of the ending period).
void AddSubjectsRecords(CGame& game, CMultiVarTable& tables, CClientMatcher* matcher, int period)
{
    const std::string oldSubjects = "OLD" + g_tableSubjects;
    for (int i = 0; i < game.GetGenParam().numsubjects; ++i) {
        const int client = matcher ? matcher->FindClientOfSubject(game.GetId(), i) : -1;
        double lastClient = -1.0;
        if (client < 0 && HasRecord(tables, oldSubjects, i)) {
            tables.SetContext1(oldSubjects, i);
            lastClient = ReadReal(tables, g_varLastClientNumber, -1.0);
        }
        const int record = tables.AddRecord(g_tableSubjects);
        tables.SetContext1(g_tableSubjects, record);
        tables.SetVariable(g_varPeriod, CValueReal(game.PeriodNumber(period)), 0);
        tables.SetVariable(g_varSubject, CValueReal(i + 1), 0);
        tables.SetVariable(g_varClientNumber, CValueReal(client < 0 ? -1 : client + 1), 0);
        tables.SetVariable(g_varLastClientNumber, CValueReal(client < 0 ? lastClient : client + 1),
                           0);
        tables.SetVariable(g_varGroup, CValueReal(0), 0);
        tables.SetVariable(g_varProfit, CValueReal(0), 0);
        tables.SetVariable(g_varTotalProfit, CValueReal(0), 0);
        tables.SetVariable(g_varParticipate, CValueReal(1), 0);
    }
}

// The period's "globals" record.
void AddGlobalsRecord(CGame& game, CMultiVarTable& tables, int period)
{
    const int record = tables.AddRecord(g_tableGlobals);
    tables.SetContext1(g_tableGlobals, record);
    tables.SetVariable(g_varPeriod, CValueReal(game.PeriodNumber(period)), 0);
    tables.SetVariable(g_varNumPeriods, CValueReal(game.GetGenParam().numactualperiods), 0);
    tables.SetVariable(g_varTreatmentNumber, CValueReal(game.GetId()), 0);
    tables.SetVariable(g_varTreatmentID, CValueReal(game.GetTreatmentId()), 0);
    tables.SetVariable(g_varRepeatTreatment, CValueReal(0), 0);
    tables.SetVariable(g_varRepetition, CValueReal(game.GetRepetition() + 1), 0);
}

// The period's tables made new (in the set's current context, which they change): each period
// table (the one of the ending period kept as "OLD" + its name), one "subjects" record per
// subject with its client, one "globals" record, and the period's "summary" record.
void MakePeriodTables(CGame& game, int period)
{
    CMultiVarTable& tables = game.GetDatabase();
    CClientMatcher* matcher = game.Session().GetSessionMatcher();
    ForEachDeclaration(game.GetGenParam(), [&](const EEXDatabaseInfo& info) {
        if (info.lifetime != lifetimePeriod)
            return;
        const std::string& name = info.m_name;
        RenewPeriodTable(tables, name);
        if (name == g_tableSubjects)
            AddSubjectsRecords(game, tables, matcher, period);
        else if (name == g_tableGlobals)
            AddGlobalsRecord(game, tables, period);
    });
    if (tables.FindTable(g_tableSummary)) {
        const int record = tables.AddRecord(g_tableSummary);
        tables.SetContext1(g_tableSummary, record);
        tables.SetVariable(g_varPeriod, CValueReal(period + 1), 0);
    }
}

// The period's programs in the tables made new, each in the context it sets up (the background
// programs in the one the steps before left): the groups of the subjects, the background
// programs, each subject's program of its cell and of its role, then the period's program.
void RunPeriodPrograms(CGame& game, int period)
{
    CGenParam& genParam = game.GetGenParam();
    CMultiVarTable& tables = game.GetDatabase();
    const CParamTable& cells = game.GetParam().GetParamTable();
    const bool periodHasRow = period >= 0 && period < cells.GetRows();
    const bool hasGlobals = HasRecord(tables, g_tableGlobals, 0);
    // Sets the context (globals 0, subjects i); false when subject i has no record.
    auto enterSubject = [&](int i) {
        if (!HasRecord(tables, g_tableSubjects, i))
            return false;
        if (hasGlobals)
            tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, i);
        else
            tables.SetContext1(g_tableSubjects, i);
        return true;
    };
    for (int i = 0; i < genParam.numsubjects; ++i)
        if (periodHasRow && i < cells.GetColumns() && enterSubject(i))
            if (const CSubjectParam* cell = cells.GetCell(period, i))
                tables.SetVariable(g_varGroup, CValueReal(cell->GetGroup()), 0);

    genParam.AddDeclaredTables(tables);
    genParam.ReleasePrecompiled();
    genParam.Precompile(tables, 0);
    genParam.RunBackgroundProgramsPrecompiled(tables);

    const CRoleArray& roles = game.GetParam().GetRoles();
    for (int i = 0; i < genParam.numsubjects; ++i) {
        if (!enterSubject(i))
            continue;
        if (periodHasRow && i < cells.GetColumns())
            if (const CSubjectParam* cell = cells.GetCell(period, i))
                Execute(cell->GetParsedProgram(), tables);
        if (i < roles.GetSize())
            Execute(roles.GetAt(i)->GetParsedProgram(), tables);
    }
    const CPeriodParamArray& periods = game.GetParam().GetPeriodParams();
    if (period >= 0 && period < periods.GetSize() && hasGlobals) {
        tables.SetContext1(g_tableGlobals, 0);
        Execute(periods.GetAt(period)->GetParsedProgram(), tables);
    }
}

// Each subject's total of the run, times exchangerate, added to "FinalProfit" of its client's
// record in "clients".
void AddFinalProfits(CMultiVarTable& tables, const CGenParam& genParam)
{
    if (!tables.FindTable(g_tableSubjects) || !tables.FindTable(g_tableClients))
        return;
    CVarTableContextSaver saver(tables);
    const int subjects = tables.FindTable(g_tableSubjects)->GetRecordCount();
    for (int r = 0; r < subjects; ++r) {
        tables.SetContext1(g_tableSubjects, r);
        const int client = int(ReadReal(tables, g_varClientNumber, 0.0)) - 1;
        const double total = ReadReal(tables, g_varTotalProfit, 0.0);
        if (client < 0 || !HasRecord(tables, g_tableClients, client))
            continue;
        tables.SetContext1(g_tableClients, client);
        const double before = ReadReal(tables, g_varFinalProfit, 0.0);
        tables.SetVariable(g_varFinalProfit, CValueReal(total * genParam.exchangerate + before), 0);
    }
}

// The rows of "clients" of the game's players let go of the game: treatment and subject -1.
void LetGoOfClientsRows(CMultiVarTable& session, const std::vector<CPlayer*>& players)
{
    if (!HasRecord(session, g_tableClients, 0))
        return;
    CVarTableContextSaver saver(session);
    const int clients = session.FindTable(g_tableClients)->GetRecordCount();
    // The game's own players, in client order as a walk over the records of "clients"
    // meets them (an end touches the rows of its clients only).
    for (const CPlayer* player : players) {
        const int i = player->GetClientIndex();
        if (i < 0 || i >= clients)
            continue;
        session.SetContext1(g_tableClients, i);
        session.SetVariable(g_varTreatmentNumber, CValueReal(-1), 0);
        session.SetVariable(g_varSubject, CValueReal(-1), 0);
    }
}

}  // namespace

void CGame::StartRepetition()
{
    CGenParam& genParam = GetGenParam();
    if (!genParam.PrepareVariableTables())
        return;
    InitTables();
    CMultiVarTable& tables = *m_database;
    const std::vector<CPlayer*> players = GetPlayersOfGame();
    {
        CVarTableContextSaver saver(tables);
        for (CPlayer* player : players) {
            if (player->GetTreatmentNumber() != GetId())
                continue;
            const int row = tables.AddRecord(g_tableParticipations);
            player->SetParticipationRow(row);
            tables.SetContext1(g_tableParticipations, row);
            tables.SetVariable(g_varParticipationID, CValueReal(row + 1), 0);
            tables.SetVariable(g_varClientNumber, CValueReal(player->GetClientIndex() + 1), 0);
            tables.SetVariable(g_varSubject, CValueReal(player->GetSubjectIndex() + 1), 0);
            tables.SetVariable(g_varTreatmentNumber, CValueReal(GetId()), 0);
            tables.SetVariable(g_varStartInPeriod, CValueReal(1 - genParam.numpracticeperiods), 0);
            tables.SetVariable(g_varFinishedPeriod, CValueReal(-genParam.numpracticeperiods), 0);
        }
    }
    m_period = -1;
    if (CClientMatcher* matcher = Matcher()) {
        matcher->ClearSelection();
        matcher->GetPlayers().SetUpClientsRows(*this, genParam.showupfee);
    }
    CRunningSession& session = Session();
    for (CPlayer* player : players)
        session.SendEventToClient(*player, std::make_unique<CGEMSSelectGame>(
                                               GetGameName(), player->GetSubjectIndex(),
                                               genParam.numpracticeperiods >= 0 ? 1 : 0, GetId()));
    // The parameters are the same for all: written once, not copied for each client.
    session.SendEventToPlayers(players, std::make_unique<CGEMSParameters>(GetId(), &genParam));
    m_stopAfterThisPeriod = 0;
    session.UpdateTableWindowsOfHandler(this);
    NextPeriod();
}

namespace {

// "FinishedPeriod" of each client's record of the participations (the set's levels stay).
void WriteFinishedPeriod(CMultiVarTable& tables, const std::vector<CPlayer*>& players,
                         int32_t periodNumber)
{
    CVarTableContextSaver saver(tables);
    for (CPlayer* player : players) {
        if (!HasRecord(tables, g_tableParticipations, player->GetParticipationRow()))
            continue;
        tables.SetContext1(g_tableParticipations, player->GetParticipationRow());
        tables.SetVariable(g_varFinishedPeriod, CValueReal(periodNumber), 0);
    }
}

}  // namespace

void CGame::NextPeriod()
{
    DumpDatabase();
    if (CSrvrGEHandler* handler = EventHandler())
        handler->DropLaterEventsAndTimers(GetId());
    const std::vector<CPlayer*> players = GetPlayersOfGame();
    bool bankrupt = false;
    for (CPlayer* player : players)
        bankrupt = m_money.CheckBankruptcy(*player) || bankrupt;
    // A bankrupt subject holds the next period until it is resolved.
    if (bankrupt && m_period >= 0)
        return;

    const CGenParam& genParam = GetGenParam();
    const int last = genParam.numpracticeperiods + genParam.numactualperiods - 1;
    const int next = m_period + 1;
    WriteFinishedPeriod(*m_database, players, PeriodNumber(m_period));
    if (next > last || m_stopAfterThisPeriod != 0) {
        EndTreatment();
        return;
    }
    EnterPeriod(next, players);
    if (players.empty()) {
        // A game without clients ends with the period it was in.
        EndTreatment();
        return;
    }
    PostSchedule();
}

void CGame::EnterPeriod(int next, const std::vector<CPlayer*>& players)
{
    CRunningSession& session = Session();
    if (m_period >= 0)
        SaveTablesToSessionFile(false);
    StartPeriod(next);
    session.RebuildTablesMenu();
    m_period = next;
    if (CClientMatcher* matcher = Matcher())
        matcher->GetPlayers().SetPeriodOfGame(*this);
    const CPeriodParamArray& periods = m_param.GetPeriodParams();
    if (next < periods.GetSize() && !periods.GetAt(next)->m_prompt.empty())
        ShowMessage(periods.GetAt(next)->m_prompt);
    m_stageEntryCounts.assign(size_t(GetGenParam().m_stages.GetSize()), 0);
    for (CPlayer* player : players)
        SetState(*player, stateBeforeStage1);
    for (CPlayer* player : players)
        session.SendEventToClient(*player, std::make_unique<CGEMS_PGX_PeriodParameters>(GetId()));
    SendDatabaseToAll();
}

void CGame::OnNextPeriod(CPlayer*, CGEMMNextPeriod* event)
{
    // A late or repeated request is ignored.
    if (event && event->nextPeriodNr == m_period + 1)
        NextPeriod();
}

void CGame::StartPeriod(int period)
{
    // The stage clock must not read the globals of a period whose tables are about to go.
    if (CSrvrGEHandler* handler = EventHandler())
        handler->GetClock().ForgetStopTableOf(GetId());
    // The steps leave the context where the programs put it; the caller's comes back at the end.
    CVarTableContextSaver saver(*m_database);
    MakePeriodTables(*this, period);
    RunPeriodPrograms(*this, period);
    m_money.UpdateTotalProfitOfAll(period);
}

void CGame::EndTreatment()
{
    CMultiVarTable& tables = *m_database;
    CGenParam& genParam = GetGenParam();
    CRunningSession& running = Session();
    bool repeat = false;
    if (m_stopAfterThisPeriod == 0 && HasRecord(tables, g_tableGlobals, 0)) {
        CVarTableContextSaver saver(tables);
        tables.SetContext1(g_tableGlobals, 0);
        repeat = ReadReal(tables, g_varRepeatTreatment, 0.0) > 0.0;
    }
    if (CSrvrGEHandler* handler = EventHandler())
        handler->DropLaterEventsAndTimers(GetId());
    if (repeat) {
        ++m_repetition;
        SaveTablesToSessionFile(false);
        const int32_t n = genParam.numpracticeperiods + genParam.numactualperiods;
        genParam.numpracticeperiods = -(m_repetition * n);
        genParam.numactualperiods = n + m_repetition * n;
        for (CPlayer* player : GetPlayersOfGame())
            SetState(*player, stateReady);
        UpdateViews();
        PostSchedule();
        return;
    }
    OnEnded();
    AddFinalProfits(tables, genParam);
    m_money.ComputePayment();
    SaveTablesToSessionFile(true);
    running.GetHost().WriteSessionFileEndLine(GetId());
    // The final money is in the game's change record: it reaches the session log (and the
    // clients) before the game's tables and changes go.
    UpdateViews();

    CClientMatcher* matcher = Matcher();
    if (matcher)
        LetGoOfClientsRows(running.GetSessionTables(), GetPlayersOfGame());
    Cleanup();
    running.UpdateTableWindowsOfHandler(this);
    running.RebuildTablesMenu();
    genParam.ReleasePrecompiled();
    SetStopAfterThisPeriod(false);
    if (matcher)
        matcher->GetPlayers().ReleaseAllPlayersOf(*this);
    if (CSrvrGEHandler* handler = EventHandler())
        handler->GetDefaultHandler().UpdateViews();
    PostSchedule();
    // The last step: the game may be gone after it (once the current event is handled).
    running.EndHandler(*this);
}

void CGame::Start()
{
    if (!GetGenParam().PrepareVariableTables())
        return;
    InitTables();
    m_period = 0;
    StartPeriod(0);
    Session().UpdateTableWindowsOfHandler(this);
}

void CGame::SetStopAfterThisPeriod(bool stop)
{
    const int32_t flag = stop ? 1 : 0;
    if (flag == m_stopAfterThisPeriod)
        return;
    m_stopAfterThisPeriod = flag;
    for (CPlayer* player : GetPlayersOfGame())
        player->SetStopAfterPeriod(flag);
}

void CGame::ToggleStopAfterThisPeriod() { SetStopAfterThisPeriod(m_stopAfterThisPeriod == 0); }
