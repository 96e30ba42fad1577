#pragma once
// The running session as the session's own code sees it: what a running session is and does
// that the turn commit, the event handler, the running treatments and questionnaires and the
// documents call. The clients' side below it (the players, their connections, the handler base,
// the change propagation) calls it through ISessionCalls (session/clients/SessionCalls.h),
// which it implements. It owns the session-level tables ("treatments",
// "clients", "sessionglobals", "participations"), the session log (CGameSafe), the client
// matcher, the end of each turn (CTurnCommit), the dump of the running treatments' tables and
// the server's event handler; it sends to the clients, changes their states and resends them,
// and posts to the event handler. What only the session runtime can do (the scheduler, ending
// and removing handlers, the resend of a treatment's screen, the table windows' menu) is a
// small set of virtual hooks that the runtime's session (CSession, session/runtime/Session.h)
// overrides.
//
// What it asks of the application goes through ISessionHost (the session's name before the log
// is open, the folders, the session data file, the time file, the address and payment files)
// and through ISessionWindows (the table windows and the Connection Monitor, when the server
// shows windows).
//
// Invariants:
// - Nothing is sent while sending is suspended (the replay of a restore), nor to the client that
//   is being brought up to date (resendTarget) except what the resend sends itself.
// - The members go in the order they must: the event handler before the matcher (its default
//   handler outlives the players), the turn commit after the log and the matcher whose writes
//   it defers.
//
// Everything runs on the user-interface thread. Operations that take an event take it over.

#include "calc/tables/MultiVarTable.h"
#include "protocol/ChunkedRecord.h"
#include "protocol/MergedTablesRecord.h"
#include "session/clients/SessionCalls.h"
#include "session/files/GameSafe.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CDatabaseDump;
class CEventLoop;
class CGEHandler;
class CGEServerSocket;
class CGESMTimeLog;
class CGOrQHandler;
class CGameEvent;
class CPlayer;
class CPreparedRecord;
class CPreparedRun;
class CSrvrGEHandler;
class CStdioFile;
class CTurnCommit;
struct CPaymentColumn;

// The windows that follow the session live, when the server shows windows: the run-time table
// windows and the Connection Monitor. Without them the session refreshes nothing.
class ISessionWindows {
public:
    virtual ~ISessionWindows() = default;
    // The table windows of the handler's tables (the session-level ones for none) are queued.
    virtual void UpdateTableWindowsOfHandler(CGOrQHandler* handler) = 0;
    // A treatment or questionnaire started: every table window is queued.
    virtual void UpdateAllTableWindows() = 0;
    // One CGEMMUpdateToDo.
    virtual void ProcessUpdateToDo() = 0;
    // The open window of (number, name) is queued; a table named "time" is updated at once.
    virtual void OnTableChanged(int32_t treatmentNumber, const std::string& tableName) = 0;
    // The named table of the set changed in its records: as OnTableChanged when the set has it.
    virtual void RefreshTableWindowRows(int32_t treatmentNumber, const std::string& tableName,
                                        CMultiVarTable& tables) = 0;
    // The handler leaves the running handlers (it may be deleted after this): windows showing
    // its tables let go of them.
    virtual void OnHandlerRemoved(CGOrQHandler& handler) = 0;
    // The clients changed: the Connection Monitor is repainted, if it is open.
    virtual void RedrawConnectionMonitor() = 0;
};

// What the running session asks of the application: the session's name and folders and the
// files the application keeps (the session data file, the time file, the address and payment
// files). Session code reaches it through its session (CRunningSession::GetHost).
class ISessionHost {
public:
    virtual ~ISessionHost() = default;
    // The session's name before its log is open (CRunningSession::GetSessionName gives the
    // log's once it is).
    virtual std::string GetSessionName() const = 0;
    // The directory of the clients file, the client order and the address file.
    virtual std::string GetAddressDirectory() const = 0;
    // The directory of the application's temporary files (the dump of a running treatment's
    // tables).
    virtual std::string GetTempDirectory() const = 0;
    // Appends the named table of a handler's tables (its id; -1 for the session-level tables)
    // to the session data file; true when written (or when there is no such table).
    virtual bool WriteTableToSessionFile(const CMultiVarTable& tables, int32_t treatmentNumber,
                                         const std::string& tableName) = 0;
    // Appends the end line of a treatment or questionnaire to the session data file.
    virtual bool WriteSessionFileEndLine(int32_t treatmentNumber) = 0;
    // Appends the text (whole lines) to the session data file and flushes it.
    virtual bool WriteSessionFileText(const std::string& text) = 0;
    // The full path of the session data file; empty while it has not been created.
    virtual std::string GetSessionDataFilePath() = 0;
    // Writes the named table of a handler's tables (its id) into the open file in the form of
    // the session data file.
    virtual void WriteTableToFile(CStdioFile& file, const CMultiVarTable& tables,
                                  int32_t treatmentNumber, const std::string& tableName) = 0;
    // The address and payment files are out of date (an address arrived, the address form was
    // reached): the application writes them anew once for a burst of addresses, with the
    // extra columns of the address form.
    virtual void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& extraColumns) = 0;
    // Appends a client's time-log line to the time file; true when it was written.
    virtual bool WriteTimeFileLine(const CGESMTimeLog& event) = 0;
    // The session's files can be written again after a hold (CTurnCommit): what the
    // application held back meanwhile is written.
    virtual void OnHoldEnded() = 0;
};

