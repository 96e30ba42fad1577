#pragma once
// The user-interface thread's event loop: jobs posted from any thread run on the loop's thread in
// the order they were posted; one periodic timer; the loop's millisecond clock.
//
// Urgent jobs (quitting, accepting new connections) do not wait behind the queue: each runs
// before the next ordinary job, so however long the queue, an urgent job waits at most for the
// job that is running. An interrupting urgent job also asks the job that is running to return
// early where it can (IsInterruptWaiting): quitting never waits for a long chain of work.
//
// Turns: a loop that has them runs its jobs in turns, a turn being the jobs it takes at once
// (bounded in time). Work that a turn's jobs defer (DeferToTurnEnd) runs once at the turn's end,
// before the loop takes new jobs or waits: the session sends what one turn's inputs changed as
// one message per client and writes its files once per turn, not once per input.
//
// Objects that other threads talk to (the connections) register as targets and are named by id in
// the jobs posted for them; a job for a target that is gone does nothing. A thread that may post
// after the loop has ended posts through the loop's gate, which drops what comes too late.

#include <algorithm>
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
    // The loop's clock in milliseconds; never goes backwards. From any thread (the I/O thread
    // stamps what arrives with it).
    virtual int64_t GetMilliseconds() const = 0;

    // From any thread: queues the job ahead of the ordinary jobs waiting; it runs before the
    // next of them (urgent jobs among themselves in their order). interrupting: until the job
    // begins, IsInterruptWaiting is true. Here: as Post.
    virtual void PostUrgent(Job job, bool interrupting = false);
    // From any thread: an interrupting urgent job waits; long work on the loop's thread asks
    // this between its steps and returns early, leaving the rest for a later job.
    virtual bool IsInterruptWaiting() const { return false; }

    // Loop thread: true while the loop runs the jobs of a turn.
    virtual bool IsInTurn() const { return false; }
    // Loop thread: during a turn the job runs at the turn's end, after the turn's jobs and
    // before the loop takes new ones or waits (jobs deferred meanwhile run then too, in their
    // order), and the result is true. Outside a turn nothing is queued and the result is false:
    // the caller does the work at once.
    virtual bool DeferToTurnEnd(Job job);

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
    // As CEventLoop::PostUrgent (not interrupting); dropped when the loop has ended.
    void PostUrgent(CEventLoop::Job job);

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

// The urgent jobs of a loop: a queue of its own and the count of interrupting jobs waiting,
// which any thread may read without the lock.
class CUrgentJobs {
public:
    // Under the loop's lock.
    void Add(CEventLoop::Job job, bool interrupting);
    bool IsEmpty() const { return m_jobs.empty(); }
    size_t GetSize() const { return m_jobs.size(); }
    // Under the loop's lock: takes the first job; interrupting tells whether it was one.
    CEventLoop::Job Take(bool& interrupting);
    // Any thread. The count drops when the job is taken, so it is true until the job begins.
    bool IsInterruptWaiting() const { return m_interrupting.load(std::memory_order_acquire) > 0; }

private:
    std::deque<std::pair<CEventLoop::Job, bool>> m_jobs;
    std::atomic<int> m_interrupting{0};
};

// The jobs deferred to the end of a loop's turn (loop thread only).
class CTurnEnd {
public:
    bool IsInTurn() const { return m_inTurn; }
    // False outside a turn.
    bool Defer(CEventLoop::Job job);
    void Begin() { m_inTurn = true; }
    // Runs the deferred jobs, those deferred meanwhile included, and ends the turn; how many.
    size_t Finish();
    // Ends the turn after a job failed: its deferred work waits for the end of the next turn.
    void Abandon() { m_inTurn = false; }

private:
    bool m_inTurn = false;
    std::deque<CEventLoop::Job> m_jobs;
};

// The loop of the server without windows: Run() runs posted jobs and the timer on the calling
// thread until Quit(). The timer is looked at before every job, so a due tick waits at most for
// the job that is running, however many jobs are queued; a tick that comes late is not repeated
// for the intervals it missed, and the next one is due an interval after it.
//
// A turn takes the jobs waiting, and ends when they have run or its time has passed (the jobs
// not run stay ahead of later ones); then the deferred work of the turn runs. The time bounds the
// urgent jobs too (each call runs at least one): the hellos of a lab's clients that start at
// once take several turns, each of which sends and writes what its own took, instead of one
// turn that holds the records and messages of every new client until its end. A turn's time is
// kTurnBudgetMs, or kTurnEndShare times what the deferred work of the turn before took, up to
// kMaxTurnBudgetMs: a session of thousands of clients, whose turns end with files and messages
// for all of them, takes more inputs in a turn instead of spending its time on the ends. A pending
// break request of the language (platform/BreakKey.h) is dropped before each job, so it stops
// only the program that is running when it comes.
class CPlainEventLoop : public CEventLoop {
public:
    static constexpr int64_t kTurnBudgetMs = 10;
    static constexpr int64_t kTurnEndShare = 8;
    static constexpr int64_t kMaxTurnBudgetMs = 100;
    // What an urgent job sends (the answer to a new client's hello) waits for its turn's end:
    // after an urgent job has run, the turn ends within kTurnBudgetMs, however long a budget it
    // had. The end of the turn (turnEnds) for an urgent job that ran (or not) at now.
    static int64_t ShortenTurnAfterUrgent(bool urgentRan, int64_t turnEnds, int64_t now)
    {
        return urgentRan ? std::min(turnEnds, now + kTurnBudgetMs) : turnEnds;
    }

