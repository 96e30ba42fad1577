#pragma once
// Shared by the tests of the session runtime: a fixture on a running session (CSession) whose
// hosts record what it asks of the application and the windows; and, for the tests not yet
// moved to it, a running session that records what the runtime asks of it (and, when told
// to, sends through the players' connections) with a client matcher of its own. Both have a
// temporary address directory and a recorded message box.

#include "protocol/MessageTestSupport.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "platform/EventLoop.h"
#include "core/messages/Message.h"
#include "protocol/GameEvent.h"
#include "session/clients/ClientMatcher.h"
#include "session/handlers/GOrQHandler.h"
#include "session/files/GameSafe.h"
#include "session/clients/Player.h"
#include "session/registry/SessionClasses.h"
#include "session/clients/ServerSocket.h"
#include "session/events/SrvrGEHandler.h"
#include "session/running/RunningSession.h"
#include "session/runtime/Session.h"
#include "session/scheduler/Scheduler.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// An address record with the seven texts and the flag.
inline CSubjectInfo Address(const std::string& first, const std::string& last,
                            const std::string& street = {}, const std::string& zip = {},
                            const std::string& location = {}, const std::string& phone = {},
                            const std::string& email = {}, int32_t moreExperiments = 1)
{
    CSubjectInfo info;
    info.firstName = first;
    info.lastName = last;
    info.adress = street;
    info.zipCode = zip;
    info.location = location;
    info.telNumber = phone;
    info.emailAddress = email;
    info.moreExperiments = moreExperiments;
    return info;
}

// One event the runtime handed to a client.
struct CSentEvent {
    int clientIndex = -1;
    std::unique_ptr<CGameEvent> event;
};

// What the running session asks of the application, recorded: the session data file's text
// (one line for each table and end line written), the payment files written, the time-file
// lines. The session's name is "s1" and its folders are the fixture's directory.
class CTestSessionHost : public ISessionHost {
public:
    std::string GetSessionName() const override { return m_sessionName; }
    std::string GetAddressDirectory() const override { return m_directory; }
    std::string GetTempDirectory() const override { return m_directory; }
    bool WriteTableToSessionFile(const CMultiVarTable&, int32_t treatmentNumber,
                                 const std::string& tableName) override
    {
        m_sessionFile += "table " + std::to_string(treatmentNumber) + " " + tableName + "\n";
        return true;
    }
    bool WriteSessionFileEndLine(int32_t treatmentNumber) override
    {
        m_sessionFile += "end " + std::to_string(treatmentNumber) + "\n";
        return true;
    }
    bool WriteSessionFileText(const std::string& text) override
    {
        m_sessionFile += text;
        return true;
    }
    std::string GetSessionDataFilePath() override { return m_sessionDataPath; }
    // The table with the prefix "<session name>\t<id>", as the session data file has it.
    void WriteTableToFile(CStdioFile& file, const CMultiVarTable& tables, int32_t id,
                          const std::string& name) override
    {
        if (const CVarTable* table = tables.FindTable(name))
            table->WriteTable(m_sessionName + "\t" + std::to_string(id), file, false);
    }
    void WriteAddressAndPaymentFiles(const std::vector<CPaymentColumn>& columns) override
    {
        m_paymentWrites.push_back(columns);
    }
    // Written at once here, as WriteAddressAndPaymentFiles writes them.
    void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& columns) override
    {
        WriteAddressAndPaymentFiles(columns);
    }
    bool WriteTimeFileLine(const CGESMTimeLog&) override
    {
        ++m_timeLines;
        return true;
    }

    std::string m_sessionName = "s1";
    std::string m_directory = ".";
    std::string m_sessionDataPath;
    std::string m_sessionFile;  // what the session data file received
    std::vector<std::vector<CPaymentColumn>> m_paymentWrites;
    int m_timeLines = 0;
};

// The session's name, its folders and what reaches the application's files are recorded by its
// host (m_host), as the running session's host records them.
class CTestSessionServices : public CRunningSession {
public:
    CTestSessionServices() : CRunningSession(m_host) {}

