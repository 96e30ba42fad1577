#pragma once
// Shared by the tests of the session runtime: a fixture on a running session (CSession) whose
// hosts record what it asks of the application and the windows, with connections without
// socket that record what they are sent, a temporary address directory and a recorded message
// box.

#include "protocol/MessageTestSupport.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "platform/EventLoop.h"
#include "core/messages/Message.h"
#include "protocol/GameEvent.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/GOrQHandler.h"
#include "session/files/GameSafe.h"
#include "session/clients/Player.h"
#include "session/registry/SessionClasses.h"
#include "session/clients/ServerSocket.h"
#include "session/running/RunningSession.h"
#include "session/events/SrvrGEHandler.h"
#include "session/runtime/Session.h"
#include "session/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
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
    // The bytes of a message written once for many clients, as this client gets them; empty
    // for a message of its own.
    std::vector<uint8_t> bytes;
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
    // Written at once here: one write of the payment files per call.
    void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& columns) override
    {
        m_paymentWrites.push_back(columns);
    }
    bool WriteTimeFileLine(const CGESMTimeLog&) override
    {
        ++m_timeLines;
        return true;
    }
    void OnHoldEnded() override {}

    std::string m_sessionName = "s1";
    std::string m_directory = ".";
    std::string m_sessionDataPath;
    std::string m_sessionFile;  // what the session data file received
    std::vector<std::vector<CPaymentColumn>> m_paymentWrites;
    int m_timeLines = 0;
};

// A connection without socket that keeps a copy of each message the session hands it, read
// back from the bytes its client would get where the message is a prepared record: a shared
// run of table changes with the records it holds when it is handed over (records that join
// it later, inside a turn of the loop, are not seen). Then the message goes on as to any
// connection.
class CRecordingConnection : public CGEServerSocket {
public:
    // Each message is kept in sent, then onSent (when set) is called with it.
    CRecordingConnection(CEventLoop& loop, CClientMatcher& matcher, std::vector<CSentEvent>& sent,
                         const std::function<void(const CSentEvent&)>& onSent)
        : CGEServerSocket(loop, CSocket(), nullptr, &matcher),
          m_matcher(matcher),
          m_sent(sent),
          m_onSent(onSent)
    {
    }

    void SendEvent(std::unique_ptr<CGameEvent> event) override
    {
        if (event)
            Record(*event);
        CGEServerSocket::SendEvent(std::move(event));
    }
    void SendRecord(std::shared_ptr<const CPreparedRecord> record, int32_t target) override
    {
        Record(CPreparedEntry(record, target));
        CGEServerSocket::SendRecord(std::move(record), target);
    }
    void SendRun(const std::shared_ptr<CPreparedRun>& run, int32_t target) override
    {
        Record(CPreparedEntry(std::shared_ptr<const CPreparedRun>(run), target, 0,
                              run->GetRecordCount()));
        CGEServerSocket::SendRun(run, target);
    }

private:
    // The index of the client whose connection this is; -1 for none.
    int ClientIndex() const
    {
        const CPlayerArray& players = m_matcher.GetPlayers();
        for (int i = 0; i < players.GetSize(); ++i)
            if (players.GetAt(i)->GetConnection() == this)
                return players.GetAt(i)->GetClientIndex();
        return -1;
    }
    void Record(const CGameEvent& event)
    {
        std::unique_ptr<CGameEvent> copy;
        std::vector<uint8_t> bytes;
        if (const auto* entry = dynamic_cast<const CPreparedEntry*>(&event)) {
            entry->AppendTo(bytes);
            CMemoryStream stream(bytes);
            CVersionArchive ar(&stream, CArchive::load, 0);
            copy = ReadGameEvent(ar);
        } else {
            copy = CloneAs(&event);
        }
        m_sent.push_back({ClientIndex(), std::move(copy), std::move(bytes)});
        if (m_onSent)
            m_onSent(m_sent.back());
    }

    CClientMatcher& m_matcher;
    std::vector<CSentEvent>& m_sent;
    const std::function<void(const CSentEvent&)>& m_onSent;
};

// What the player layouts of the fixture below are built with: the session's client matcher and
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

    // A connection without socket whose client has named itself, given to the matcher. It
    // records what is sent through it in m_sent.
    CGEServerSocket* AddNamedConnection(const std::string& name, const std::string& ip = {})
    {
        auto connection =
            std::make_unique<CRecordingConnection>(Loop(), Matcher(), m_sent, m_onSent);
        connection->SetClientIdentity(name, ip, "1.0");
        CGEServerSocket* added = connection.get();
        Matcher().AddConnection(std::move(connection));
        return added;
    }

    // The class names of the messages sent to one client, in order.
    std::vector<std::string> SentTo(int clientIndex) const
    {
        std::vector<std::string> names;
        for (const CSentEvent& sent : m_sent)
            if (sent.clientIndex == clientIndex)
                names.push_back(sent.event->GetRuntimeClass()->m_lpszClassName);
        return names;
    }

    // What the connections of Build and AddNamedConnection were handed, in order; m_onSent
    // (when set) sees each message as it is handed over.
    std::vector<CSentEvent> m_sent;
    std::function<void(const CSentEvent&)> m_onSent;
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
    void RedrawConnectionMonitor() override
    {
        ++m_monitorRedraws;
        if (m_onRedraw)
            m_onRedraw();
    }

    // Called at each repaint of the Connection Monitor, which follows every change of a
    // client's state.
    std::function<void()> m_onRedraw;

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
    std::string NameBackupCopy(const std::string&, const std::string&) override { return {}; }
    CServerDoc* FindOpenDocument(const std::string&) override { return nullptr; }

    std::string m_directory = ".";
};

