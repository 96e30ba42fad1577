#include "protocol/GEQueue.h"

#include "protocol/GameEvent.h"

CGEQueue::~CGEQueue()
{
    std::lock_guard lock(m_lock);
    for (CGameEvent* event : m_events)
        delete event;
    m_events.clear();
}

void CGEQueue::Append(CGameEvent* event)
{
    std::lock_guard lock(m_lock);
    m_events.push_back(event);
}

namespace {
// Whether a new event with owner key newOwner replaces a waiting event with owner queuedOwner.
bool Replaces(int32_t newOwner, int32_t queuedOwner)
{
    if (newOwner >= 0)
        return queuedOwner == newOwner;
    if (newOwner == -1)
        return queuedOwner >= -1;
    return false;
}
} // namespace

void CGEQueue::Insert(CGameEvent* event)
{
    if (!event)
        return;
    std::lock_guard lock(m_lock);
    // The head may be the event being handled: it is never replaced nor overtaken.
    if (event->owner != -2 && m_events.size() > 1) {
        for (auto it = m_events.begin() + 1; it != m_events.end();) {
            if (*it && Replaces(event->owner, (*it)->owner)) {
                delete *it;
                it = m_events.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (m_events.empty()) {
        m_events.push_back(event);
        return;
    }
    const int priority = event->GetPriority();
    size_t pos = m_events.size() - 1;
    while (pos > 0 && !(m_events[pos] && m_events[pos]->GetPriority() >= priority))
        --pos;
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(pos) + 1, event);
}

CGameEvent* CGEQueue::PeekHead() const
{
    std::lock_guard lock(m_lock);
    return m_events.empty() ? nullptr : m_events.front();
}

CGameEvent* CGEQueue::PopHead()
{
    std::lock_guard lock(m_lock);
    if (m_events.empty())
        return nullptr;
    CGameEvent* event = m_events.front();
    m_events.pop_front();
    return event;
}

void CGEQueue::DropHead()
{
    std::lock_guard lock(m_lock);
    if (!m_events.empty())
        m_events.pop_front();
}

bool CGEQueue::HasEvents() const
{
    std::lock_guard lock(m_lock);
    return !m_events.empty();
}
