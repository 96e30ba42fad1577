#include "platform/Clock.h"
#include "platform/IoService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Records its calls; waits for them on a deadline that only guards against a hang.
class CRecordingHandler : public CIoHandler {
public:
    explicit CRecordingHandler(CIoService& service) : m_service(service) {}

    void OnIoReady(uint32_t events) override { Record(events, "ready"); }
    void OnIoWake() override
    {
        Record(0, "wake");
        if (m_throwOnWake)
            throw std::runtime_error("handler failure");
    }

    bool WaitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), condition);
    }
    size_t Count(const std::string& kind)
    {
        size_t n = 0;
        for (const auto& call : m_calls)
            n += call == kind;
        return n;
    }

    CIoService& m_service;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    uint32_t m_events = 0;
    bool m_allOnIoThread = true;
    int64_t m_lastWakeMs = 0;
    std::atomic<bool> m_throwOnWake{false};

private:
    void Record(uint32_t events, const char* kind)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(kind);
        m_events |= events;
        m_allOnIoThread = m_allOnIoThread && m_service.IsIoThread();
        if (events == 0)
            m_lastWakeMs = GetMonotonicMilliseconds();
        m_changed.notify_all();
    }
};

struct CSocketPair {
    int fd[2] = {-1, -1};
    CSocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fd); }
    ~CSocketPair()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
};

}  // namespace

TEST(IoService, HandlersRunOnTheIoThreadWhenTheirDescriptorIsReadyOrTheyAreWoken)
{
    int error = -1;
    auto service = CIoService::GetShared(error);
    ASSERT_TRUE(service) << error;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(CIoService::GetShared(error), service);  // one service while it is held
    EXPECT_FALSE(service->IsIoThread());

    CSocketPair pair;
    auto handler = std::make_shared<CRecordingHandler>(*service);
    ASSERT_EQ(service->Add(pair.fd[0], handler), 0);
    EXPECT_EQ(service->Add(pair.fd[0], handler), EEXIST);
    // Writable at once; readable once the other end writes.
    ASSERT_TRUE(handler->WaitFor([&] { return (handler->m_events & EPOLLOUT) != 0; }));
    ASSERT_EQ(::write(pair.fd[1], "x", 1), 1);
    ASSERT_TRUE(handler->WaitFor([&] { return (handler->m_events & EPOLLIN) != 0; }));

    service->Wake(*handler);
    ASSERT_TRUE(handler->WaitFor([&] { return handler->Count("wake") == 1; }));
    int64_t asked = GetMonotonicMilliseconds();
    service->WakeAfter(*handler, 30);
    ASSERT_TRUE(handler->WaitFor([&] { return handler->Count("wake") == 2; }));
    service->Remove(*handler);
    std::lock_guard<std::mutex> guard(handler->m_lock);
    EXPECT_GE(handler->m_lastWakeMs, asked + 30);  // never early
    EXPECT_TRUE(handler->m_allOnIoThread);
}

TEST(IoService, ARemovedHandlerIsNoLongerCalledAndAFailingOneEndsNothing)
{
    int error = 0;
    auto service = CIoService::GetShared(error);
    ASSERT_TRUE(service);
    CSocketPair pair;
    auto removed = std::make_shared<CRecordingHandler>(*service);
    auto failing = std::make_shared<CRecordingHandler>(*service);
    auto witness = std::make_shared<CRecordingHandler>(*service);
    CSocketPair other, third;
    ASSERT_EQ(service->Add(pair.fd[0], removed), 0);
    ASSERT_EQ(service->Add(other.fd[0], failing), 0);
    ASSERT_EQ(service->Add(third.fd[0], witness), 0);
    ASSERT_TRUE(removed->WaitFor([&] { return !removed->m_calls.empty(); }));

    service->Remove(*removed);
    size_t callsBefore;
    {
        std::lock_guard<std::mutex> guard(removed->m_lock);
        callsBefore = removed->m_calls.size();
    }
    ASSERT_EQ(::write(pair.fd[1], "x", 1), 1);
    service->Wake(*removed);
    service->Remove(*removed);  // twice: nothing

    failing->m_throwOnWake = true;
    service->Wake(*failing);
    ASSERT_TRUE(failing->WaitFor([&] { return failing->Count("wake") == 1; }));
    // The thread goes on after the failure, and the removed handler has had no call since.
    service->Wake(*witness);
    ASSERT_TRUE(witness->WaitFor([&] { return witness->Count("wake") == 1; }));
    std::lock_guard<std::mutex> guard(removed->m_lock);
    EXPECT_EQ(removed->m_calls.size(), callsBefore);
}

TEST(IoService, ItsEndIsNotLostBehindAWakeThatTheThreadIsTakingIn)
{
    // The end comes right behind a wake, as when the last connection lets the service go just
    // after its last send: the thread may still be taking in the wake when the end is asked
    // for. An end asked for in that moment was once swallowed with the wake (the thread emptied
    // the wake descriptor after it had looked at the requests), and the destructor waited for
    // the thread for ever; a hang here fails at the test's bound. The moment is short, so the
    // test cannot force it: the pause between the wake and the end differs from round to round,
    // so that the rounds meet the thread at many points of its turn (with a pause put into that
    // moment of the old thread, the first rounds hung).
    std::atomic<uint64_t> spin{0};
    for (int i = 0; i < 1000; ++i) {
        int error = 0;
        std::shared_ptr<CIoService> service = CIoService::GetShared(error);
        ASSERT_TRUE(service) << error;
        CSocketPair pair;
        auto handler = std::make_shared<CRecordingHandler>(*service);
        ASSERT_EQ(service->Add(pair.fd[0], handler), 0);
        service->Wake(*handler);
        for (int k = 0; k < (i * 37) % 2000; ++k)
            spin.fetch_add(1, std::memory_order_relaxed);
        service->Remove(*handler);
        service.reset();  // the thread ends and is joined
    }
}
