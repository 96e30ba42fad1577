#pragma once
// A write that a burst of changes asks for once: a file rewritten whole (the clients file, the
// treatments file, the address and payment files) is marked out of date at each change and
// written by one job that the first mark posts behind the jobs waiting in the loop then; the
// marks that follow before that job runs join it. Without a loop every mark writes at once.
//
// Invariants: a marked change stays pending until the write runs (the posted job, WriteIfPending)
// or its owner says that a write of its own took it (Clear); a posted job writes only what is
// pending then, so a job that finds its change written already does nothing. The pending flag
// is cleared before the write is called, so a change marked during the write is not lost. A job
// posted to a loop is dropped with its target when the loop is replaced or this object goes.
// Loop thread only.

#include <functional>
#include <memory>

class CEventLoop;
class CLoopTarget;

class CBurstWrite {
public:
    explicit CBurstWrite(std::function<void()> write);
    ~CBurstWrite();
    CBurstWrite(const CBurstWrite&) = delete;
    CBurstWrite& operator=(const CBurstWrite&) = delete;

    // The loop whose job writes (null: at once). A change pending stays pending (the owner
    // writes it first where it must); a job posted to the old loop is dropped.
    void SetLoop(CEventLoop* loop);
    // A change: with a loop, one write job posted unless a change is pending already; without
    // one, the write at once.
    void Mark();
    // A change pending without a job: the owner has arranged for WriteIfPending to run later.
    void MarkHeld() { m_pending = true; }
    bool IsPending() const { return m_pending; }
    // The pending change written now; nothing when none is pending.
    void WriteIfPending();
    // The owner wrote by other means what is pending: nothing is.
    void Clear() { m_pending = false; }

private:
    std::function<void()> m_write;
    bool m_pending = false;
    std::unique_ptr<CLoopTarget> m_target;
};
