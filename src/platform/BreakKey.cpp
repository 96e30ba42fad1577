/*
 * Turns SIGUSR1 and SIGUSR2 into flags that ordinary code polls. The handlers only store true, so
 * a signal interrupts nothing by itself: the request is seen when the flag is next read. Two flags
 * stand behind a break; either one makes IsBreakKeyPending true, and ClearBreakKey drops both.
 */
#include "platform/BreakKey.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace {
// Set from the signal handlers, so they must be lock-free atomics.
std::atomic<bool> g_breakKeyPending{false};
std::atomic<bool> g_quitBreakPending{false};
std::atomic<bool> g_retryKeyPending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnBreakSignal(int) { g_breakKeyPending.store(true, std::memory_order_relaxed); }
void OnRetrySignal(int) { g_retryKeyPending.store(true, std::memory_order_relaxed); }

// Installs handler for the signal; false when the system refuses.
bool InstallKey(int signal, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, a blocking read or write under way when the signal comes could fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signal, &action, nullptr) == 0;
}
}  // namespace

bool InitBreakKey() { return InstallKey(SIGUSR1, OnBreakSignal); }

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

bool InitRetryKey() { return InstallKey(SIGUSR2, OnRetrySignal); }

// The exchange reads and clears in one step, so of two threads asking at once only one gets the
// request.
bool TakeRetryKey() { return g_retryKeyPending.exchange(false, std::memory_order_relaxed); }

void SetRetryKeyPending() { g_retryKeyPending.store(true, std::memory_order_relaxed); }
