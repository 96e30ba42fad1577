// The running treatment: construction, copy, stored form, the checks before a start and the
// tables it keeps over the run.

#include "session/game/Game.h"

#include "session/game/GameInputRules.h"
#include "session/game/GameTables.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/GlobalNames.h"
#include "core/Message.h"
#include "core/NumberArrays.h"
#include "core/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/handlers/SessionServices.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/elements/DatabaseInfo.h"

#include <algorithm>

VX_IMPLEMENT_CLASS(CGame, CGOrQHandler)

namespace {
// Documents before this version hold the old run records after the treatment.
constexpr int32_t kFirstVersionWithoutRunRecords = 14;

constexpr const char* kSessionTableRunningMessage =
    "Table %s is defined with lifetime session but already running in treatment %d.";
constexpr const char* kTableIsSessionTableMessage =
    "Table %s is already in the database with lifetime session.";

} // namespace

CGame::CGame() { Construct(); }

CGame::CGame(IHandlerDocument* document)
{
    Construct();
    SetDocument(document);
}

CGame::CGame(const CGame& other)
    : CGOrQHandler(other), m_stopAfterThisPeriod(other.m_stopAfterThisPeriod),
      m_repetition(other.m_repetition), m_period(other.m_period), m_param(other.m_param),
      m_stageEntryCounts(other.m_stageEntryCounts),
      m_database(std::make_unique<CMultiVarTable>(1))
{
}

void CGame::Construct() { m_database = std::make_unique<CMultiVarTable>(1); }

CGame::~CGame()
{
    Cleanup();
    // A game that ended is out of the running handlers already.
    if (IsRunning())
        if (CSrvrGEHandler* handler = EventHandler())
            handler->RemoveHandler(this);
    // Whatever way the game goes, the session's tables stay the session's.
    ReleaseSessionTables();
}

void CGame::Serialize(CVersionArchive& ar)
{
    m_screenInputs.clear();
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

bool CGame::CheckSessionTables(CMultiVarTable& sessionTables)
{
    CSrvrGEHandler* eventHandler = EventHandler();
    bool fine = true;
    ForEachDeclaration(GetGenParam(), [&](const EEXDatabaseInfo& info) {
        if (!fine)
            return;
        const std::string& name = info.m_name;
        if (info.lifetime == lifetimeSession) {
            if (sessionTables.FindTable(name) || !eventHandler)
                return;
            for (int i = 0; i < eventHandler->GetHandlerCount(); ++i) {
                CGOrQHandler* running = eventHandler->GetHandlerAt(i);
                if (running->GetDatabase().FindTable(name)) {
                    ShowMessage(StrFormat(kSessionTableRunningMessage, name.c_str(),
                                          int(running->GetId())));
                    fine = false;
                    return;
                }
            }
        } else if (sessionTables.FindTable(name)) {
            ShowMessage(StrFormat(kTableIsSessionTableMessage, name.c_str()));
            fine = false;
        }
    });
    return fine;
}

void CGame::SetNumberOfSubjects(int n)
{
    if (m_param.GetNumTableSubjects() != -1)
        return;
    m_param.SetNumSubjects(n);
    GetGenParam().numsubjects = n;
}

// ---- Tables ----

void CGame::EnterSessionTable(CMultiVarTable& sessionTables, const std::string& name)
{
    if (m_database->FindTable(name))
        return;
    sessionTables.AddTable(name);
    // The game's set holds the session's own table object, and gives it back in Cleanup.
    std::unique_ptr<CVarTable> shared(sessionTables.FindTable(name));
    m_database->InsertTable(name, shared);
    if (shared) {
        // The set did not take it (it cannot, since the name was free); never delete it here.
        (void)shared.release();
        return;
    }
    m_sessionTableNames.push_back(name);
}

void CGame::ReleaseSessionTables()
{
    for (const std::string& name : m_sessionTableNames)
        (void)m_database->RemoveTable(name).release();  // the session's set owns it
    m_sessionTableNames.clear();
}

void CGame::InitTables()
{
    m_database->SetNumSubjects(m_param.GetNumTableSubjects());
    ISessionServices& services = GetSessionServices();
    CMultiVarTable& session = services.GetSessionTables();
    session.AddTable(g_tableClients);
    if (CClientMatcher* matcher = Matcher()) {
        CPlayerArray& players = matcher->GetPlayers();
        const int count = players.GetSize();
        while (session.FindTable(g_tableClients)->GetRecordCount() < count)
            session.AddRecord(g_tableClients);
        CVarTableContextSaver saver(session);
        for (int i = 0; i < count; ++i) {
            CPlayer* player = players.GetAt(i);
            if (!player || player->GetTreatmentNumber() != GetId())
                continue;
            session.SetContext1(g_tableClients, i);
            session.SetVariable(g_varClientNumber, CValueReal(i + 1), 0);
            session.SetVariable(g_varClientName, CValueString(player->GetClientName()), 0);
            session.SetVariable(g_varTreatmentNumber, CValueReal(player->GetTreatmentNumber()),
                                0);
            session.SetVariable(g_varSubject, CValueReal(player->GetSubjectIndex() + 1), 0);
        }
    }
    ForEachDeclaration(GetGenParam(), [&](const EEXDatabaseInfo& info) {
        if (info.lifetime == lifetimeSession) {
            EnterSessionTable(session, info.m_name);
        } else if (info.lifetime == lifetimeTreatment) {
            if (std::find(m_sessionTableNames.begin(), m_sessionTableNames.end(), info.m_name) !=
                m_sessionTableNames.end())
                return;
            m_database->RemoveTable(info.m_name);
            m_database->AddTable(info.m_name);
        }
    });
}

void CGame::Cleanup()
{
    ForEachDeclaration(GetGenParam(), [&](const EEXDatabaseInfo& info) {
        m_database->RemoveTable("OLD" + info.m_name);
        const auto shared =
            std::find(m_sessionTableNames.begin(), m_sessionTableNames.end(), info.m_name);
        if (shared != m_sessionTableNames.end()) {
            (void)m_database->RemoveTable(info.m_name).release();  // the session's set owns it
            m_sessionTableNames.erase(shared);
        } else {
            m_database->RemoveTable(info.m_name);
        }
    });
}

void CGame::ExportText(EEXExportFile& file) const { m_param.ExportText(file); }

bool CGame::ImportText(EEXImportFile& file) { return m_param.ImportText(file); }

// ---- The application's parts ----

CClientMatcher* CGame::Matcher() { return GetSessionServices().GetSessionMatcher(); }

CSrvrGEHandler* CGame::EventHandler() { return GetSessionServices().GetSessionEventHandler(); }

std::vector<CPlayer*> CGame::GetPlayersOfGame() const
{
    // Asked several times for every input: the players' array keeps the list of each handler.
    CClientMatcher* matcher = Matcher();
    return matcher ? matcher->GetPlayers().GetPlayersOfHandler(this) : std::vector<CPlayer*>();
}

std::vector<CPlayer*> CGame::PlayersWithTreatmentNumber() const
{
    CClientMatcher* matcher = Matcher();
    if (GetId() < 0 || !matcher)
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

void CGame::SetState(CPlayer& player, int32_t state)
{
    GetSessionServices().SetClientState(player, state);
}
