#pragma once
// The running session with everything it runs: the running session of session/running (the
// session tables, the log, the client matcher, the turn commit, the sends and the clients'
// states, which the lower folders of session/ call directly) and, here, the server's event
// handler, the scheduler of launched treatments and the language's host; it registers and
// numbers the running treatments and questionnaires, starts them, ends and removes them, and
// answers the hooks of CRunningSession that only it can (the scheduler, the running handlers,
// the resend of a screen). It is the event handler's host (ISrvrEventHost), so that one input
// stays in session/ from the connection to the end of its turn.
//
// What it asks of the application goes through ISessionHost and ISessionWindows
// (session/running/RunningSession.h). It is the scheduler's host (ISchedulerHost: the starts, the
// client matcher, the wake-ups) and the language's (ILanguageHost: launches, delayed programs,
// clientremove()); what a launch needs of the application, which has the documents and the
// treatment folder, the scheduler asks the application itself (ILaunchHost, given to it here).
//
// Invariants:
// - Treatment numbers are given from 1 upward and never reused (lastTreatmentNumber only grows).
// - The client order, once fixed, stays fixed.
// - The scheduler goes before the session tables it refers to (the running session's members,
//   and with them the event handler it owns, go after this object's).
//
// Everything runs on the user-interface thread.

#include "calc/lang/LanguageHost.h"
#include "calc/tables/MultiVarTable.h"
#include "session/events/SrvrGEHandler.h"
#include "session/running/RunningSession.h"
#include "session/scheduler/Scheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CEventLoop;
class CLongArray;

class CSession : public CRunningSession,
                 public ISrvrEventHost,
                 public ISchedulerHost,
                 public ILanguageHost {
public:
    // loop: the user-interface thread's loop, which drives the event handler, the clients file,
    // the treatments file and the turns. host and launchHost (the scheduler's) are not owned and
    // outlive the session. Installs nothing: the owner installs the session as the running session
    // and as the language's host.
    CSession(CEventLoop& loop, ISessionHost& host, ILaunchHost& launchHost);
    // Ends the turns when the owner has not (EndTurns), then the members go in their order (see
    // Close for what must come before): safe after EndTurns, Close, both in either order, or
    // neither.
    ~CSession() override;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // The first part of the session's end: what waits for the end of a turn is written (and
    // sent) as the session had it, and so is a change still waiting for the clients file and
    // the treatments file, and the bytes of the tables' dump. No turn commit follows
    // (GetTurnCommit gives null); a second call does nothing.
    void EndTurns();
    // The second part: the connections go, the running copies go while the session's tables,
    // which they hold, still stand, and the session log closes.
    void Close();

    // ---- What the session owns ----
    CClientMatcher& GetClientMatcher() override { return CRunningSession::GetClientMatcher(); }
    CSrvrGEHandler& GetEventHandler() { return *m_eventHandler; }
    // The scheduler of launched treatments with its lists, journal and treatments table.
    CScheduler& GetScheduler() { return *m_scheduler; }
    CSchedulerState& GetSchedulerState();
    int32_t GetLastTreatmentNumber() const { return m_lastTreatmentNumber; }

    // ---- The running session's hooks ----
    // The client's number (a CGEMSIDInfo) sent directly, while nothing else reaches it through
    // SendEventToClient; the clients file marked changed first.
    void ResendClientState(CPlayer& player) override;
    void OnHandlerEnded(CGOrQHandler& handler) override;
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
    // (through CGameMoney::EndBankruptcy when another subject continues), and its payment is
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
    void ProcessUpdateToDo() override;
    // The scheduler's tick and its welcome launch.
    void TickScheduler() override;
    void StartWelcomeForClient(const std::string& name) override;

    // ---- Session state ----
    // Restore Session: nothing is sent from SuspendSending to ResumeSending, which fixes the
    // client order.
    void ResumeSending();
    // Marks the client order fixed (the first start of a treatment).
    void FixClientOrder() { m_clientOrderFixed = true; }
    // Run > Stop Clock and Restart Clock.
    void SetClockStopped(bool stopped) { m_clockStopped = stopped; }
    bool IsClockStopped() const { return m_clockStopped; }
    // The payment files were written since the last start of a treatment.
    bool IsPaymentWritten() const { return m_paymentWritten; }
    void SetPaymentWritten(bool written) { m_paymentWritten = written; }

private:
    CEventLoop& m_loop;
    // Owned by the running session, which keeps it after the matcher and the log.
    CSrvrGEHandler* m_eventHandler = nullptr;
    int32_t m_lastTreatmentNumber = 0;
    bool m_clientOrderFixed = false;
    bool m_clockStopped = false;
    bool m_paymentWritten = false;
    // Goes before the running session's tables, which it refers to.
    std::unique_ptr<CScheduler> m_scheduler;
};