    // The clock is the monotonic millisecond clock unless a test gives one of its own.
    explicit CPlainEventLoop(std::function<int64_t()> clock = {});
    ~CPlainEventLoop() override;

    void Post(Job job) override;
    void PostAll(std::vector<Job>& jobs) override;
    void SetTimer(int64_t intervalMs, Job onTimer) override;
    void KillTimer() override;
    int64_t GetMilliseconds() const override;
    void PostUrgent(Job job, bool interrupting = false) override;
    bool IsInterruptWaiting() const override { return m_urgent.IsInterruptWaiting(); }
    bool IsInTurn() const override { return m_turnEnd.IsInTurn(); }
    bool DeferToTurnEnd(Job job) override { return m_turnEnd.Defer(std::move(job)); }

    // Runs turns until Quit. The turn in which Quit came is finished (its deferred work runs)
    // before Run returns.
    void Run();
    // From any thread: Run() returns once the job it is running has finished and its turn has
    // ended (at once when called before Run).
    void Quit();

private:
    // Runs the tick when the timer is due; true when it ran.
    bool TickIfDue();
    // Runs the urgent jobs waiting now (not those they post), ran set when one ran, until the
    // turn's time (turnEnds) is up: at least one; false when Quit came.
    bool RunUrgentJobs(bool& ran, int64_t turnEnds);
    void RunJob(Job& job);

    std::function<int64_t()> m_clock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    CUrgentJobs m_urgent;                    // under m_lock
    std::atomic<size_t> m_urgentWaiting{0};  // m_urgent's size, read between jobs without it
    std::atomic<bool> m_quit{false};         // set under m_lock, read between jobs without it
    CTurnEnd m_turnEnd;
    int64_t m_turnBudgetMs = kTurnBudgetMs;  // of the next turn
    // The timer, touched only on the loop's thread.
    Job m_timerJob;
    int64_t m_timerInterval = 0;
    int64_t m_timerDue = 0;
};

// A loop for tests with a clock that moves only when told to. Jobs run when the test calls
// RunPending or WaitAndRunPending; the timer fires from AdvanceClock. Each RunPending (and each
// tick with the jobs it posts) is one turn; urgent jobs run before the next ordinary job.
class CManualEventLoop : public CEventLoop {
public:
    CManualEventLoop() = default;
    ~CManualEventLoop() override;
    void Post(Job job) override;
    void SetTimer(int64_t intervalMs, Job onTimer) override;
    void KillTimer() override;
    int64_t GetMilliseconds() const override { return m_now.load(); }
    void PostUrgent(Job job, bool interrupting = false) override;
    bool IsInterruptWaiting() const override { return m_urgent.IsInterruptWaiting(); }
    bool IsInTurn() const override { return m_turnEnd.IsInTurn(); }
    bool DeferToTurnEnd(Job job) override { return m_turnEnd.Defer(std::move(job)); }

    // Runs the jobs queued until none is left (jobs posted meanwhile included), then the work
    // deferred to the turn's end, and so on until nothing is left; returns how many jobs ran.
    size_t RunPending();
    // Waits until a job is queued (at most timeoutMs of real time, a guard against a hang), then
    // runs the pending jobs; returns how many ran.
    size_t WaitAndRunPending(int64_t timeoutMs);
    // Moves the clock forward, firing the timer at each due time it passes (in order) and
    // running the jobs posted by it.
    void AdvanceClock(int64_t ms);
    bool HasTimer() const { return static_cast<bool>(m_timerJob); }
    // From any thread: how many jobs are waiting (urgent ones included).
    size_t GetPendingCount() const;

private:
    // The next urgent or ordinary job; false when none waits.
    bool TakeJob(Job& job, bool urgent);
    // Runs the jobs of one turn; how many ran (not counting the turn's deferred work).
    size_t RunJobs();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    CUrgentJobs m_urgent;  // under m_lock
    CTurnEnd m_turnEnd;
    std::atomic<int64_t> m_now{0};  // written on the loop's thread, read from any
    Job m_timerJob;
    int64_t m_timerInterval = 0;
    int64_t m_timerDue = 0;
};
