#pragma once
// One TCP connection to a subject client. The connections of the process are read and written
// by one I/O thread (CIoService) with non-blocking sockets, so the user-interface thread never
// waits for the network and thousands of clients cost one thread. The I/O thread hands events
// over through two locked queues and tells the user-interface thread about news by posting jobs
// to its event loop that name the connection by id; those jobs call OnEventsReceived and
// OnConnectionClosed there. All game logic therefore runs on the user-interface thread, and so do
// Start, Disconnect, SendEvent and GetReceivedEvent (checked in debug builds while an event loop
// runs).
//
// Reading: records carry no length, so the I/O thread keeps the bytes of a record that has not
// fully arrived and reads the record once it is complete. The connection's rules (CWireRules)
// decide which classes the peer may send and how large one record may grow; a record beyond
// them ends the connection, and the archive's own bounds hold as for any archive. Received
// entries are queued in the order of the wire, each announced by a job of its own. Writing: each
// event is written whole into the connection's buffer, which goes out as fast as the socket
// takes it.
//
// The socket handle belongs to the connection until it is destroyed: a failure, Disconnect and
// the destructor shut the socket down (the peer sees the end at once); once the I/O thread has
// let go of a broken connection it closes the connection there, keeping the handle's number
// (CSocket::Abandon), so a peer that goes on sending gets a reset at once, however long the
// closed notification waits in the loop. That close is orderly (what the socket still holds
// goes out first), except for a peer that broke its bounds: bytes that break the rules
// (GetBreach) and DisconnectForBreach close abortively, with a reset that reaches the peer at
// once even while its sends wait for a shut window. The number itself is given back only when
// the I/O thread can no longer touch it, so no read or write ever reaches a handle number that
// the system has reused. A failure of the connection (the peer closed, a socket error, a damaged
// or refused record, no memory for its data) ends this connection only.
//
// This header and GESocket.cpp hold the user-interface thread's side; the I/O thread's side is
// CGESocket::CChannel (GESocketChannel.h). The records that connections share are in
// PreparedRecords.h, the joining of a turn's table changes in TableChangeJoining.h.

#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "protocol/GameEvent.h"
#include "protocol/PreparedRecords.h"
#include "protocol/WireRules.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CIoService;

class CGESocket : public CLoopTarget {
public:
    // How many received entries, and how many notifications of them, may wait for the
    // user-interface thread; beyond that the connection reads no more until it catches up, so a
    // client that floods the server is held back by TCP instead of filling the memory.
    static constexpr size_t kMaxReceivedWaiting = 10000;

    // Takes over a connected socket. Records received are read with the rules (the classes the
    // peer may send, the size of one record); a server reads its clients with
    // CWireRules::FromClients(), a client the server with CWireRules::FromServer().
    CGESocket(CEventLoop& loop, CSocket&& connection,
              std::shared_ptr<const CWireRules> rules = CWireRules::FromClients());
    // Stops the connection's work on the I/O thread, shuts the socket down and deletes the
    // events still queued (received ones first, then unsent ones). No event of the connection
    // is touched after it returns.
    ~CGESocket() override;

    // Starts reading (once) and sets SO_KEEPALIVE and SO_DEBUG. When the connection cannot be
    // served (no I/O thread, no descriptor or memory to watch it), it breaks as after any
    // failure and the experimenter is told once.
    virtual void Start();
    // Ends the connection in order: what was sent before still reaches the peer, then the
    // end. OnConnectionClosed follows as after any failure. Nothing when the connection is
    // already broken.
    virtual void Disconnect();
    // Ends the connection of a peer that broke its bounds: as Disconnect, but the connection
    // closes abortively, so the peer gets a reset at once even when its sends wait for a shut
    // window, and the events not yet sent are dropped.
    void DisconnectForBreach();
    // Queues the event for writing. A null event ends nothing and is skipped: the events queued
    // before it and after it are written in order. On a broken connection the event stays
    // queued until the connection is destroyed. With a bound on the events waiting to be
    // written (SetMaxUnsent) that is reached, the event is deleted and the connection breaks
    // instead.
    virtual void SendEvent(std::unique_ptr<CGameEvent> event);
    // Queues the prepared record for writing with target as its target field, in order with
    // the events (it counts as one of them for SetMaxUnsent).
    virtual void SendRecord(std::shared_ptr<const CPreparedRecord> record, int32_t target);
    // From now on at most count events may wait to be written (0: no bound, the default): a
    // peer that stopped reading cannot make this side hold its events without bound.
    void SetMaxUnsent(size_t count);
    // Before Start: the first records read are announced by an urgent job of the loop
    // (CEventLoop::PostUrgent), ahead of the work that waits, and the later ones as usual. A
    // server answers a new client's first message (its hello) at once however busy it is; one
    // urgent job per connection, so a client cannot jump the queue with all it sends.
    void SetFirstReceiptUrgent();
    // Events queued and not yet taken into the send buffer.
    size_t GetUnsentCount() const;
    // OnDeadline runs on the user-interface thread once delayMs milliseconds have passed, unless
    // the connection has broken or been destroyed by then. A new deadline replaces the earlier
    // one.
    void SetDeadline(int64_t delayMs);
    // The deadline has come; nothing here.
    virtual void OnDeadline() {}
    // Events have been queued for the user-interface thread; nothing here.
    virtual void OnEventsReceived() {}
    // The connection broke (read or write failure, the peer closed, Disconnect); called once
    // per connection; nothing here.
    virtual void OnConnectionClosed() {}
    // The oldest received entry (null for a null record, or when the queue is empty).
    virtual std::unique_ptr<CGameEvent> GetReceivedEvent();
    bool HasReceivedEvents() const;

    // False once the connection has broken or been disconnected.
    bool IsConnected() const;
    // Why the peer's bytes ended the connection: a record that was damaged, refused by the
    // rules or beyond their bound; empty when it ended otherwise (or has not ended). Set
    // before OnConnectionClosed runs.
    std::string GetBreach() const;
    uint64_t GetConnectionId() const { return GetTargetId(); }

    // The connection's part on the I/O thread (GESocketChannel.h).
    class CChannel;

private:
    // Hands the connection to the I/O thread the first time it needs it; false when it cannot
    // be served (the connection is then broken).
    bool Register();
    // The notification job of received entries, on the user-interface thread.
    void NotifyEventsReceived();

    std::shared_ptr<CIoService> m_service;  // declared first: let go of last
    std::shared_ptr<CChannel> m_channel;
    bool m_registered = false;
};
