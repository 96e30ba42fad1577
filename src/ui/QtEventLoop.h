#pragma once
// The user-interface thread's loop when the server shows windows: Qt's event loop runs the jobs
// posted to it and its one timer.
//
// - Jobs posted from any thread run on the thread that made the loop (Qt's GUI thread) in the
//   order they were posted. They travel as posted Qt events, which every nested event loop
//   delivers too: a job posted while a modal dialog waits for an answer runs meanwhile.
// - A job or timer tick that throws is shown as one message and the loop goes on.
// - The clock is the monotonic millisecond clock; the timer runs on a QTimer.
// - Turns and urgent jobs as in the loop without windows (CPlainEventLoop): a turn takes the jobs
//   waiting and ends when they have run or its time has passed, then its deferred work runs;
//   urgent jobs run before the next ordinary job. Between turns Qt handles the windows' events.
//   The break request of the language is dropped before each job and tick (platform/BreakKey.h).
// - A job (or tick) that opens a modal dialog (a message of a program, a question) lets nothing
//   of itself out before it ends: the dialog's loop handles the windows' events only, the jobs
//   and ticks behind it wait, and the work its turn deferred runs at the turn's end as always.
// - An event of the experimenter's (a click, a key, a menu command, a window closing) that comes
//   outside a turn is a turn of its own when the application is a CLoopApplication: what its
//   handling changes reaches the session's files as one commit, and its messages go out, when
//   it returns. A dialog that such an event opens (a file dialog, a search's progress window)
//   lets the dialog's loop run the jobs behind it: the work deferred so far runs first (before
//   those jobs, and before the dialog waits), the jobs then run in turns of their own, and the
//   rest of the event's handling goes on in a turn whose end comes when it returns.
// Jobs still queued when the loop is destroyed are dropped; posts through the gate after that
// are dropped too.

#include "platform/EventLoop.h"

#include <QApplication>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CQtLoopReceiver;
class QEvent;

class CQtEventLoop : public CEventLoop {
public:
    // On the GUI thread, after the QApplication was made.
    CQtEventLoop();
    ~CQtEventLoop() override;

    void Post(Job job) override;
    void PostAll(std::vector<Job>& jobs) override;
    void SetTimer(int64_t intervalMs, Job onTimer) override;
    void KillTimer() override;
    int64_t GetMilliseconds() const override;
    void PostUrgent(Job job, bool interrupting = false) override;
    bool IsInterruptWaiting() const override { return m_urgent.IsInterruptWaiting(); }
    bool IsInTurn() const override { return m_turnEnd.IsInTurn(); }
    bool DeferToTurnEnd(Job job) override { return m_turnEnd.Defer(std::move(job)); }

    // Runs Qt's event loop, with this loop as the loop thread's, until Quit; its exit code.
    int Run();
    // The turn in which Quit came ends after the job that is running.
    void Quit(int exitCode = 0);

    // Runs the handling of one event: as a turn of its own when it is an event of the
    // experimenter's and comes outside a turn, otherwise as it is.
    bool HandleEvent(const QEvent& event, const std::function<bool()>& handle);

    // "%s" the reason; the action named in the message of a job that throws.
    static constexpr const char* kJobAction = "Work of the session";

private:
    friend class CQtLoopReceiver;
    // The receiver's event: runs one turn of the queued jobs (a job that opens a modal dialog
    // lets the nested loop run the jobs behind it).
    void RunJobs();
    void OnTimer();
    // Before Qt waits for events (the dialog of a job of a turn): the turn's deferred work so far.
    void OnAboutToBlock();
    // The jobs of one turn, then its deferred work.
    void RunTurn();
    // The urgent jobs waiting now (not those they post), ran set when one ran, until the turn's
    // time (turnEnds) is up: at least one; false when Quit came.
    bool RunUrgentJobs(bool& ran, int64_t turnEnds);
    // Under m_lock: true when jobs wait and no event for RunJobs is on its way (it is then).
    bool NeedsWakeLocked();
    // Posts the event for RunJobs.
    void Wake();
    // Runs the deferred work of the turn, a failure reported as a job's.
    void FinishTurn();
    // In a turn of an experimenter's event that opened a dialog: its deferred work so far runs,
    // and the turn goes on.
    void CommitTurnSoFar();
    // Runs a job or tick as a job: the break request dropped first, counted in m_jobsRunning.
    void RunJob(const Job& job);
    // After a job or tick that held the jobs behind it: the loop is woken for them.
    void WakeIfWaiting();

    std::unique_ptr<CQtLoopReceiver> m_receiver;
    std::mutex m_lock;
    std::deque<Job> m_jobs;
    CUrgentJobs m_urgent;         // under m_lock
    bool m_eventPending = false;  // an event for RunJobs is on its way
    std::atomic<bool> m_quit{false};
    CTurnEnd m_turnEnd;
    int64_t m_turnBudgetMs = CPlainEventLoop::kTurnBudgetMs;  // of the next turn
    Job m_timerJob;
    int m_jobsRunning = 0;  // jobs and ticks under way (a dialog's loop within one runs no others)
};

// The server's application object with windows: the events of the experimenter's are turns of
// the loop made on it (CQtEventLoop::HandleEvent); before that loop exists, and after it has
// gone, events are handled as they are.
class CLoopApplication : public QApplication {
public:
    CLoopApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

private:
    friend class CQtEventLoop;
    CQtEventLoop* m_loop = nullptr;
};
