/*
 * Turns SIGINT and SIGTERM into an urgent quit job on the event loop. A watcher thread takes the
 * blocked signals and calls a quit object, which records its state under a mutex and posts the
 * job. In a headless session a second thread measures how long the running job has kept the quit
 * waiting, and breaks that job or tells the user. The signals must be blocked before other threads
 * start.
 */
#include "app/QuitSignals.h"

#include "app/SrvrApp.h"
#include "platform/BreakKey.h"
#include "platform/EventLoop.h"

#include <csignal>
#include <pthread.h>
#include <utility>

namespace {
sigset_t QuitSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

void BlockQuitSignals()
{
    const sigset_t set = QuitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

CQuitSignalWatcher::CQuitSignalWatcher(std::function<void(int)> onSignal)
    : m_onSignal(std::move(onSignal)), m_thread([this] { Watch(); })
{
}

CQuitSignalWatcher::~CQuitSignalWatcher()
{
    // Set before the signal is sent, so that Watch finds it when sigwait returns. The signal is
    // blocked, so it only wakes the watcher and does not end the process.
    m_stopping = true;
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
}

void CQuitSignalWatcher::Watch()
{
    const sigset_t set = QuitSignalSet();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (m_stopping)
            return;
        m_onSignal(signal);
    }
}

CHeadlessQuit::CHeadlessQuit(CSrvrApp& app, CEventLoop& loop, SOptions options)
    : m_app(app), m_loop(loop), m_options(std::move(options)), m_grace([this] { WatchGrace(); })
{
}

CHeadlessQuit::~CHeadlessQuit()
{
    {
        // Set under the lock, so the change cannot fall between the grace thread's test and its
        // wait and be missed.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_grace.join();
}

void CHeadlessQuit::OnSignal(int signal)
{
    // A restore of the start-up stops at once, whatever the quit asks later.
    m_app.RequestStartUpStop();
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_waiting) {
            post = m_waiting = true;
            // A second signal does not move this time. With a grace of 1000 ms, a second Ctrl-C
            // 3000 ms after the first breaks the job at once.
            m_since = std::chrono::steady_clock::now();
            m_decided = signal == SIGTERM || !m_options.terminal;
            m_broke = m_told = false;
        } else {
            // A second signal while the quit waits for the running job.
            m_decided = true;
        }
    }
    m_changed.notify_all();
    // Posted after the lock is released, since Quit takes the same lock. Only the first signal
    // posts, so one quit job waits at a time.
    if (post)
        m_loop.PostUrgent([this] { Quit(); }, true);
}

void CHeadlessQuit::WatchGrace()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        // With no quit waiting, or with the break already set, there is nothing to time until the
        // state changes.
        if (!m_waiting || m_broke) {
            m_changed.wait(lock);
            continue;
        }
        const auto due = m_since + std::chrono::milliseconds(m_options.graceMs);
        if (std::chrono::steady_clock::now() < due) {
            m_changed.wait_until(lock, due);
            continue;
        }
        // The job that runs has had its grace: a program that runs long or for ever.
        if (m_decided) {
            // Recorded first, so the break is set once for each quit. The lock is held throughout:
            // Quit cannot begin between the test and the break, which therefore meets the job
            // being waited for.
            m_broke = true;
            SetQuitBreakPending();
            continue;
        }
        if (!m_told) {
            m_told = true;
            if (m_options.tell) {
                // Released because the output may take long and OnSignal needs the lock meanwhile.
                // The state may have changed by then, so the loop tests it afresh.
                lock.unlock();
                m_options.tell(kWaitingNote);
                lock.lock();
            }
            continue;
        }
        m_changed.wait(lock);
    }
}

void CHeadlessQuit::Quit()
{
    bool broke = false;
    bool decided = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Cleared before the questions, so a signal that comes while they are open starts a quit
        // of its own. That signal resets the other flags, hence the copies.
        m_waiting = false;
        broke = m_broke;
        decided = m_decided;
    }
    m_changed.notify_all();
    // The job before this one was stopped half-way: its turn does not count.
    if (broke)
        m_app.DropTurnOfBrokenJob();
    // Only an undecided quit lets questions be asked. If the result is false the loop is not ended
    // and the session goes on.
    if (m_app.SaveAllModified(!decided) && m_options.endLoop)
        m_options.endLoop();
}

namespace {
CHeadlessQuit::SOptions HeadlessOptions(CPlainEventLoop& loop, bool terminal,
                                        std::function<void(const std::string&)> tell)
{
    CHeadlessQuit::SOptions options;
    options.terminal = terminal;
    options.endLoop = [&loop] { loop.Quit(); };
    options.tell = std::move(tell);
    return options;
}
}  // namespace

CHeadlessQuitWatch::CHeadlessQuitWatch(CSrvrApp& app, CPlainEventLoop& loop, bool terminal,
                                       std::function<void(const std::string&)> tell)
    : m_quit(app, loop, HeadlessOptions(loop, terminal, std::move(tell))),
      m_watcher([this](int signal) { m_quit.OnSignal(signal); })
{
}

CWindowsQuitWatch::CWindowsQuitWatch(CSrvrApp& app, CEventLoop& loop)
    : m_app(app), m_loop(loop), m_watcher([this](int signal) { OnSignal(signal); })
{
}

void CWindowsQuitWatch::SetQuit(std::function<void()> quit)
{
    // Under the lock a signal either finds the quit set or leaves its mark for this call, so none
    // is lost and none posts twice.
    std::lock_guard<std::mutex> guard(m_lock);
    m_quit = std::move(quit);
    if (m_signalled && m_quit)
        PostQuit();
    m_signalled = false;
}

void CWindowsQuitWatch::OnSignal(int)
{
    // Start-up stops, whatever the windows do later.
    m_app.RequestStartUpStop();
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_quit)
        PostQuit();
    else
        m_signalled = true;
}

void CWindowsQuitWatch::PostQuit()
{
    // The job holds its own copy, so a later SetQuit neither changes nor empties a quit already
    // posted, and it runs without needing the lock.
    m_loop.PostUrgent([quit = m_quit] { quit(); }, true);
}
