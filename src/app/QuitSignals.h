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
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CEventLoop;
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
// that is running (a chain of events pauses for it, CSrvrGEHandler).
//
// The break key reaches that job only once the quit is decided: a quit that asks nothing
// (SIGTERM, or Ctrl-C without a terminal to ask on, where the question takes its first answer)
// is decided when the signal comes; Ctrl-C with a terminal is decided by a second signal while
// the first one's quit still waits. A decided quit whose job has not ended within the grace
// (kGraceMs since the first signal) stops it (the quit's break, platform/BreakKey.h), so either
// signal ends the session in every state: a program that runs for ever stops after its pass,
// and the quit then drops what that job's turn wrote to the session log and held for the
// clients (CSrvrApp::DropTurnOfBrokenJob), so that a restore reaches the state from before that
// job, as an uninterrupted session had it (the start of the command line's treatment in a
// restored session, which runs before the loop, leaves its files to the loop's first turn for
// this, CSrvrApp::RunStartUpTreatment; in any other session a signal during that start stops
// start-up, below). A Ctrl-C that is not decided breaks nothing: a long job
// finishes, then the quit job asks the question of a running treatment, and a session that goes
// on keeps all that the job did; while the job runs on past the grace, the experimenter is told
// once (kWaitingNote) that a second Ctrl-C stops it.
//
// A signal during start-up stops start-up (CSrvrApp::RequestStartUpStop): a restore that runs
// stops at once (the programs its rebuild runs are broken as the signal comes) and takes away
// what it wrote of the new session, and so does the start-up of a session that restores
// nothing, whose /TREATMENT treatment's start stops at once; start-up then fails, so the loop
// never runs the posted quit.
//
// The session's files are closed as on every quit: the loop's Run returns after its turn (the
// quit's endLoop), and the caller then ends the application.
class CHeadlessQuit {
public:
    // How long the job that runs when a quit signal comes may go on before a decided quit stops
    // it.
    static constexpr int64_t kGraceMs = 1000;

    struct SOptions {
        // Questions are asked on a terminal: Ctrl-C asks whether to quit a running treatment.
        bool terminal = false;
        // Ends the loop's Run after the turn of the quit job (CPlainEventLoop::Quit).
        std::function<void()> endLoop;
        // Tells the experimenter a line, from the grace's thread (kWaitingNote).
        std::function<void(const std::string&)> tell;
        int64_t graceMs = kGraceMs;
    };

    // Told when a Ctrl-C that asks waits for a job that has run past the grace.
    static constexpr const char* kWaitingNote =
        "The session is still busy with a program: Ctrl-C is answered once it has finished. "
        "Ctrl-C again stops the program and ends the session without asking; what the program "
        "did in this step is then not kept.";

    // The loop may not run yet (a signal during start-up waits for it).
    CHeadlessQuit(CSrvrApp& app, CEventLoop& loop, SOptions options);
    // Ends the grace's thread.
    ~CHeadlessQuit();
    CHeadlessQuit(const CHeadlessQuit&) = delete;
    CHeadlessQuit& operator=(const CHeadlessQuit&) = delete;

    // A quit signal came (any thread: the watcher's in the program).
    void OnSignal(int signal);

private:
    // The grace's thread: stops the job that a decided quit waits for once the grace has passed,
    // and tells the note of a quit that is not decided.
    void WatchGrace();
    // The quit job, on the loop's thread.
    void Quit();

    CSrvrApp& m_app;
    CEventLoop& m_loop;
    SOptions m_options;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Under m_lock:
    bool m_waiting = false;  // a quit job was posted and has not begun
    bool m_decided = false;  // the waiting quit ends the session without asking
    bool m_broke = false;    // the quit's break was set for the job it waits for
    bool m_told = false;     // the note was told for the waiting quit
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_since;  // the first signal of the waiting quit
    std::thread m_grace;                            // last: it reads the members above
};

// The quit of the program without windows as it takes the signals: a watcher gives them to the
// quit, which ends the plain loop.
class CHeadlessQuitWatch {
public:
    // terminal and tell: as CHeadlessQuit::SOptions.
    CHeadlessQuitWatch(CSrvrApp& app, CPlainEventLoop& loop, bool terminal,
                       std::function<void(const std::string&)> tell = {});

private:
    CHeadlessQuit m_quit;
    CQuitSignalWatcher m_watcher;  // after the quit, whose OnSignal it calls
};

// The quit signals of the program with windows, taken from before start-up on. During start-up a
// signal stops it as without windows (CSrvrApp::RequestStartUpStop: a restore that runs, the
// start of the /TREATMENT treatment), so start-up fails, or it goes on where a restore had made
// its files its own. Once the windows run, each signal posts their quit (the main window closes
// as File > Quit closes it) ahead of the work that waits, and a signal that came during a
// start-up that went on posts it as they begin.
class CWindowsQuitWatch {
public:
    CWindowsQuitWatch(CSrvrApp& app, CEventLoop& loop);
    CWindowsQuitWatch(const CWindowsQuitWatch&) = delete;
    CWindowsQuitWatch& operator=(const CWindowsQuitWatch&) = delete;

    // The windows run: quit is their quit, run as a job of the loop (none: a signal posts
    // nothing any more).
    void SetQuit(std::function<void()> quit);
    // A quit signal came (any thread: the watcher's in the program).
    void OnSignal(int signal);

private:
    void PostQuit();  // under m_lock

    CSrvrApp& m_app;
    CEventLoop& m_loop;
    std::mutex m_lock;
    std::function<void()> m_quit;  // under m_lock
    bool m_signalled = false;      // under m_lock: a signal came before the quit was set
    CQuitSignalWatcher m_watcher;  // last: it calls OnSignal
};
