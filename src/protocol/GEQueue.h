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

    // Takes ownership of the event and adds it (null allowed: a receive queue records a null
    // record) at the tail.
    void Append(CGameEvent* event);
    // Takes ownership of the event. Owner replacement among the waiting events (never the head;
    // a replaced event is deleted), then insertion behind every queued event of equal or higher
    // priority, never before the head. Null is ignored.
    void Insert(CGameEvent* event);
    // The head event, or null when empty; it stays in the queue.
    CGameEvent* PeekHead() const;
    // Removes the head and hands its event to the caller; null when empty.
    CGameEvent* PopHead();
    // Removes the head entry, if any, without deleting its event.
    void DropHead();
    bool HasEvents() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<CGameEvent>> m_events;
};
