#include "platform/IoService.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <new>
#include <queue>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

std::shared_ptr<CIoService> CIoService::GetShared(int& error)
{
    static std::mutex s_lock;
    static std::weak_ptr<CIoService> s_shared;
    error = 0;
    std::lock_guard<std::mutex> guard(s_lock);
    if (auto service = s_shared.lock())
        return service;
    std::shared_ptr<CIoService> service;
    try {
        service.reset(new CIoService);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
        return nullptr;
    }
    error = service->Start();
    if (error != 0)
        return nullptr;
    s_shared = service;
    return service;
}

int CIoService::Start()
{
    m_scratch.reset(new (std::nothrow) uint8_t[kScratchSize]);
    if (!m_scratch)
        return ENOMEM;
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        return errno;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return errno;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLET;
    ev.data.u64 = 0;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev) != 0)
        return errno;
    try {
        m_thread = std::thread(&CIoService::Run, this);
    } catch (const std::system_error& e) {
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    m_threadId = m_thread.get_id();
    return 0;
}

CIoService::~CIoService()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        Notify();
        m_thread.join();
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_epoll >= 0)
        ::close(m_epoll);
    // The handlers go with the map; their owners close their descriptors.
}

void CIoService::Notify()
{
    uint64_t one = 1;
    // A full counter (never in practice) still leaves the descriptor readable.
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

int CIoService::Add(int fd, const std::shared_ptr<CIoHandler>& handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (handler->m_ioId != 0)
        return EEXIST;
    uint64_t id = m_nextId++;
    try {
        m_handlers.emplace(id, handler);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.u64 = id;
    // Under the lock, so the thread finds the handler for the first event.
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        int error = errno;
        m_handlers.erase(id);
        return error;
    }
    handler->m_ioId = id;
    handler->m_ioFd = fd;
    return 0;
}

void CIoService::Remove(CIoHandler& handler)
{
    std::shared_ptr<CIoHandler> keep;  // let go of outside the lock
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_handlers.find(handler.m_ioId);
    if (it == m_handlers.end())
        return;
    keep = std::move(it->second);
    m_handlers.erase(it);
    // The descriptor is still open (its owner closes it only later); events already taken from
    // the set name an id that is gone and find no handler.
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, handler.m_ioFd, nullptr);
}

void CIoService::Wake(CIoHandler& handler) { Request(handler, -1); }

void CIoService::WakeAfter(CIoHandler& handler, int64_t delayMs)
{
    Request(handler, std::max<int64_t>(delayMs, 0));
}

void CIoService::Request(CIoHandler& handler, int64_t delayMs)
{
    bool notify = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (handler.m_ioId == 0 || !m_handlers.count(handler.m_ioId))
            return;
        try {
            if (delayMs < 0)
                m_woken.push_back(handler.m_ioId);
            else
                m_timerRequests.emplace_back(GetMonotonicMilliseconds() + delayMs, handler.m_ioId);
        } catch (const std::bad_alloc&) {
            return;
        }
        // The thread looks at the requests before it waits again: it needs waking only when it
        // may be waiting, and once.
        notify = !m_notified && !IsIoThread();
        if (notify)
            m_notified = true;
    }
    if (notify)
        Notify();
}

void CIoService::PostToLoop(const std::shared_ptr<CPostGate>& gate, CEventLoop::Job job)
{
    for (auto& [outboxGate, jobs] : m_outbox) {
        if (outboxGate == gate) {
            jobs.push_back(std::move(job));
            return;
        }
    }
    m_outbox.emplace_back(gate, std::vector<CEventLoop::Job>{});
    m_outbox.back().second.push_back(std::move(job));
}

void CIoService::FlushOutbox()
{
    for (auto& [gate, jobs] : m_outbox) {
        try {
            gate->PostAll(jobs);
        } catch (...) {
            // No memory to queue them: they are lost like any other work without memory.
        }
        jobs.clear();
    }
    // The gates are kept for the next turn while jobs go to them.
    std::erase_if(m_outbox, [](const auto& entry) { return entry.first.use_count() == 1; });
}

void CIoService::Run()
{
    using Timer = std::pair<int64_t, uint64_t>;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers;
    std::vector<epoll_event> events(256);
    std::vector<std::pair<std::shared_ptr<CIoHandler>, uint32_t>> ready;
    std::vector<std::shared_ptr<CIoHandler>> woken;
    std::vector<uint64_t> wokenIds;
    std::vector<Timer> timerRequests;

    for (;;) {
        // Wakes asked for by the handlers themselves are due at once.
        bool pending;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            timerRequests.swap(m_timerRequests);
            pending = !m_woken.empty();
        }
        for (const Timer& t : timerRequests)
            timers.push(t);
        timerRequests.clear();
        int timeout = -1;
        if (pending) {
            timeout = 0;
        } else if (!timers.empty()) {
            int64_t wait = timers.top().first - GetMonotonicMilliseconds();
            timeout = int(std::clamp<int64_t>(wait, 0, INT_MAX));
        }
        int n = ::epoll_wait(m_epoll, events.data(), int(events.size()), timeout);
        if (n < 0)
            n = 0;  // EINTR; nothing else can fail on a valid set

        // The wake descriptor is emptied before the requests are looked at, never after: a
        // request (or the end) that comes after this read writes it again, and the next wait
        // returns at once. Emptied after the look, it swallowed a request made in between,
        // and an end asked for in that moment left the thread waiting for ever.
        for (int i = 0; i < n; ++i) {
            if (events[size_t(i)].data.u64 == 0) {
                uint64_t count;
                [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &count, sizeof count);
                break;
            }
        }
        int64_t now = GetMonotonicMilliseconds();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop)
                break;
            for (int i = 0; i < n; ++i) {
                uint64_t id = events[size_t(i)].data.u64;
                if (id == 0)
                    continue;
                auto it = m_handlers.find(id);
                uint32_t bits = events[size_t(i)].events;
                if (it != m_handlers.end())
                    ready.emplace_back(it->second, bits);
            }
            m_notified = false;
            wokenIds.swap(m_woken);
            while (!timers.empty() && timers.top().first <= now) {
                wokenIds.push_back(timers.top().second);
                timers.pop();
            }
            for (uint64_t id : wokenIds) {
                auto it = m_handlers.find(id);
                if (it != m_handlers.end())
                    woken.push_back(it->second);
            }
            wokenIds.clear();
        }
        // A handler must not end the thread: what it cannot handle ends its own descriptor.
        for (auto& [handler, bits] : ready) {
            try {
                handler->OnIoReady(bits);
            } catch (...) {
            }
        }
        ready.clear();
        for (auto& handler : woken) {
            try {
                handler->OnIoWake();
            } catch (...) {
            }
        }
        woken.clear();
        FlushOutbox();
    }
}
