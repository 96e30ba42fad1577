#include "app/QuitSignals.h"

#include "app/SrvrApp.h"
#include "platform/BreakKey.h"
#include "platform/EventLoop.h"

#include <chrono>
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

CHeadlessQuit::CHeadlessQuit(CSrvrApp& app, CPlainEventLoop& loop)
    : m_app(app), m_loop(loop), m_watcher([this](int signal) { OnSignal(signal); })
{
}

void CHeadlessQuit::OnSignal(int signal)
{
    const bool terminate = signal == SIGTERM;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_began = false;
    }
    m_loop.PostUrgent(
        [this, terminate] {
            bool broke = false;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_began = true;
                broke = m_broke;
                m_broke = false;
            }
            m_beganChanged.notify_all();
            // The job before this one was stopped half-way: its turn does not count when the
            // session ends, and stays when the quit is cancelled.
            if (!m_app.SaveAllModified(!terminate, broke))
                return;
            m_loop.Quit();
        },
        true);
    // The quit job follows the job that runs: a job still running after the grace is a
    // program that runs long or for ever, which stops after its pass (the break key).
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_beganChanged.wait_for(lock, std::chrono::milliseconds(kGraceMs),
                                 [this] { return m_began; })) {
        m_broke = true;
        SetBreakKeyPending();
    }
}
