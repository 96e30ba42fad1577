/*
 * Keeps events in a deque under one lock. Append adds at the tail in order of arrival, while
 * Insert first drops waiting events that the new one replaces and then places it by priority. Both
 * leave the head alone, so a pointer from PeekHead stays good until PopHead.
 */
#include "protocol/GEQueue.h"

#include "protocol/GameEvent.h"

CGEQueue::~CGEQueue() = default;

void CGEQueue::Append(std::unique_ptr<CGameEvent> event)
{
    std::lock_guard lock(m_lock);
    m_events.push_back(std::move(event));
}

namespace {
// Whether a new event with owner key newOwner replaces a waiting event with owner queuedOwner.
bool Replaces(int32_t newOwner, int32_t queuedOwner)
{
    // Owner 3 replaces waiting events of owner 3; owner -1 replaces those of -1, 0 and above, but
    // not of -2.
    if (newOwner >= 0)
        return queuedOwner == newOwner;
    if (newOwner == -1)
        return queuedOwner >= -1;
    return false;
}
}  // namespace

void CGEQueue::Insert(std::unique_ptr<CGameEvent> event)
{
    if (!event)
        return;
    std::lock_guard lock(m_lock);
    // The head may be the event being handled: it is never replaced nor overtaken.
    if (event->owner != -2 && m_events.size() > 1) {
        for (auto it = m_events.begin() + 1; it != m_events.end();) {
            if (*it && Replaces(event->owner, (*it)->owner)) {
                it = m_events.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (m_events.empty()) {
        m_events.push_back(std::move(event));
        return;
    }
    const int priority = event->GetPriority();
    size_t pos = m_events.size() - 1;
    // Searches from the tail, passing null entries, and stops at the head at the latest. With
    // priorities 5, 5, 3, 1 a new 3 lands between 3 and 1.
    while (pos > 0 && !(m_events[pos] && m_events[pos]->GetPriority() >= priority))
        --pos;
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(pos) + 1, std::move(event));
}

CGameEvent* CGEQueue::PeekHead() const
{
    std::lock_guard lock(m_lock);
    return m_events.empty() ? nullptr : m_events.front().get();
}

std::unique_ptr<CGameEvent> CGEQueue::PopHead()
{
    std::lock_guard lock(m_lock);
    if (m_events.empty())
        return nullptr;
    std::unique_ptr<CGameEvent> event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}

bool CGEQueue::HasEvents() const
{
    std::lock_guard lock(m_lock);
    return !m_events.empty();
}
