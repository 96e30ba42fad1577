#include "platform/EventLoop.h"

#include "platform/Clock.h"
#include "platform/LoopThread.h"

#include <algorithm>
#include <chrono>

CEventLoop::CEventLoop() : m_gate(std::make_shared<CPostGate>(this)) {}

CEventLoop::~CEventLoop()
{
    CloseGate();
}

void CEventLoop::CloseGate()
{
    std::lock_guard<std::mutex> guard(m_gate->m_lock);
    m_gate->m_loop = nullptr;
}

void CPostGate::PostAll(std::vector<CEventLoop::Job>& jobs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_loop)
        m_loop->PostAll(jobs);
    jobs.clear();
}

void CEventLoop::PostAll(std::vector<Job>& jobs)
{
    for (Job& job : jobs)
        Post(std::move(job));
    jobs.clear();
}

CEventLoop::Job CEventLoop::BindToTarget(uint64_t targetId, TargetJob job)
{
    return [this, targetId, job = std::move(job)] {
        if (CLoopTarget* target = FindTarget(targetId))
            job(*target);
    };
}

void CEventLoop::PostToTarget(uint64_t targetId, TargetJob job)
{
    Post(BindToTarget(targetId, std::move(job)));
}

CLoopTarget* CEventLoop::FindTarget(uint64_t targetId) const
{
    std::lock_guard<std::mutex> guard(m_targetLock);
    auto it = m_targets.find(targetId);
    return it == m_targets.end() ? nullptr : it->second;
}

uint64_t CEventLoop::AddTarget(CLoopTarget* target)
{
    std::lock_guard<std::mutex> guard(m_targetLock);
    uint64_t id = m_nextTargetId++;
    m_targets.emplace(id, target);
    return id;
}

void CEventLoop::RemoveTarget(uint64_t targetId)
{
    std::lock_guard<std::mutex> guard(m_targetLock);
    m_targets.erase(targetId);
}

// --- CPlainEventLoop ---

CPlainEventLoop::CPlainEventLoop(std::function<int64_t()> clock) : m_clock(std::move(clock)) {}

CPlainEventLoop::~CPlainEventLoop()
{
    CloseGate();
}

void CPlainEventLoop::Post(Job job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CPlainEventLoop::PostAll(std::vector<Job>& jobs)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Job& job : jobs)
            m_jobs.push_back(std::move(job));
    }
    jobs.clear();
    m_wake.notify_one();
}

void CPlainEventLoop::SetTimer(int64_t intervalMs, Job onTimer)
{
    m_timerInterval = std::max<int64_t>(intervalMs, 1);
    m_timerJob = std::move(onTimer);
    m_timerDue = GetMilliseconds() + m_timerInterval;
}

void CPlainEventLoop::KillTimer()
{
    m_timerJob = nullptr;
}

int64_t CPlainEventLoop::GetMilliseconds() const
{
    return m_clock ? m_clock() : GetMonotonicMilliseconds();
}

void CPlainEventLoop::Quit()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_one();
}

bool CPlainEventLoop::TickIfDue()
{
    if (!m_timerJob)
        return false;
    int64_t now = GetMilliseconds();
    if (now < m_timerDue)
        return false;
    // Like a window timer: a late tick is not repeated for the intervals missed.
    m_timerDue = now + m_timerInterval;
    Job tick = m_timerJob;
    tick();
    return true;
}

void CPlainEventLoop::Run()
{
    const CLoopThreadScope loopThread(*this);
    std::deque<Job> batch;
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_quit) {
        if (m_jobs.empty()) {
            lock.unlock();
            bool ticked = TickIfDue();
            lock.lock();
            if (ticked || m_quit || !m_jobs.empty())
                continue;
            if (m_timerJob)
                m_wake.wait_for(lock, std::chrono::milliseconds(m_timerDue - GetMilliseconds()));
            else
                m_wake.wait(lock);
            continue;
        }
        // Every job waiting is taken at once; the timer comes first, before every job, so
        // however long the queue, the clock never waits for more than the job that is running.
        batch.swap(m_jobs);
        lock.unlock();
        while (!batch.empty()) {
            TickIfDue();
            if (m_quit)
                break;
            Job job = std::move(batch.front());
            batch.pop_front();
            job();
        }
        lock.lock();
        // After a Quit the jobs not run wait, in their order, for the next Run.
        m_jobs.insert(m_jobs.begin(), std::make_move_iterator(batch.begin()),
                      std::make_move_iterator(batch.end()));
        batch.clear();
    }
    // A later Run starts afresh; a Quit from before this Run has ended it.
    m_quit = false;
}

// --- CManualEventLoop ---

CManualEventLoop::~CManualEventLoop()
{
    CloseGate();
}

void CManualEventLoop::Post(Job job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CManualEventLoop::SetTimer(int64_t intervalMs, Job onTimer)
{
    m_timerInterval = std::max<int64_t>(intervalMs, 1);
    m_timerJob = std::move(onTimer);
    m_timerDue = m_now + m_timerInterval;
}

void CManualEventLoop::KillTimer()
{
    m_timerJob = nullptr;
}

size_t CManualEventLoop::GetPendingCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_jobs.size();
}

size_t CManualEventLoop::RunPending()
{
    size_t count = 0;
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_jobs.empty())
                return count;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
        ++count;
    }
}

size_t CManualEventLoop::WaitAndRunPending(int64_t timeoutMs)
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_jobs.empty(); });
    }
    return RunPending();
}

void CManualEventLoop::AdvanceClock(int64_t ms)
{
    int64_t end = m_now + std::max<int64_t>(ms, 0);
    while (m_timerJob && m_timerDue <= end) {
        m_now = m_timerDue;
        m_timerDue += m_timerInterval;
        Job tick = m_timerJob;
        tick();
        RunPending();
    }
    m_now = end;
    RunPending();
}
