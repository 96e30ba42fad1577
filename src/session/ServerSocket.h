#pragma once
// The server's end of one subject client's connection: a connection that knows the client
// behind it. The client matcher owns every server connection and joins it to the client's
// subject place by the client's name.
//
// On the user-interface thread the server connection takes each received event, stamps it with
// the time of receipt, names the subject it came from as its sender and posts it to the
// server's event handler. The client's hello (its first message, with its name) is also
// handled here: the connection learns the client's identity, takes over the subject of an
// earlier connection of the same name, and answers with the session's name and whether the
// program versions agree. A connection carries one name: a later hello with another name is
// refused.
//
// A client that stops reading is given up once kMaxUnsentEvents events wait for it; a client
// that has not named itself when its hello deadline comes (the listener sets it) is closed.
// Either way the connection closes as after any failure, and the matcher removes it.

#include "protocol/GESocket.h"

#include <string>

class CClientMatcher;
class CGEHandler;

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

    // Moves every received event, in order, to the server's event handler.
    void OnEventsReceived() override;
    // The matcher removes (and deletes) this connection and rewrites the clients file.
    void OnConnectionClosed() override;
    // The hello deadline: a client that has not named itself is disconnected.
    void OnDeadline() override;

    // The key by which the client matcher sorts the connections.
    std::string m_sortKey;

private:
    std::string m_clientName;
    std::string m_clientIPAddress;
    std::string m_clientVersion;
    CGEHandler* m_handler;       // not owned
    CClientMatcher* m_matcher;  // not owned
};
