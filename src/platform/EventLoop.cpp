#include "platform/EventLoop.h"

#include "platform/Clock.h"
#include "platform/LoopThread.h"

#include <algorithm>
#include <chrono>

void CEventLoop::PostToTarget(uint64_t targetId, TargetJob job)
{
    Post([this, targetId, job = std::move(job)] {
        if (CLoopTarget* target = FindTarget(targetId))
            job(*target);
    });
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

void CPlainEventLoop::Post(Job job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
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
    return GetMonotonicMilliseconds();
}

void CPlainEventLoop::Quit()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_one();
}

void CPlainEventLoop::Run()
{
    const CLoopThreadScope loopThread(*this);
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_quit) {
        if (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        if (m_timerJob) {
            int64_t now = GetMilliseconds();
            if (now >= m_timerDue) {
                // Like a window timer: a late tick is not repeated for the intervals missed.
                m_timerDue = now + m_timerInterval;
                Job tick = m_timerJob;
                lock.unlock();
                tick();
                lock.lock();
                continue;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(m_timerDue - now));
        } else {
            m_wake.wait(lock);
        }
    }
    // A later Run starts afresh; a Quit from before this Run has ended it.
    m_quit = false;
}

// --- CManualEventLoop ---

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
