#pragma once
// The event loop's thread and clock as process-wide services. While an event loop runs, its
// thread owns the services meant for the user-interface thread (the message UI, the language
// host, the session log, the connections' own operations); debug builds check at their entry
// points that they are called on it (VX_ASSERT_LOOP_THREAD). The running loop's clock is the
// clock of the language: the due times of the later statement and gettime() read it. Without a
// running loop nothing is checked and the clock is the monotonic clock (GetMonotonicMilliseconds).
//
// A loop installs both with a CLoopThreadScope for as long as it runs: the plain loop in Run,
// the window layer's adapter around its loop, tests around a manual loop (whose clock moves only
// when the test says so). Scopes nest; each gives back what it found.

#include <cstdint>
#include <thread>

class CEventLoop;

// The clock of the language in milliseconds: the installed loop's clock, else the monotonic
// clock. Never goes backwards while one loop stays installed.
int64_t GetLoopMilliseconds();

// True when no loop is installed or when called on the installed loop's thread.
bool IsOnLoopThread();

// Writes "<what> called off the event loop's thread (<file>:<line>)" to standard error and
// aborts the process.
[[noreturn]] void FailLoopThreadCheck(const char* what, const char* file, int line);

// In debug builds: ends the process when called off the running loop's thread. Nothing in
// release builds.
#ifdef NDEBUG
#define VX_ASSERT_LOOP_THREAD(what) ((void)0)
#else
#define VX_ASSERT_LOOP_THREAD(what) \
    ((void)(IsOnLoopThread() || (FailLoopThreadCheck((what), __FILE__, __LINE__), false)))
#endif

// Makes the calling thread the loop's thread and the loop's clock the language's clock until it
// is destroyed, on the same thread; then the loop and thread installed before come back. The
// loop must outlive the scope.
class CLoopThreadScope {
public:
    explicit CLoopThreadScope(const CEventLoop& loop);
    ~CLoopThreadScope();
    CLoopThreadScope(const CLoopThreadScope&) = delete;
    CLoopThreadScope& operator=(const CLoopThreadScope&) = delete;

private:
    const CEventLoop* m_previousLoop;
    std::thread::id m_previousThread;
};

// Forgets the installed loop and thread, as in a new process (tests, between runs).
void ResetLoopThread();