    CMultiVarTable& GetSessionTables() override { return m_tables; }
    CGameSafe* GetGameSafe() override { return m_log; }

    // Records a clone; with m_deliver the event goes on to the player's connection.
    void SendEventToClient(CPlayer& player, std::unique_ptr<CGameEvent> event) override
    {
        event->target = player.GetClientIndex();
        m_sent.push_back({player.GetClientIndex(), CloneAs(event.get())});
        if (m_deliver)
            player.SendEvent(std::move(event));
    }
    void SendEventToAllClients(int32_t treatmentId, std::unique_ptr<CGameEvent> event) override
    {
        if (m_onSendToAll)
            m_onSendToAll(treatmentId, *event);
        m_sentToAll.push_back({treatmentId, CloneAs(event.get())});
        if (!m_matcher)
            return;
        for (int i = 0; i < m_matcher->GetPlayerCount(); ++i) {
            CPlayer* player = m_matcher->GetPlayers().GetAt(i);
            if (player->GetTreatmentNumber() == treatmentId)
                SendEventToClient(*player, CloneAs(event.get()));
        }
    }
    // A copy to each, recorded as SendEventToClient records it.
    void SendEventToPlayers(const std::vector<CPlayer*>& players,
                            std::unique_ptr<CGameEvent> event) override
    {
        SendEventCopies(players, std::move(event));
    }
    void SendTablesToPlayers(
        const std::vector<CPlayer*>& players, int32_t treatmentId, int32_t period,
        CMultiVarTable& tables,
        const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext) override
    {
        SendTablesOneByOne(players, treatmentId, period, tables, setContext);
    }
    void SetClientState(CPlayer& player, int32_t state) override
    {
        player.SetState(state);
        m_states.emplace_back(player.GetClientIndex(), state);
    }
    void ResendClientState(CPlayer& player) override
    {
        m_resent.push_back(player.GetClientIndex());
    }
    void PostEvent(std::unique_ptr<CGameEvent> event) override
    {
        m_posted.push_back(std::move(event));
    }
    void UpdateTableWindowsOfHandler(CGOrQHandler* handler) override
    {
        m_windowUpdates.push_back(handler);
    }
    void OnTableChanged(int32_t number, const std::string& name) override
    {
        m_tableChanges.push_back(std::to_string(number) + " " + name);
    }
    void RefreshTableWindowRows(int32_t number, const std::string& name, CMultiVarTable&) override
    {
        m_tableChanges.push_back("rows " + std::to_string(number) + " " + name);
    }
    void OnHandlerEnded(CGOrQHandler& handler) override { m_ended.push_back(&handler); }
    CClientMatcher* GetSessionMatcher() override { return m_matcher; }
    CSrvrGEHandler* GetSessionEventHandler() override { return m_eventHandler; }
    void RemoveHandler(CGOrQHandler& handler) override { m_removed.push_back(&handler); }
    void ReportIgnoredClientInput(const CPlayer& player, const std::string& what) override
    {
        m_ignored.push_back(player.GetClientName() + ": " + what);
    }
    void EndHandler(CGOrQHandler& handler) override { m_endedHandlers.push_back(&handler); }
    void ContinueAfterBankruptcy(CPlayer& player) override
    {
        m_continued.push_back(player.GetClientIndex());
    }

    // The class names of the events sent to one client, in order.
    std::vector<std::string> SentTo(int clientIndex) const
    {
        std::vector<std::string> names;
        for (const CSentEvent& sent : m_sent)
            if (sent.clientIndex == clientIndex)
                names.push_back(sent.event->GetRuntimeClass()->m_lpszClassName);
        return names;
    }