class CRunningSession : public ISessionCalls {
public:
    // host is not owned and outlives the session. Nothing runs yet: the runtime's session
    // gives it its event handler (StartRunning), which makes the matcher, the turn commit and
    // the dump.
    explicit CRunningSession(ISessionHost& host);
    ~CRunningSession() override;
    CRunningSession(const CRunningSession&) = delete;
    CRunningSession& operator=(const CRunningSession&) = delete;

    // ---- What the session owns ----
    // The session-level table set ("treatments", "clients", "sessionglobals", "participations").
    CMultiVarTable& GetSessionTables() override { return m_sessionTables; }
    // Adds the four session-level tables ("treatments", "clients", "sessionglobals",
    // "participations") with their variables; "sessionglobals" gets its one record. A table
    // that exists already is left as it is.
    void CreateSessionTables();
    // The session log, null while it is not open.
    CGameSafe* GetGameSafe() override { return m_gameSafe.IsOpen() ? &m_gameSafe : nullptr; }
    // The session log object, open or not (GetGameSafe gives it only while it is open).
    CGameSafe& GetSessionLog() { return m_gameSafe; }
    CClientMatcher& GetClientMatcher() { return *m_clientMatcher; }
    // The client matcher with the session's clients, and the server's event handler.
    CClientMatcher* GetSessionMatcher() override { return m_clientMatcher.get(); }
    CSrvrGEHandler* GetSessionEventHandler() { return m_srvrEventHandler; }
    // The session's turn commit, for a commit scope around work outside the loop's turns; null
    // after EndTurns.
    CTurnCommit* GetTurnCommit() { return m_turnCommit.get(); }
    // The session holds because its files could not be written, or gave up what it could not
    // write (CTurnCommit): its events wait, nothing reaches a client, and no file that a restore
    // reads is written but by the held commit.
    bool IsHoldingFiles() const override;
    // The dump of the running treatments' tables that holds its bytes to the end of each turn
    // (session/files/DatabaseDump.h).
    CDatabaseDump* GetDatabaseDump() { return m_databaseDump.get(); }

    // ---- The application's: the session's name, folders and files ----
    // The log's name once it is open, the application's before.
    std::string GetSessionName() const override;
    // The directory of the clients file, the client order and the address file (the
    // clients' side asks it through ISessionCalls).
    std::string GetAddressDirectory() const override { return m_host.GetAddressDirectory(); }
    // The application's side of the session (the folders, the session data file, the time
    // file, the address and payment files): session code calls it for them directly.
    ISessionHost& GetHost() const { return m_host; }

