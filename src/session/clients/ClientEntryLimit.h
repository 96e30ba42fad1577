#pragma once
// What one client connection may send. A real client sends one chat line or one contract per
// message, a stage's inputs when a button is pressed, and a subject makes a few of them a second
// at most; every message is handled on the one thread that serves every client, and every
// record of an entry becomes a row of a table that the server appends, hands to programs and
// sends to every subject of the treatment. So a chat or contract entry holds at most
// kMaxRecordsPerEntry records, and a connection sends at most kMaxItemsPerSecond items within
// one second (a window that opens with the first message after the last window has passed):
// a chat or contract entry counts its records, a stage's inputs their entered values, a plot
// input its entered values and plot objects (each one at least), every other message one. The
// bound lies well above what a person or a device honestly sends: a key held down on a plot
// input repeats about 30 times a second, and the inlets of a connector forward what a device
// measures, one record a message, some hundred times a second at most. A message beyond either
// bound breaks the rules a client keeps: the connection that sent it is closed, as for every
// other breach, and the session goes on for everybody else.
//
// A message counts at the moment it arrived (stamped on the I/O thread, CGameEvent::
// m_arrivalMs), not when the user-interface thread comes to it: after a stall of that thread
// (a treatment's start, a large period, the data file) the backlog keeps the seconds it came
// in. The clock is the event loop's, so a test on the manual loop decides what "one second" is.
// Used on the user-interface thread by the connection it belongs to.

#include <cstdint>
#include <string>

class CGameEvent;

class CClientEntryLimit {
public:
    // A contract creation box shows a few rows to fill in; a chat line is one record.
    static constexpr int kMaxRecordsPerEntry = 32;
    // A device at 250 readings a second passes with room to spare.
    static constexpr int kMaxItemsPerSecond = 500;
    static constexpr int64_t kWindowMs = 1000;

    // Counts the event that arrived at arrivalMs (milliseconds of the event loop's clock) and
    // says why it breaks the bounds; empty when it keeps them.
    std::string Take(const CGameEvent& event, int64_t arrivalMs);

private:
    // What the event counts of the rate bound when it is no chat or contract entry.
    static int CountItems(const CGameEvent& event);

    bool m_windowOpen = false;
    int64_t m_windowStart = 0;
    int m_items = 0;  // within the window
};
