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
// program versions agree.

#include "protocol/GESocket.h"

#include <string>

class CClientMatcher;
class CGEHandler;

class CGEServerSocket : public CGESocket {
public:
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

    // The key by which the client matcher sorts the connections.
    std::string m_sortKey;

private:
    std::string m_clientName;
    std::string m_clientIPAddress;
    std::string m_clientVersion;
    CGEHandler* m_handler;       // not owned
    CClientMatcher* m_matcher;  // not owned
};