    // ---- Sending to the clients ----
    // Stamps the event (time now, the client's index as target) and hands it to the client's
    // connection; nothing while sending is suspended or to the resend target. A send that
    // throws removes the client's connection; the caller sees no error.
    void SendEventToClient(CPlayer& player, std::unique_ptr<CGameEvent> event) override;
    // SendEventToClient with a clone of the event; the caller keeps its event.
    void SendEventCopyToClient(CPlayer& player, const CGameEvent& event) override;
    // To every client whose treatment number is treatmentId (the number of clients read once):
    // the event's record is written once and its bytes go to each with the client's index as
    // target (a copy of the event to each when the record cannot be written so); then the
    // event goes. Nothing while sending is suspended or to the resend target.
    void SendEventToAllClients(int32_t treatmentId, std::unique_ptr<CGameEvent> event) override;
    // The event's record is written once and its bytes go to each of the clients with its
    // index as target (a copy to each when the record cannot be written so): a large message
    // to all clients of a treatment costs one encoding, not one copy and encoding per client.
    // Nothing while sending is suspended or to the resend target.
    void SendEventToPlayers(const std::vector<CPlayer*>& players,
                            std::unique_ptr<CGameEvent> event);
    // SendEventToPlayers of a CGEMS_PGX_DBReplace of the set that MergeTables(structure,
    // values) makes in a new set: the record is made once, and the tables that the merge would
    // copy as they are come from the stored forms kept of them since the last such record
    // (CMergedTablesRecords), not from a copy, in pieces that the records before share.
    void SendMergedTablesToPlayers(const std::vector<CPlayer*>& players, int32_t treatmentId,
                                   int32_t period, const CMultiVarTable& structure,
                                   const CMultiVarTable& values);
    // Each of these clients, in their order, a CGEMS_PGX_DBReplace of the treatment's tables
    // for the period, with the context that setContext gives the tables for that client;
    // setContext may change only the context of the tables. The tables' record is written once
    // (twice, to find where the client's own subject stands in its context) and every client's
    // message shares its bytes but its target and that subject: a period's tables to N clients
    // cost one encoding and N small heads, not N copies of the tables. A client whose context
    // is not the usual one (the "globals" record and its "subjects" record) gets a message made
    // for it.
    void SendTablesToPlayers(
        const std::vector<CPlayer*>& players, int32_t treatmentId, int32_t period,
        CMultiVarTable& tables,
        const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext);
    // During a turn of the event loop the connections' messages and the answers to inputs
    // wait for the turn's end (session/turns/TurnCommit.h); outside a turn they go at once.
    bool HoldSendsOf(CGEServerSocket& connection) override;
    // Sends the answer to a client's input (its unlock) once the input is safe: the clients
    // file written with the states the input led to and the session log's records on the
    // disk. Outside a turn at once: the clients file if a change waits, a sync of the log, the
    // send.
    void SendAnswerToClient(CPlayer& player, std::unique_ptr<CGameEvent> answer);
    // A client's message that changes nothing (a forged or late answer): noted on standard
    // error with the client's name, never shown in a window.
    void ReportIgnoredClientInput(const CPlayer& player, const std::string& what);

    // ---- The clients' states ----
    void SetClientState(CPlayer& player, int32_t state) override;
    // The state and its text, "StateString" in the "clients" table of the client's handler (or
    // the session's), the state-reached event, the clients file marked changed (written once
    // for the burst of events, CClientMatcher::MarkClientsFileChanged). previous changes
    // nothing.
    void ChangeClientState(CPlayer& player, int32_t previous, int32_t state);
    // ChangeClientState for every client of the handler (all clients for null).
    void SetStateOfAllClients(const CGOrQHandler* handler, int32_t state);
    // Run > Sort Clients and the like: the clients file is rewritten and the Connection
    // Monitor repainted.
    void OnClientsChanged();

    // ---- The event handler ----
    // To the server event handler's queue.
    void PostEvent(std::unique_ptr<CGameEvent> event) override;
    // A CGEMMAutoChangeState (client index, -1 for none) with the client as sender.
    void PostAutoChangeState(CPlayer* player, int32_t oldState, int32_t newState);
    // A CGEMMNextPeriod without sender.
    void PostNextPeriod(int32_t treatmentNumber, int32_t period);

    // ---- The windows ----
    // Refreshes the open table windows of the handler's tables (of the session tables for
    // null).
    void UpdateTableWindowsOfHandler(CGOrQHandler* handler) override;
    // The table of that name of the handler with that number changed: its open window is
    // refreshed (queued; a table named "time" at once).
    void OnTableChanged(int32_t treatmentNumber, const std::string& tableName);
    // The records of the named table of the set changed: the open window of (number, name) is
    // refreshed as OnTableChanged does, when the set has the table.
    void RefreshTableWindowRows(int32_t treatmentNumber, const std::string& tableName,
                                CMultiVarTable& tables);
    // The clients changed: the Connection Monitor is repainted, if it is open.
    void RedrawConnectionMonitor();
    // The windows that follow the session (not owned; none without windows).
    void SetSessionWindows(ISessionWindows* windows) { m_sessionWindows = windows; }
    ISessionWindows* GetSessionWindows() const { return m_sessionWindows; }

    // ---- What only the runtime can do (CSession) ----
    // Tells the scheduler that the handler has ended.
    void OnHandlerEnded(CGOrQHandler& handler) override = 0;
    // The handler's end: it leaves the running handlers at once and is deleted once the event
    // being handled is done (at once when no event is being handled), when the event handler
    // owns it.
    virtual void EndHandler(CGOrQHandler& handler) = 0;
    // Takes a running handler out of the running handlers; its owner deletes it.
    virtual void RemoveHandler(CGOrQHandler& handler) = 0;
    // The client's identity and current state once more (after a reconnection).
    virtual void ResendClientState(CPlayer& player) = 0;
    // A bankrupt client goes on: the money of its subject and of its "clients" record becomes
    // 0.
    virtual void ContinueAfterBankruptcy(CPlayer& player) = 0;
    // The list of tables of the running handlers changed (the windows' tables menu). Nothing
    // here.
    virtual void RebuildTablesMenu() {}

