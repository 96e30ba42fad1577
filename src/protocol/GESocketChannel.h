#pragma once
// The I/O thread's side of a connection (CGESocket), private to the connection's two source
// files: GESocket.cpp holds the side of the user-interface thread, GESocketChannel.cpp this one.
// The channel owns the socket, the two event queues and the bytes in flight; it lives as long as
// the connection or the I/O thread needs it, whichever is longer.
//
// Threads: the members above the private part are shared. The atomics are read and written by
// both threads as their comments say; m_lock guards m_detached, m_breach, m_closedPosted and
// the taking and queueing of events, and is taken before a queue's own lock and before the
// loop's; m_maxUnsent belongs to the user-interface thread. The private part (reading, parsing,
// the send buffer and its pieces) belongs to the I/O thread alone. The socket handle is shut down
// (or made to close with a reset) from any thread and its connection closed by FinishEnd, but
// the handle's number is given back only when the channel goes, once the I/O thread can no
// longer touch it.

#include "platform/IoService.h"
#include "platform/Stream.h"
#include "protocol/ConnectionShortage.h"
#include "protocol/GEQueue.h"
#include "protocol/GESocket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The part of a connection that the I/O thread works with. It lives as long as the connection
// or the I/O thread needs it, whichever is longer; m_detached tells the I/O thread that the
// connection is gone.
class CGESocket::CChannel : public CIoHandler {
public:
    CChannel(CEventLoop& loop, uint64_t targetId, CSocket&& socket,
             std::shared_ptr<const CWireRules> rules)
        : m_loop(loop),
          m_targetId(targetId),
          m_socket(std::move(socket)),
          m_rules(std::move(rules)),
          m_gate(loop.GetPostGate()),
          m_connected(m_socket.IsValid())
    {
    }

    void OnIoReady(uint32_t events) override;
    void OnIoWake() override { Process(); }

    // Any thread: the connection is broken. The closed notification is posted unless it has
    // been before or the connection is gone, and the I/O thread lets go of the channel and
    // closes the connection (FinishEnd). An orderly end (reset false: the peer closed, a
    // failure, Disconnect) shuts the socket down first, so the peer sees the end at once and
    // gets what was sent before it. An end for a breach of the peer's bounds (reset true) closes
    // abortively instead: the peer gets a reset as its first news of the end, however shut its
    // window, and the bytes not yet sent go. Only the first end counts.
    void Broken(bool reset = false);

    // Any thread: tells the experimenter of a shortage unless the connection is gone.
    void Report(EConnectionShortage shortage, int systemError);

    // How many more entries may be received now (see kMaxReceivedWaiting). Any thread.
    size_t GetRoom() const;
    // User-interface thread, after an entry or a notification has been taken: true when reading
    // stopped for want of room and may go on now; the caller then wakes the I/O thread.
    bool ResumeIfRoom();

    CEventLoop& m_loop;
    const uint64_t m_targetId;
    CSocket m_socket;
    const std::shared_ptr<const CWireRules> m_rules;
    const std::shared_ptr<CPostGate> m_gate;
    CIoService* m_service = nullptr;       // set before the channel is added to it
    std::atomic<bool> m_inService{false};  // added to m_service (set before the adding)
    std::atomic<bool> m_endRequested{false};

    std::atomic<bool> m_connected;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_sendWakePending{false};
    // The next records delivered are announced by an urgent job (SetFirstReceiptUrgent).
    std::atomic<bool> m_firstReceiptUrgent{false};

    // Entries in the receive queue, and notifications of them posted and not yet run: the
    // I/O thread adds, the user-interface thread takes away.
    std::atomic<size_t> m_receivedWaiting{0};
    std::atomic<size_t> m_notificationsWaiting{0};
    // Reading waits for room; whoever clears it (exchange) wakes the I/O thread.
    std::atomic<bool> m_readPaused{false};
    // Events in the send queue: the user-interface thread adds, the I/O thread takes away.
    std::atomic<size_t> m_unsent{0};
    size_t m_maxUnsent = 0;  // user-interface thread only; 0: no bound
    // The monotonic millisecond at which OnDeadline is due; 0 when none is.
    std::atomic<int64_t> m_deadlineAt{0};

