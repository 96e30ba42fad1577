// The table set of a running treatment: the declared tables checked against the session's,
// session tables entered and taken out again, the tables made new for a run and removed at its
// end, a client's context, the changes of a step logged and then sent, the whole set sent, and
// the tables written to the session data file and to the text dump.

#include "session/game/Game.h"

#include "core/messages/Message.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/events/SrvrGEHandler.h"
#include "session/files/DatabaseDump.h"
#include "session/files/GameSafe.h"
#include "session/game/GameTables.h"
#include "session/clients/ChangePropagation.h"
#include "session/running/RunningSession.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kSessionTableRunningMessage =
    "Table %s is defined with lifetime session but already running in treatment %d.";
constexpr const char* kTableIsSessionTableMessage =
    "Table %s is already in the database with lifetime session.";

}  // namespace

bool CGame::CheckSessionTables(CMultiVarTable& sessionTables)
{
    // The check of a document's treatment before its start: that game is in no session, and
    // looks at the handlers of the session that runs, if one does. Looked up, not given: the
    // check's callers (the editor among them, with no session) pass only the tables.
    CRunningSession* running = GetRunningSession();
    CSrvrGEHandler* eventHandler = running ? running->GetSessionEventHandler() : nullptr;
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
    CMultiVarTable& session = Session().GetSessionTables();
    session.AddTable(g_tableClients);
    if (CClientMatcher* matcher = Matcher()) {
        CPlayerArray& players = matcher->GetPlayers();
        const int count = players.GetSize();
        while (session.FindTable(g_tableClients)->GetRecordCount() < count)
            session.AddRecord(g_tableClients);
        CVarTableContextSaver saver(session);
        // The players of this treatment number, in client order as a walk over all players
        // meets them: a start touches the rows of its clients only, however many the session
        // has.
        players.ForEachPlayerOfTreatment(GetId(), [&](CPlayer& player) {
            const int i = player.GetClientIndex();
            session.SetContext1(g_tableClients, i);
            session.SetVariable(g_varClientNumber, CValueReal(i + 1), 0);
            session.SetVariable(g_varClientName, CValueString(player.GetClientName()), 0);
            session.SetVariable(g_varTreatmentNumber, CValueReal(player.GetTreatmentNumber()), 0);
            session.SetVariable(g_varSubject, CValueReal(player.GetSubjectIndex() + 1), 0);
        });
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

void CGame::SetClientContext(CMultiVarTable& clientTables, const CPlayer& player)
{
    if (HasRecord(clientTables, g_tableGlobals, 0) &&
        HasRecord(clientTables, g_tableSubjects, player.GetSubjectIndex()))
        clientTables.SetContext2(g_tableGlobals, 0, g_tableSubjects, player.GetSubjectIndex());
    else
        clientTables.ClearContexts();
}

void CGame::UpdateViews()
{
    const CMultiVarTable* clientTables = GetGenParam().GetClientTables();
    if (Matcher() && clientTables)
        LogAndSendChanges(Session(), *m_database, GetId(), m_period, *clientTables);
    else
        LogChanges(Session(), *m_database, GetId(), m_period);
    Session().UpdateTableWindowsOfHandler(this);
    m_database->ClearChangeInfo();
}

void CGame::SendDatabaseToAll()
{
    CRunningSession& session = Session();
    // The log first: no client sees tables that a restore would not bring back. The record
    // holds the whole set, the session's tables with it, as they stand: a restore takes them
    // from it, so the changes waiting in the set need no records of their own.
    if (CGameSafe* log = session.GetGameSafe())
        log->WriteTableSet(GetId(), m_period, *m_database);
    if (const CMultiVarTable* clientTables = GetGenParam().GetClientTables()) {
        CMultiVarTable merged(1);
        merged.MergeTables(*clientTables, *m_database);
        session.SendTablesToPlayers(GetPlayersOfGame(), GetId(), m_period, merged,
                                    &CGame::SetClientContext);
    }
    session.UpdateTableWindowsOfHandler(this);
    m_database->ClearChangeInfo();
}

void CGame::SaveTablesToSessionFile(bool atEnd)
{
    CRunningSession& session = Session();
    ForEachDeclaration(GetGenParam(), [&](const EEXDatabaseInfo& info) {
        if (info.lifetime == lifetimePeriod || atEnd)
            session.GetHost().WriteTableToSessionFile(*m_database, GetId(), info.m_name);
    });
}

void CGame::DumpDatabase()
{
    CRunningSession& session = Session();
    const auto write = [&](CStdioFile& file) {
        file.WriteString(session.GetHost().GetSessionDataFilePath() + "\n");
        const CGenParam& genParam = GetGenParam();
        ForEachDeclaration(genParam, [&](const EEXDatabaseInfo& info) {
            if (info.lifetime == lifetimeTreatment || info.lifetime == lifetimeSession)
                session.GetHost().WriteTableToFile(file, *m_database, GetId(), info.m_name);
        });
        for (int i = 0; i < m_database->GetTableCount(); ++i) {
            const std::string& name = m_database->GetTable(i)->GetName();
            if (name.compare(0, 3, "OLD") == 0)
                continue;
            bool declared = false;
            ForEachDeclaration(genParam, [&](const EEXDatabaseInfo& info) {
                declared = declared || info.m_name == name;
            });
            if (!declared)
                session.GetHost().WriteTableToFile(file, *m_database, GetId(), name);
        }
    };
    if (CDatabaseDump* dump = session.GetDatabaseDump()) {
        dump->Replace(session.GetHost().GetTempDirectory(), write);
        return;
    }
    CDatabaseDump(nullptr).Replace(session.GetHost().GetTempDirectory(), write);
}
