// The running treatment: construction, copy, stored form, the checks before a start, its text
// form, the session it runs in, its clients and their states.

#include "session/game/Game.h"

#include "session/game/GameInputRules.h"
#include "session/game/GameTables.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "protocol/SessionMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/elements/DatabaseInfo.h"

#include <algorithm>
#include <stdexcept>

VX_IMPLEMENT_CLASS(CGame, CGOrQHandler)

namespace {
// Documents before this version hold the old run records after the treatment.
constexpr int32_t kFirstVersionWithoutRunRecords = 14;

}  // namespace

CGame::CGame() { Construct(); }

CGame::CGame(IHandlerDocument* document)
{
    Construct();
    SetDocument(document);
}

CGame::CGame(const CGame& other)
    : CGOrQHandler(other),
      m_stopAfterThisPeriod(other.m_stopAfterThisPeriod),
      m_repetition(other.m_repetition),
      m_period(other.m_period),
      m_param(other.m_param),
      m_stageEntryCounts(other.m_stageEntryCounts),
      m_database(std::make_unique<CMultiVarTable>(1))
{
}

void CGame::Construct() { m_database = std::make_unique<CMultiVarTable>(1); }

CGame::~CGame()
{
    Cleanup();
    // A game that ended is out of the running handlers already.
    if (IsRunning() && InSession())
        if (CSrvrGEHandler* handler = EventHandler())
            handler->RemoveHandler(this);
    // Whatever way the game goes, the session's tables stay the session's.
    ReleaseSessionTables();
}

void CGame::Serialize(CVersionArchive& ar)
{
    m_inputChecks.ForgetScreens();
    m_param.Serialize(ar);
    if (ar.IsLoading() && ar.GetVersion() < kFirstVersionWithoutRunRecords)
        ReadOldRunRecords(ar);
}

void CGame::ReadOldRunRecords(CVersionArchive& ar)
{
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::writeOnly);
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        throw CArchiveException(CArchiveException::badSchema, "negative count of run records");
    // Each record takes bytes of its own, so a damaged count ends at the end of the file.
    for (int32_t i = 0; i < count; ++i) {
        ar.ReadByte();
        ar.ReadString();
        CFloatArray first;
        CFloatArray second;
        first.Serialize(ar);
        second.Serialize(ar);
        CMultiVarTable tables(1);
        tables.Serialize(ar);
    }
}

int CGame::GetNumberOfSubjects() const { return GetGenParam().numsubjects; }

int32_t CGame::PeriodNumber(int periodIndex) const
{
    return periodIndex - GetGenParam().numpracticeperiods + 1;
}

// ---- Checks ----

int CGame::Check(CTreePosition& errors) { return m_param.CheckTreatment(errors) ? 1 : 0; }

int CGame::CheckForStart(CMultiVarTable& sessionTables, CTreePosition& position)
{
    return m_param.CheckDeclaredTypes(sessionTables, position) ? 1 : 0;
}

// ---- Text form ----

void CGame::ExportText(EEXExportFile& file) const { m_param.ExportText(file); }

bool CGame::ImportText(EEXImportFile& file) { return m_param.ImportText(file); }

// ---- The session ----

CRunningSession& CGame::Session() const
{
    return static_cast<CRunningSession&>(CGOrQHandler::Session());
}

CClientMatcher* CGame::Matcher() const { return Session().GetSessionMatcher(); }

CSrvrGEHandler* CGame::EventHandler() const { return Session().GetSessionEventHandler(); }

std::vector<CPlayer*> CGame::GetPlayersOfGame() const
{
    if (!InSession())
        return {};
    // Asked several times for every input: the players' array keeps the list of each handler.
    CClientMatcher* matcher = Matcher();
    return matcher ? matcher->GetPlayers().GetPlayersOfHandler(this) : std::vector<CPlayer*>();
}

std::vector<CPlayer*> CGame::PlayersWithTreatmentNumber() const
{
    if (GetId() < 0 || !InSession())
        return {};
    CClientMatcher* matcher = Matcher();
    if (!matcher)
        return {};
    return matcher->GetPlayers().GetPlayersOfTreatment(GetId());
}

bool CGame::AllInState(int32_t state) const
{
    for (const CPlayer* player : GetPlayersOfGame())
        if (player->GetState() != state)
            return false;
    return true;
}

void CGame::SetState(CPlayer& player, int32_t state) { Session().SetClientState(player, state); }

void CGame::SendAndSetState(CPlayer& player, int32_t state)
{
    Session().SendEventToClient(player, std::make_unique<CGEXXChangeState>(state));
    SetState(player, state);
}
