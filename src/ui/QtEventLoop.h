#pragma once
// The user-interface thread's loop when the server shows windows: Qt's event loop runs the jobs
// posted to it and its one timer.
//
// - Jobs posted from any thread run on the thread that made the loop (Qt's GUI thread) in the
//   order they were posted. They travel as posted Qt events, which every nested event loop
//   delivers too: a job posted while a modal dialog waits for an answer runs meanwhile.
// - A job or timer tick that throws is shown as one message and the loop goes on.
// - The clock is the monotonic millisecond clock; the timer runs on a QTimer.
// Jobs still queued when the loop is destroyed are dropped; posts through the gate after that
// are dropped too.

#include "platform/EventLoop.h"

#include <deque>
#include <memory>
#include <mutex>

class CQtLoopReceiver;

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

    // Runs Qt's event loop, with this loop as the loop thread's, until Quit; its exit code.
    int Run();
    void Quit(int exitCode = 0);

    // "%s" the reason; the action named in the message of a job that throws.
    static constexpr const char* kJobAction = "Work of the session";

private:
    friend class CQtLoopReceiver;
    // The receiver's event: runs the queued jobs in order, one at a time (a job that opens a
    // modal dialog lets the nested loop run the jobs behind it).
    void RunJobs();
    void OnTimer();

    std::unique_ptr<CQtLoopReceiver> m_receiver;
    std::mutex m_lock;
    std::deque<Job> m_jobs;
    bool m_eventPending = false;  // an event for RunJobs is on its way
    Job m_timerJob;
};
