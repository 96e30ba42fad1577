#pragma once
// The user-interface thread's event loop: jobs posted from any thread run on the loop's thread in
// the order they were posted; one periodic timer; the loop's millisecond clock.
//
// Objects that other threads talk to (the connections) register as targets and are named by id in
// the jobs posted for them; a job for a target that is gone does nothing. A thread that may post
// after the loop has ended posts through the loop's gate, which drops what comes too late.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <memory>

class CLoopTarget;
class CPostGate;

class CEventLoop {
public:
    using Job = std::function<void()>;
    using TargetJob = std::function<void(CLoopTarget&)>;

    CEventLoop();
    // Closes the gate (the loops close it first thing, before their queues go).
    virtual ~CEventLoop();
    CEventLoop(const CEventLoop&) = delete;
    CEventLoop& operator=(const CEventLoop&) = delete;

    // From any thread: queues the job to run on the loop's thread.
    virtual void Post(Job job) = 0;
    // From any thread: queues the jobs in their order, as many Posts would (in one step where
    // the loop can); the vector is left empty.
    virtual void PostAll(std::vector<Job>& jobs);
    // The one timer (loop thread): calls the job every intervalMs milliseconds of the clock;
    // setting it again replaces the previous one. An interval below 1 counts as 1.
    virtual void SetTimer(int64_t intervalMs, Job onTimer) = 0;
    virtual void KillTimer() = 0;
    // The loop's clock in milliseconds; never goes backwards.
    virtual int64_t GetMilliseconds() const = 0;

    // From any thread: queues the job for the target of this id; when the job's turn comes and
    // no target of that id is registered any more, it does nothing.
    void PostToTarget(uint64_t targetId, TargetJob job);
    // The job that PostToTarget queues, for PostAll.
    Job BindToTarget(uint64_t targetId, TargetJob job);
    // The registered target of the id, or null.
    CLoopTarget* FindTarget(uint64_t targetId) const;
    // The gate to post through from a thread that the loop may not outlive.
    const std::shared_ptr<CPostGate>& GetPostGate() const { return m_gate; }

protected:
    // From now on posts through the gate are dropped; waits for one under way.
    void CloseGate();

private:
    friend class CLoopTarget;
    uint64_t AddTarget(CLoopTarget* target);
    void RemoveTarget(uint64_t targetId);

    mutable std::mutex m_targetLock;
    std::unordered_map<uint64_t, CLoopTarget*> m_targets;
    uint64_t m_nextTargetId = 1;
    std::shared_ptr<CPostGate> m_gate;
};

// Posts to a loop that may end meanwhile: whoever holds the gate may post through it from any
// thread, and what is posted after the loop's end is dropped.
class CPostGate {
public:
    explicit CPostGate(CEventLoop* loop) : m_loop(loop) {}
    // As CEventLoop::PostAll; the jobs are dropped when the loop has ended.
    void PostAll(std::vector<CEventLoop::Job>& jobs);

private:
    friend class CEventLoop;
    std::mutex m_lock;
    CEventLoop* m_loop;  // null once the loop has ended
};

// Base of an object that jobs name by id. Registers with its loop on construction and leaves it
// on destruction; both happen on the loop's thread. Ids are never reused.
class CLoopTarget {
public:
    explicit CLoopTarget(CEventLoop& loop) : m_loop(loop), m_targetId(loop.AddTarget(this)) {}
    virtual ~CLoopTarget() { m_loop.RemoveTarget(m_targetId); }
    CLoopTarget(const CLoopTarget&) = delete;
    CLoopTarget& operator=(const CLoopTarget&) = delete;

    uint64_t GetTargetId() const { return m_targetId; }
    CEventLoop& GetEventLoop() const { return m_loop; }

private:
    CEventLoop& m_loop;
    uint64_t m_targetId;
};

// The loop of the server without windows: Run() runs posted jobs and the timer on the calling
// thread until Quit(). The timer is looked at before every job, so a due tick waits at most for
// the job that is running, however many jobs are queued; a tick that comes late is not repeated
// for the intervals it missed, and the next one is due an interval after it.
class CPlainEventLoop : public CEventLoop {
public:
    // The clock is the monotonic millisecond clock unless a test gives one of its own.
    explicit CPlainEventLoop(std::function<int64_t()> clock = {});
    ~CPlainEventLoop() override;

    void Post(Job job) override;
    void PostAll(std::vector<Job>& jobs) override;
    void SetTimer(int64_t intervalMs, Job onTimer) override;
    void KillTimer() override;
    int64_t GetMilliseconds() const override;

    void Run();
    // From any thread: Run() returns once the job it is running has finished (at once when
    // called before Run).
    void Quit();

private:
    // Runs the tick when the timer is due; true when it ran.
    bool TickIfDue();

    std::function<int64_t()> m_clock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_quit{false};  // set under m_lock, read between jobs without it
    // The timer, touched only on the loop's thread.
    Job m_timerJob;
    int64_t m_timerInterval = 0;
    int64_t m_timerDue = 0;
};

// A loop for tests with a clock that moves only when told to. Jobs run when the test calls
// RunPending or WaitAndRunPending; the timer fires from AdvanceClock.
class CManualEventLoop : public CEventLoop {
public:
    CManualEventLoop() = default;
    ~CManualEventLoop() override;
    void Post(Job job) override;
    void SetTimer(int64_t intervalMs, Job onTimer) override;
    void KillTimer() override;
    int64_t GetMilliseconds() const override { return m_now; }

    // Runs the jobs queued until none is left (jobs posted meanwhile included); returns how many
    // ran.
    size_t RunPending();
    // Waits until a job is queued (at most timeoutMs of real time, a guard against a hang), then
    // runs the pending jobs; returns how many ran.
    size_t WaitAndRunPending(int64_t timeoutMs);
    // Moves the clock forward, firing the timer at each due time it passes (in order) and
    // running the jobs posted by it.
    void AdvanceClock(int64_t ms);
    bool HasTimer() const { return static_cast<bool>(m_timerJob); }
    // From any thread: how many jobs are waiting.
    size_t GetPendingCount() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    int64_t m_now = 0;
    Job m_timerJob;
    int64_t m_timerInterval = 0;
    int64_t m_timerDue = 0;
};
