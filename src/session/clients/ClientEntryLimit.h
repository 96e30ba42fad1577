#pragma once
// What one client connection may send of chat lines and contract actions, its entries. A real
// client sends one chat line or one contract per message, and a subject makes a few of them a
// second at most; every record of an entry becomes a row of a table that the server appends,
// hands to programs and sends to every subject of the treatment, all on the one thread that
// serves every client. So an entry holds at most kMaxRecordsPerEntry records, and a connection
// sends at most kMaxRecordsPerSecond records within one second (a window that opens with the
// first entry after the last window has passed; an entry without records counts as one). The
// rate is a bound on records, not on entries, and it lies well above what a person or a device
// honestly sends: a key held down on a plot input repeats about 30 times a second, and the
// inlets of a connector forward what a device measures, one record a message. An entry beyond
// either bound breaks the rules
// a client keeps: the connection that sent it is closed, as for every other breach, and the
// session goes on for everybody else.
//
// The clock is the event loop's, so a test on the manual loop decides what "one second" is.
// Used on the user-interface thread by the connection it belongs to.

#include <cstdint>
#include <string>

class CGameEvent;

class CClientEntryLimit {
public:
    // A contract creation box shows a few rows to fill in; a chat line is one record.
    static constexpr int kMaxRecordsPerEntry = 32;
    static constexpr int kMaxRecordsPerSecond = 100;
    static constexpr int64_t kWindowMs = 1000;

    // Counts the event received at nowMs (milliseconds of a monotonic clock) and says why it
    // breaks the bounds; empty when it keeps them. Events other than entries always keep them
    // and are not counted.
    std::string Take(const CGameEvent& event, int64_t nowMs);

private:
    bool m_windowOpen = false;
    int64_t m_windowStart = 0;
    int m_records = 0;  // within the window
};