    CTestSessionHost m_host;
    CMultiVarTable m_tables;
    CGameSafe* m_log = nullptr;
    std::string& m_sessionName = m_host.m_sessionName;
    std::string& m_addressDirectory = m_host.m_directory;
    CClientMatcher* m_matcher = nullptr;  // whose players SendEventToAllClients reaches
    CSrvrGEHandler* m_eventHandler = nullptr;
    bool m_deliver = false;
    std::function<void(int32_t, const CGameEvent&)> m_onSendToAll;

    std::vector<CSentEvent> m_sent;
    std::vector<CSentEvent> m_sentToAll;            // clientIndex holds the treatment id
    std::vector<std::pair<int, int32_t>> m_states;  // client index, state
    std::vector<int> m_resent;
    std::vector<std::unique_ptr<CGameEvent>> m_posted;
    std::vector<CGOrQHandler*> m_windowUpdates;
    // "<number> <table>" for OnTableChanged, "rows <number> <table>" for RefreshTableWindowRows.
    std::vector<std::string> m_tableChanges;
    std::vector<CGOrQHandler*> m_ended;
    std::string& m_sessionFile = m_host.m_sessionFile;  // what the session data file received
    std::vector<std::vector<CPaymentColumn>>& m_paymentWrites = m_host.m_paymentWrites;
    std::vector<CGOrQHandler*> m_removed;
    std::vector<std::string> m_ignored;
    std::vector<CGOrQHandler*> m_endedHandlers;
    std::string& m_sessionDataPath = m_host.m_sessionDataPath;
    std::vector<int> m_continued;  // client indices
};

// What the player layouts of both fixtures below are built with: the session's client matcher and
// the loop its connections use. Public members: the cases of table-driven tests work on the
// fixture.
class SessionFixtureBase : public MessageTest {
public:
    virtual CClientMatcher& Matcher() = 0;
    virtual CEventLoop& Loop() = 0;

    // Builds players and connections from a list: "A" a player A connected under its name,
    // "A-" a player A without connection, "A:1" a connected player A in state 1, "+X" a free
    // connection X, "+" a free connection whose client has not named itself yet. Players come
    // in list order, their connections first.
    void Build(const std::vector<std::string>& layout)
    {
        for (const std::string& item : layout) {
            if (item[0] == '+')
                continue;
            const bool connected = item.back() != '-';
            const std::string entry = connected ? item : item.substr(0, item.size() - 1);
            const size_t colon = entry.find(':');
            const std::string name = entry.substr(0, colon);
            CPlayer* player = Matcher().GetPlayers().AddPlayer(name);
            if (colon != std::string::npos)
                player->SetState(std::stoi(entry.substr(colon + 1)));
            if (connected)
                Matcher().TakeOverByName(AddNamedConnection(name));
        }
        for (const std::string& item : layout)
            if (item[0] == '+')
                AddNamedConnection(item.substr(1));
    }

    // A connection without socket whose client has named itself, given to the matcher.
    CGEServerSocket* AddNamedConnection(const std::string& name, const std::string& ip = {})
    {
        auto connection = std::make_unique<CGEServerSocket>(Loop(), CSocket(), nullptr, &Matcher());
        connection->SetClientIdentity(name, ip, "1.0");
        CGEServerSocket* added = connection.get();
        Matcher().AddConnection(std::move(connection));
        return added;
    }
};

// Installs the recording session for a scope (the tests that still use it).
using CScopedSessionServices = CScopedRunningSession;

// The session runtime against recording services (CTestSessionServices) and a client matcher of
// its own.
class SessionTest : public SessionFixtureBase {
public:
    void SetUp() override
    {
        MessageTest::SetUp();
        RegisterSessionClasses();
        m_services.m_addressDirectory = m_dir.Path();
        ResetMatcher();
    }

    // A new matcher without players or connections.
    void ResetMatcher()
    {
        m_matcher.reset();
        m_matcher = std::make_unique<CClientMatcher>(&m_defaultHandler);
        m_services.m_matcher = m_matcher.get();
    }
    CClientMatcher& Matcher() override { return *m_matcher; }
    const CClientMatcher& Matcher() const { return *m_matcher; }
    CEventLoop& Loop() override { return m_loop; }

