#pragma once
// The locked list of game events behind an event handler and behind each connection's send
// and receive queues. The queue owns the events it holds. Every operation takes the queue's
// own lock for its whole duration, so two threads may share a queue; a caller that needs
// several operations to be atomic together holds a lock of its own around them.

#include <deque>
#include <memory>
#include <mutex>

class CGameEvent;

class CGEQueue {
public:
    CGEQueue() = default;
    // Deletes every queued event.
    ~CGEQueue();
    CGEQueue(const CGEQueue&) = delete;
    CGEQueue& operator=(const CGEQueue&) = delete;

    // Adds the event (null allowed: a receive queue records a null record) at the tail. When
    // there is no memory for the entry, the event is deleted and std::bad_alloc raised.
    void Append(std::unique_ptr<CGameEvent> event);
    // Owner replacement among the waiting events (never the head; a replaced event is deleted),
    // then insertion behind every queued event of equal or higher priority, never before the
    // head. Null is ignored.
    void Insert(std::unique_ptr<CGameEvent> event);
    // The head event, or null when empty; it stays in the queue (and owned by it).
    CGameEvent* PeekHead() const;
    // Removes the head and hands its event to the caller; null when empty (or for a null entry).
    std::unique_ptr<CGameEvent> PopHead();
    bool HasEvents() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<CGameEvent>> m_events;
};
