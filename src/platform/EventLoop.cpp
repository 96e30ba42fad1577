#include "platform/EventLoop.h"

#include "platform/BreakKey.h"
#include "platform/Clock.h"
#include "platform/LoopThread.h"

#include <algorithm>
#include <chrono>

CEventLoop::CEventLoop() : m_gate(std::make_shared<CPostGate>(this)) {}

CEventLoop::~CEventLoop() { CloseGate(); }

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

void CPostGate::PostUrgent(CEventLoop::Job job)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_loop)
        m_loop->PostUrgent(std::move(job));
}

void CEventLoop::PostAll(std::vector<Job>& jobs)
{
    for (Job& job : jobs)
        Post(std::move(job));
    jobs.clear();
}

void CEventLoop::PostUrgent(Job job, bool) { Post(std::move(job)); }

bool CEventLoop::DeferToTurnEnd(Job) { return false; }

void CUrgentJobs::Add(CEventLoop::Job job, bool interrupting)
{
    m_jobs.emplace_back(std::move(job), interrupting);
    if (interrupting)
        m_interrupting.fetch_add(1, std::memory_order_release);
}

CEventLoop::Job CUrgentJobs::Take(bool& interrupting)
{
    CEventLoop::Job job = std::move(m_jobs.front().first);
    interrupting = m_jobs.front().second;
    m_jobs.pop_front();
    if (interrupting)
        m_interrupting.fetch_sub(1, std::memory_order_release);
    return job;
}

bool CTurnEnd::Defer(CEventLoop::Job job)
{
    if (!m_inTurn)
        return false;
    m_jobs.push_back(std::move(job));
    return true;
}

size_t CTurnEnd::Finish()
{
    size_t count = 0;
    // Still in the turn: what the deferred work defers runs in this round too.
    while (!m_jobs.empty()) {
        CEventLoop::Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++count;
        try {
            job();
        } catch (...) {
            Abandon();
            throw;
        }
    }
    m_inTurn = false;
    return count;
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

CPlainEventLoop::~CPlainEventLoop() { CloseGate(); }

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

void CPlainEventLoop::PostUrgent(Job job, bool interrupting)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_urgent.Add(std::move(job), interrupting);
        m_urgentWaiting = m_urgent.GetSize();
    }
    m_wake.notify_one();
}

void CPlainEventLoop::SetTimer(int64_t intervalMs, Job onTimer)
{
    m_timerInterval = std::max<int64_t>(intervalMs, 1);
    m_timerJob = std::move(onTimer);
    m_timerDue = GetMilliseconds() + m_timerInterval;
}

void CPlainEventLoop::KillTimer() { m_timerJob = nullptr; }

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

void CPlainEventLoop::RunJob(Job& job)
{
    // A break request belongs to the program that is running when it comes.
    ClearBreakKey();
    job();
}

bool CPlainEventLoop::RunUrgentJobs(bool& ran, int64_t turnEnds)
{
    // Those waiting now: an urgent job that posts another (more connections to accept) lets an
    // ordinary job run first. After a Quit the rest wait, in their order, for the next Run.
    for (size_t waiting = m_urgentWaiting.load(); waiting > 0 && !m_quit; --waiting) {
        if (ran && GetMilliseconds() >= turnEnds)
            break;  // the rest begin the next turn
        Job job;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_urgent.IsEmpty())
                break;
            bool interrupting = false;
            job = m_urgent.Take(interrupting);
            m_urgentWaiting = m_urgent.GetSize();
        }
        ran = true;
        RunJob(job);
    }
    return !m_quit;
}

