#pragma once
// SIGINT (Ctrl-C) and SIGTERM end the session through the quit path, as quitting from the
// windows does: the watcher takes them on a thread of its own (sigwait) and calls back there,
// and the callback posts the quit to the event loop. SIGUSR1 is not one of them: it stays the
// break key of running programs (platform/BreakKey.h).
//
// BlockQuitSignals is called first thing in the process, before any thread exists: every
// thread started later inherits the blocked signals, so none of them is interrupted and only
// the watcher takes them. A signal that comes before the watcher runs waits for it.

#include <atomic>
#include <functional>
#include <thread>

class CPlainEventLoop;
class CSrvrApp;

void BlockQuitSignals();

class CQuitSignalWatcher {
public:
    // onSignal runs on the watcher's thread, once for each signal taken.
    explicit CQuitSignalWatcher(std::function<void(int)> onSignal);
    // Ends the watcher's thread.
    ~CQuitSignalWatcher();
    CQuitSignalWatcher(const CQuitSignalWatcher&) = delete;
    CQuitSignalWatcher& operator=(const CQuitSignalWatcher&) = delete;

private:
    void Watch();

    std::function<void(int)> m_onSignal;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// The quit of a headless session, from SIGINT and SIGTERM: the quit job goes ahead of the
// session's queued work as an interrupting urgent job of the loop, so it waits only for the job
// that is running (a chain of events pauses for it, CSrvrGEHandler). SIGTERM asks nothing and
// also stops a treatment program that is running (the break key), so it ends the session in
// every state; SIGINT asks the question of a running treatment when there is a terminal. The
// session's files are closed as on every quit: the loop's Run returns after its turn, and the
// caller then ends the application (ExitInstance).
class CHeadlessQuit {
public:
    // Watches from now on; the loop may not run yet (a signal during start-up waits for it).
    CHeadlessQuit(CSrvrApp& app, CPlainEventLoop& loop);
    CHeadlessQuit(const CHeadlessQuit&) = delete;
    CHeadlessQuit& operator=(const CHeadlessQuit&) = delete;

private:
    void OnSignal(int signal);

    CSrvrApp& m_app;
    CPlainEventLoop& m_loop;
    CQuitSignalWatcher m_watcher;  // last: it calls OnSignal from its thread
};
