#include "ui/QtEventLoop.h"

#include "app/CommandDispatch.h"
#include "platform/BreakKey.h"
#include "platform/Clock.h"
#include "platform/LoopThread.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

// Lives on the GUI thread; receives the loop's wake-up events and owns its timer.
class CQtLoopReceiver : public QObject {
public:
    explicit CQtLoopReceiver(CQtEventLoop& loop) : m_loop(loop)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { m_loop.OnTimer(); });
    }

    static QEvent::Type JobEventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool event(QEvent* e) override
    {
        if (e->type() != JobEventType())
            return QObject::event(e);
        m_loop.RunJobs();
        return true;
    }

    QTimer m_timer;

private:
    CQtEventLoop& m_loop;
};

CQtEventLoop::CQtEventLoop() : m_receiver(std::make_unique<CQtLoopReceiver>(*this))
{
    if (auto* application = dynamic_cast<CLoopApplication*>(QCoreApplication::instance()))
        application->m_loop = this;
    // A job of a turn that waits in a dialog's loop: the work it deferred so far goes out before
    // the wait (as it would at the turn's end), so that the clients are not held by the dialog.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_receiver.get(),
                         [this] { OnAboutToBlock(); });
}

CQtEventLoop::~CQtEventLoop()
{
    if (auto* application = dynamic_cast<CLoopApplication*>(QCoreApplication::instance());
        application && application->m_loop == this)
        application->m_loop = nullptr;
    CloseGate();
    m_receiver.reset();
}

void CQtEventLoop::Post(Job job)
{
    std::vector<Job> one;
    one.push_back(std::move(job));
    PostAll(one);
}

void CQtEventLoop::PostAll(std::vector<Job>& jobs)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        for (Job& job : jobs)
            m_jobs.push_back(std::move(job));
        wake = NeedsWakeLocked();
    }
    jobs.clear();
    if (wake)
        Wake();
}

void CQtEventLoop::PostUrgent(Job job, bool interrupting)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_urgent.Add(std::move(job), interrupting);
        wake = NeedsWakeLocked();
    }
    if (wake)
        Wake();
}

bool CQtEventLoop::NeedsWakeLocked()
{
    if (m_eventPending || (m_jobs.empty() && m_urgent.IsEmpty()))
        return false;
    m_eventPending = true;
    return true;
}

void CQtEventLoop::Wake()
{
    QCoreApplication::postEvent(m_receiver.get(), new QEvent(CQtLoopReceiver::JobEventType()));
}

void CQtEventLoop::RunJobs()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_eventPending = false;
    }
    // Called from the dialog of a job: the jobs wait until it has ended (WakeIfWaiting).
    if (m_jobsRunning > 0)
        return;
    // Called from the dialog of an experimenter's event: what its turn deferred so far goes
    // first, and the rest of its handling goes on in a turn again.
    const bool nested = m_turnEnd.IsInTurn();
    if (nested)
        FinishTurn();
    RunTurn();
    if (nested)
        m_turnEnd.Begin();
    // The jobs left wait for a later turn, after the windows' events that came meanwhile.
    WakeIfWaiting();
}

void CQtEventLoop::RunTurn()
{
    size_t ordinary = 0;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        ordinary = m_jobs.size();
    }
    // As the loop without windows: the jobs waiting now, the urgent ones before each of them,
    // until they have run or the turn's time is up.
    m_turnEnd.Begin();
    int64_t turnEnds = GetMilliseconds() + m_turnBudgetMs;
    bool urgentRan = false;
    for (bool first = true; RunUrgentJobs(urgentRan, turnEnds) && ordinary > 0; first = false) {
        turnEnds = CPlainEventLoop::ShortenTurnAfterUrgent(urgentRan, turnEnds, GetMilliseconds());
        urgentRan = false;
        if (!first && GetMilliseconds() >= turnEnds)
            break;
        Job job;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_jobs.empty())
                break;  // a dialog's loop ran them
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        --ordinary;
        RunJob(job);
    }
    const int64_t finishing = GetMilliseconds();
    FinishTurn();
    m_turnBudgetMs = std::clamp((GetMilliseconds() - finishing) * CPlainEventLoop::kTurnEndShare,
                                CPlainEventLoop::kTurnBudgetMs, CPlainEventLoop::kMaxTurnBudgetMs);
}