    CTempDir m_dir;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    CTestSessionServices m_services;
    CScopedRunningSession m_scopedServices{m_services};
    CManualEventLoop m_loop;  // before the matcher: its connections need the loop
    CGOrQHandler m_defaultHandler;
    std::unique_ptr<CClientMatcher> m_matcher;
};

// The windows that follow the session, recorded.
class CTestSessionWindows : public ISessionWindows {
public:
    void UpdateTableWindowsOfHandler(CGOrQHandler* handler) override
    {
        m_windowUpdates.push_back(handler);
    }
    void UpdateAllTableWindows() override { ++m_allWindowUpdates; }
    void ProcessUpdateToDo() override {}
    void OnTableChanged(int32_t number, const std::string& name) override
    {
        m_tableChanges.push_back(std::to_string(number) + " " + name);
    }
    void RefreshTableWindowRows(int32_t number, const std::string& name, CMultiVarTable&) override
    {
        m_tableChanges.push_back("rows " + std::to_string(number) + " " + name);
    }
    void OnHandlerRemoved(CGOrQHandler& handler) override { m_removed.push_back(&handler); }
    void RedrawConnectionMonitor() override { ++m_monitorRedraws; }

    std::vector<CGOrQHandler*> m_windowUpdates;
    int m_allWindowUpdates = 0;
    // "<number> <table>" for OnTableChanged, "rows <number> <table>" for RefreshTableWindowRows.
    std::vector<std::string> m_tableChanges;
    std::vector<CGOrQHandler*> m_removed;
    int m_monitorRedraws = 0;
};

// What a launch asks of the application: the fixture's directory as the treatment folder, no
// backup copies, no open documents.
class CTestLaunchHost : public ILaunchHost {
public:
    std::string GetTreatmentDirectory() const override { return m_directory; }
    std::string MakeBackupCopy(const std::string&, const std::string&,
                               const std::function<void(const std::string&)>&) override
    {
        return {};
    }

    std::string m_directory = ".";
};

// The session runtime on a running session (CSession) with recording hosts: what the session
// asks of the application and of the windows is recorded, everything else is the session's own.
class RunningSessionTest : public SessionFixtureBase {
public:
    void SetUp() override
    {
        MessageTest::SetUp();
        RegisterSessionClasses();
        m_sessionHost.m_directory = m_dir.Path();
        m_launchHost.m_directory = m_dir.Path();
        ResetSession();
    }
    void TearDown() override
    {
        EndSession();
        MessageTest::TearDown();
    }

    // A new session without players, connections or tables (the one before ends as the
    // application ends it).
    void ResetSession()
    {
        EndSession();
        m_session = std::make_unique<CSession>(m_loop, m_sessionHost, m_launchHost);
        m_session->SetSessionWindows(&m_windows);
        m_scopedServices = std::make_unique<CScopedRunningSession>(*m_session);
    }
    void EndSession()
    {
        if (!m_session)
            return;
        m_session->EndTurns();
        m_session->Close();
        m_scopedServices.reset();
        m_session.reset();
    }

    CSession& Session() { return *m_session; }
    CClientMatcher& Matcher() override { return m_session->GetClientMatcher(); }
    const CClientMatcher& Matcher() const { return m_session->GetClientMatcher(); }
    CEventLoop& Loop() override { return m_loop; }
    // The handler of clients that no treatment or questionnaire runs.
    CGOrQHandler& DefaultHandler() { return m_session->GetEventHandler().GetDefaultHandler(); }
    CMultiVarTable& SessionTables() { return m_session->GetSessionTables(); }

    CTempDir m_dir;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    CManualEventLoop m_loop;  // before the session: its connections need the loop
    CTestSessionHost m_sessionHost;
    CTestSessionWindows m_windows;
    CTestLaunchHost m_launchHost;
    std::unique_ptr<CSession> m_session;
    std::unique_ptr<CScopedRunningSession> m_scopedServices;
};
