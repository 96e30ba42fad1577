#pragma once
// What the jobs of a loop see of the break request (platform/BreakKey.h): every loop drops it
// before each job, so a request stops only the program that runs when it comes.

#include "platform/BreakKey.h"
#include "platform/EventLoop.h"

#include <vector>

// Requests the break, then posts two jobs: the first notes whether the request is pending,
// requests it again while it runs and notes it again; the second notes it. Once both have run,
// seen holds {false, true, false}.
inline void PostJobsThatSeeTheBreakKey(CEventLoop& loop, std::vector<bool>& seen)
{
    SetBreakKeyPending();
    loop.Post([&] {
        seen.push_back(IsBreakKeyPending());
        SetBreakKeyPending();  // comes while this job runs
        seen.push_back(IsBreakKeyPending());
    });
    loop.Post([&] { seen.push_back(IsBreakKeyPending()); });
}
