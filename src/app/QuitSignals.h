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
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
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
// that is running (a chain of events pauses for it, CSrvrGEHandler). A job that has not ended
// within kGraceMs is a treatment program that runs long or for ever: it is stopped (the break
// key), so either signal ends the session in every state. A program stopped so has not finished:
// when the quit goes on, what its turn wrote to the session log and held for the clients is
// dropped (CSrvrApp::SaveAllModified), so that a restore reaches the state from before that
// job, as an uninterrupted session had it; the start of the command line's treatment, which
// runs before the loop, leaves its files to the loop's first turn for this
// (CSrvrApp::StartOpenTreatment). SIGTERM asks nothing; SIGINT asks the question of a
// running treatment when there is a terminal, and a session that goes on keeps the stopped
// job's turn, as after the break key. The session's files are closed as on every quit:
// the loop's Run returns after its turn, and the caller then ends the application
// (ExitInstance).
class CHeadlessQuit {
public:
    // Watches from now on; the loop may not run yet (a signal during start-up waits for it).
    CHeadlessQuit(CSrvrApp& app, CPlainEventLoop& loop);
    CHeadlessQuit(const CHeadlessQuit&) = delete;
    CHeadlessQuit& operator=(const CHeadlessQuit&) = delete;

private:
    // How long the job that runs when a quit signal comes may go on before it is stopped.
    static constexpr int64_t kGraceMs = 1000;

    void OnSignal(int signal);

    CSrvrApp& m_app;
    CPlainEventLoop& m_loop;
    std::mutex m_lock;
    std::condition_variable m_beganChanged;
    bool m_began = false;          // the quit job of the last signal has begun (under m_lock)
    bool m_broke = false;          // the grace passed and the break key was set (under m_lock)
    CQuitSignalWatcher m_watcher;  // last: it calls OnSignal from its thread
};
