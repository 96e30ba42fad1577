/*
 * Turns a system error number into a kind of shortage, its text and a single message to the
 * experimenter. ReportConnectionShortage checks the flag of the kind, builds the text on the
 * calling thread and posts a job that shows it. The flags are atomic and shared by the whole
 * process.
 */
#include "protocol/ConnectionShortage.h"

#include "core/messages/Message.h"
#include "platform/EventLoop.h"
#include "platform/Format.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace {

// Indexed by the enumerator's value, so a further kind needs a further element.
std::atomic<bool> g_told[3];

std::atomic<bool>& Told(EConnectionShortage shortage) { return g_told[static_cast<int>(shortage)]; }

}  // namespace

EConnectionShortage ShortageOfError(int systemError)
{
    switch (systemError) {
    case EMFILE:
    case ENFILE:
    case ENOSPC: return EConnectionShortage::descriptors;
    case ENOMEM:
    case ENOBUFS: return EConnectionShortage::memory;
    default: return EConnectionShortage::networkThread;
    }
}

std::string FormatShortageMessage(EConnectionShortage shortage, int systemError)
{
    switch (shortage) {
    case EConnectionShortage::descriptors: {
        rlimit limit{};
        // The soft limit, the one that applies to this process; -1 when it cannot be read.
        long files = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? long(limit.rlim_cur) : -1L;
        return StrFormat(
            "A client connection was refused or closed: the server has reached its "
            "limit of open files (%ld). Raise the limit for sessions of this size "
            "(see the README).",
            files);
    }
    case EConnectionShortage::memory:
        return "A client connection was refused or closed: the system has no memory left for it.";
    case EConnectionShortage::networkThread: break;
    }
    return StrFormat(
        "Client connections cannot be served: the server could not start its "
        "network thread (%s).",
        std::strerror(systemError));
}

void ReportConnectionShortage(CEventLoop& loop, EConnectionShortage shortage, int systemError)
{
    // Test and set are one step, so of two threads reporting the same kind at once only one goes
    // on.
    if (Told(shortage).exchange(true))
        return;
    try {
        std::string text = FormatShortageMessage(shortage, systemError);
        // The job holds its own copy of the text, as it may run after this function has returned.
        loop.Post([text] { ShowMessage(text); });
    } catch (...) {
        // Without memory for the message there is nothing more to tell it with.
    }
}

void ResetConnectionShortages()
{
    for (auto& told : g_told)
        told = false;
}
