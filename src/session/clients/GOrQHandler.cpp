/*
 * Supplies the fallback behaviour for everything a running group of clients can be asked to do, so
 * a derived class overrides only what it needs. Most operations do nothing or return a neutral
 * value. The working parts are the bankruptcy answer, the replay of logged table changes, the
 * document title and the link to a session. Replay and the bankruptcy answer reach their tables
 * through the virtual GetDatabase, while sending, state changes and ending go through Session(),
 * which throws until JoinSession has been called.
 */
#include "session/clients/GOrQHandler.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "protocol/TableMessages.h"
#include "session/clients/ChangePropagation.h"
#include "session/clients/Player.h"
#include "session/clients/SessionCalls.h"
#include "treatment/params/StateNames.h"

#include <stdexcept>
#include <string>

VX_IMPLEMENT_CLASS(CGOrQHandler, EEXObject)

namespace {

// The highest record index a replayed change may create: a damaged log cannot make a table
// allocate without bound.
constexpr int kMaxReplayRecord = 1 << 20;

}  // namespace

// m_session is left out of the list and so starts as null. A copy of a running handler therefore
// has IsRunning() true but InSession() false, and needs its own JoinSession before any step.
CGOrQHandler::CGOrQHandler(const CGOrQHandler& other)
    : EEXObject(other),
      m_id(other.m_id),
      m_treatmentRow(other.m_treatmentRow),
      m_subjects(other.m_subjects),
      m_document(other.m_document)
{
}

void CGOrQHandler::Serialize(CVersionArchive&) {}

EEXObject* CGOrQHandler::Clone() const { return new CGOrQHandler(*this); }

void CGOrQHandler::SetDocument(IHandlerDocument* document) { m_document = document; }

IHandlerDocument* CGOrQHandler::GetDocument() const { return m_document; }

void CGOrQHandler::UpdateTitle()
{
    if (!m_document)
        return;
    std::string title = m_document->GetTitle();
    // Cutting at the first separator keeps repeated calls from stacking suffixes: "Trade  === 3"
    // becomes "Trade", then "Trade  === 4" for id 4, or stays "Trade" for id -1.
    const size_t separator = title.find(kTitleSeparator);
    if (separator != std::string::npos)
        title.resize(separator);
    if (GetId() >= 0)
        title += kTitleSeparator + std::to_string(GetId());
    m_document->SetTitle(title);
}

bool CGOrQHandler::IsRunning() const { return GetId() >= 0; }

// A negative count empties the list. Growing keeps the existing entries, and shrinking drops those
// at the end.
void CGOrQHandler::SetSubjectCount(int n) { m_subjects.resize(size_t(n > 0 ? n : 0), 0); }

void CGOrQHandler::SetSubjectEntry(int index, int32_t value)
{
    if (index < 0 || size_t(index) >= m_subjects.size())
        throw CInvalidArgException();
    m_subjects[size_t(index)] = value;
}

int32_t CGOrQHandler::GetSubjectEntry(int index) const
{
    if (index < 0 || size_t(index) >= m_subjects.size())
        throw CInvalidArgException();
    return m_subjects[size_t(index)];
}

CMultiVarTable& CGOrQHandler::GetDatabase() { return RunningSessionTables(); }

int CGOrQHandler::GetNumberOfSubjects() const { return -1; }

bool CGOrQHandler::AcceptsNumberOfSubjects(int n) const
{
    // Asked through the virtual call, so overriding GetNumberOfSubjects alone changes this test: a
    // handler that returns 4 accepts 4 and refuses 3.
    const int required = GetNumberOfSubjects();
    return required == -1 || required == n;
}

int CGOrQHandler::GetPeriod() const { return 0; }

void CGOrQHandler::AdvanceSubject(int) {}

int CGOrQHandler::Check(CTreePosition&) { return 1; }

int CGOrQHandler::CheckForStart(CMultiVarTable&, CTreePosition&) { return 1; }

void CGOrQHandler::SetNumberOfSubjects(int) {}

void CGOrQHandler::InitTables() {}