// A server event whose handling runs a function: what the function posts to the event handler
// waits behind it, as behind a client's input.
class CRunInHandling : public CGameEvent {
public:
    explicit CRunInHandling(std::function<void()> work) : m_work(std::move(work)) {}
    void Dispatch(CGEHandler&) override { m_work(); }

private:
    std::function<void()> m_work;
};

// The lines the session writes on standard error for client input that it ignores, as
// "<client>: <what>"; every other line goes on to standard error when the lines are read and at
// the end. (While it lives, standard error goes to Google Test's capture file in the temporary
// folder: the report of a test that crashes is found there.)
class CIgnoredInputLines {
public:
    CIgnoredInputLines() { testing::internal::CaptureStderr(); }
    ~CIgnoredInputLines() { Collect(false); }
    CIgnoredInputLines(const CIgnoredInputLines&) = delete;
    CIgnoredInputLines& operator=(const CIgnoredInputLines&) = delete;

    // The lines since the last Clear.
    std::vector<std::string> Lines()
    {
        Collect(true);
        return m_lines;
    }
    void Clear()
    {
        Collect(true);
        m_lines.clear();
    }

private:
    void Collect(bool again)
    {
        static const std::string prefix = "varnex: ignored from client \"";
        std::istringstream text(testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(text, line);) {
            const size_t nameEnd = line.find("\": ", prefix.size());
            if (line.rfind(prefix, 0) == 0 && nameEnd != std::string::npos)
                m_lines.push_back(line.substr(prefix.size(), nameEnd - prefix.size()) + ": " +
                                  line.substr(nameEnd + 3));
            else
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        if (again)
            testing::internal::CaptureStderr();
    }

    std::vector<std::string> m_lines;
};

// The session runtime on a running session (CSession) with recording hosts: what the session
// asks of the application and of the windows is recorded, everything else is the session's own.
// What the clients are sent is recorded by their connections (m_sent), the states they go
// through by the Connection Monitor's repaints (m_states).
class RunningSessionTest : public SessionFixtureBase {
public:
    void SetUp() override
    {
        MessageTest::SetUp();
        RegisterSessionClasses();
        m_sessionHost.m_directory = m_dir.Path();
        m_launchHost.m_directory = m_dir.Path();
        m_windows.m_onRedraw = [this] { NoteStates(); };
        ResetSession();
    }
    void TearDown() override
    {
        EndSession();
        MessageTest::TearDown();
    }

    // Runs the work as the session's event handler runs an event: what it posts is handled
    // after it, in order, before Handle returns.
    void Handle(std::function<void()> work)
    {
        m_session->PostEvent(std::make_unique<CRunInHandling>(std::move(work)));
    }
    // From now on what is posted to the session's event handler waits in its queue, behind an
    // event that does nothing, until the loop runs: the handling pauses for an interrupting
    // job, as it does for a quit. Work the session's reactions would follow at once can so be
    // looked at step by step.
    void HoldPostedEvents()
    {
        m_loop.PostUrgent([] {}, true);
        Handle([this] { m_session->PostEvent(std::make_unique<CGameEvent>()); });
    }
    // Opens the session's log "s1" in the fixture's directory.
    CGameSafe& OpenLog()
    {
        m_session->GetSessionLog().Open(m_dir.Path(), "s1");
        return m_session->GetSessionLog();
    }

    // The states the clients went through since the last ClearStates: (client index, state)
    // for each change the Connection Monitor was repainted for.
    void ClearStates()
    {
        m_states.clear();
        m_knownStates.clear();
        NoteStates();
        m_states.clear();
    }
    void NoteStates()
    {
        const CPlayerArray& players = Matcher().GetPlayers();
        for (int i = 0; i < players.GetSize(); ++i) {
            const int32_t state = players.GetAt(i)->GetState();
            if (size_t(i) >= m_knownStates.size())
                m_knownStates.push_back(state);  // a new player: its state is where it starts
            else if (m_knownStates[size_t(i)] != state)
                m_states.emplace_back(i, state);
            m_knownStates[size_t(i)] = state;
        }
    }
    std::vector<std::pair<int, int32_t>> m_states;
    std::vector<int32_t> m_knownStates;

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
