#pragma once
// The server's end of one subject client's connection: a connection that knows the client
// behind it. The client matcher owns every server connection and joins it to the client's
// subject place by the client's name.
//
// On the user-interface thread the server connection takes each received event, stamps it with
// the time of receipt (whatever time the client wrote), names the subject it came from as its
// sender (null for a connection without subject) and posts it to the server's event handler.
//
// The client's hello (CGESMClientInfo, its first message) is handled here before it is posted:
// the connection learns the client's name, IP address and program version, takes over the
// subject of an earlier connection of the same name (which is removed), and answers directly
// with the session's name and whether the program versions agree. A version that differs is
// told to the experimenter after the answer has gone, from a job of its own, so the receive path
// never waits for a message box; a hello without a version is told with the client's name and
// the connection's address. Every hello is handled so, but a connection carries one name:
// a hello with an empty name, or with another name than the connection already has, is refused
// and closes the connection (the event reaches nobody).
//
// The hello that names the connection is read ahead of the session's work (the listener makes
// the first receipt urgent), and only its answer is given then: the rest (the name, the
// takeover, the hello reaching the event handler, and what the connection sent after it)
// follows from an ordinary job behind the work queued. So a client that connects while
// thousands are being welcomed is answered at once, and neither its name nor its welcome
// overtakes those of the clients before it. A takeover never overtakes the inputs of the
// connection it replaces: while an older connection of the same name has delivered events that
// the handler has not had (or holds its own hello), the new hello waits, unanswered if it was
// not answered yet, and the connection hands over nothing; once the older connection's
// notification has handed its events over in their order (or the older connection is gone),
// an urgent job takes the new hello again (ReleaseWaitingTakeovers): it is answered, applied
// and handed over at once. A waiting hello has named the connection for its deadline.
//
// What the session sends during a turn of the event loop waits here until the turn's end, when
// the session has made safe what the messages tell (session/turns/TurnCommit.h): then the
// messages go to the connection in their order, table changes joined (JoinTableChanges).
//
// A client that stops reading is given up once kMaxUnsentEvents events wait for it; a client
// that has not named itself when its hello deadline comes (the listener sets it) is closed; a
// client whose messages leave their bounds (CClientEntryLimit) is closed with a line on
// standard error, and nothing more of its connection is taken; so is one whose bytes break the
// rules of the wire (damaged, refused or too large a record: CGESocket::GetBreach), one line a
// connection. Either way the connection closes with a reset (CGESocket::DisconnectForBreach),
// so a client whose sends wait for a shut window learns of it at once, and the matcher removes
// it as after any failure.

#include "protocol/GESocket.h"
#include "protocol/TableChangeJoining.h"
#include "session/clients/ClientEntryLimit.h"

#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CGEHandler;
class CGESMClientInfo;

class CGEServerSocket : public CGESocket {
public:
    // Events that may wait to be written to one client.
    static constexpr size_t kMaxUnsentEvents = 1000;

    // Takes over a connected socket; the handler and the matcher are not owned.
    CGEServerSocket(CEventLoop& loop, CSocket&& connection, CGEHandler* handler,
                    CClientMatcher* matcher);
    ~CGEServerSocket() override;

    // The client's name, its identity in the client matcher; empty until its hello.
    const std::string& GetName() const { return m_clientName; }
    // The IP address text and the program version text the client reported.
    const std::string& GetIPAddress() const { return m_clientIPAddress; }
    const std::string& GetVersion() const { return m_clientVersion; }
    // The client's identity as its hello gives it.
    void SetClientIdentity(const std::string& name, const std::string& ipAddress,
                           const std::string& version);
    // The address the connection came from (as the listener accepted it; empty when unknown).
    const std::string& GetPeerAddress() const { return m_peerAddress; }
    void SetPeerAddress(const std::string& address) { m_peerAddress = address; }

    // Held while the session holds the connection's messages of this turn
    // (CRunningSession::HoldSendsOf), else queued at once.
    void SendEvent(std::unique_ptr<CGameEvent> event) override;
    void SendRecord(std::shared_ptr<const CPreparedRecord> record, int32_t target) override;
    // Held with the connection's other messages of the turn, else sealed and queued at once.
    // While the run is the connection's last held message but for unlocks and clock seconds,
    // the records added to it reach this client in it; anything else held after it closes that
    // range of it and holds the run open again after itself, so that the records added later
    // reach this client after that message, as one more range of the same run.
    virtual void SendRun(const std::shared_ptr<CPreparedRun>& run, int32_t target);
    // The held messages go to the connection, table changes joined.
    void ReleaseHeldSends();
    // The held messages go, unsent (the turn that made them was broken off).
    void DropHeldSends();
    size_t GetHeldCount() const { return m_held.size(); }

