/*
 * Keeps one process-wide pair, the installed loop and its thread, which are changed and read
 * together under one mutex. A scope saves the pair it finds and writes it back at its end, so
 * nested scopes must end in reverse order.
 */
#include "platform/LoopThread.h"

#include "platform/Clock.h"
#include "platform/EventLoop.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// The installed loop and its thread; read from any thread by the checks.
std::mutex g_lock;
const CEventLoop* g_loop = nullptr;
std::thread::id g_thread;  // the default id: no loop thread
}  // namespace

int64_t GetLoopMilliseconds()
{
    std::lock_guard lock(g_lock);
    // The loop is asked under the lock, so a scope ending on another thread waits until the call
    // is done. The mutex is not recursive: GetMilliseconds must not come back into these
    // functions.
    return g_loop ? g_loop->GetMilliseconds() : GetMonotonicMilliseconds();
}

bool IsOnLoopThread()
{
    std::lock_guard lock(g_lock);
    return g_thread == std::thread::id() || g_thread == std::this_thread::get_id();
}

void FailLoopThreadCheck(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s called off the event loop's thread (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

CLoopThreadScope::CLoopThreadScope(const CEventLoop& loop)
{
    std::lock_guard lock(g_lock);
    m_previousLoop = g_loop;
    m_previousThread = g_thread;
    g_loop = &loop;
    g_thread = std::this_thread::get_id();
}

CLoopThreadScope::~CLoopThreadScope()
{
    std::lock_guard lock(g_lock);
    g_loop = m_previousLoop;
    g_thread = m_previousThread;
}

void ResetLoopThread()
{
    std::lock_guard lock(g_lock);
    g_loop = nullptr;
    g_thread = std::thread::id();
}
