#include "session/events/LaterEvents.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/statements/CalcProgram.h"

#include <algorithm>

namespace {

template <class T>
std::unique_ptr<T> CloneOf(const T* object)
{
    return object ? std::unique_ptr<T>(static_cast<T*>(object->Clone())) : nullptr;
}

}  // namespace

CLaterEvent::CLaterEvent(int32_t owner, int64_t due, const std::vector<std::string>& contextTables,
                         const CLongArray& contextRecords, int32_t kind,
                         const CCalcExpression* seconds, const CCalcProgram* program)
    : m_owner(owner),
      m_due(due),
      m_contextTables(contextTables),
      m_kind(kind),
      m_seconds(CloneOf(seconds)),
      m_program(CloneOf(program))
{
    m_contextRecords.Copy(contextRecords);
}

CLaterEvent::CLaterEvent(int64_t due) : m_owner(kSchedulerOwner), m_due(due), m_kind(laterRunOnce)
{
}

CLaterEvent::~CLaterEvent() = default;

void CLaterEventQueue::Insert(std::unique_ptr<CLaterEvent> event)
{
    if (!event)
        return;
    const int64_t due = event->GetDue();
    auto position = std::upper_bound(
        m_events.begin(), m_events.end(), due,
        [](int64_t value, const std::unique_ptr<CLaterEvent>& e) { return value < e->GetDue(); });
    m_events.insert(position, std::move(event));
}

CLaterEvent* CLaterEventQueue::PeekHead() const
{
    return m_events.empty() ? nullptr : m_events.front().get();
}

std::unique_ptr<CLaterEvent> CLaterEventQueue::PopHead()
{
    if (m_events.empty())
        return nullptr;
    std::unique_ptr<CLaterEvent> head = std::move(m_events.front());
    m_events.erase(m_events.begin());
    return head;
}

void CLaterEventQueue::RemoveByOwner(int32_t owner)
{
    std::erase_if(m_events, [owner](const auto& e) { return e->GetOwner() == owner; });
}
