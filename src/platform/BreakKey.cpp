#include "platform/BreakKey.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace {
// Set from the signal handler, so it must be a lock-free atomic.
std::atomic<bool> g_breakKeyPending{false};
std::atomic<bool> g_quitBreakPending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnBreakSignal(int) { g_breakKeyPending.store(true, std::memory_order_relaxed); }
}  // namespace

bool InitBreakKey()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

bool IsBreakKeyPending()
{
    return g_breakKeyPending.load(std::memory_order_relaxed) ||
           g_quitBreakPending.load(std::memory_order_relaxed);
}

void SetBreakKeyPending() { g_breakKeyPending.store(true, std::memory_order_relaxed); }

void SetQuitBreakPending() { g_quitBreakPending.store(true, std::memory_order_relaxed); }

bool IsQuitBreakPending() { return g_quitBreakPending.load(std::memory_order_relaxed); }

void ClearBreakKey()
{
    g_breakKeyPending.store(false, std::memory_order_relaxed);
    g_quitBreakPending.store(false, std::memory_order_relaxed);
}
