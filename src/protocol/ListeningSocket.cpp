#include "protocol/ListeningSocket.h"

#include "platform/IoService.h"
#include "platform/LoopThread.h"
#include "protocol/ConnectionShortage.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <unistd.h>

namespace {

// A descriptor held back for the moment the open-file limit is reached: given up for a moment,
// it lets one waiting request be taken and closed, so that the client learns at once and the
// request does not wait in the backlog for ever.
int OpenReserveDescriptor() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace

// The listener's part on the I/O thread: announces waiting requests with one job at a time.
class CListeningSocket::CWatcher : public CIoHandler {
public:
    CWatcher(CEventLoop& loop, uint64_t targetId) : m_loop(loop), m_targetId(targetId) {}
    ~CWatcher() override
    {
        if (m_reserve >= 0)
            ::close(m_reserve);
    }

    void OnIoReady(uint32_t) override { Announce(); }
    void OnIoWake() override { Announce(); }

    // Any thread: posts the accepting job unless one is queued or the listener is gone. The
    // job is urgent: it runs before the next of the jobs waiting, not behind all of them.
    void Announce()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_detached || m_jobPosted)
            return;
        try {
            m_loop.PostUrgent(m_loop.BindToTarget(m_targetId, [](CLoopTarget& target) {
                if (auto* listener = dynamic_cast<CListeningSocket*>(&target))
                    listener->AcceptWaiting();
            }));
            m_jobPosted = true;
        } catch (const std::bad_alloc&) {
            // The next request, or a retry, announces them again.
        }
    }

    CEventLoop& m_loop;
    const uint64_t m_targetId;
    CSocket m_socket;    // the listening socket; accepted from on the user-interface thread
    int m_reserve = -1;  // see OpenReserveDescriptor

    std::mutex m_lock;
    bool m_detached = false;   // the listener has been destroyed
    bool m_jobPosted = false;  // an accepting job is queued and has not begun
};

CListeningSocket::CListeningSocket(CEventLoop& loop)
    : CLoopTarget(loop), m_watcher(std::make_shared<CWatcher>(loop, GetTargetId()))
{
}

CListeningSocket::~CListeningSocket()
{
    {
        std::lock_guard<std::mutex> guard(m_watcher->m_lock);
        m_watcher->m_detached = true;
    }
    m_watcher->m_socket.Shutdown();
    if (m_service)
        m_service->Remove(*m_watcher);
}

int CListeningSocket::Listen(const std::string& address, uint16_t port)
{
    VX_ASSERT_LOOP_THREAD("CListeningSocket::Listen");
    CSocket& socket = m_watcher->m_socket;
    errno = 0;
    if (!socket.Listen(address, port))
        return errno != 0 ? errno : EINVAL;
    int error = 0;
    if (!socket.SetNonBlocking())
        error = errno;
    if (error == 0) {
        m_service = CIoService::GetShared(error);
        if (m_service)
            error = m_service->Add(socket.GetHandle(), m_watcher);
    }
    if (error != 0) {
        socket.Close();
        return error;
    }
    if (m_watcher->m_reserve < 0)
        m_watcher->m_reserve = OpenReserveDescriptor();
    return 0;
}

uint16_t CListeningSocket::GetLocalPort() const { return m_watcher->m_socket.GetLocalPort(); }

int CListeningSocket::RefuseOne()
{
    int& reserve = m_watcher->m_reserve;
    if (reserve < 0)
        reserve = OpenReserveDescriptor();
    if (reserve < 0)
        return EMFILE;
    ::close(reserve);
    CSocket refused;
    int error = m_watcher->m_socket.AcceptNonBlocking(refused);
    refused.Close();
    reserve = OpenReserveDescriptor();
    return error;
}

void CListeningSocket::AcceptWaiting()
{
    {
        std::lock_guard<std::mutex> guard(m_watcher->m_lock);
        m_watcher->m_jobPosted = false;
    }
    CEventLoop& loop = GetEventLoop();
    for (int accepted = 0; accepted < kAcceptsPerJob; ++accepted) {
        CSocket connection;
        std::string peer;
        int error = m_watcher->m_socket.AcceptNonBlocking(connection, &peer);
        if (error == 0) {
            try {
                OnAccept(std::move(connection), peer);
            } catch (const std::bad_alloc&) {
                // The connection goes (closed with the socket, if it was not taken over).
                ReportConnectionShortage(loop, EConnectionShortage::memory, ENOMEM);
            }
            continue;
        }
        switch (error) {
        case EAGAIN: return;  // none waits
        case EMFILE:
        case ENFILE: {
            ReportConnectionShortage(loop, EConnectionShortage::descriptors, error);
            int refused = RefuseOne();
            if (refused == 0)
                continue;
            if (refused == EAGAIN)
                return;
            m_service->WakeAfter(*m_watcher, kRetryMs);
            return;
        }
        case ENOMEM:
        case ENOBUFS:
            ReportConnectionShortage(loop, EConnectionShortage::memory, error);
            m_service->WakeAfter(*m_watcher, kRetryMs);
            return;
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH: continue;  // that request is gone; the next may be fine
        default: return;             // the listener itself has failed or was shut down
        }
    }
    // More may wait: they follow in a job of their own, after the next ordinary job.
    m_watcher->Announce();
}
