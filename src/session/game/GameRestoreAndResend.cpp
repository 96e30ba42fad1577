// A running treatment brought back: the replay of the logged table sets after a crash, the
// continuation of the period that was running, a client brought back to its screen (after a
// reconnection, a move in the clients table or a restore).

#include "session/game/Game.h"
#include "session/game/GameTables.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/events/LaterEvents.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Stage.h"
#include "treatment/params/StateNames.h"

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr const char* kOldPrefix = "OLD";

// The programs were compiled at the start against the tables of the first period; the replay has
// since put the logged tables in their place (and those of other treatments into the session's
// tables). Compiled anew against the tables as they now stand, as at the start of every period,
// they run for the rest of this period and the next.
void CompileAgainstReplayedTables(CGenParam& genParam, CMultiVarTable& tables)
{
    CVarTableContextSaver saver(tables);
    genParam.ReleasePrecompiled();
    genParam.Precompile(tables, 0);
}

// The pass (0 the first) that the "Repetition" of globals gives with periodsOfPass periods a
// pass, -1 for a value below 1. A program may have written any number there: one whose
// numbering would not fit counts as the first pass.
int32_t PassOfRepetition(double repetition, int64_t periodsOfPass)
{
    const double pass = std::trunc(repetition - 1.0);
    if (pass < 0.0)
        return -1;
    if (pass * double(periodsOfPass + 1) < double(INT32_MAX))
        return int32_t(pass);
    return 0;
}

// Counts, for each stage, the clients in it or in its waiting state. Before the first stage
// counts for the first stage; a client in a state before that (a bankruptcy question, Ready) has
// entered no stage.
void CountStageEntries(const std::vector<CPlayer*>& players, std::vector<int32_t>& counts)
{
    for (CPlayer* player : players) {
        const int32_t state = player->GetState();
        if (state < stateBeforeStage1)
            continue;
        const size_t stage = size_t((state - stateFirstStage) / 2);
        if (stage < counts.size())
            ++counts[stage];
    }
}
}  // namespace

void CGame::MergeDatabase(const CGEMS_PGX_DBReplace& replaceEvent)
{
    if (replaceEvent.m_period != m_period)
        m_period = replaceEvent.m_period;
    if (!replaceEvent.m_database)
        return;
    const CMultiVarTable& source = *replaceEvent.m_database;
    for (int i = 0; i < source.GetTableCount(); ++i) {
        const CVarTable& table = *source.GetTable(i);
        const std::string& name = table.GetName();
        if (CVarTable* target = FindMergeTarget(name)) {
            target->Copy(table);
        } else if (name.compare(0, 3, kOldPrefix) == 0 && m_database->FindTable(name.substr(3))) {
            // The table of the period before, kept beside its base table.
            std::unique_ptr<CVarTable> clone(table.Clone());
            m_database->InsertTable(name, clone);
        }
    }
}

CVarTable* CGame::FindMergeTarget(const std::string& name)
{
    if (CVarTable* own = m_database->FindTable(name))
        return own;
    if (name.compare(0, 3, kOldPrefix) == 0)
        return nullptr;
    return Session().GetSessionTables().FindTable(name);
}

void CGame::ResumeAfterRestore()
{
    CMultiVarTable& tables = *m_database;
    tables.ClearChangeInfo();
    CGenParam& genParam = GetGenParam();
    CompileAgainstReplayedTables(genParam, tables);
    m_stageEntryCounts.assign(size_t(genParam.m_stages.GetSize()), 0);
    double repetition = 0.0;
    m_repetition = -1;
    const int64_t n = int64_t(genParam.numpracticeperiods) + genParam.numactualperiods;
    if (ReadGlobalsVariable(g_varRepetition, repetition) && std::isfinite(repetition))
        m_repetition = PassOfRepetition(repetition, n);
    const std::vector<CPlayer*> players = PlayersWithTreatmentNumber();
    if (m_repetition > 0)
        NumberPeriodsOfRepetition(players, n);
    CountStageEntries(players, m_stageEntryCounts);
}