    // ---- Session state ----
    // Restore Session: nothing is sent while sending is suspended.
    void SuspendSending() { m_sendingSuspended = true; }
    bool IsSendingSuspended() const { return m_sendingSuspended; }

protected:
    // The session runs: it takes over the event handler (typed is the same object as the
    // server's event handler, defaultHandler its handler of clients that no treatment runs) and
    // makes the client matcher, the turn commit and the dump, which wait for loop's turns.
    void StartRunning(CEventLoop& loop, std::unique_ptr<CGEHandler> eventHandler,
                      CSrvrGEHandler& typed, CGOrQHandler& defaultHandler);
    // The first part of the session's end: what waits for the end of a turn is written (and
    // sent) as the session had it, and so is a change still waiting for the clients file and
    // the bytes of the tables' dump. No turn commit follows.
    void EndRunningTurns();
    void ResumeRunningSending() { m_sendingSuspended = false; }
    // A hold of the files ended: the events that waited in the event handler and in the
    // connections are taken up again, in jobs of their own.
    void ResumeAfterHold(CEventLoop& loop);
    // The plain path of SendTablesToPlayers: a message of its own to each client, as
    // SendEventToClient sends it.
    void SendTablesOneByOne(const std::vector<CPlayer*>& players, int32_t treatmentId,
                            int32_t period, CMultiVarTable& tables,
                            const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext);
    // The client that is being brought up to date (ResendClientState), null for none.
    void SetResendTarget(CPlayer* player) { m_resendTarget = player; }

private:
    // The event stamped with the time now and written once, for sending its bytes to many
    // clients (each with its own target); null when it cannot be written so.
    std::shared_ptr<const CPreparedRecord> PrepareForAll(CGameEvent& event);
    // To each of the players but the resend target: the chunked record when there is one, else
    // the record, else a copy of the event (not null then).
    void SendToEach(const std::vector<CPlayer*>& players,
                    const std::shared_ptr<const CChunkedRecord>& chunked,
                    const std::shared_ptr<const CPreparedRecord>& record, const CGameEvent* event);

    ISessionHost& m_host;
    // Declared before the matcher: its default handler outlives the players.
    std::unique_ptr<CGEHandler> m_eventHandler;
    CSrvrGEHandler* m_srvrEventHandler = nullptr;  // m_eventHandler as the server's
    std::unique_ptr<CClientMatcher> m_clientMatcher;
    CGameSafe m_gameSafe;
    // After the matcher and the log, whose writes it defers to the end of each turn.
    std::unique_ptr<CTurnCommit> m_turnCommit;
    // The inspection dump of the treatments' tables, its bytes held to the end of each turn.
    std::unique_ptr<CDatabaseDump> m_databaseDump;
    CPlayer* m_resendTarget = nullptr;  // not owned
    // Per treatment, the shared run of table changes that this turn's broadcasts have gone into
    // (SendEventToAllClients), with what its players were when it was handed out: a later
    // change joins it only while they stay the same.
    struct COpenRun {
        std::weak_ptr<CPreparedRun> run;  // held by the connections, not here
        uint64_t routingStamp = 0;
        const CPlayer* resendTarget = nullptr;
        int playerCount = 0;
    };
    std::map<int32_t, COpenRun> m_openRuns;
    // The pieces of the large records sent to several clients (SendEventToPlayers): the
    // records of one questionnaire after another share what stayed the same.
    CChunkPool m_chunkPool;
    // The stored forms of the tables that SendMergedTablesToPlayers sends as they are.
    CMergedTablesRecords m_mergedRecords;
    bool m_sendingSuspended = false;
    ISessionWindows* m_sessionWindows = nullptr;  // not owned
    CMultiVarTable m_sessionTables{1};
};

// The running session, null while none runs. The application (CSrvrApp) installs its session
// for its own lifetime, and the tests of the session runtime install theirs. Code that runs in a
// session does not look it up: it is given its session (a handler, CGOrQHandler::Session; the
// clients, CClientMatcher::Session; the event handler, from its construction). The lookup is
// for what the editor, the data tools and the tests of the treatment model reach without one
// (the check of a treatment against the running handlers, the session tables' defaults, the
// names of the clients file and the client order), which works without a session.
CRunningSession* GetRunningSession();
// Installs the session; null for none. The caller keeps ownership.
void SetRunningSession(CRunningSession* session);

// Installs a session for the lifetime of the scope (tests).
class CScopedRunningSession {
public:
    explicit CScopedRunningSession(CRunningSession& session) : m_previous(GetRunningSession())
    {
        SetRunningSession(&session);
    }
    ~CScopedRunningSession() { SetRunningSession(m_previous); }
    CScopedRunningSession(const CScopedRunningSession&) = delete;
    CScopedRunningSession& operator=(const CScopedRunningSession&) = delete;

private:
    CRunningSession* m_previous;
};