void CPlainEventLoop::Run()
{
    const CLoopThreadScope loopThread(*this);
    std::deque<Job> batch;
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_quit) {
        if (m_jobs.empty() && m_urgent.IsEmpty()) {
            lock.unlock();
            m_turnEnd.Begin();
            bool ticked = TickIfDue();
            m_turnEnd.Finish();
            lock.lock();
            if (ticked || m_quit || !m_jobs.empty() || !m_urgent.IsEmpty())
                continue;
            if (m_timerJob)
                m_wake.wait_for(lock, std::chrono::milliseconds(m_timerDue - GetMilliseconds()));
            else
                m_wake.wait(lock);
            continue;
        }
        // Every job waiting is taken at once; the timer and the urgent jobs come first, before
        // every job, so however long the queue, neither waits for more than the job that is
        // running. The turn ends when the jobs have run or its time is up.
        batch.swap(m_jobs);
        lock.unlock();
        m_turnEnd.Begin();
        int64_t turnEnds = GetMilliseconds() + m_turnBudgetMs;
        bool first = true;
        for (;;) {
            TickIfDue();
            bool urgentRan = false;
            if (!RunUrgentJobs(urgentRan, turnEnds) || batch.empty())
                break;
            turnEnds = ShortenTurnAfterUrgent(urgentRan, turnEnds, GetMilliseconds());
            if (!first && GetMilliseconds() >= turnEnds)
                break;
            first = false;
            Job job = std::move(batch.front());
            batch.pop_front();
            RunJob(job);
        }
        const int64_t finishing = GetMilliseconds();
        m_turnEnd.Finish();
        m_turnBudgetMs = std::clamp((GetMilliseconds() - finishing) * kTurnEndShare, kTurnBudgetMs,
                                    kMaxTurnBudgetMs);
        lock.lock();
        // The jobs not run (time was up, or Quit came) wait, in their order, ahead of the jobs
        // posted meanwhile.
        m_jobs.insert(m_jobs.begin(), std::make_move_iterator(batch.begin()),
                      std::make_move_iterator(batch.end()));
        batch.clear();
    }
    // A later Run starts afresh; a Quit from before this Run has ended it.
    m_quit = false;
}

// --- CManualEventLoop ---

CManualEventLoop::~CManualEventLoop() { CloseGate(); }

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

void CManualEventLoop::KillTimer() { m_timerJob = nullptr; }

void CManualEventLoop::PostUrgent(Job job, bool interrupting)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_urgent.Add(std::move(job), interrupting);
    }
    m_wake.notify_one();
}

size_t CManualEventLoop::GetPendingCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_jobs.size() + m_urgent.GetSize();
}

bool CManualEventLoop::TakeJob(Job& job, bool urgent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (urgent) {
        if (m_urgent.IsEmpty())
            return false;
        bool interrupting = false;
        job = m_urgent.Take(interrupting);
        return true;
    }
    if (m_jobs.empty())
        return false;
    job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return true;
}

size_t CManualEventLoop::RunJobs()
{
    // As the plain loop does: the turn takes the jobs waiting now, and before each of them the
    // urgent jobs waiting then.
    size_t ordinary = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ordinary = m_jobs.size();
    }
    size_t count = 0;
    auto run = [&](Job& job) {
        ClearBreakKey();
        job();
        ++count;
    };
    for (;;) {
        size_t urgent = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            urgent = m_urgent.GetSize();
        }
        for (Job job; urgent > 0 && TakeJob(job, true); --urgent)
            run(job);
        Job job;
        if (ordinary == 0 || !TakeJob(job, false))
            return count;
        --ordinary;
        run(job);
    }
}

size_t CManualEventLoop::RunPending()
{
    if (m_turnEnd.IsInTurn())
        return RunJobs();  // called from a job of this turn: its end comes with the turn
    size_t count = 0;
    for (;;) {
        m_turnEnd.Begin();
        size_t ran = 0;
        try {
            ran = RunJobs();
        } catch (...) {
            m_turnEnd.Abandon();
            throw;
        }
        const size_t deferred = m_turnEnd.Finish();
        count += ran;
        if (ran == 0 && deferred == 0 && GetPendingCount() == 0)
            return count;
    }
}

size_t CManualEventLoop::WaitAndRunPending(int64_t timeoutMs)
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return !m_jobs.empty() || !m_urgent.IsEmpty(); });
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
        // The tick and the jobs it posts are one turn.
        m_turnEnd.Begin();
        try {
            tick();
            RunJobs();
        } catch (...) {
            m_turnEnd.Abandon();
            throw;
        }
        m_turnEnd.Finish();
        RunPending();
    }
    m_now = end;
    RunPending();
}
