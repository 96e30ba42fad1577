#pragma once
// The running session: what a session needs while it runs, owned in one place. It owns the
// server's event handler, the client matcher, the session log (CGameSafe), the end of each turn
// (CTurnCommit), the session-level tables ("treatments", "clients", "sessionglobals",
// "participations") and the scheduler of launched treatments; it sends to the clients, changes
// their states, registers and numbers the running treatments and questionnaires and writes the
// log. It is the session services (ISessionServices) that the runtime reaches, and the event
// handler's host (ISrvrEventHost), so that one input stays in session/ from the connection to
// the end of its turn.
//
// What it asks of the application goes through ISessionHost (the session's name before the log
// is open, the folders, the session data file, the time file, the address and payment files)
// and through ISessionWindows (the table windows and the Connection Monitor, when the server
// shows windows). It is the scheduler's host (ISchedulerHost: the starts, the client matcher,
// the wake-ups) and the language's (ILanguageHost: launches, delayed programs, clientremove());
// what a launch needs of the application, which has the documents and the treatment folder,
// goes through ILaunchHost.
//
// Invariants:
// - Treatment numbers are given from 1 upward and never reused (lastTreatmentNumber only grows).
// - Nothing is sent while sending is suspended (the replay of a restore), nor to the client that
//   is being brought up to date (resendTarget) except what the resend sends itself.
// - The client order, once fixed, stays fixed.
// - The members go in the order they must: the scheduler before the session tables it refers
//   to, the turn commit before the log and the matcher whose writes it defers, the matcher
//   before the event handler whose default handler outlives the players.
//
// Everything runs on the user-interface thread.

#include "calc/lang/LanguageHost.h"
#include "calc/tables/MultiVarTable.h"
#include "protocol/ChunkedRecord.h"
#include "session/events/SrvrGEHandler.h"
#include "session/files/DatabaseDump.h"
#include "session/files/GameSafe.h"
#include "session/handlers/SessionServices.h"
#include "session/scheduler/Scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CEventLoop;
class CGESMTimeLog;
class CLongArray;
class CPreparedRecord;
class CPreparedRun;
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
// files). Each means what the function of that name of ISessionServices means.
class ISessionHost {
public:
    virtual ~ISessionHost() = default;
    virtual std::string GetSessionName() const = 0;
    virtual std::string GetAddressDirectory() const = 0;
    virtual std::string GetTempDirectory() const = 0;
    virtual bool WriteTableToSessionFile(const CMultiVarTable& tables, int32_t treatmentNumber,
                                         const std::string& tableName) = 0;
    virtual bool WriteSessionFileEndLine(int32_t treatmentNumber) = 0;
    virtual bool WriteSessionFileText(const std::string& text) = 0;
    virtual std::string GetSessionDataFilePath() = 0;
    virtual void WriteTableToFile(CStdioFile& file, const CMultiVarTable& tables,
                                  int32_t treatmentNumber, const std::string& tableName) = 0;
    virtual void WriteAddressAndPaymentFiles(const std::vector<CPaymentColumn>& extraColumns) = 0;
    virtual void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& extraColumns) = 0;
    // Appends a client's time-log line to the time file; true when it was written.
    virtual bool WriteTimeFileLine(const CGESMTimeLog& event) = 0;
};