void CGOrQHandler::OnAnswerBancrupt(CPlayer* player, CGESMAnswerBancrupt* event)
{
    if (!player || !event)
        return;
    // Only the question the client was asked is answered; any other answer changes nothing.
    if (player->GetState() !=
        (event->m_showupfeeQuestion != 0 ? stateBancruptShowupAsk : stateBancruptMoreAsk))
        return;
    // Fetched only after the state test, so an answer that is ignored cannot raise the no-session
    // exception.
    ISessionCalls& session = Session();
    session.SendEventCopyToClient(*player, *event);
    int32_t state;
    if (event->m_showupfeeQuestion == 0) {
        state = event->m_answerYes ? stateBancruptMoreYes : stateBancruptMoreNo;
    } else if (!event->m_answerYes) {
        state = stateBancruptShowupNo;
    } else {
        // Investing the show-up fee leads to the same state as a yes to the other question. The
        // state is set before the record is looked up, so a player without a "clients" record
        // still moves on and only the table entry is skipped.
        state = stateBancruptMoreYes;
        CMultiVarTable& tables = GetDatabase();
        const CVarTable* clients = tables.FindTable(g_tableClients);
        const int record = player->GetClientIndex();
        if (clients && record >= 0 && record < clients->GetRecordCount()) {
            CVarTableContextSaver saver(tables);
            // SetVariable takes no record number, so the context must point at this player's
            // record first.
            tables.SetContext1(g_tableClients, record);
            tables.SetVariable(g_varShowUpFeeInvested, CValueReal(1.0), 0);
        }
    }
    session.SendEventToClient(*player, std::make_unique<CGEXXChangeState>(state));
    session.SetClientState(*player, state);
}

void CGOrQHandler::OnStageDone(CPlayer*, CGESM_PGX_StageDone*) {}
void CGOrQHandler::OnContract(CPlayer*, CGESM_PGX_Contract*) {}
void CGOrQHandler::OnPlotInput(CPlayer*, CGESM_PGX_PlotInput*) {}
void CGOrQHandler::OnChat(CPlayer*, CGESM_PGX_Chat*) {}
void CGOrQHandler::OnLogging(CPlayer*, CGESM_Logging*) {}
void CGOrQHandler::OnStateReached(CPlayer*, CGEMMStateReached*) {}
void CGOrQHandler::OnNextPeriod(CPlayer*, CGEMMNextPeriod*) {}
void CGOrQHandler::OnContractMake(CPlayer*, CGESM_PGX_Contract*) {}
void CGOrQHandler::OnContractNoMake(CPlayer*, CGESM_PGX_Contract*) {}
void CGOrQHandler::OnContractSelect(CPlayer*, CGESM_PGX_Contract*) {}
void CGOrQHandler::OnContractNoSelect(CPlayer*, CGESM_PGX_Contract*) {}
void CGOrQHandler::OnQuesterDone(CPlayer*, CGESMQuesterDone*) {}
void CGOrQHandler::OnAdressDone(CPlayer*, CGESMAdressDone*) {}

double CGOrQHandler::OnLaterEvent(CLaterEvent&) { return -1.0; }

void CGOrQHandler::MergeDatabase(const CGEMS_PGX_DBReplace& replaceEvent)
{
    if (!replaceEvent.m_database)
        return;
    const CMultiVarTable& source = *replaceEvent.m_database;
    for (int i = 0; i < source.GetTableCount(); ++i) {
        const CVarTable* table = source.GetTable(i);
        // The lookup is virtual, so a derived handler can redirect a logged table or refuse it by
        // returning null.
        if (CVarTable* target = FindMergeTarget(table->GetName()))
            target->Copy(*table);
    }
}

CVarTable* CGOrQHandler::FindMergeTarget(const std::string& name)
{
    return GetDatabase().FindTable(name);
}

