#pragma once
// The server's listening socket for the subject clients: TCP port 7000 plus the session's
// channel, on every local address. Each accepted connection becomes a server connection that
// the client matcher owns; it starts as a free connection until its client names itself.

#include "protocol/ListeningSocket.h"

#include <cstdint>

class CClientMatcher;
class CGEHandler;

class CServerListeningSocket : public CListeningSocket {
public:
    // The port of channel 0.
    static constexpr int kBasePort = 7000;

    // The handler receives the clients' events; the matcher takes the connections. Neither is
    // owned.
    CServerListeningSocket(CEventLoop& loop, CGEHandler& handler, CClientMatcher& matcher);

    // The port of a channel, 0 when 7000 + channel is no port.
    static uint16_t GetChannelPort(int channel);
    // Listens on every interface on the channel's port: 0, or the system error (EINVAL for a
    // channel without port).
    int ListenOnChannel(int channel);

protected:
    // Wraps the connection in a started server connection, gives it to the matcher and rewrites
    // the clients file.
    void OnAccept(CSocket&& connection, const std::string& peerAddress) override;

private:
    CGEHandler& m_handler;
    CClientMatcher& m_matcher;
};