class CSession : public ISessionServices,
                 public ISrvrEventHost,
                 public ISchedulerHost,
                 public ILanguageHost {
public:
    // loop: the user-interface thread's loop, which drives the event handler, the clients file,
    // the treatments file and the turns. host and launchHost are not owned and outlive the
    // session. Installs nothing: the owner installs the session as the session services and as
    // the language's host.
    CSession(CEventLoop& loop, ISessionHost& host, ILaunchHost& launchHost);
    // The members go in their order (see Close for what must come before).
    ~CSession() override;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // The first part of the session's end: what waits for the end of a turn is written (and
    // sent) as the session had it, and so is a change still waiting for the clients file and
    // the treatments file, and the bytes of the tables' dump. No turn commit follows
    // (GetTurnCommit gives null).
    void EndTurns();
    // The second part: the connections go, the running copies go while the session's tables,
    // which they hold, still stand, and the session log closes.
    void Close();

    // ---- What the session owns ----
    CClientMatcher& GetClientMatcher() override { return *m_clientMatcher; }
    CSrvrGEHandler& GetEventHandler() { return *m_eventHandler; }
    // The session log object, open or not (GetGameSafe gives it only while it is open).
    CGameSafe& GetSessionLog() { return m_gameSafe; }
    // The session's turn commit, for a commit scope around work outside the loop's turns; null
    // after EndTurns.
    CTurnCommit* GetTurnCommit() { return m_turnCommit.get(); }
    // The scheduler of launched treatments with its lists, journal and treatments table.
    CScheduler& GetScheduler() { return *m_scheduler; }
    CSchedulerState& GetSchedulerState();
    int32_t GetLastTreatmentNumber() const { return m_lastTreatmentNumber; }
    // Adds the four session-level tables ("treatments", "clients", "sessionglobals",
    // "participations") with their variables; "sessionglobals" gets its one record. A table
    // that exists already is left as it is.
    void CreateSessionTables();

    // ---- The session services ----
    CMultiVarTable& GetSessionTables() override { return m_sessionTables; }
    // The session log, null while it is not open.
    CGameSafe* GetGameSafe() override { return m_gameSafe.IsOpen() ? &m_gameSafe : nullptr; }
    // The log's name once it is open, the application's before.
    std::string GetSessionName() const override;
    std::string GetAddressDirectory() const override { return m_host.GetAddressDirectory(); }
    // Stamps the event (time now, the client's index as target) and hands it to the client's
    // connection; nothing while sending is suspended or to the resend target. A send that
    // throws removes the client's connection; the caller sees no error.
    void SendEventToClient(CPlayer& player, std::unique_ptr<CGameEvent> event) override;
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
                            std::unique_ptr<CGameEvent> event) override;
    // The tables' record is written once (twice, to find where the client's own subject stands
    // in its context) and every client's message shares its bytes but its target and that
    // subject: a period's tables to N clients cost one encoding and N small heads, not N copies
    // of the tables. A client whose context is not the usual one (the "globals" record and its
    // "subjects" record) gets a message made for it.
    void SendTablesToPlayers(
        const std::vector<CPlayer*>& players, int32_t treatmentId, int32_t period,
        CMultiVarTable& tables,
        const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext) override;
    void SetClientState(CPlayer& player, int32_t state) override;
    // During a turn of the event loop the connections' messages and the answers to inputs
    // wait for the turn's end (session/turns/TurnCommit.h); outside a turn they go at once.
    bool HoldSendsOf(CGEServerSocket& connection) override;
    void SendAnswerToClient(CPlayer& player, std::unique_ptr<CGameEvent> answer) override;
    // The state and its text, "StateString" in the "clients" table of the client's handler (or
    // the session's), the state-reached event, the clients file marked changed (written once
    // for the burst of events, CClientMatcher::MarkClientsFileChanged). previous changes
    // nothing.
    void ChangeClientState(CPlayer& player, int32_t previous, int32_t state);
    // ChangeClientState for every client of the handler (all clients for null).
    void SetStateOfAllClients(const CGOrQHandler* handler, int32_t state);
    // The client's number (a CGEMSIDInfo) sent directly, while nothing else reaches it through
    // SendEventToClient; the clients file marked changed first.
    void ResendClientState(CPlayer& player) override;
    // To the server event handler's queue.
    void PostEvent(std::unique_ptr<CGameEvent> event) override;
    // A CGEMMAutoChangeState (client index, -1 for none) with the client as sender.
    void PostAutoChangeState(CPlayer* player, int32_t oldState, int32_t newState);
    // A CGEMMNextPeriod without sender.
    void PostNextPeriod(int32_t treatmentNumber, int32_t period);
    void UpdateTableWindowsOfHandler(CGOrQHandler* handler) override;
    void OnTableChanged(int32_t treatmentNumber, const std::string& tableName) override;
    void RefreshTableWindowRows(int32_t treatmentNumber, const std::string& tableName,
                                CMultiVarTable& tables) override;
    void OnHandlerEnded(CGOrQHandler& handler) override;
    CClientMatcher* GetSessionMatcher() override { return m_clientMatcher.get(); }
    CSrvrGEHandler* GetSessionEventHandler() override { return m_eventHandler.get(); }
    // The handler's table windows, out of the running handlers, the clients file and the
    // Connection Monitor; the event handler deletes it after the event (when it keeps it).
    void EndHandler(CGOrQHandler& handler) override;
    // Takes the handler out of the running handlers (its id and row become -1) and rewrites
    // the clients file; the caller deletes it.
    void RemoveHandler(CGOrQHandler& handler) override;
    // The experimenter lets a bankrupt subject go on: in the tables of the client's handler,
    // its "Profit" and "TotalProfit" in "subjects" (and "TotalProfit" in "OLDsubjects"), its
    // "MoneyAdded" and "FinalProfit" in "clients" become 0. Cells that do not exist are passed
    // over.
    void ContinueAfterBankruptcy(CPlayer& player) override;
    // The session data file, the address and payment files: the application's.
    bool WriteTableToSessionFile(const CMultiVarTable& tables, int32_t treatmentNumber,
                                 const std::string& tableName) override;
    bool WriteSessionFileEndLine(int32_t treatmentNumber) override;
    bool WriteSessionFileText(const std::string& text) override;
    std::string GetSessionDataFilePath() override;
    void WriteTableToFile(CStdioFile& file, const CMultiVarTable& tables, int32_t treatmentNumber,
                          const std::string& tableName) override;
    std::string GetTempDirectory() const override { return m_host.GetTempDirectory(); }
    CDatabaseDump* GetDatabaseDump() override { return &m_databaseDump; }
    void WriteAddressAndPaymentFiles(const std::vector<CPaymentColumn>& extraColumns) override;
    void MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& extraColumns) override;

    // ---- Running treatments and questionnaires ----
    // Numbers the handler (lastTreatmentNumber + 1), adds it to the running handlers, gives it
    // the listed clients and their clock entries, rewrites the clients file (with the clients'
    // treatment and subject numbers) and fills its row
    // of "treatments" when it has one. The session does not own the handler.
    void RegisterHandler(CGOrQHandler& handler, const CLongArray& clients);
    // RegisterHandler under the number the handler had in a restored session (above every
    // number given so far, so that the numbers keep growing).
    void RegisterHandler(CGOrQHandler& handler, const CLongArray& clients, int32_t number);
    // RegisterHandler, then a CGEMMStartGameOrQuester for the handler is posted.
    void StartHandler(CGOrQHandler& handler, const CLongArray& clients);
    // StartHandler for a running copy, which the event handler keeps from now on (it is
    // deleted after the event in which it ends); returns it.
    CGOrQHandler* StartAdoptedHandler(std::unique_ptr<CGOrQHandler> handler,
                                      const CLongArray& clients);
    // How a bankrupt subject goes on, as the experimenter decides in the clients table.
    enum class EBankruptcyContinuation : int32_t {
        subjectContinues = 0,       // with amount added to its "MoneyAdded"
        otherSubjectContinues = 1,  // another person in its place, the money set back to 0
    };
    // The experimenter's decision for a client in an answered bankruptcy state (6, 7, 9, 10):
    // the client is told (CGEMSUnBancrupt), goes to the last state of its running treatment
    // (through CGame::EndBankruptcy when another subject continues), and its payment is
    // computed again; without a running treatment it becomes Ready and is told nothing. False,
    // changing nothing, for a client in any other state.
    bool ContinueBankruptClient(CPlayer& player, EBankruptcyContinuation how, double amount);

    // ---- The scheduler's host ----
    // A tick of the scheduler after the delay (milliseconds).
    void AddSchedulerWakeUp(int64_t delayMilliseconds) override;
    // StartAdoptedHandler.
    void StartHandler(std::unique_ptr<CGOrQHandler> handler, const CLongArray& clients) override;
    // The table windows of the session-level tables.
    void UpdateSessionTableWindows() override;
    // The application's.
    std::string GetTreatmentDirectory() const override;
    std::string MakeBackupCopy(const std::string& name, const std::string& extension,
                               const std::function<void(const std::string&)>& save) override;
    CServerDoc* FindOpenDocument(const std::string& path) override;

    // ---- The language's host (SessionRemoveClient.cpp) ----
    // The delayed program goes to the event handler, the launch to the scheduler.
    void AddLaterEvent(int treatmentNumber, int64_t dueMilliseconds,
                       const std::vector<std::string>& contextNames,
                       const CLongArray& contextRecords, int32_t kind,
                       const CCalcExpression& seconds, const CCalcProgram& program) override;
    void AddLaunch(const CStatementTreatmentLaunch& launch, CMultiVarTable& tables) override;
    // clientremove(): RemoveClientFromTreatment of the client of that index (with the dropout
    // handling when flag is set); nothing for an index that names no client.
    void RemoveClientFromTreatment(int clientIndex, int flag) override;
    // The client leaves its running treatment or questionnaire (clientremove(), the Connection
    // Monitor): a treatment settles its money (total profit, final profit, payment,
    // bankruptcy), forgets its subject and moves on without it; a questionnaire shows it the
    // last screen. Then, with dropout set, the dropout launch of the treatment's row takes the
    // client, otherwise the scheduler ticks; the treatments file is saved when it changed.
    // Nothing for a client outside both, nor after the stage-done message for a client that
    // has no subject in its treatment.
    void RemoveClientFromTreatment(CPlayer& player, int dropout);

    // ---- The event handler's host ----
    // The start event of a handler: a questionnaire starts; a treatment clears the written
    // payment, gets its tables' autoscope flag, at the first start of a treatment in the
    // session its clients get their numbers (CGEMSIDInfo), and its run begins
    // (StartRepetition).
    void StartGameOrQuester(CGOrQHandler& handler) override;
    bool IsClientOrderFixed() const override { return m_clientOrderFixed; }
    bool WriteTimeFileLine(const CGESMTimeLog& event) override;
    void ProcessUpdateToDo() override;
    void RedrawConnectionMonitor() override;
    // The scheduler's tick and its welcome launch.
    void TickScheduler() override;
    void StartWelcomeForClient(const std::string& name) override;

    // ---- Session state ----
    // Restore Session: nothing is sent from SuspendSending to ResumeSending, which fixes the
    // client order.
    void SuspendSending() { m_sendingSuspended = true; }
    void ResumeSending();
    bool IsSendingSuspended() const { return m_sendingSuspended; }
    // Marks the client order fixed (the first start of a treatment).
    void FixClientOrder() { m_clientOrderFixed = true; }
    // Run > Stop Clock and Restart Clock.
    void SetClockStopped(bool stopped) { m_clockStopped = stopped; }
    bool IsClockStopped() const { return m_clockStopped; }
    // The payment files were written since the last start of a treatment.
    bool IsPaymentWritten() const { return m_paymentWritten; }
    void SetPaymentWritten(bool written) { m_paymentWritten = written; }
    // The windows that follow the session (not owned; none without windows).
    void SetSessionWindows(ISessionWindows* windows) { m_sessionWindows = windows; }
    ISessionWindows* GetSessionWindows() const { return m_sessionWindows; }
    // Run > Sort Clients and the like: the clients file is rewritten and the Connection
    // Monitor repainted.
    void OnClientsChanged();