void CGOrQHandler::ApplyModifications(const CGEMS_PGX_DBModify& modifyEvent)
{
    CMultiVarTable& tables = GetDatabase();
    CVarTableContextSaver saver(tables);
    for (const auto& entry : modifyEvent.m_modifications) {
        CVarTable* table = tables.FindTable(entry->m_DB);
        if (!table)
            continue;
        // Emptying comes before the record loop, so an entry that also adds records refills the
        // table instead of losing what it just wrote.
        if (entry->IsOperation(DBChangeTable))
            table->DeleteAllRecords();
        const bool addsRecords = entry->IsOperation(DBAddRecord);
        const int values = entry->m_values.GetRecordCount();
        // The shorter list sets the limit: with three indices and two value records, only k = 0
        // and 1 are applied.
        for (int k = 0; k < entry->m_recordIndices.GetSize() && k < values; ++k) {
            const int record = entry->m_recordIndices.GetAt(k);
            // The limit itself is allowed: index 1048576 passes, 1048577 is skipped. This has to
            // precede EnsureRecord, which would otherwise grow the table to any logged index.
            if (record < 0 || record > kMaxReplayRecord)
                continue;
            if (addsRecords)
                tables.EnsureRecord(entry->m_DB, record);
            // The count is read again after EnsureRecord. Without the add operation, an index past
            // the end is skipped, not appended.
            if (record >= table->GetRecordCount())
                continue;
            tables.SetContext1(entry->m_DB, record);
            // k selects the source row and the context selects the target: with indices {5, 2},
            // source row 1 goes to record 2.
            tables.SetVariablesFromRecord(entry->m_values, k);
        }
    }
}

void CGOrQHandler::ReplayEvent(CGameEvent& event) { event.Replay(*this); }

void CGOrQHandler::ResumeAfterRestore() {}

void CGOrQHandler::DumpDatabase() {}

void CGOrQHandler::LeaveStage(CPlayer*, int32_t) {}

void CGOrQHandler::ToggleStopAfterThisPeriod() {}

// Only stores the numbers; a title that shows the id stays as it was until UpdateTitle is called.
void CGOrQHandler::SetIds(int32_t id, int32_t row)
{
    m_id = id;
    m_treatmentRow = row;
}

void CGOrQHandler::SetId(int32_t id) { m_id = id; }

void CGOrQHandler::SetTreatmentRow(int32_t row) { m_treatmentRow = row; }

int32_t CGOrQHandler::GetId() const { return m_id; }

int32_t CGOrQHandler::GetTreatmentRow() const { return m_treatmentRow; }

// Rows count from 0 and treatment ids from 1: row 2 gives 3, and the unregistered row -1 gives 0.
int32_t CGOrQHandler::GetTreatmentId() const { return m_treatmentRow + 1; }

std::string CGOrQHandler::StateToText(int32_t state) const
{
    // All stage states share one text, so TextToState cannot turn it back into the original
    // number.
    if (StageOfState(state) >= 0)
        return "----";
    return GetStateName(state);
}

int32_t CGOrQHandler::TextToState(const std::string& text) const
{
    int32_t state = 0;
    ParseStateName(text, state);
    return state;
}

void CGOrQHandler::Cleanup() {}

void CGOrQHandler::OnEnded() { Session().OnHandlerEnded(*this); }

void CGOrQHandler::Start() {}

void CGOrQHandler::UpdateViews()
{
    ISessionCalls& session = Session();
    CMultiVarTable& tables = session.GetSessionTables();
    // Logging must come before ClearChangeInfo, which would discard the changes still to be
    // logged. The tables come from the session, not GetDatabase, so an override of that does not
    // alter what is logged here.
    LogChanges(session, tables, GetId(), GetPeriod());
    session.UpdateTableWindowsOfHandler(this);
    tables.ClearChangeInfo();
}

void CGOrQHandler::PostSchedule() { Session().PostEvent(std::make_unique<CGEMMSchedule>()); }

void CGOrQHandler::JoinSession(ISessionCalls& session)
{
    // Joining the same session again is harmless. There is no way to detach, so a handler cannot
    // move to another session.
    if (m_session && m_session != &session)
        throw std::logic_error(
            StrFormat("treatment %d is running in another session", int(GetId())));
    m_session = &session;
}

ISessionCalls& CGOrQHandler::Session() const
{
    if (!m_session)
        throw std::logic_error(StrFormat("treatment %d is not running in a session", int(GetId())));
    return *m_session;
}
