#pragma once
// What one client connection may send. A real client sends one chat line or one contract per
// message, a stage's inputs when a button is pressed, and a subject makes a few of them a second
// at most; a device behind a connector's inlet sends its readings, one message each, some
// hundred times a second at most. Every message is handled on the one thread that serves every
// client, every record of an entry becomes a row of a table that the server appends, hands to
// programs and sends to every subject of the treatment, and every entered value is checked
// against its item's bounds and written. So, within one second (a window that opens with the
// first message after the last window has passed):
// - a connection sends at most kMaxMessagesPerSecond messages (readings), a chat or contract
//   entry counting its records, each other message one;
// - a chat or contract entry holds at most kMaxRecordsPerEntry records;
// - a stage's inputs or a plot input carry at most kMaxValuesPerMessage entered values (a plot
//   object counts as one): four times what a screen can enter, since a screen holds at most
//   EEXScreen::kMaxInputItems input items (the treatment's check refuses more, at the check and
//   at the start), the background's screen around it as many, with room for the times that
//   its items and buttons record;
// - a connection enters at most kMaxValuesPerSecond values, two of the largest messages.
// The bounds lie well above what a person or a device honestly sends: a key held down on a plot
// input repeats about 30 times a second; a device at 250 readings a second of three values each
// sends half the messages and under a fifth of the values allowed. A message beyond a bound
// breaks the rules a client keeps: the connection that sent it is closed, as for every other
// breach, and the session goes on for everybody else.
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
    static constexpr int kMaxMessagesPerSecond = 500;
    // Four times EEXScreen::kMaxInputItems (checked where both are known).
    static constexpr int kMaxValuesPerMessage = 2000;
    static constexpr int kMaxValuesPerSecond = 2 * kMaxValuesPerMessage;
    static constexpr int64_t kWindowMs = 1000;

    // Counts the event that arrived at arrivalMs (milliseconds of the event loop's clock) and
    // says why it breaks the bounds; empty when it keeps them.
    std::string Take(const CGameEvent& event, int64_t arrivalMs);

private:
    // The values a stage's inputs or a plot input enter (its plot objects counted), 0 for any
    // other message.
    static int64_t CountValues(const CGameEvent& event);

    bool m_windowOpen = false;
    int64_t m_windowStart = 0;
    int m_messages = 0;  // within the window
    int64_t m_values = 0;
};