void CGame::NumberPeriodsOfRepetition(const std::vector<CPlayer*>& players, int64_t periodsOfPass)
{
    CGenParam& genParam = GetGenParam();
    const int64_t n = periodsOfPass;
    // The numbering of a repetition: the periods of the passes before count as practice.
    genParam.numpracticeperiods = int32_t(-(m_repetition * n));
    genParam.numactualperiods = int32_t(n + m_repetition * n);
    const int32_t number = PeriodNumber(m_period);
    // Each value is set twice so that the change reaches the clients whatever the cell held.
    for (CPlayer* player : players) {
        WriteSubjectVariable(player->GetSubjectIndex(), g_varPeriod, number - 1);
        WriteSubjectVariable(player->GetSubjectIndex(), g_varPeriod, number);
    }
    WriteGlobalsVariable(g_varPeriod, number - 1);
    WriteGlobalsVariable(g_varPeriod, number);
    UpdateViews();
}

void CGame::ContinueAfterRestore()
{
    CSrvrGEHandler* handler = EventHandler();
    const CMultiVarTable& session = Session().GetSessionTables();
    const std::vector<CPlayer*> players = GetPlayersOfGame();
    bool clockHonoursAuctionStop = false;
    const int32_t stages = GetGenParam().m_stages.GetSize();
    for (CPlayer* player : players) {
        if (player->GetPeriod() < m_period && player->GetState() >= stateBeforeStage1) {
            // The period moved on in the log after the client's state was last recorded.
            player->SetPeriod(m_period);
            player->SetState(stateBeforeStage1);
        } else if (player->GetPeriod() > m_period && player->GetState() == stateBeforeStage1 &&
                   stages > 0) {
            // The period change was cut short before its tables reached the log: the client
            // waits after the last stage again, and the period change is made once more.
            player->SetPeriod(m_period);
            player->SetState(StageDoneState(stages - 1));
        }
        const int32_t state = player->GetState();
        const EEXStage* stage = StageAt(state);
        if (!handler || !stage || !CGenParam::IsActiveScreenState(state))
            continue;
        const int32_t timeout = StageTimeout(*stage);
        if (timeout < 0)
            continue;
        const double remaining = CellReal(session, g_tableClients, player->GetClientIndex(),
                                          g_varRemainingSeconds, -1.0);
        // 0 is also what a record without a clock second holds.
        const int32_t seconds =
            remaining > 0.0 && remaining <= double(timeout) ? int32_t(remaining) : timeout;
        const int32_t leave = stage->EndsOnTimeout() ? state + 1 : 0;
        // A stage that all start together is held by "AuctionNoStop", as when it was entered.
        const bool honours = stage->startwaitforall != 0;
        clockHonoursAuctionStop = clockHonoursAuctionStop || honours;
        handler->StartClientTimers(player, state, leave, seconds, honours ? 0 : 1);
    }
    if (handler && clockHonoursAuctionStop)
        handler->GetClock().SetStopTable(m_database->FindTable(g_tableGlobals), GetId());
    m_stageFlow.AdvanceWaitingSubjects();
    // After the last stage nothing follows in the loop above: the period ends.
    if (!players.empty()) {
        const int32_t last = players.front()->GetState();
        if (StageAt(last) && !CGenParam::IsActiveScreenState(last) && !StageAt(last + 2) &&
            AllInState(last))
            m_stageFlow.TryAdvance(last, nullptr);
    }
}

void CGame::ResendStateToClient(CPlayer& player)
{
    // Straight to the client: the running session holds back whatever else would reach it
    // now (its resend target).
    const CGenParam& genParam = GetGenParam();
    player.SendEvent(std::make_unique<CGEMSSelectGame>(GetGameName(), player.GetSubjectIndex(),
                                                       genParam.numpracticeperiods >= 0 ? 1 : 0,
                                                       GetId()));
    player.SendEvent(std::make_unique<CGEMSParameters>(GetId(), &genParam));
    for (int period = 0; period <= m_period; ++period)
        player.SendEvent(std::make_unique<CGEMS_PGX_PeriodParameters>(GetId()));
    if (const CMultiVarTable* clientTables = genParam.GetClientTables()) {
        CMultiVarTable merged(1);
        merged.MergeTables(*clientTables, *m_database);
        SetClientContext(merged, player);
        player.SendEvent(std::make_unique<CGEMS_PGX_DBReplace>(GetId(), m_period, merged));
    }
    player.SendEvent(std::make_unique<CGEMS_PGX_GoStage>(GetId(), m_period, player.GetState()));
}
