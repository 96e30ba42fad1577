// A write that a burst of changes asks for once.

#include "platform/BurstWrite.h"

#include "platform/EventLoop.h"

#include <utility>

CBurstWrite::CBurstWrite(std::function<void()> write) : m_write(std::move(write)) {}

CBurstWrite::~CBurstWrite() = default;

void CBurstWrite::SetLoop(CEventLoop* loop)
{
    m_target = loop ? std::make_unique<CLoopTarget>(*loop) : nullptr;
}

void CBurstWrite::Mark()
{
    if (!m_target) {
        m_write();
        return;
    }
    if (m_pending)
        return;  // the write posted for the first change takes this one too
    m_pending = true;
    m_target->GetEventLoop().PostToTarget(m_target->GetTargetId(),
                                          [this](CLoopTarget&) { WriteIfPending(); });
}

void CBurstWrite::WriteIfPending()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_write();
}
