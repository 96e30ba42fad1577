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