    // Moves every received event, in order, to the server's event handler, unless the
    // connection holds them (IsHolding).
    void OnEventsReceived() override;
    // The oldest received event, stamped, with its sender, after the hello's handshake; null
    // when none waits, the event was refused or kept, or the connection holds its events.
    std::unique_ptr<CGameEvent> GetReceivedEvent() override;
    // What GetReceivedEvent makes of an event received on this connection: stamped with the
    // time of receipt, a hello's handshake done, a time-file line given the client's number and
    // name, and the sending subject named; null for null and for a refused event. The hello
    // that names the connection is kept, and null returned: it waits for an older connection
    // of its name, or is answered and reaches the handler from a job of its own.
    std::unique_ptr<CGameEvent> TakeReceivedEvent(std::unique_ptr<CGameEvent> event);
    // Whether the connection holds its received events: its hello waits for an older
    // connection of its name, or its answered hello has not reached the handler yet.
    bool IsHolding() const;
    // The matcher removes (and deletes) this connection and rewrites the clients file.
    void OnConnectionClosed() override;
    // The hello deadline: a client that has not named itself is disconnected.
    void OnDeadline() override;

    // The key by which the client matcher sorts the connections.
    std::string m_sortKey;

    // "Client with  version %s connecting. My version %s".
    static const char kVersionMessage[];
    // The same for a hello without a version: the client's name and the connection's address
    // (or the address its hello gives), then the server's version.
    static const char kNoVersionMessage[];

private:
    // Whether a hello may name this connection: a name, and the one it has, if any.
    bool IsAcceptableHello(const CGESMClientInfo& info) const;
    // The connection takes the client's name, IP address and version, and over the subject
    // and place of an older connection of that name (CClientMatcher::TakeOverByName).
    void ApplyHello(const CGESMClientInfo& info);
    // The answer to a hello: the session's name and whether the versions agree; a version
    // that differs is told to the experimenter from a job of its own.
    void AnswerHello(const CGESMClientInfo& info);
    // True, with this connection noted to be told, when an older connection of the name has
    // events not handed over yet (or holds its own).
    bool WaitForOlderConnection(const std::string& name);
    // The hello that names the connection: it waits for an older connection of its name, or
    // is answered and handed over from an ordinary job of its own.
    void TakeNamingHello(std::unique_ptr<CGameEvent> hello);
    // The naming hello (answered or not) is answered, applied and goes to the handler,
    // followed by what the connection received; unless it waits for an older connection.
    void HandOverHello(std::unique_ptr<CGameEvent> hello, bool answered);
    // Hands first (when given), then the received events, in order, to the handler, until the
    // connection holds them or has none; then the hellos that waited for them are taken again.
    void HandOver(std::unique_ptr<CGameEvent> first);
    // The waiting hello is taken again (it may wait again).
    void ResumeHello();
    // The connections whose hello waits for this one's events take it again, by urgent jobs.
    void ReleaseWaitingTakeovers();
    // The line on standard error for a breach of the rules that closes the connection.
    void TellBreach(const std::string& breach) const;

    std::string m_clientName;
    std::string m_clientIPAddress;
    std::string m_clientVersion;
    std::string m_peerAddress;
    // A hello or an entry was refused: nothing more of this connection is taken.
    bool m_refused = false;
    // The naming hello while it waits for the takeover, and once answered until it reaches the
    // handler.
    std::unique_ptr<CGameEvent> m_waitingHello;
    bool m_waitingHelloAnswered = false;
    std::unique_ptr<CGameEvent> m_answeredHello;
    // The connections (by id) whose hello waits until this one's events are handled.
    std::vector<uint64_t> m_waitingTakeovers;
    CClientEntryLimit m_entryLimit;
    // Whether the messages of now are held: some are, or the session begins to hold them.
    bool Holds();

    // A shared run that the connection holds open from its record begin on, with the target
    // it holds it with.
    struct COpenRun {
        std::shared_ptr<CPreparedRun> run;
        int32_t target = -1;
        size_t begin = 0;
    };
    // Closes the range of the shared run that the held messages end with (but for unlocks and
    // clock seconds) unless message is an unlock or clock second: the run that was open from
    // the end of that range on, to be held open again after the message, or none.
    COpenRun CloseRunBefore(const CGameEvent* message);
    // Holds the run open from its record open.begin on, after the messages held so far.
    void HoldRunOpen(COpenRun open);

    std::vector<CHeldSend> m_held;  // messages of this turn, in order
    size_t m_openRunAt = 0;         // where in m_held the run that may still grow stands
    bool m_holdsOpenRun = false;
    CGEHandler* m_handler;      // not owned
    CClientMatcher* m_matcher;  // not owned
};
