#include "ui/QtEventLoop.h"

#include "app/CommandDispatch.h"
#include "platform/Clock.h"
#include "platform/LoopThread.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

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
}

CQtEventLoop::~CQtEventLoop()
{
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
        if (!m_eventPending && !m_jobs.empty()) {
            m_eventPending = true;
            wake = true;
        }
    }
    jobs.clear();
    if (wake)
        QCoreApplication::postEvent(m_receiver.get(),
                                    new QEvent(CQtLoopReceiver::JobEventType()));
}

void CQtEventLoop::RunJobs()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_eventPending = false;
    }
    for (;;) {
        Job job;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        RunReportingFailure(kJobAction, job);
    }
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
    if (tick)
        RunReportingFailure(kJobAction, tick);
}

int64_t CQtEventLoop::GetMilliseconds() const
{
    return GetMonotonicMilliseconds();
}

int CQtEventLoop::Run()
{
    const CLoopThreadScope loopThread(*this);
    return QApplication::exec();
}

void CQtEventLoop::Quit(int exitCode)
{
    QCoreApplication::exit(exitCode);
}
