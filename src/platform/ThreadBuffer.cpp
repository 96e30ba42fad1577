#include "platform/ThreadBuffer.h"

#include <iterator>

namespace {
struct CKeptBuffers {
    std::vector<uint8_t> buffers[4];
    size_t count = 0;
    ~CKeptBuffers();
};
thread_local CKeptBuffers t_kept;
// Set once the thread's kept buffers are gone: a holder that comes or ends later, in the
// destruction of the thread's or the program's objects, touches them no more.
thread_local bool t_keptGone = false;
CKeptBuffers::~CKeptBuffers() { t_keptGone = true; }
}  // namespace

CThreadBuffer::CThreadBuffer()
{
    if (!t_keptGone && t_kept.count > 0)
        m_bytes.swap(t_kept.buffers[--t_kept.count]);
}

CThreadBuffer::~CThreadBuffer()
{
    if (t_keptGone || m_bytes.capacity() > kMaxKeptBytes ||
        t_kept.count == std::size(t_kept.buffers))
        return;
    m_bytes.clear();
    t_kept.buffers[t_kept.count++].swap(m_bytes);
}