bool CQtEventLoop::RunUrgentJobs(bool& ran, int64_t turnEnds)
{
    size_t waiting = 0;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        waiting = m_urgent.GetSize();
    }
    // Those waiting now: an urgent job that posts another lets an ordinary job run first.
    for (; waiting > 0 && !m_quit; --waiting) {
        if (ran && GetMilliseconds() >= turnEnds)
            break;  // the rest begin the next turn
        Job job;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_urgent.IsEmpty())
                break;
            bool interrupting = false;
            job = m_urgent.Take(interrupting);
        }
        ran = true;
        RunJob(job);
    }
    return !m_quit;
}

void CQtEventLoop::RunJob(const Job& job)
{
    // A break request belongs to the program that is running when it comes.
    ClearBreakKey();
    ++m_jobsRunning;
    RunReportingFailure(kJobAction, job);
    --m_jobsRunning;
}

void CQtEventLoop::WakeIfWaiting()
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        wake = !m_quit && NeedsWakeLocked();
    }
    if (wake)
        Wake();
}

void CQtEventLoop::FinishTurn()
{
    // A failure abandons the turn: its deferred work not run waits for the next turn's end.
    RunReportingFailure(kJobAction, [this] { m_turnEnd.Finish(); });
}

void CQtEventLoop::CommitTurnSoFar()
{
    FinishTurn();
    m_turnEnd.Begin();
}

void CQtEventLoop::OnAboutToBlock()
{
    // Outside a turn the loop waits between turns, with nothing deferred; a job's dialog lets
    // nothing of the job out.
    if (m_turnEnd.IsInTurn() && m_jobsRunning == 0)
        CommitTurnSoFar();
}

namespace {
// What the experimenter does: the input events, the menu commands and key sequences they end
// in, a window closed, a drop.
bool IsExperimenterEvent(const QEvent& event)
{
    if (event.isInputEvent())
        return true;
    switch (event.type()) {
    case QEvent::Shortcut:
    case QEvent::Close:
    case QEvent::Drop: return true;
    default: return false;
    }
}
}  // namespace

bool CQtEventLoop::HandleEvent(const QEvent& event, const std::function<bool()>& handle)
{
    if (m_turnEnd.IsInTurn() || !IsExperimenterEvent(event))
        return handle();
    // A dialog it opens lets the turn's work so far go out before the dialog waits
    // (OnAboutToBlock).
    ClearBreakKey();
    m_turnEnd.Begin();
    struct CEnd {
        CQtEventLoop& loop;
        ~CEnd()
        {
            if (loop.m_turnEnd.IsInTurn())
                loop.FinishTurn();
        }
    } end{*this};
    return handle();
}

bool CLoopApplication::notify(QObject* receiver, QEvent* event)
{
    if (!m_loop || !event)
        return QApplication::notify(receiver, event);
    return m_loop->HandleEvent(*event, [&] { return QApplication::notify(receiver, event); });
}

void CQtEventLoop::SetTimer(int64_t intervalMs, Job onTimer)
{
    m_timerJob = std::move(onTimer);
    const int64_t interval = intervalMs < 1 ? 1 : intervalMs;
    m_receiver->m_timer.start(int(interval > INT32_MAX ? INT32_MAX : interval));
}

void CQtEventLoop::KillTimer()
{
    m_receiver->m_timer.stop();
    m_timerJob = nullptr;
}

void CQtEventLoop::OnTimer()
{
    // The tick may set or kill the timer: run a copy.
    const Job tick = m_timerJob;
    if (!tick)
        return;
    // A tick in the dialog of a job waits for the next one; in the dialog of an experimenter's
    // event it belongs to that event's turn; any other is a turn of its own.
    if (m_jobsRunning > 0)
        return;
    if (m_turnEnd.IsInTurn()) {
        RunJob(tick);
        return;
    }
    m_turnEnd.Begin();
    RunJob(tick);
    FinishTurn();
    WakeIfWaiting();
}

int64_t CQtEventLoop::GetMilliseconds() const { return GetMonotonicMilliseconds(); }

int CQtEventLoop::Run()
{
    const CLoopThreadScope loopThread(*this);
    const int exitCode = QApplication::exec();
    // A later Run starts afresh, with the jobs left by the Quit.
    m_quit = false;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_eventPending = false;
        wake = NeedsWakeLocked();
    }
    if (wake)
        Wake();
    return exitCode;
}

void CQtEventLoop::Quit(int exitCode)
{
    m_quit = true;
    QCoreApplication::exit(exitCode);
}