private:
    // The event stamped with the time now and written once, for sending its bytes to many
    // clients (each with its own target); null when it cannot be written so.
    std::shared_ptr<const CPreparedRecord> PrepareForAll(CGameEvent& event);

    CEventLoop& m_loop;
    ISessionHost& m_host;
    ILaunchHost& m_launchHost;
    // Declared before the matcher: its default handler outlives the players.
    std::unique_ptr<CSrvrGEHandler> m_eventHandler;
    std::unique_ptr<CClientMatcher> m_clientMatcher;
    CGameSafe m_gameSafe;
    // After the matcher and the log, whose writes it defers to the end of each turn.
    std::unique_ptr<CTurnCommit> m_turnCommit;
    // The inspection dump of the treatments' tables, its bytes held to the end of each turn.
    CDatabaseDump m_databaseDump{&m_loop};
    int32_t m_lastTreatmentNumber = 0;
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
    bool m_sendingSuspended = false;
    bool m_clientOrderFixed = false;
    bool m_clockStopped = false;
    bool m_paymentWritten = false;
    ISessionWindows* m_sessionWindows = nullptr;  // not owned
    CMultiVarTable m_sessionTables{1};
    // After the session-level tables, which it refers to.
    std::unique_ptr<CScheduler> m_scheduler;
};
