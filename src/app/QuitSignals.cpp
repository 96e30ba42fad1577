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
} // namespace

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
    // A program that loops stops after its pass; the quit job follows the job it runs in.
    if (terminate)
        SetBreakKeyPending();
    m_loop.PostUrgent(
        [this, terminate] {
            if (m_app.SaveAllModified(!terminate))
                m_loop.Quit();
        },
        true);
}
