/*
 * Turns SIGUSR2 into a single flag, so several signals before it is taken count as one request.
 */
#include "platform/RetryKey.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace {
// Set from the signal handler, so it must be a lock-free atomic.
std::atomic<bool> g_retryKeyPending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnRetrySignal(int) { g_retryKeyPending.store(true, std::memory_order_relaxed); }
}  // namespace

bool InitRetryKey()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnRetrySignal;
    sigemptyset(&action.sa_mask);
    // Restarts interrupted system calls where possible instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGUSR2, &action, nullptr) == 0;
}

// One exchange reads and clears, so two threads cannot take the same request.
bool TakeRetryKey() { return g_retryKeyPending.exchange(false, std::memory_order_relaxed); }

void SetRetryKeyPending() { g_retryKeyPending.store(true, std::memory_order_relaxed); }