    // The connection lock: taken by the I/O thread around each append-and-post of received
    // entries and around the taking of events to write, and by the destructor; so no event of a
    // destroyed connection is touched and nothing is posted for it. Taken before a queue's own
    // lock and before the loop's.
    std::mutex m_lock;
    bool m_detached = false;  // the connection has been destroyed
    // Why the peer's bytes ended the connection (GetBreach); set before the closed notification.
    std::string m_breach;
    bool m_closedPosted = false;
    CGEQueue m_sendQueue;
    CGEQueue m_receiveQueue;

private:
    enum class EParse { needMore, paused, stopped, damaged, noMemory };

    // The I/O thread, or any thread while the channel is not with it: posts the closed
    // notification once and lets the I/O thread go of the channel.
    void FinishEnd();

    // I/O thread, under m_lock: posts the deadline's notification once it is due.
    void PostDeadlineIfDue();

    // I/O thread: writes what waits, then reads what has come.
    void Process();

    // Sends what waits, refilling it from the send queue, until the socket takes no more: the
    // pieces of the send buffer and the shared entries between them go out together, as many
    // as one call takes. False on a failure.
    bool WriteOutput(bool& noMemory);

    // The bytes of the send buffer from the end of the last piece up to its end become a piece.
    void CloseBufferPiece();

    // Writes queued events, each as one whole record, into the empty send buffer; the shared
    // entries of a run stay where they are and go out after their head. A record that cannot
    // be written ends the connection once the records before it have gone out; its event is
    // lost and the events behind it stay queued until the connection is destroyed.
    void FillSendBuffer(bool& noMemory);

    static bool IsOutOfMemory(const std::exception_ptr& error);

    // Reads from the socket and delivers every complete record, until the socket has nothing
    // more, the receive queue is full or the connection ends. False when the connection ends.
    bool ReadInput(bool& noMemory);

    // Whether the kept bytes are worth reading again (see kSmallRecord).
    bool ShouldParseReceived() const;

    // The reason of the end for a record beyond the bound of the rules.
    void NoteBeyondBound();

    // Notes the outcome of a parse over the kept bytes; false when it ends the connection.
    bool Settle(EParse result, bool& noMemory);

    // Reads the complete records at the front of the bytes and delivers them; consumed is how
    // many bytes they took. needMore: what is left (possibly nothing) is the beginning of a
    // record. paused: the receive queue is full. stopped: the connection is gone.
    EParse Parse(const uint8_t* data, size_t size, size_t& consumed);

    // Queues the records read, each with its notification, in one step; false when the
    // connection is gone (they are deleted).
    bool Deliver();

    // I/O thread only.
    bool m_readable = false;  // the socket may have bytes (an edge came and no EAGAIN since)
    bool m_writable = true;   // the socket may take bytes
    bool m_endSeen = false;   // the system has announced the peer's end or an error
    bool m_peerClosed = false;
    std::vector<uint8_t> m_received;  // bytes received and not yet delivered as records
    size_t m_incompleteSize = 0;      // size of m_received when it last held no complete record
    int64_t m_recheckAt = 0;
    std::vector<std::unique_ptr<CGameEvent>> m_parsed;  // read, not yet queued
    std::string m_breachRead;  // why the bytes read end the connection; moved to m_breach
    // What waits to go out, in order: pieces of the send buffer (whole records, or the head of
    // a run) and the shared entries of runs where they are (m_shared keeps them).
    struct CPiece {
        const uint8_t* shared;  // null: bytes begin to end of m_sendBuffer
        size_t begin;
        size_t end;
    };
    CMemoryStream m_sendBuffer;
    std::vector<CPiece> m_pieces;
    std::vector<std::unique_ptr<CGameEvent>> m_shared;
    size_t m_piece = 0;         // the first piece not wholly sent
    size_t m_pieceSent = 0;     // bytes of it sent
    bool m_sendFailed = false;  // a record could not be written: the connection ends
};
